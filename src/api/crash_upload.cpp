/*
 * Posts crash events as JSON to the crash service and gives back the HTTP status of each answer.
 * The sender holds one HTTP client and shares it among its sends.
 */
#include "api/crash_upload.h"

#include "api/http_client.h"

#include <memory>

namespace ombla {

namespace {

QCoro::Task<int> upload(std::shared_ptr<http::HttpClient> client, CrashService service, Json event)
{
    http::Request request = http::Request::withJson("POST", service.endpoint.toString(), event);
    request.headers.append({"x-report-key", service.key.toLatin1()});
    request.withoutSignIn = true;
    // An error status comes back as a value for the caller to judge, instead of as an exception.
    request.acceptAnyStatus = true;
    auto sending = client->send(std::move(request));
    http::Response response = co_await std::move(sending);
    co_return response.status;
}

} // namespace

CrashSender crashUploadSender()
{
    http::HttpClientOptions options;
    options.connectTimeoutMs = 10'000;
    options.sendTimeoutMs = 20'000;
    options.receiveTimeoutMs = 20'000;
    options.redirects = http::RedirectPolicy::None;
    auto client = std::make_shared<http::HttpClient>(options);
    return [client](CrashService service, Json event) {
        // All three go in by value, so the coroutine owns them after this lambda has returned.
        return upload(client, std::move(service), std::move(event));
    };
}

} // namespace ombla
