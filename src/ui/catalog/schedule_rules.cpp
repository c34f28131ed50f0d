/*
 * Turns the schedule's entries into what the coming-up page shows. The free functions hold the
 * rules on plain models: grouping by day, the kind line, the download state and the plan row. The
 * ScheduleRules methods wrap them for QML: they unpack the variants, fetch the clock or the heart
 * where one is needed, and pack the results as maps and lists. No state is kept between calls, so
 * a result is as fresh as the arguments and the registry values read for it.
 */
#include "ui/catalog/schedule_rules.h"

#include "core/format.h"
#include "core/scheduler.h"
#include "core/time_zones.h"
#include "registry/registry.h"
#include "together/movie_dates.h"

#include <QJSValue>
#include <QStringList>

namespace ombla {

namespace {

// The variation selector U+FE0F asks for the coloured emoji form of the heart instead of the plain
// text glyph.
const QString kRedHeart = QStringLiteral("❤\uFE0F");

// A list as QML hands it back: the registry's own QList, or the JavaScript
// array the engine made of it.
template <typename T> QList<T> _listOf(QVariant v)
{
    // A script value has to be unwrapped first, as neither the typed check nor toList() below
    // would see the array inside it. Items of another type are then skipped, so the result may be
    // shorter than the input.
    if (v.metaType() == QMetaType::fromType<QJSValue>())
        v = v.value<QJSValue>().toVariant();
    if (v.metaType() == QMetaType::fromType<QList<T>>())
        return v.value<QList<T>>();
    QList<T> out;
    for (const QVariant& item : v.toList()) {
        if (item.canConvert<T>())
            out.push_back(item.value<T>());
    }
    return out;
}

bool _isDate(const QString& kind)
{
    return kind == QStringLiteral("movie_date") || kind == QStringLiteral("date");
}

} // namespace

QList<ScheduleDay> scheduleDays(const QList<models::ScheduleEntry>& entries, const QDateTime& now)
{
    const QDateTime cutoff = now.addSecs(-24 * 3600);
    QList<ScheduleDay> days;
    for (const auto& entry : entries) {
        // The comparison is strict: with now at Tuesday 18:00, an entry of Monday 18:00 is left
        // out and one of Monday 18:01 stays.
        if (!(entry.date > cutoff))
            continue;
        const QDate day = myWallTime(entry.date).date;
        // Searches all days so far, not just the last, so entries of one day that are not
        // neighbours in the list still share a single heading.
        auto it = std::find_if(days.begin(), days.end(),
                               [&](const ScheduleDay& d) { return d.day == day; });
        if (it == days.end()) {
            ScheduleDay d;
            d.day = day;
            d.heading = formatDayHeading(entry.date.toLocalTime(), now.toLocalTime());
            days.push_back(d);
            // The push may move the list's storage, which makes the old iterator invalid, so it is
            // taken again.
            it = days.end() - 1;
        }
        it->entries.push_back(entry);
    }
    return days;
}

// Kinds are matched by their words, and one that matches none of them reads as a new release. A
// movie date with a missing or different status falls through to the plain "Movie date" label.
KindLook kindLook(const models::ScheduleEntry& entry, const QString& heart)
{
    const QString& kind = entry.kind;
    if (kind == QStringLiteral("date_night"))
        return {QStringLiteral("favorite"), QStringLiteral("Date night"), true};
    if (_isDate(kind)) {
        const QString status = entry.dateStatus.value_or(QString());
        if (status == QStringLiteral("confirmed"))
            return {QStringLiteral("favorite"), QStringLiteral("Movie date · it's a date ") + heart,
                    true};
        if (status == QStringLiteral("proposed"))
            return {QStringLiteral("favorite"),
                    QStringLiteral("Movie date · waiting for an answer"), true};
        return {QStringLiteral("favorite"), QStringLiteral("Movie date"), true};
    }
    if (kind == QStringLiteral("reminder"))
        return {QStringLiteral("notifications"), QStringLiteral("Reminder"), false};
    return {QStringLiteral("new_releases"), QStringLiteral("New release"), false};
}

bool entryDownloaded(const models::ScheduleEntry& entry, const DownloadsState& downloads)
{
    bool found = false;
    for (qint64 id : entry.mediaFileIds) {
        const auto job = downloads.forFile(id);
        if (!job)
            continue;
        // One unfinished job settles the answer at once: with files A completed, B without a job
        // and C paused, the result is false; without C it would be true.
        if (job->status != DownloadStatus::completed)
            return false;
        found = true;
    }
    return found;
}

QString planLabel(const models::SchedulePlan& plan)
{
    QString out = QStringLiteral("Planned: ") + dayClockLabel(myWallTime(plan.startsAt));
    if (!plan.with.isEmpty()) {
        QStringList names;
        for (const auto& u : plan.with)
            names.push_back(u.name());
        out += QStringLiteral(" with ") + names.join(QStringLiteral(" & "));
    }
    return out;
}

// The row shows when the entry can be planned, has plans, or belongs to a date found in the list;
// otherwise the default, invisible row is returned. The three parts are then filled independently,
// so a release with two plans gets two chips and "Plan another".
PlanRowView planRow(const models::ScheduleEntry& entry, const QList<models::MovieDate>& dates)
{
    // Returns a pointer into the caller's list, good as long as that list is neither changed nor
    // destroyed; null means the id is not in it.
    const auto findDate = [&](qint64 id) -> const models::MovieDate* {
        for (const auto& d : dates) {
            if (d.id == id)
                return &d;
        }
        return nullptr;
    };
    const bool plannable = entry.kind == QStringLiteral("release") && entry.plannable();
    const models::MovieDate* own = entry.movieDateId ? findDate(*entry.movieDateId) : nullptr;
    PlanRowView row;
    if (!plannable && entry.plans.isEmpty() && !own)
        return row;
    row.visible = true;
    for (const auto& plan : entry.plans) {
        row.chips.push_back({QStringLiteral("plan-%1").arg(plan.dateId), planLabel(plan),
                             plan.dateId, findDate(plan.dateId) != nullptr});
    }
    if (own && !own->items.isEmpty()) {
        row.lineupLabel =
            own->items.size() == 1 ? QStringLiteral("See the plan") : QStringLiteral("Lineup");
        row.lineupDateId = own->id;
    }
    if (plannable)
        row.planLabel = entry.plans.isEmpty() ? QStringLiteral("Watch it together")
                                              : QStringLiteral("Plan another");
    return row;
}

QDateTime ScheduleRules::now() const
{
    return QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::UTC);
}

