/*
 * Loads the device's playful preferences when the notifier is built, answers lookups from the maps
 * in memory and rewrites the file after a change. A setter copies the current state, alters one
 * field and hands the copy to _set, which publishes and saves it. m_path, set by build, decides
 * whether there is anything to write to. fromJson and toJson are the two ends of one format, so a
 * key added to one belongs in the other as well.
 */
#include "services/fun_prefs.h"

#include "api/models/model_reading.h"
#include "core/json_file.h"
#include "core/scheduler.h"
#include "state/paths_entries.h"

namespace ombla {

namespace rd = models::reading;
namespace wr = models::writing;

FunPrefs FunPrefs::fromJson(const Json& value)
{
    if (!value.is_object())
        return {};
    FunPrefs out;
    // A marker of the wrong type is read as absent, alone: treating the
    // whole file as unreadable would let the next save wipe the filters
    // and hidden cards for a marker nothing shows.
    auto marker = [&](const char* key) -> std::optional<QString> {
        const Json& v = json::member(value, key);
        return v.is_string() ? rd::text(v) : std::nullopt;
    };
    out.nudgeShownDay = marker("nudge_shown_day");
    out.bumpedWeek = marker("bumped_week");
    if (const Json& filter = json::member(value, "downloaded_filter"); filter.is_object()) {
        for (auto it = filter.begin(); it != filter.end(); ++it) {
            if (it.value().is_boolean())
                out.downloadedFilter.insert(QString::fromStdString(it.key()),
                                            it.value().get<bool>());
        }
    }
    if (const Json& hidden = json::member(value, "hidden_until"); hidden.is_object()) {
        for (auto it = hidden.begin(); it != hidden.end(); ++it) {
            if (!it.value().is_string())
                continue;
            // Text that does not read as a time drops this entry alone, and its card shows again.
            if (const auto at = rd::dateTime(it.value()))
                out.hiddenUntil.insert(QString::fromStdString(it.key()), *at);
        }
    }
    return out;
}

Json FunPrefs::toJson() const
{
    Json filter = Json::object();
    for (auto it = downloadedFilter.begin(); it != downloadedFilter.end(); ++it)
        filter[it.key().toStdString()] = it.value();
    Json hidden = Json::object();
    for (auto it = hiddenUntil.begin(); it != hiddenUntil.end(); ++it)
        hidden[it.key().toStdString()] =
            it.value().toUTC().toString(Qt::ISODateWithMs).toStdString();
    Json out = Json::object();
    out["downloaded_filter"] = std::move(filter);
    out["hidden_until"] = std::move(hidden);
    out["nudge_shown_day"] = wr::nullable(nudgeShownDay);
    out["bumped_week"] = wr::nullable(bumpedWeek);
    return out;
}

// The end is exclusive: at the very moment stored the card shows again. A passed entry stays in
// the map, and this comparison is what ends its effect.
bool FunPrefs::hidden(const QString& key, const QDateTime& now) const
{
    const auto it = hiddenUntil.constFind(key);
    return it != hiddenUntil.constEnd() && *it > now;
}

std::optional<bool> FunPrefs::downloaded(const QString& key) const
{
    const auto it = downloadedFilter.constFind(key);
    return it == downloadedFilter.constEnd() ? std::nullopt : std::optional<bool>(*it);
}

FunPrefs FunPrefsNotifier::build(reg::Ref& ref)
{
    // Cleared first, so that when the folder cannot be found the path stays empty and _set does
    // not write to the path of an earlier build.
    m_path.clear();
    try {
        m_path = joinPath(ref.watch(appPathsProvider).root(), QString::fromLatin1(kFileName));
        const auto saved = JsonFile::readSync(m_path);
        return saved ? FunPrefs::fromJson(*saved) : FunPrefs{};
    } catch (...) {
        return {};
    }
}

void FunPrefsNotifier::setDownloadedFilter(const QString& key, bool on)
{
    FunPrefs next = state();
    next.downloadedFilter.insert(key, on);
    _set(std::move(next));
}

void FunPrefsNotifier::markBumped(const QString& week)
{
    FunPrefs next = state();
    next.bumpedWeek = week;
    _set(std::move(next));
}

void FunPrefsNotifier::hideForAWeek(const QString& key)
{
    FunPrefs next = state();
    // The end is a wall-clock moment because it is saved and compared again after a restart. The
    // week is 7 × 24 × 3,600 × 1,000 = 604,800,000 ms, so a card hidden on a Monday at 10:00 UTC
    // returns the next Monday at 10:00 UTC.
    const qint64 nowMs = Scheduler::instance().wallMs();
    next.hiddenUntil.insert(key, QDateTime::fromMSecsSinceEpoch(nowMs + kAWeekMs, Qt::UTC));
    _set(std::move(next));
}

void FunPrefsNotifier::_set(FunPrefs next)
{
    setState(next);
    if (m_path.isEmpty())
        return; // no application-support folder to keep the file in
    try {
        // The write finishes before _set returns, so two quick changes reach the file in the order
        // they were made.
        JsonFile::writeSync(m_path, next.toJson());
    } catch (...) {
        // A read-only folder or a full disk: the choice holds for this run.
    }
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<FunPrefsNotifier> funPrefsProvider("funPrefsProvider");

} // namespace ombla

#include "moc_fun_prefs.cpp"
