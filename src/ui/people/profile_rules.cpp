/*
 * Decides which links, streak texts and account menu entries the user sees, from plain values
 * passed in. The profile links and the menu both filter against a set of built targets, so a place
 * can be missing because its condition fails or because its id is not in that set. The functions
 * keep no state between calls; the caller supplies the facts and remembers which streak week was
 * already bumped. Two converters turn the resulting lists into QVariant maps for the views.
 */
#include "ui/people/profile_rules.h"

#include "api/models/model_reading.h"

#include <QVariantMap>

#include <algorithm>

namespace ombla {

// The ids must match the row ids in profileExtras and the values tested in accountMenuEntries
// exactly. "admin" and "tv" matter only to the menu. Adding an id here shows nothing by itself; it
// needs a candidate row or menu entry as well.
const QSet<QString>& builtProfileTargets()
{
    static const QSet<QString> built = {
        QStringLiteral("people"), QStringLiteral("trips"),     QStringLiteral("admin"),
        QStringLiteral("badges"), QStringLiteral("recap"),     QStringLiteral("tv"),
        QStringLiteral("remote"), QStringLiteral("scrapbook"),
    };
    return built;
}

QList<ProfileRow> profileExtras(const ProfileFacts& f, const QSet<QString>& built)
{
    struct Candidate
    {
        bool shown;
        ProfileRow row;
    };
    // The order here is the order on screen. Only the people row carries a count, the waiting
    // requests. Trips need the feature to be available and then either the admin right or a joined
    // trip, so an admin without trips of their own still gets the link.
    const QList<Candidate> all = {
        {f.social,
         {QStringLiteral("people"), QStringLiteral("Your people"), QStringLiteral("people"),
          QStringLiteral("/people"), false, f.incoming}},
        {f.badgesFlag,
         {QStringLiteral("badges"), QStringLiteral("Our badges"), QStringLiteral("emoji_events"),
          QStringLiteral("/badges"), false, 0}},
        {f.recapYear,
         {QStringLiteral("recap"),
          f.recapSolo ? QStringLiteral("Your Year") : QStringLiteral("Our Year"),
          QStringLiteral("auto_awesome"), QStringLiteral("/recap"), true, 0}},
        {true,
         {QStringLiteral("scrapbook"), QStringLiteral("Scrapbook"),
          QStringLiteral("confirmation_number"), QStringLiteral("/scrapbook"), false, 0}},
        {f.tripsAvailable && (f.admin || f.joinedTrip),
         {QStringLiteral("trips"), QStringLiteral("Trips"), QStringLiteral("luggage"),
          QStringLiteral("/trips"), false, 0}},
        {f.remoteSupported && !f.phoneLayout,
         {QStringLiteral("remote"), QStringLiteral("Remote"), QStringLiteral("settings_remote"),
          QStringLiteral("/remote"), true, 0}},
    };
    QList<ProfileRow> out;
    for (const Candidate& c : all) {
        if (c.shown && built.contains(c.row.id))
            out << c.row;
    }
    return out;
}

QVariantList profileRowsVariant(const QList<ProfileRow>& rows)
{
    QVariantList out;
    for (const ProfileRow& r : rows)
        out << QVariantMap{{QStringLiteral("id"), r.id},       {QStringLiteral("title"), r.title},
                           {QStringLiteral("icon"), r.icon},   {QStringLiteral("route"), r.route},
                           {QStringLiteral("onTop"), r.onTop}, {QStringLiteral("count"), r.count}};
    return out;
}

bool roleChipShown(const QString& role)
{
    // The match is exact and case-sensitive; an empty or unknown role gets no chip.
    return role == u"owner" || role == u"admin" || role == u"guest";
}

std::optional<QString> profileStreakText(const ProfileFacts& f)
{
    // The check that a streak exists has to come before its weeks are read.
    if (!f.streaksFlag || !f.streak || f.streak->weeks < 1)
        return std::nullopt;
    const QString best = QString::number(f.streak->best);
    if (f.streak->thisWeek)
        return QStringLiteral("This week counts. Best: %1 weeks").arg(best);
    return QStringLiteral("Watch together this week to keep it going. Best: %1 weeks").arg(best);
}

QString streakChipLabel(qint64 weeks, const std::optional<QString>& groupLabel)
{
    QString label = QString::number(weeks) + QStringLiteral(" week");
    // Everything but exactly 1 takes the plural, so 0 gives "0 weeks".
    if (weeks != 1)
        label += u's';
    // An empty group label counts as none, which avoids a label ending in "with".
    if (groupLabel && !groupLabel->isEmpty())
        label += QStringLiteral(" with ") + *groupLabel;
    return label;
}

double streakFlameSize(qint64 weeks)
{
    // Weeks are clamped to 0 through 26 before scaling, so the size stays between 16 and 39.4. Ten
    // weeks give 10 * 0.9 + 16 = 25, and 40 weeks give the same size as 26.
    return static_cast<double>(std::min<qint64>(std::max<qint64>(weeks, 0), 26)) * 0.9 + 16;
}

QString streakChipTooltip(const models::Streak& streak)
{
    if (streak.thisWeek)
        return QStringLiteral("This week counts. Best streak: %1 weeks").arg(streak.best);
    return QStringLiteral("Watch together this week to keep it going. Best: %1").arg(streak.best);
}

QString streakWeekText(const models::Streak& streak)
{
    return streak.weekEndsAt ? models::writing::utcIsoText(*streak.weekEndsAt) : QString();
}

std::optional<QString> streakBumpWeek(const models::Streak& streak,
                                      const std::optional<QString>& bumpedWeek)
{
    if (!streak.thisWeek || !streak.weekEndsAt)
        return std::nullopt;
    const QString week = streakWeekText(streak);
    // An empty bumpedWeek never equals a text, so the first counted week is returned. The caller
    // has to store the returned text unchanged for this comparison to stop a second bump.
    if (bumpedWeek == week)
        return std::nullopt;
    return week;
}

bool peopleDotShown(const ProfileFacts& f)
{
    return f.social && f.incoming > 0;
}

QList<AccountMenuEntry> accountMenuEntries(bool adminEntry, const std::optional<QString>& update,
                                           const QSet<QString>& built)
{
    QList<AccountMenuEntry> out;
    out << AccountMenuEntry{QStringLiteral("profile"), QStringLiteral("Profile"), QString()};
    // A default entry, with all strings empty, stands for a divider. Settings is always added
    // between the two dividers, so they never end up next to each other.
    out << AccountMenuEntry{};
    // The updater's text is used as the label as it is; without one the entry is left out.
    if (update)
        out << AccountMenuEntry{QStringLiteral("update"), *update,
                                QStringLiteral("system_update_alt")};
    out << AccountMenuEntry{QStringLiteral("settings"), QStringLiteral("Settings"),
                            QStringLiteral("settings")};
    // The right alone is not enough: the admin target must also be in the built set. TV mode below
    // depends on the set only.
    if (adminEntry && built.contains(QStringLiteral("admin")))
        out << AccountMenuEntry{QStringLiteral("admin"), QStringLiteral("Admin"),
                                QStringLiteral("shield")};
    if (built.contains(QStringLiteral("tv")))
        out << AccountMenuEntry{QStringLiteral("tv"), QStringLiteral("TV mode"),
                                QStringLiteral("tv")};
    out << AccountMenuEntry{};
    out << AccountMenuEntry{QStringLiteral("signout"), QStringLiteral("Sign out of Ombla"),
                            QStringLiteral("logout")};
    return out;
}

QVariantList accountMenuVariant(const QList<AccountMenuEntry>& entries)
{
    QVariantList out;
    // Dividers are passed on as maps with an empty value, so the view must test for that before
    // treating an entry as an action.
    for (const AccountMenuEntry& e : entries)
        out << QVariantMap{{QStringLiteral("value"), e.value},
                           {QStringLiteral("label"), e.label},
                           {QStringLiteral("icon"), e.icon}};
    return out;
}

} // namespace ombla