QVariantList ScheduleRules::days(const QVariant& entries, const QDateTime& now) const
{
    QVariantList out;
    for (const auto& d : scheduleDays(_listOf<models::ScheduleEntry>(entries), now))
        out.push_back(QVariant::fromValue(d));
    return out;
}

QString ScheduleRules::zoneLine() const
{
    // The abbreviation is that of the present moment, so it follows daylight saving: CET in
    // winter, CEST in summer.
    const QString zone = QDateTime::currentDateTime().timeZoneAbbreviation();
    return QStringLiteral("Times are shown in your time zone (") + zone + QStringLiteral(").");
}

QVariantMap ScheduleRules::kind(const QVariant& entry) const
{
    const auto e = entry.value<models::ScheduleEntry>();
    QString heart = kRedHeart;
    if (e.movieDateId) {
        if (auto* registry = reg::Registry::current())
            heart = registry->read(movieDateHeartProvider(*e.movieDateId));
    }
    const auto look = kindLook(e, heart);
    return {{"icon", look.icon}, {"label", look.label}, {"pink", look.pink}};
}

QString ScheduleRules::pill(const QVariant& entry, const QVariant& downloads) const
{
    const auto e = entry.value<models::ScheduleEntry>();
    // A finished download is tested first, so it hides the "auto" pill of an entry that also
    // queues by itself.
    if (entryDownloaded(e, downloads.value<DownloadsState>()))
        return QStringLiteral("downloaded");
    return e.autoQueue ? QStringLiteral("auto") : QString();
}

QVariantMap ScheduleRules::planRow(const QVariant& entry, const QVariant& dates) const
{
    // The namespace is spelled out because the member of the same name hides the free function
    // here.
    const auto row =
        ombla::planRow(entry.value<models::ScheduleEntry>(), _listOf<models::MovieDate>(dates));
    QVariantList chips;
    for (const auto& c : row.chips) {
        chips.push_back(QVariantMap{
            {"key", c.key}, {"label", c.label}, {"dateId", c.dateId}, {"clickable", c.clickable}});
    }
    return {{"visible", row.visible},
            {"chips", chips},
            {"lineupLabel", row.lineupLabel},
            {"lineupDateId", row.lineupDateId},
            {"planLabel", row.planLabel}};
}

QString ScheduleRules::timeOfDay(const QDateTime& time) const
{
    return formatTimeOfDay(myWallTime(time));
}

} // namespace ombla

#include "moc_schedule_rules.cpp"
