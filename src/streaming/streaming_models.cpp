/*
 * Turns the server's JSON answers about streaming into plain value types. Each fromJson reads
 * field by field through small helpers that look up a key and convert it, so one bad field costs
 * only its own value. Larger answers are built from smaller ones: the status and administrator
 * readings both pass their "capacity" object to ServerCapacity, and the administrator reading
 * builds one ActiveStream per listed object.
 */
#include "streaming/streaming_models.h"

#include "api/models/model_reading.h"

namespace ombla {

namespace {

using models::reading::dateTime;
using models::reading::object;
using models::reading::printedText;
using models::reading::text;

// _m, _d and _i of the readers: an object or an empty one, a number as a
// double, a number as an integer.
const Json& _m(const Json& j, std::string_view key)
{
    // Hands back a reference, not a copy, so a caller may use the result only while j is alive.
    return object(json::member(j, key));
}

std::optional<double> _d(const Json& j, std::string_view key)
{
    return json::toDouble(json::member(j, key));
}

std::optional<qint64> _i(const Json& j, std::string_view key)
{
    return json::toInt(json::member(j, key));
}

std::optional<QString> _text(const Json& j, std::string_view key)
{
    return text(json::member(j, key));
}

// Pads to at least two digits and cuts nothing: 3 gives "03", 112 stays "112".
QString twoDigits(qint64 n)
{
    return QString::number(n).rightJustified(2, QLatin1Char('0'));
}

} // namespace

StreamGrant StreamGrant::fromJson(const Json& j)
{
    // A missing id gives an empty string, and lan needs the JSON literal true: the text "true"
    // leaves it false.
    return {printedText(json::member(j, "id")).value_or(QString()),
            json::member(j, "lan") == Json(true)};
}

ServerCapacity ServerCapacity::fromJson(const Json& j)
{
    ServerCapacity c;
    c.uploadBps = _d(j, "upload_bps");
    c.source = _text(j, "source").value_or(QStringLiteral("none"));
    c.measuredAt = dateTime(json::member(j, "measured_at"));
    c.observedBps = _d(j, "observed_bps");
    c.selftestBps = _d(j, "selftest_bps");
    c.manualBps = _d(j, "manual_bps");
    c.capBps = _d(j, "cap_bps");
    if (const Json& history = json::member(j, "history"); history.is_array()) {
        for (const Json& item : history) {
            if (!item.is_object())
                continue;
            // A sample without a readable time is dropped, while one lacking only its rate stays
            // with 0 bps.
            const auto at = dateTime(json::member(item, "at"));
            if (!at)
                continue;
            c.history.push_back({*at, _d(item, "bps").value_or(0),
                                 _text(item, "source").value_or(QStringLiteral("observed"))});
        }
    }
    return c;
}

StreamingStatus StreamingStatus::fromJson(const Json& j)
{
    StreamingStatus s;
    s.enabled = json::member(j, "enabled") == Json(true);
    s.lan = json::member(j, "net") == Json("lan");
    s.clientAddr = _text(j, "client_addr").value_or(QString());
    s.capacity = ServerCapacity::fromJson(_m(j, "capacity"));
    const Json& streams = _m(j, "streams");
    s.activeStreams = _i(streams, "active").value_or(0);
    s.maxStreams = _i(streams, "max").value_or(0);
    s.budgetBps = _d(streams, "budget_bps");
    s.availableBps = _d(streams, "available_bps");
    s.serverTimezone = _text(j, "server_timezone");
    return s;
}

ActiveStream ActiveStream::fromJson(const Json& j)
{
    ActiveStream a;
    a.id = printedText(json::member(j, "id")).value_or(QString());
    const Json& user = _m(j, "user");
    const auto display = _text(user, "display_name");
    // An empty display name counts as missing, so the username is used next and "Someone" last.
    a.who = display && !display->isEmpty()
                ? *display
                : _text(user, "username").value_or(QStringLiteral("Someone"));
    a.titleName = _text(_m(j, "title"), "name").value_or(QStringLiteral("Something"));
    const Json& episode = _m(j, "episode");
    const auto season = _i(episode, "season_number");
    const auto number = _i(episode, "episode_number");
    // Needs both numbers: season 1 and episode 2 give "S01E02", while a season alone leaves the
    // code absent.
    if (season && number)
        a.episodeCode =
            QLatin1Char('S') + twoDigits(*season) + QLatin1Char('E') + twoDigits(*number);
    a.needBps = _d(j, "need_bps").value_or(0);
    a.leadS = _d(j, "lead_s");
    a.rateBps = _d(j, "rate_bps");
    a.lan = json::member(j, "lan") == Json(true);
    return a;
}

AdminStreaming AdminStreaming::fromJson(const Json& j)
{
    AdminStreaming a;
    const Json& settings = _m(j, "settings");
    // Only an explicit false turns this off, so a missing value reads as enabled, the reverse of
    // StreamingStatus, where only true enables.
    a.enabled = json::member(settings, "enabled") != Json(false);
    // These fallbacks repeat the initial values in the struct and overwrite them here, so change
    // both together.
    a.maxStreams = _i(settings, "max_streams").value_or(2);
    a.budgetPct = _i(settings, "budget_pct").value_or(70);
    a.bulkFloorPct = _i(settings, "bulk_floor_pct").value_or(25);
    a.bufferingDefault = _text(settings, "buffering_default").value_or(QStringLiteral("wait20"));
    a.selftestAllowed = json::member(settings, "selftest_allowed") == Json(true);
    a.homeUploadMbps = _d(settings, "home_upload_mbps").value_or(0);
    a.capacity = ServerCapacity::fromJson(_m(j, "capacity"));
    if (const Json& streams = json::member(j, "streams"); streams.is_array()) {
        for (const Json& item : streams) {
            if (item.is_object())
                a.streams.push_back(ActiveStream::fromJson(item));
        }
    }
    // A missing self-test block gives an empty object, so all three results stay absent.
    const Json& selftest = _m(j, "selftest");
    a.selftestLastAt = dateTime(json::member(selftest, "last_at"));
    a.selftestLastBps = _d(selftest, "last_bps");
    a.selftestError = _text(selftest, "error");
    return a;
}

} // namespace ombla
