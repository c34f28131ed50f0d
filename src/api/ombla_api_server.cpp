// Operations about the server itself and this device: the health check, the
// heartbeat with its answer, push acknowledgements, the download list, usage
// events and log reports.
#include "api/ombla_api.h"
#include "api/ombla_api_ops.h"
#include "core/scheduler.h"

#include <QMimeDatabase>

namespace ombla {

namespace {

QString contentTypeFor(const QString& fileName)
{
    // The extension alone decides: the bytes are not on disk to be sniffed.
    const auto type = QMimeDatabase().mimeTypeForFile(fileName, QMimeDatabase::MatchExtension);
    return type.isValid() && !type.isDefault() ? type.name()
                                               : QStringLiteral("application/octet-stream");
}

QCoro::Task<qint64> timedHealth(std::shared_ptr<http::HttpClient> client)
{
    auto request = http::Request::get(QStringLiteral("/api/health"));
    request.responseType = http::ResponseType::Bytes;
    request.receiveTimeoutMs = HttpOmblaApi::kPingReceiveTimeoutMs;
    auto& clock = Scheduler::instance();
    const qint64 started = clock.monotonicMs();
    auto call = HttpOmblaApi::_call<void>(std::move(client), std::move(request), ops::nothing);
    co_await std::move(call);
    co_return Scheduler::instance().monotonicMs() - started;
}

Json arrayOf(std::vector<Json> items)
{
    Json out = Json::array();
    for (auto& item : items)
        out.push_back(std::move(item));
    return out;
}

} // namespace

QCoro::Task<Json> HttpOmblaApi::health()
{
    return _call<Json>(m_client, http::Request::get(QStringLiteral("/api/health")), _json);
}

QCoro::Task<qint64> HttpOmblaApi::ping()
{
    return timedHealth(m_client);
}

QCoro::Task<models::HeartbeatResponse> HttpOmblaApi::heartbeat(Json status)
{
    return _call<models::HeartbeatResponse>(
        m_client,
        http::Request::withJson("POST", QStringLiteral("/api/devices/me/heartbeat"),
                                std::move(status)),
        [](const Json& body) { return models::HeartbeatResponse::fromJson(_json(body)); });
}

QCoro::Task<void> HttpOmblaApi::ackPush(QList<qint64> ids)
{
    Json list = Json::array();
    for (qint64 id : ids)
        list.push_back(id);
    return _call<void>(m_client,
                       http::Request::withJson("POST",
                                               QStringLiteral("/api/devices/me/push-queue/ack"),
                                               Json{{"ids", std::move(list)}}),
                       ops::nothing);
}

QCoro::Task<void> HttpOmblaApi::putDownloads(std::vector<Json> reports)
{
    return _call<void>(m_client,
                       http::Request::withJson("PUT", QStringLiteral("/api/devices/me/downloads"),
                                               Json{{"downloads", arrayOf(std::move(reports))}}),
                       ops::nothing);
}

QCoro::Task<void> HttpOmblaApi::postEvents(std::vector<Json> events)
{
    return _call<void>(m_client,
                       http::Request::withJson("POST", QStringLiteral("/api/events"),
                                               Json{{"events", arrayOf(std::move(events))}}),
                       ops::nothing);
}

QCoro::Task<Json> HttpOmblaApi::sendLogReport(QByteArray bytes, QString fileName, QString note)
{
    auto request = http::Request::get(QStringLiteral("/api/logs/reports"));
    request.method = "POST";
    request.multipart = true;
    request.form.push_back(http::FormPart::data(QStringLiteral("file"), std::move(bytes), fileName,
                                                contentTypeFor(fileName)));
    const QString trimmed = note.trimmed();
    if (!trimmed.isEmpty())
        request.form.push_back(http::FormPart::text(QStringLiteral("note"), trimmed));
    return _call<Json>(m_client, std::move(request), _json);
}

} // namespace ombla
