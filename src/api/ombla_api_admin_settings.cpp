// Administration of the server's configuration: settings and the usage
// report, download-manager integrations, outgoing mail, the server log and
// the log reports apps sent, and the server's own update.

#include "api/models/model_reading.h"
#include "api/ombla_api_admin_kit.h"

namespace ombla {

using namespace admin;

namespace {

// How many entries adminNotifications asks for, sent as its limit.
constexpr int kMailLogEntries = 50;

} // namespace

// ---- raw bytes -------------------------------------------------------------------------

QCoro::Task<QByteArray> admin::callBytes(std::shared_ptr<http::HttpClient> client, Request request)
{
    // Has to be set before the request is sent, because the result is read from response.bytes
    // below. The request is taken by value, so the change does not touch the caller's copy; the
    // client pointer is held by value too, which keeps the client alive while the coroutine is
    // suspended.
    request.responseType = http::ResponseType::Bytes;
    std::exception_ptr failure;
    try {
        // Starting the send and waiting for it both lie inside the try, so a failure at either
        // step takes the same way out. The request is moved from here on and must not be read
        // again.
        auto pending = client->send(std::move(request));
        http::Response response = co_await std::move(pending);
        co_return response.bytes;
    } catch (...) {
        // The exception is kept so that it can be handled after the catch block has ended.
        failure = std::current_exception();
    }
    // Reached only after a failure, since success has already returned. The call has to throw: the
    // coroutine has no value to return after it.
    ApiException::rethrowFrom(failure);
}

// Turns a filter object into query items for both the log view and the log download, so the same
// filter selects the same lines in each.
http::QueryItems HttpOmblaApi::_logQuery(const Json& filter)
{
    http::QueryItems q;
    for (const auto& [key, value] : json::objectOrEmpty(filter).items()) {
        // A value that has no printed form, or an empty one, adds no item. A filter of {"level":
        // "error", "text": ""} therefore gives only level=error, and a cleared input field does
        // not filter.
        const std::optional<QString> written = models::reading::printedText(value);
        if (written && !written->isEmpty())
            q.append({json::qstr(key), *written});
    }
    return q;
}

// ---- settings and usage report -------------------------------------------------------

QCoro::Task<Json> HttpOmblaApi::adminSettings()
{
    return _call<Json>(m_client, get(path() / "settings"), _json);
}

QCoro::Task<Json> HttpOmblaApi::adminPutSettings(Json changes)
{
    // The caller's object is the whole body; this method neither reads the current settings nor
    // merges them with the changes.
    return _call<Json>(m_client, withBody("PUT", path() / "settings", std::move(changes)), _json);
}

QCoro::Task<Json> HttpOmblaApi::adminMetrics()
{
    return _call<Json>(m_client, get(path() / "metrics"), _json);
}

QCoro::Task<Json> HttpOmblaApi::adminMetricsPreview()
{
    return _call<Json>(m_client, get(path() / "metrics" / "preview"), _json);
}

// ---- download-manager integrations and request profiles ----------------------------------

QCoro::Task<Json> HttpOmblaApi::adminIntegrations()
{
    return _call<Json>(m_client, get(path() / "integrations"), _json);
}

QCoro::Task<Json> HttpOmblaApi::adminIntegrationOptions(QString integrationId)
{
    return _call<Json>(m_client, get(path() / "integrations" / integrationId / "options"), _json);
}

QCoro::Task<Json> HttpOmblaApi::adminPutIntegration(QString integrationId, Json fields)
{
    return _call<Json>(m_client,
                       withBody("PUT", path() / "integrations" / integrationId, std::move(fields)),
                       _json);
}

QCoro::Task<Json> HttpOmblaApi::adminTestIntegration(QString integrationId, Json fields)
{
    // The fields to try are sent with the test itself, so values can be tested without calling
    // adminPutIntegration first.
    return _call<Json>(
        m_client,
        withBody("POST", path() / "integrations" / integrationId / "test", std::move(fields)),
        _json);
}

QCoro::Task<void> HttpOmblaApi::adminDeleteIntegration(QString integrationId)
{
    return _call<void>(m_client, bare("DELETE", path() / "integrations" / integrationId), nothing);
}

QCoro::Task<Json> HttpOmblaApi::adminRotateWebhook()
{
    // "webhook" stands where the other calls put an integration id, so an integration with that id
    // would share this part of the address space.
    return _call<Json>(m_client, bare("POST", path() / "integrations" / "webhook" / "rotate"),
                       _json);
}

QCoro::Task<Json> HttpOmblaApi::adminRequestProfiles()
{
    return _call<Json>(m_client, get(path() / "request-profiles"), _json);
}

QCoro::Task<Json> HttpOmblaApi::adminCreateRequestProfile(Json fields)
{
    return _call<Json>(m_client, withBody("POST", path() / "request-profiles", std::move(fields)),
                       _json);
}

QCoro::Task<Json> HttpOmblaApi::adminUpdateRequestProfile(qint64 profileId, Json fields)
{
    // Profiles are named by a number, while integrations are named by text.
    return _call<Json>(
        m_client, withBody("PATCH", path() / "request-profiles" / profileId, std::move(fields)),
        _json);
}

QCoro::Task<void> HttpOmblaApi::adminDeleteRequestProfile(qint64 profileId)
{
    return _call<void>(m_client, bare("DELETE", path() / "request-profiles" / profileId), nothing);
}

// ---- outgoing mail ---------------------------------------------------------------------

QCoro::Task<Json> HttpOmblaApi::adminSmtp()
{
    return _call<Json>(m_client, get(path() / "integrations" / "smtp"), _json);
}

QCoro::Task<Json> HttpOmblaApi::adminPutSmtp(Json fields)
{
    // This is the same request that adminPutIntegration would make for the id "smtp"; the test and
    // delete calls match their general counterparts in the same way. A change to the integration
    // addresses has to cover both sets.
    return _call<Json>(m_client,
                       withBody("PUT", path() / "integrations" / "smtp", std::move(fields)), _json);
}

QCoro::Task<Json> HttpOmblaApi::adminTestSmtp(Json fields)
{
    return _call<Json>(
        m_client, withBody("POST", path() / "integrations" / "smtp" / "test", std::move(fields)),
        _json);
}

QCoro::Task<void> HttpOmblaApi::adminDeleteSmtp()
{
    return _call<void>(m_client, bare("DELETE", path() / "integrations" / "smtp"), nothing);
}

QCoro::Task<Json> HttpOmblaApi::adminNotifications()
{
    // Asks for one batch of at most kMailLogEntries, limit=50, and offers the caller no way to
    // page further.
    return _call<Json>(m_client,
                       get(path() / "notifications",
                           {{QStringLiteral("limit"), QString::number(kMailLogEntries)}}),
                       _json);
}

// ---- server log and log reports ------------------------------------------------------------

QCoro::Task<Json> HttpOmblaApi::adminLogs(Json filter)
{
    return _call<Json>(m_client, get(path() / "logs", _logQuery(filter)), _json);
}

QCoro::Task<QByteArray> HttpOmblaApi::adminDownloadLogs(Json filter, QString format)
{
    // Starts from the same items as adminLogs, then adds the format. The filter should not hold a
    // "format" key of its own, or the name would be used twice.
    http::QueryItems q = _logQuery(filter);
    q.append({QStringLiteral("format"), format});
    // Goes through callBytes and not _call, because the result is a file for the caller to keep
    // and not JSON to convert.
    return callBytes(m_client, get(path() / "logs" / "download", std::move(q)));
}

namespace {

// Gives the level that the answer names, or the one that was sent if the answer has no printable
// level. Sending "debug" and getting {"level": "info"} yields "info", while an answer without the
// key yields "debug".
QString levelFromAnswer(const Json& body, const QString& sent)
{
    return models::reading::printedText(json::member(HttpOmblaApi::_json(body), "level"))
        .value_or(sent);
}

} // namespace

QCoro::Task<QString> HttpOmblaApi::adminSetLogLevel(QString level)
{
    // The converter runs when the answer arrives, after this function has returned. It therefore
    // captures level by value; a reference to the parameter would dangle by then.
    return _call<QString>(m_client,
                          withBody("PUT", path() / "logs" / "level", Json{{"level", text(level)}}),
                          [level](const Json& body) { return levelFromAnswer(body, level); });
}

QCoro::Task<Json> HttpOmblaApi::adminLogReports()
{
    return _call<Json>(m_client, get(path() / "logs" / "reports"), _json);
}

QCoro::Task<QByteArray> HttpOmblaApi::adminLogReportFile(qint64 reportId)
{
    // The report is fetched as raw bytes, like the log download, so its content reaches the caller
    // unparsed.
    return callBytes(m_client, get(path() / "logs" / "reports" / reportId / "file"));
}

QCoro::Task<void> HttpOmblaApi::adminDeleteLogReport(qint64 reportId)
{
    return _call<void>(m_client, bare("DELETE", path() / "logs" / "reports" / reportId), nothing);
}

// ---- server update ---------------------------------------------------------------------

QCoro::Task<Json> HttpOmblaApi::adminServerUpdate()
{
    return _call<Json>(m_client, get(path() / "server" / "update"), _json);
}

QCoro::Task<Json> HttpOmblaApi::adminServerUpdateCheck()
{
    // A POST to the sub-path asks for a new check, while adminServerUpdate only reads with a GET.
    return _call<Json>(m_client, bare("POST", path() / "server" / "update" / "check"), _json);
}

QCoro::Task<Json> HttpOmblaApi::adminServerUpdateStart(QString when)
{
    // Same address as adminServerUpdate, so the method alone separates reading the state from
    // starting the update. The text in when is passed on unchecked.
    return _call<Json>(m_client,
                       withBody("POST", path() / "server" / "update", Json{{"when", text(when)}}),
                       _json);
}

QCoro::Task<Json> HttpOmblaApi::adminServerUpdateSchedule(Json schedule)
{
    // The object is sent as the complete schedule, by PUT, so leaving a key out is not the same as
    // keeping its old value by a PATCH.
    return _call<Json>(
        m_client, withBody("PUT", path() / "server" / "update" / "schedule", std::move(schedule)),
        _json);
}

} // namespace ombla
