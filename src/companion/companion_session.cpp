/*
 * Turns one JSON item from the server into a CompanionSession and works out where its playback
 * stands at a given moment. Parsing settles the two required ids first, so a wrongly typed later
 * field throws only for an item that passed that check. positionAt then extrapolates from the
 * parsed position, update time and paused flag.
 */
#include "companion/companion_session.h"

#include "api/models/model_reading.h"

#include <algorithm>

namespace ombla {

namespace {

namespace rd = models::reading;

// A number or null (0); any other JSON type makes the item unreadable.
double _strictReal(const Json& v, const char* what)
{
    if (v.is_null())
        return 0;
    if (!v.is_number())
        throw models::ModelReadError(std::string(what) + " is not a number");
    return json::toDouble(v).value_or(0);
}

} // namespace

std::optional<QString> CompanionSession::episodeLabelOf(const Json& episode)
{
    if (!episode.is_object())
        return std::nullopt;
    QStringList parts;
    const auto season = rd::numberOnly(json::member(episode, "season"));
    const auto number = rd::numberOnly(json::member(episode, "episode"));
    // Both numbers or neither: season 2 without an episode number, named Pilot, gives just
    // "Pilot".
    if (season && number)
        parts << QStringLiteral("S%1 E%2").arg(*season).arg(*number);
    if (const auto name = rd::nonEmptyText(json::member(episode, "name")))
        parts << *name;
    if (parts.isEmpty())
        return std::nullopt;
    return parts.join(QStringLiteral(" \u00b7 "));
}

std::optional<CompanionSession> CompanionSession::tryParse(const Json& value)
{
    return tryParse(value, QDateTime::currentDateTimeUtc());
}

std::optional<CompanionSession> CompanionSession::tryParse(const Json& value, const QDateTime& now)
{
    if (!value.is_object())
        return std::nullopt;
    const auto device = rd::numberOnly(json::member(value, "device_id"));
    const auto file = rd::numberOnly(json::member(value, "media_file_id"));
    if (!device || !file)
        return std::nullopt;
    CompanionSession s;
    s.deviceId = *device;
    s.mediaFileId = *file;
    s.deviceName =
        rd::printedText(json::member(value, "device_name")).value_or(QStringLiteral("Ombla"));
    s.tvMode = rd::flag(json::member(value, "tv_mode"));
    s.titleId = rd::strictWhole(json::member(value, "title_id"), "title_id").value_or(0);
    s.title = rd::printedText(json::member(value, "title")).value_or(QString());
    s.episodeLabel = episodeLabelOf(json::member(value, "episode"));
    s.posterUrl = rd::strictText(json::member(value, "poster_url"), "poster_url");
    s.positionS = _strictReal(json::member(value, "position_s"), "position_s");
    s.durationS = _strictReal(json::member(value, "duration_s"), "duration_s");
    const Json& paused = json::member(value, "paused");
    // Only an explicit false counts as playing. A missing or oddly typed value reads as paused, so
    // positionAt does not run such an item forward.
    s.paused = !(paused.is_boolean() && !paused.get<bool>());
    // The conversion comes after the fallback, so a local-time `now` is stored as UTC too.
    s.updatedAt = rd::dateTime(json::member(value, "updated_at")).value_or(now).toUTC();
    const Json& together = json::member(value, "together");
    // Without an object here the session id stays unset and the participant list empty.
    if (together.is_object()) {
        s.sessionId = rd::strictText(json::member(together, "session_id"), "together.session_id");
        for (const Json& person : rd::objects(json::member(together, "participants")))
            s.participants << models::UserRef::fromJson(person);
    }
    s.controllable = rd::flag(json::member(value, "controllable"));
    return s;
}

double CompanionSession::positionAt(const QDateTime& time) const
{
    if (paused)
        return positionS;
    // A `time` before updatedAt counts as no time passed, which keeps clock differences from
    // moving the position back.
    const qint64 elapsedMs = std::max<qint64>(0, updatedAt.msecsTo(time));
    const double at = positionS + double(elapsedMs) / 1000.0;
    // With position 100 and 5000 ms elapsed this gives 105, or 103 if the duration is 103. A
    // duration of 0 means unknown and sets no limit.
    return durationS > 0 ? std::min(at, durationS) : at;
}

} // namespace ombla

#include "moc_companion_session.cpp"
