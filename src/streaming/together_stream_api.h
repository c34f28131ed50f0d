#pragma once

// The two calls a streaming participant of a watch-together session makes
// beside the plain streaming endpoints: telling the session how soon the
// stream can play, and (the host) starting without the slow streamers.

#include "api/http_client.h"
#include "registry/registry.h"

#include <memory>

#include <qcoro/qcorotask.h>

namespace ombla {

class TogetherStreamApi
{
public:
    explicit TogetherStreamApi(std::shared_ptr<http::HttpClient> client);
    virtual ~TogetherStreamApi() = default;

    // The body of a readiness report; the lead is rounded to whole seconds
    // (halves away from zero) and left out when it is not a finite number.
    static Json readyBody(qint64 canStartInS, bool ready, double leadS);

    // Never fails; the answer is not read.
    virtual QCoro::Task<void> togetherStreamReady(QString sessionId, qint64 canStartInS, bool ready,
                                                  double leadS);
    // Fails with ApiException.
    virtual QCoro::Task<void> togetherStartNow(QString sessionId);

private:
    std::shared_ptr<http::HttpClient> m_client;
};

std::shared_ptr<TogetherStreamApi> buildTogetherStreamApi(reg::Ref& ref);

// On the app's configured HTTP client, as the streaming endpoints are.
extern const reg::ValueProvider<std::shared_ptr<TogetherStreamApi>> togetherStreamApiProvider;

} // namespace ombla
