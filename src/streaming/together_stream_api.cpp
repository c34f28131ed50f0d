/*
 * Sends two POST requests about one watch-together session through the HTTP client given at
 * construction. Both build their address with sessionPath, but they treat failure differently: the
 * readiness report swallows it, while the start request passes it to ApiException::rethrowFrom for
 * the caller. The provider at the end makes the object from the watched client.
 */
#include "streaming/together_stream_api.h"

#include "account/api_entries.h"
#include "api/api_exception.h"
#include "streaming/stream_playback.h"

#include <QUrl>

#include <cmath>

namespace ombla {

namespace {

// The id is percent-encoded so that a slash in it can't split the path: "a/b" with the tail
// "ready" gives /api/together/a%2Fb/ready.
QString sessionPath(const QString& sessionId, const char* tail)
{
    return QStringLiteral("/api/together/") +
           QString::fromLatin1(QUrl::toPercentEncoding(sessionId)) + QLatin1Char('/') +
           QLatin1String(tail);
}

} // namespace

TogetherStreamApi::TogetherStreamApi(std::shared_ptr<http::HttpClient> client)
    : m_client(std::move(client))
{}

Json TogetherStreamApi::readyBody(qint64 canStartInS, bool ready, double leadS)
{
    Json stream = {{"ready", ready}, {"can_start_in_s", canStartInS}};
    // A stream's lead is at most a day; anything beyond would not fit the
    // whole number the server reads.
    if (std::isfinite(leadS))
        stream["lead_s"] = qint64(
            std::round(std::clamp(leadS, -StreamPlayback::kMaxLeadS, StreamPlayback::kMaxLeadS)));
    // The outer ready is always true; the caller's own flag travels inside stream.
    return Json{{"ready", true}, {"has_file", false}, {"stream", std::move(stream)}};
}

QCoro::Task<void> TogetherStreamApi::togetherStreamReady(QString sessionId, qint64 canStartInS,
                                                         bool ready, double leadS)
{
    try {
        auto sending = m_client->send(http::Request::withJson(
            "POST", sessionPath(sessionId, "ready"), readyBody(canStartInS, ready, leadS)));
        co_await std::move(sending);
    } catch (...) {
        // The next change of readiness reports again.
    }
}

QCoro::Task<void> TogetherStreamApi::togetherStartNow(QString sessionId)
{
    std::exception_ptr failure;
    try {
        http::Request request = http::Request::get(sessionPath(sessionId, "start_now"));
        // Built as a GET and then switched, so this POST is given no JSON body.
        request.method = "POST";
        auto sending = m_client->send(std::move(request));
        co_await std::move(sending);
        co_return;
    } catch (...) {
        failure = std::current_exception();
    }
    // Reached only after a failure, since success has already left through co_return, so the
    // pointer is set here.
    ApiException::rethrowFrom(failure);
}

std::shared_ptr<TogetherStreamApi> buildTogetherStreamApi(reg::Ref& ref)
{
    return std::make_shared<TogetherStreamApi>(ref.watch(httpClientProvider));
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<TogetherStreamApi>>
    togetherStreamApiProvider("togetherStreamApiProvider", buildTogetherStreamApi);

} // namespace ombla
