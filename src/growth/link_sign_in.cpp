/*
 * Signs this device in by a code that is approved elsewhere. start() obtains the code, link id and
 * secret, a timer then polls with the last two, and finish() turns the answer into a sign-in.
 * Views follow along through changed(), and finished() ends the flow. The object can be closed or
 * destroyed while a coroutine is suspended, so each coroutine takes a liveness watch before its
 * first await and tests it before touching members again.
 */
#include "growth/link_sign_in.h"

#include "account/auth_controller.h"
#include "api/api_exception.h"
#include "api/models/model_reading.h"

namespace ombla {

namespace rd = models::reading;

LinkSignInFlow::LinkSignInFlow(LinkSignInSeams seams, QObject* parent)
    : QObject(parent), m_seams(std::move(seams))
{}

LinkSignInFlow::~LinkSignInFlow() = default;

QCoro::Task<void> LinkSignInFlow::start()
{
    auto alive = m_life.watch();
    Json answer;
    std::optional<QString> failure;
    try {
        auto asking = m_seams.start(m_seams.device());
        answer = co_await std::move(asking);
        // A reply that is not a JSON object is thrown without a status, so it takes the path of a
        // failed request and cannot pass for a 404.
        if (!answer.is_object())
            throw ApiException(std::nullopt, QStringLiteral("bad_response"),
                               ApiException::kProblemMessage);
    } catch (...) {
        const ApiException e = ApiException::from(std::current_exception());
        failure = e.status() == 404 ? kNotSupported : AuthController::friendlyLoginError(e);
    }
    // The liveness test comes first because m_closed lives in the object that may be gone. An
    // answer landing after cancel() is dropped, so no timer starts for a closed dialog.
    if (!alive || m_closed)
        co_return;
    if (failure) {
        m_error = failure;
        Q_EMIT changed();
        co_return;
    }
    m_code = rd::printedText(json::member(answer, "code"));
    m_linkId = rd::printedText(json::member(answer, "link_id")).value_or(QString());
    m_secret = rd::printedText(json::member(answer, "secret")).value_or(QString());
    m_timer = Timer::periodic(kPollMs, [this]() { tick(); });
    Q_EMIT changed();
}

void LinkSignInFlow::tick()
{
    // A slow poll is not overtaken: the next one waits for the next tick
    // after it has answered.
    if (m_inFlight || m_gotToken || m_closed)
        return;
    detach(pollOnce(m_linkId, m_secret), QStringLiteral("links"));
}

QCoro::Task<void> LinkSignInFlow::pollOnce(QString linkId, QString secret)
{
    auto alive = m_life.watch();
    m_inFlight = true;
    std::optional<Json> answer;
    std::optional<int> status;
    bool failed = false;
    try {
        auto asking = m_seams.poll(linkId, secret);
        answer = co_await std::move(asking);
    } catch (...) {
        failed = true;
        status = ApiException::from(std::current_exception()).status();
    }
    if (!alive)
        co_return;
    // Cleared before the returns below; otherwise one failed or empty poll would make tick() skip
    // every later one.
    m_inFlight = false;
    if (m_closed || m_gotToken)
        co_return;
    // Only 404 and 410 end the wait. Another failure, such as a 500 or one without a status,
    // leaves the timer running for a new try.
    if (failed) {
        if (status == 404 || status == 410) {
            m_timer.cancel();
            m_error = kRanOut;
            Q_EMIT changed();
        }
        co_return;
    }
    if (!answer)
        co_return;
    m_gotToken = true;
    m_timer.cancel();
    auto finishing = finish(std::move(*answer));
    co_await std::move(finishing);
}

QCoro::Task<void> LinkSignInFlow::finish(Json answer)
{
    auto alive = m_life.watch();
    auto signing = m_seams.finishSignIn(std::move(answer));
    const std::optional<QString> problem = co_await std::move(signing);
    if (!alive || m_closed)
        co_return;
    // The dialog stays open to show the problem; polling does not resume, since the timer is
    // cancelled and m_gotToken stays set.
    if (problem) {
        m_error = problem;
        Q_EMIT changed();
        co_return;
    }
    close(true);
}

void LinkSignInFlow::cancel()
{
    close(false);
}

void LinkSignInFlow::close(bool signedIn)
{
    if (m_closed)
        return;
    // Set before the signals go out, so a handler that calls cancel() in response returns at the
    // guard and finished() is sent once.
    m_closed = true;
    m_timer.cancel();
    Q_EMIT changed();
    Q_EMIT finished(signedIn);
}

} // namespace ombla

#include "moc_link_sign_in.cpp"
