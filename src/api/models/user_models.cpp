/*
 * Reads account, watch-position and heartbeat records from the server's JSON and writes the first
 * two back. Each reader wraps the object in Fields and supplies a default where a plain value
 * can't be read. User also keeps the object in raw, which both toJson and timezoneSource draw on.
 * WatchState keeps its time in microseconds and narrows it to a QDateTime only on request.
 */
#include "api/models/user_models.h"

#include <algorithm>

namespace ombla::models {

using reading::Fields;

User User::fromJson(const Json& object)
{
    const Fields f(object);
    User u;
    u.id = f.whole("id").value_or(0);
    u.username = f.text("username").value_or(QString());
    u.displayName = f.text("display_name").value_or(QString());
    u.role = f.text("role").value_or(QStringLiteral("viewer"));
    u.timezone = f.text("timezone").value_or(QStringLiteral("UTC"));
    u.avatar = f.nonEmptyText("avatar");
    u.raw = f.json();
    return u;
}

Json User::toJson() const
{
    // Starting from raw carries keys the record doesn't model, such as "timezone_source", through
    // unchanged. A raw that isn't an object is replaced, because setting a string key on an array
    // or a plain value throws.
    Json out = raw.is_object() ? raw : Json::object();
    out["id"] = id;
    out["username"] = writing::value(username);
    out["display_name"] = writing::value(displayName);
    out["role"] = writing::value(role);
    out["timezone"] = writing::value(timezone);
    out["avatar"] = writing::nullable(avatar);
    return out;
}

QString User::timezoneSource() const
{
    const Json& v = json::member(raw, "timezone_source");
    // The type is tested first, since get_ref throws on a value that isn't a string.
    return v.is_string() && v.get_ref<const std::string&>() == "manual" ? QStringLiteral("manual")
                                                                        : QStringLiteral("auto");
}

WatchState WatchState::fromJson(const Json& object)
{
    const Fields f(object);
    WatchState w;
    w.mediaFileId = f.whole("media_file_id").value_or(0);
    w.positionS = f.real("position_s").value_or(0);
    w.durationS = f.real("duration_s").value_or(0);
    w.completed = f.flag("completed");
    if (auto t = f.dateTimeUs("updated_at"))
        w.updatedAtUs = *t;
    return w;
}

Json WatchState::toJson() const
{
    Json out = Json::object();
    out["media_file_id"] = mediaFileId;
    out["position_s"] = positionS;
    out["duration_s"] = durationS;
    out["completed"] = completed;
    out["updated_at"] = writing::utcIsoTextUs(updatedAtUs).toStdString();
    return out;
}

// For -1500 µs the division gives -1 and the remainder -500, so ms becomes -2; truncation alone
// would give -1, a later instant.
QDateTime WatchState::updatedAt() const
{
    // Floor division, so an instant before the epoch stays on its millisecond.
    const qint64 ms = updatedAtUs / 1000 - (updatedAtUs % 1000 < 0 ? 1 : 0);
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

double WatchState::progress() const
{
    if (durationS <= 0)
        return 0;
    return std::clamp(positionS / durationS, 0.0, 1.0);
}

bool WatchState::resumable() const
{
    // Without a duration progress() is 0, so only completed and the position decide. At 95 of 100
    // s the ratio isn't below 0.95, so resume isn't offered.
    return !completed && positionS > 30 && progress() < 0.95;
}

HeartbeatResponse HeartbeatResponse::fromJson(const Json& object)
{
    const Fields f(object);
    HeartbeatResponse out;
    out.pushQueue = reading::records<PushItem>(f["push_queue"], [](const Json& o) {
        const Fields item(o);
        return PushItem{item.whole("id").value_or(0), item.whole("media_file_id").value_or(0)};
    });
    out.autoQueue = reading::records<AutoQueueItem>(f["auto_queue"], [](const Json& o) {
        const Fields item(o);
        return AutoQueueItem{item.whole("schedule_id").value_or(0),
                             item.whole("media_file_id").value_or(0)};
    });
    out.tripPasses = reading::objects(f["trip_passes"]);
    return out;
}

} // namespace ombla::models

#include "moc_user_models.cpp"
