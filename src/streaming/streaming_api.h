#pragma once

#include "api/api_exception.h"
#include "api/http_client.h"
#include "registry/registry.h"
#include "streaming/streaming_models.h"

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// A reservation the server declined (HTTP 409), with the sentence to show.
class StreamRefused : public ApiException
{
public:
    explicit StreamRefused(QString message);
    static const QString kBusyMessage;
};

// The client of the server's streaming endpoints. It keeps no state between
// calls; several may run at once.
class StreamingApi
{
public:
    explicit StreamingApi(std::shared_ptr<http::HttpClient> client);
    virtual ~StreamingApi() = default;

    // Fails with ApiException.
    // Virtual so the decisions built on it can be tested without a server.
    virtual QCoro::Task<StreamingStatus> status();
    // Fails with StreamRefused for a 409, ApiException for any other failure
    // of the request; other errors pass unchanged.
    QCoro::Task<StreamGrant> reserve(qint64 mediaFileId, std::optional<QString> togetherSessionId,
                                     double needBps);
    // False only when the server answered 404: it no longer knows the
    // stream. Never fails.
    QCoro::Task<bool> heartbeat(QString streamId, double leadS, double rateBps);
    // Never fails.
    QCoro::Task<void> release(QString streamId);

    // The administrator's view and changes; fail with ApiException.
    QCoro::Task<AdminStreaming> admin();
    QCoro::Task<AdminStreaming> putAdmin(Json changes);
    // Waits up to 90 s for the server's upload test.
    QCoro::Task<AdminStreaming> selftest();

private:
    QCoro::Task<Json> _call(http::Request request);
    std::shared_ptr<http::HttpClient> m_client;
};

std::shared_ptr<StreamingApi> buildStreamingApi(reg::Ref& ref);

// Rebuilt whenever the app's configured HTTP client is replaced.
extern const reg::ValueProvider<std::shared_ptr<StreamingApi>> streamingApiProvider;

} // namespace ombla
