/*
 * Wraps the server's streaming endpoints: each method builds one HTTP request, awaits it through
 * the shared client and turns the JSON answer into a model. The status and administrator calls go
 * through _call, which turns failures into ApiException. The calls for a single stream handle
 * their errors themselves, because there a 409 on reserving and a 404 on a heartbeat are answers
 * with a meaning. A caller reserves first, then passes the stream's id to heartbeat and release.
 */
#include "streaming/streaming_api.h"

#include "account/api_entries.h"
#include "api/models/model_reading.h"

#include <cmath>

namespace ombla {

namespace {

constexpr qint64 kSelftestTimeoutMs = 90'000;

// Rounds to whole bits per second, so 7999999.6 becomes 8000000. NaN and infinity become 0,
// because llround has no defined result for them.
qint64 roundedBps(double bps)
{
    return std::isfinite(bps) ? std::llround(bps) : 0;
}

// The id is percent-encoded, so a slash or question mark in it stays inside its one path segment.
QString streamPath(const QString& streamId)
{
    return QStringLiteral("/api/streams/") + QString::fromLatin1(QUrl::toPercentEncoding(streamId));
}

} // namespace

// Shown when a 409 answer carries no message that can be read.
const QString StreamRefused::kBusyMessage = QStringLiteral(
    "Ombla is busy streaming to others right now. Download this instead, or try again in a bit.");

StreamRefused::StreamRefused(QString message)
    : ApiException(409, QStringLiteral("stream_refused"), std::move(message))
{}

StreamingApi::StreamingApi(std::shared_ptr<http::HttpClient> client) : m_client(std::move(client))
{}

// An answer that is not a JSON object is read as an empty one, so the models' fromJson gets an
// object either way.
QCoro::Task<Json> StreamingApi::_call(http::Request request)
{
    std::exception_ptr failure;
    try {
        auto sending = m_client->send(std::move(request));
        const http::Response response = co_await std::move(sending);
        co_return json::objectOrEmpty(response.data);
    } catch (...) {
        failure = std::current_exception();
    }
    // Throws on every path that gets here, which is why no co_return follows.
    ApiException::rethrowFrom(failure);
}

QCoro::Task<StreamingStatus> StreamingApi::status()
{
    auto calling = _call(http::Request::get(QStringLiteral("/api/streaming")));
    const Json answer = co_await std::move(calling);
    co_return StreamingStatus::fromJson(answer);
}

QCoro::Task<StreamGrant>
StreamingApi::reserve(qint64 mediaFileId, std::optional<QString> togetherSessionId, double needBps)
{
    Json body = {{"media_file_id", mediaFileId}, {"need_bps", roundedBps(needBps)}};
    // The key is left out, not sent as null, when the stream belongs to no session.
    if (togetherSessionId)
        body["session_id"] = json::str(*togetherSessionId);
    std::exception_ptr failure;
    try {
        auto sending = m_client->send(
            http::Request::withJson("POST", QStringLiteral("/api/streams"), std::move(body)));
        const http::Response response = co_await std::move(sending);
        co_return StreamGrant::fromJson(json::objectOrEmpty(response.data));
    } catch (const http::HttpError& e) {
        // An HttpError may carry no response at all, so that is checked before its status is read.
        if (e.response() && e.response()->status == 409) {
            const auto message =
                models::reading::printedText(json::member(e.response()->data, "message"));
            // Leaves reserve directly as StreamRefused, past the conversion to ApiException below.
            throw StreamRefused(message.value_or(StreamRefused::kBusyMessage));
        }
        failure = std::current_exception();
    }
    throw ApiException::from(failure);
}

QCoro::Task<bool> StreamingApi::heartbeat(QString streamId, double leadS, double rateBps)
{
    try {
        auto sending = m_client->send(
            http::Request::withJson("PATCH", streamPath(streamId),
                                    Json{{"lead_s", std::isfinite(leadS) ? leadS : 0.0},
                                         {"rate_bps", roundedBps(rateBps)}}));
        co_await std::move(sending);
    } catch (const http::HttpError& e) {
        // Any other failure, such as a timeout or a 500, says nothing about the stream itself and
        // falls through to true.
        if (e.response() && e.response()->status == 404)
            co_return false;
    } catch (...) {
    }
    co_return true;
}

QCoro::Task<void> StreamingApi::release(QString streamId)
{
    try {
        http::Request request = http::Request::get(streamPath(streamId));
        // Starts as a GET and has its method replaced, so the request goes out without a body set
        // here.
        request.method = "DELETE";
        auto sending = m_client->send(std::move(request));
        co_await std::move(sending);
    } catch (...) {
        // The server lets a reservation lapse on its own.
    }
}

QCoro::Task<AdminStreaming> StreamingApi::admin()
{
    auto calling = _call(http::Request::get(QStringLiteral("/api/admin/streaming")));
    const Json answer = co_await std::move(calling);
    co_return AdminStreaming::fromJson(answer);
}

QCoro::Task<AdminStreaming> StreamingApi::putAdmin(Json changes)
{
    auto calling = _call(
        http::Request::withJson("PUT", QStringLiteral("/api/admin/streaming"), std::move(changes)));
    const Json answer = co_await std::move(calling);
    co_return AdminStreaming::fromJson(answer);
}

QCoro::Task<AdminStreaming> StreamingApi::selftest()
{
    http::Request request = http::Request::get(QStringLiteral("/api/admin/streaming/selftest"));
    request.method = "POST";
    // Set for this request alone; the other calls here leave the request's timeout as it was
    // built.
    request.receiveTimeoutMs = kSelftestTimeoutMs;
    auto calling = _call(std::move(request));
    const Json answer = co_await std::move(calling);
    co_return AdminStreaming::fromJson(answer);
}

std::shared_ptr<StreamingApi> buildStreamingApi(reg::Ref& ref)
{
    return std::make_shared<StreamingApi>(ref.watch(httpClientProvider));
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<StreamingApi>> streamingApiProvider("streamingApiProvider",
                                                                             buildStreamingApi);

} // namespace ombla
