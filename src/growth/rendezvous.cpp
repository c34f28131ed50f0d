/*
 * Sends one POST to a TV and turns whatever comes back into a sign-in code or a failure the user
 * can read. sendRendezvous builds the request and arms an overall timer, while exchange does the
 * sending and gathers the streamed body up to a cap. An exception is held until the timer, the
 * request and the client are shut down, and is only then sorted into sentences. The body is parsed
 * last, after the connection has been dropped.
 */
#include "growth/rendezvous.h"

#include "api/http_client.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "growth/device_link.h"

namespace ombla {

namespace {

using http::FailureKind;
using http::HttpError;

struct Exchange
{
    int status = 0;
    QByteArray body;
};

// The request and the capped read of its answer; HttpError on the way out.
QCoro::Task<Exchange> exchange(std::shared_ptr<http::HttpClient> client, http::Request request)
{
    auto pending = client->send(std::move(request));
    http::Response response = co_await std::move(pending);
    Exchange result;
    result.status = response.status;
    if (!response.stream)
        co_return result;
    for (;;) {
        auto read = response.stream->next();
        auto piece = co_await std::move(read);
        if (!piece)
            break;
        result.body.append(*piece);
        // Checked after each piece, so the body can pass the cap by at most one piece before the
        // read stops: 65,536 bytes still pass, 65,537 do not.
        if (result.body.size() > rendezvous::kMaxAnswerBytes) {
            response.stream->cancel();
            throw RendezvousFailure(rendezvous::kNoAnswer);
        }
    }
    co_return result;
}

} // namespace

QCoro::Task<RendezvousAnswer> sendRendezvous(LinkRendezvous link, QString server)
{
    http::HttpClientOptions options;
    options.connectTimeoutMs = rendezvous::kConnectTimeoutMs;
    auto client = std::make_shared<http::HttpClient>(options);

    http::Request request;
    request.method = "POST";
    request.path = QStringLiteral("http://") + link.tv + QStringLiteral("/ombla-link/v1");
    request.headers = {{"content-type", "application/json; charset=utf-8"}};
    request.body = json::dump(Json{{"rid", json::str(link.rid)}, {"server", json::str(server)}});
    request.responseType = http::ResponseType::Stream;
    // A refusal's body may hold the sentence to show, so other statuses must come back as answers
    // and not as errors.
    request.acceptAnyStatus = true;
    request.sendTimeoutMs = rendezvous::kConnectTimeoutMs;
    request.receiveTimeoutMs = rendezvous::kAnswerTimeoutMs;
    CancelToken cancel;
    request.cancel = cancel;

    // Tells the overall limit's cancellation from any other, which arrives as the same kind of
    // HttpError. Shared because the timer's callback keeps its own copy.
    auto overdue = std::make_shared<bool>(false);
    Timer limit = Timer::singleShot(rendezvous::kOverallTimeoutMs, [cancel, overdue]() mutable {
        *overdue = true;
        cancel.cancel();
    });

    Exchange answer;
    std::exception_ptr failure;
    try {
        auto running = exchange(client, std::move(request));
        answer = co_await std::move(running);
    } catch (...) {
        failure = std::current_exception();
    }
    limit.cancel();
    // Whatever happened, nothing of this exchange stays open.
    cancel.cancel();
    client.reset();

    // A RendezvousFailure from the size cap is not an HttpError, so it passes through this block
    // unchanged.
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const HttpError& e) {
            switch (e.kind()) {
            case FailureKind::ConnectionTimeout:
            case FailureKind::ConnectionError:
                throw RendezvousFailure(rendezvous::kUnreachable);
            case FailureKind::ReceiveTimeout:
                throw RendezvousFailure(rendezvous::kNoAnswer);
            case FailureKind::Cancelled:
                if (*overdue)
                    throw RendezvousFailure(rendezvous::kNoAnswer);
                throw;
            default:
                throw;
            }
        }
    }

    const auto decoded = json::parse(answer.body);
    if (!decoded || !decoded->is_object())
        throw RendezvousFailure(rendezvous::kNoAnswer);
    const Json& code = json::member(*decoded, "code");
    // Both are needed: a 409 with the code "123456" and the message "Busy" fails with "Busy", and
    // so does a 200 with that message and no code.
    if (answer.status == 200 && code.is_string()) {
        RendezvousAnswer result;
        result.code = json::qstr(code.get<std::string>());
        // A code the approval could not use is no answer at all.
        if (!deviceLink::isSixDigits(result.code))
            throw RendezvousFailure(rendezvous::kRefused);
        if (const Json& name = json::member(*decoded, "name"); name.is_string())
            result.name = json::qstr(name.get<std::string>());
        co_return result;
    }
    if (const Json& message = json::member(*decoded, "message"); message.is_string())
        throw RendezvousFailure(json::qstr(message.get<std::string>()));
    throw RendezvousFailure(rendezvous::kRefused);
}

} // namespace ombla
