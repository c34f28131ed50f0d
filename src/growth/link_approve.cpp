/*
 * Runs the approval of another device's sign-in as a set of states that a dialog shows. The code
 * is typed, given in the arguments or fetched by rendezvous; lookup() turns it into a device name,
 * and once there is one, next() sends the approval. The coroutines share the busy, error and name
 * fields and emit changed() after altering them. An answer that arrives after closing is dropped.
 */
#include "growth/link_approve.h"

#include "api/api_exception.h"
#include "api/models/model_reading.h"
#include "growth/device_link.h"

namespace ombla {

namespace rd = models::reading;

namespace {

} // namespace

LinkApproveFlow::LinkApproveFlow(LinkApproveSeams seams, LinkApproveArgs args, QObject* parent)
    : QObject(parent), m_seams(std::move(seams)), m_args(std::move(args))
{
    // A given code wins over a rendezvous, in the same order as in opened(). Waiting for a TV
    // starts out busy, so next() and submitCode() do nothing until it has answered.
    if (m_args.code)
        m_code = *m_args.code;
    else if (m_args.rendezvous)
        m_busy = true;
}

LinkApproveFlow::~LinkApproveFlow() = default;

void LinkApproveFlow::setCode(const QString& code)
{
    if (code == m_code)
        return;
    m_code = code;
    Q_EMIT changed();
}

QString LinkApproveFlow::question() const
{
    return QStringLiteral("Sign in ") + m_deviceName.value_or(QString()) + QStringLiteral(" as ") +
           m_seams.who() + QStringLiteral("?");
}

QString LinkApproveFlow::doneLine() const
{
    return m_deviceName.value_or(QString()) + QStringLiteral(" is signed in as ") + m_seams.who() +
           QStringLiteral(".");
}

QString LinkApproveFlow::nextLabel() const
{
    return m_deviceName ? QStringLiteral("Sign it in") : QStringLiteral("Next");
}

QCoro::Task<void> LinkApproveFlow::opened()
{
    if (m_args.code) {
        auto looking = lookup();
        co_await std::move(looking);
    } else if (m_args.rendezvous) {
        auto asking = runRendezvous(*m_args.rendezvous);
        co_await std::move(asking);
    }
}

QCoro::Task<void> LinkApproveFlow::runRendezvous(LinkRendezvous link)
{
    auto alive = m_life.watch();
    std::optional<RendezvousAnswer> answer;
    std::optional<QString> failure;
    try {
        auto asking = m_seams.rendezvous(link, m_seams.server());
        answer = co_await std::move(asking);
    } catch (const RendezvousFailure& e) {
        failure = e.sentence();
    } catch (...) {
        failure = kNoTv;
    }
    // alive has to be tested first: once the flow is destroyed, reading m_closed would touch freed
    // memory.
    if (!alive || m_closed)
        co_return;
    if (failure) {
        m_busy = false;
        m_error = failure;
        Q_EMIT changed();
        co_return;
    }
    m_code = answer->code;
    // A name from the arguments wins over the one the TV sent. Either is only a fallback for the
    // name that lookup() gets from the server.
    if (!m_args.deviceName && answer->name)
        m_args.deviceName = answer->name;
    Q_EMIT changed();
    auto looking = lookup();
    co_await std::move(looking);
}

QCoro::Task<void> LinkApproveFlow::lookup()
{
    auto alive = m_life.watch();
    const QString code = m_code.trimmed();
    // Only a code the server could have made is ever sent.
    if (!deviceLink::isSixDigits(code)) {
        // After a rendezvous m_busy is still set here, so this early exit must clear it, or the
        // user could not try another code.
        m_busy = false;
        m_error = kWrongCode;
        Q_EMIT changed();
        co_return;
    }
    m_busy = true;
    m_error.reset();
    Q_EMIT changed();
    Json answer;
    std::exception_ptr failure;
    try {
        auto asking = m_seams.lookup(code);
        answer = co_await std::move(asking);
    } catch (...) {
        // Kept for later, so that success and failure both pass the alive test before a member is
        // written.
        failure = std::current_exception();
    }
    if (!alive || m_closed)
        co_return;
    m_busy = false;
    if (failure) {
        const ApiException e = ApiException::from(failure);
        // When the link named another server, that server explains the unknown code better than a
        // typing mistake would.
        if (e.status() == 404) {
            m_error = m_args.otherServer ? QStringLiteral("That TV uses another Ombla server (") +
                                               deviceLink::hostOf(*m_args.otherServer) +
                                               QStringLiteral("). Sign in to it here first.")
                                         : kWrongCode;
        } else {
            m_error = adminErrorText(failure);
        }
        Q_EMIT changed();
        co_return;
    }
    std::optional<QString> name;
    if (const Json& device = json::member(answer, "device"); device.is_object())
        name = rd::printedText(json::member(device, "name"));
    // The server's name comes first, then the one from the arguments, then a general phrase. The
    // field therefore has a value after each successful look-up, which is what moves next() on to
    // the approval.
    m_deviceName = name ? name : m_args.deviceName ? m_args.deviceName : QStringLiteral("a device");
    Q_EMIT changed();
}

QCoro::Task<void> LinkApproveFlow::approve()
{
    auto alive = m_life.watch();
    const QString code = m_code.trimmed();
    if (!deviceLink::isSixDigits(code)) {
        m_error = kWrongCode;
        Q_EMIT changed();
        co_return;
    }
    m_busy = true;
    m_error.reset();
    Q_EMIT changed();
    std::exception_ptr failure;
    try {
        auto sending = m_seams.approve(code);
        co_await std::move(sending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!alive || m_closed)
        co_return;
    if (failure) {
        m_busy = false;
        m_error = adminErrorText(failure);
    } else {
        // m_busy stays set after success, so next() cannot send the approval again. cancel() and
        // done() do not test it and still close the dialog.
        m_approved = true;
    }
    Q_EMIT changed();
}

void LinkApproveFlow::next()
{
    // Both coroutines set m_busy before they first wait, so a second press in the meantime stops
    // here.
    if (m_busy || m_closed)
        return;
    if (m_deviceName)
        detach(approve(), QStringLiteral("links"));
    else
        detach(lookup(), QStringLiteral("links"));
}

void LinkApproveFlow::submitCode()
{
    // Unlike next(), this stops once the device is known, so submitting the code field never
    // approves anything.
    if (m_busy || m_closed || m_deviceName)
        return;
    detach(lookup(), QStringLiteral("links"));
}

void LinkApproveFlow::cancel()
{
    // Closing after the approval still reports it as done.
    close(m_approved);
}

void LinkApproveFlow::done()
{
    close(m_approved);
}

void LinkApproveFlow::close(bool approved)
{
    if (m_closed)
        return;
    // Set before the signals go out: a slot that calls cancel() or done() in response returns at
    // the test above, and finished() is emitted once.
    m_closed = true;
    Q_EMIT changed();
    Q_EMIT finished(approved);
}

} // namespace ombla

#include "moc_link_approve.cpp"
