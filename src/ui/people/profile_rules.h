#pragma once

// What the profile and the account menu show: the links to the user's
// personal places, the streak line and the menu's entries, each under its
// condition. Plain values in and out, so every rule is tested without a
// view.

#include "api/models/fun_models.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QVariant>

#include <optional>

namespace ombla {

// What the profile's rules depend on.
struct ProfileFacts
{
    bool signedIn = false;
    // The server offers connections ("social.v1").
    bool social = false;
    // Connection requests waiting for the user.
    int incoming = 0;
    bool badgesFlag = true;
    bool streaksFlag = true;
    // The streak, once it has a value.
    std::optional<models::Streak> streak;
    // At least one year has a recap, and whether the recap is about the
    // user alone.
    bool recapYear = false;
    bool recapSolo = false;
    bool tripsAvailable = false;
    // The admin right of the signed-in user.
    bool admin = false;
    // One of the user's trips has a status other than "declined".
    bool joinedTrip = false;
    bool remoteSupported = false;
    bool phoneLayout = false;
};

// The places the profile and the menu may lead to that this build has.
// A place that a later feature brings (the badges, recap, scrapbook,
// trips and remote pages, TV mode) joins the set when that feature
// exists; until then its row or entry is left out, never leading to a
// stand-in page.
const QSet<QString>& builtProfileTargets();

struct ProfileRow
{
    QString id;
    QString title;
    QString icon;
    QString route;
    // Opened on top of the profile (back returns to it) rather than in
    // its place.
    bool onTop = false;
    int count = 0;
    bool operator==(const ProfileRow&) const = default;
};

// The profile's links in order, each present only under its condition.
QList<ProfileRow> profileExtras(const ProfileFacts& facts,
                                const QSet<QString>& built = builtProfileTargets());
QVariantList profileRowsVariant(const QList<ProfileRow>& rows);

// Owners, admins and guests wear a role chip; members do not.
bool roleChipShown(const QString& role);

// The muted text after the streak chip, or none when the streak line is
// not shown (the flag off, no value yet, or no week in a row).
std::optional<QString> profileStreakText(const ProfileFacts& facts);

// The chip's label: "1 week", "3 weeks", "3 weeks with Movie club".
QString streakChipLabel(qint64 weeks, const std::optional<QString>& groupLabel);
// The flame's font size, growing with the weeks up to 26.
double streakFlameSize(qint64 weeks);
QString streakChipTooltip(const models::Streak& streak);
// The end of the streak week as the bump record keeps it: ISO 8601 in UTC
// with milliseconds and a final "Z".
QString streakWeekText(const QDateTime& weekEndsAt);
// The week whose bump the chip plays now, or none: only a week already
// counted, with an end, and not bumped before.
std::optional<QString> streakBumpWeek(const models::Streak& streak,
                                      const std::optional<QString>& bumpedWeek);

// The account menu's small dot: social features and requests waiting.
bool peopleDotShown(const ProfileFacts& facts);

struct AccountMenuEntry
{
    // "profile", "update", "settings", "admin", "tv", "signout"; empty for
    // a divider.
    QString value;
    QString label;
    QString icon;
    bool operator==(const AccountMenuEntry&) const = default;
};

// The account menu in order. adminEntry: the user has the admin right and
// the panel has a page for them; update: the updater's entry label, when
// it offers one.
QList<AccountMenuEntry> accountMenuEntries(bool adminEntry, const std::optional<QString>& update,
                                           const QSet<QString>& built = builtProfileTargets());
QVariantList accountMenuVariant(const QList<AccountMenuEntry>& entries);

} // namespace ombla
