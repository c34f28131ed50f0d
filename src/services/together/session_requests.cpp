/*
 * Tracks the open requests of a shared session, at most one incoming and one sent by this user,
 * and separately reports when the app is out of sight. Requests enter the state through API
 * answers and live events; a newer one replaces the older on its side, and a timer per side
 * removes it on expiry. The away part runs from Qt's application and window signals through
 * AwayObserver to AwayTracker, which waits out a grace period before it calls presence() on the
 * togetherProvider holder.
 */
#include "services/together/session_requests.h"

#include "account/service_inputs.h"
#include "api/ombla_api.h"
#include "core/async.h"
#include "services/live_channel.h"
#include "services/together/together_controller.h"
#include "services/together/together_inputs.h"
#include "services/together/together_prefs.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>

#include <algorithm>

namespace ombla {

using models::SessionRequest;

namespace {
const QString kRequestsTag = QStringLiteral("together");
}

RequestsState SessionRequestsController::build(reg::Ref& ref)
{
    // A new session id rebuilds the entry: timers go with the old build.
    ref.watch(togetherProvider, [](const TogetherState& s) { return s.sessionId(); });
    m_incomingTimer.cancel();
    m_mineTimer.cancel();
    QPointer<SessionRequestsController> self(this);
    m_liveSub = listenLiveEvents(ref, this, &SessionRequestsController::onLiveEvent);
    ref.onDispose([self]() {
        if (!self)
            return;
        self->m_liveSub.reset();
        self->m_incomingTimer.cancel();
        self->m_mineTimer.cancel();
    });
    return {};
}

std::optional<QString> SessionRequestsController::_sessionId()
{
    return ref().read(togetherProvider).sessionId();
}

qint64 SessionRequestsController::_until(qint64 serverMs)
{
    const auto now = ref().read(togetherServerNowProvider);
    // The expiry is a server time, so it is measured against the server's clock. One that passed
    // 2000 ms ago gives 0, and one too far ahead is cut to kMaxWaitMs. With no clock to call, 0
    // stands in for now and the cap limits the result.
    return std::clamp<qint64>(serverMs - (now ? now() : 0), 0, kMaxWaitMs);
}

QCoro::Task<void> SessionRequestsController::requestRewind()
{
    const auto id = _sessionId();
    if (!id)
        co_return;
    QPointer<SessionRequestsController> self(this);
    auto api = ref().read(serviceApiProvider);
    try {
        const SessionRequest r = co_await api->togetherRequestRewind(*id, 10);
        // The id used for the request goes along, so that _sent() can compare it with the session
        // current by now.
        if (self && self->mounted())
            self->_sent(r, *id);
    } catch (...) {
    }
}

QCoro::Task<void> SessionRequestsController::proposeSwitch(qint64 titleId)
{
    const auto id = _sessionId();
    if (!id)
        co_return;
    QPointer<SessionRequestsController> self(this);
    auto api = ref().read(serviceApiProvider);
    try {
        const SessionRequest r = co_await api->togetherProposeSwitch(*id, titleId);
        if (self && self->mounted())
            self->_sent(r, *id);
    } catch (...) {
    }
}

void SessionRequestsController::_sent(const SessionRequest& request, const QString& sentIn)
{
    // An answer that arrives after the user moved to another session
    // belongs to nothing on screen now.
    if (_sessionId() != sentIn)
        return;
    m_mineTimer.cancel();
    setState(RequestsState{state().incoming, request, std::nullopt});
    QPointer<SessionRequestsController> self(this);
    const QString id = request.id;
    m_mineTimer = Timer::singleShot(_until(request.expiresMs), [self, id]() {
        // The id check lets a timer clear only the request it was started for, not one that has
        // taken its place.
        if (self && self->state().mine && self->state().mine->id == id)
            self->setState(RequestsState{self->state().incoming, std::nullopt, std::nullopt});
    });
}

QCoro::Task<void> SessionRequestsController::answer(bool accept)
{
    if (!state().incoming)
        co_return;
    // Copied before the state lets go of it. Clearing incoming ahead of the request removes the
    // prompt at once, and a second call during the wait finds nothing to answer.
    const SessionRequest request = *state().incoming;
    m_incomingTimer.cancel();
    setState(RequestsState{std::nullopt, state().mine, std::nullopt});
    co_await _answer(request, accept);
}

QCoro::Task<void> SessionRequestsController::_answer(SessionRequest request, bool accept)
{
    // Reads the session current at this moment; without one there is nothing to answer in. A
    // failed call is dropped, as the prompt has already gone.
    const auto id = _sessionId();
    if (!id)
        co_return;
    auto api = ref().read(serviceApiProvider);
    try {
        co_await api->togetherAnswer(*id, request.id, accept);
    } catch (...) {
    }
}

void SessionRequestsController::clearNotice()
{
    if (state().notice)
        setState(RequestsState{state().incoming, state().mine, std::nullopt});
}

void SessionRequestsController::onLiveEvent(const LiveEvent& event)
{
    if (event.type != u"request")
        return;
    const SessionRequest r = SessionRequest::fromJson(event.data);
    // A request without an id could never be answered (the answer names
    // it), and Enter would send one for it anyway.
    if (r.id.isEmpty())
        return;
    const auto current = _sessionId();
    // A request without a session id is taken as meant for the current session. With no current
    // session, one that names a session is dropped.
    if (!r.sessionId.isEmpty() && r.sessionId != current.value_or(QString()))
        return;
    const auto me = ref().read(togetherUserIdProvider);
    // The user's own request must not come back as one to accept. While the user id is unknown
    // this check can't apply.
    if (me && r.from.id == *me)
        return;
    if (r.isRewind() && ref().read(togetherPrefsProvider).autoAcceptRewinds) {
        // An automatic accept also takes down any prompt still on show and puts a notice in its
        // place. The answer is detached because this handler is no coroutine and can't wait for
        // it.
        m_incomingTimer.cancel();
        setState(RequestsState{std::nullopt, state().mine,
                               QStringLiteral("Rewinding for ") + r.from.name()});
        detach(_answer(r, true), kRequestsTag);
        return;
    }
    m_incomingTimer.cancel();
    setState(RequestsState{r, state().mine, std::nullopt});
    QPointer<SessionRequestsController> self(this);
    const QString id = r.id;
    m_incomingTimer = Timer::singleShot(_until(r.expiresMs), [self, id]() {
        if (self && self->state().incoming && self->state().incoming->id == id)
            self->setState(RequestsState{std::nullopt, self->state().mine, std::nullopt});
    });
}

// ---- away --------------------------------------------------------------------

bool AwayTracker::countsAsAway(Qt::ApplicationState state)
{
    // Inactive isn't counted: an app that has merely lost the focus may still be in full view.
    return state == Qt::ApplicationHidden || state == Qt::ApplicationSuspended;
}

void AwayTracker::onLifecycle(Qt::ApplicationState state)
{
    if (!countsAsAway(state)) {
        // Coming back within kGraceMs cancels the pending report, so a short absence is never
        // reported. false goes out only after a true.
        m_awayTimer.cancel();
        if (m_away) {
            m_away = false;
            m_report(false);
        }
        return;
    }
    // Repeated hidden signals must not restart the wait, or a steady run of them could put off the
    // report.
    if (m_awayTimer.isActive())
        return;
    m_awayTimer = Timer::singleShot(kGraceMs, [this]() {
        m_awayTimer = Timer();
        // A hidden signal after the report starts the timer again; this check keeps true from
        // being reported twice in a row.
        if (!m_away) {
            m_away = true;
            m_report(true);
        }
    });
}

AwayObserver::AwayObserver(std::shared_ptr<AwayTracker> tracker) : m_tracker(std::move(tracker))
{
    // qGuiApp is null when no QGuiApplication exists; there is then nothing to connect to.
    if (!qGuiApp)
        return;
    connect(qGuiApp, &QGuiApplication::applicationStateChanged, this, &AwayObserver::update);
    for (QWindow* w : QGuiApplication::topLevelWindows())
        connect(w, &QWindow::visibilityChanged, this, &AwayObserver::update);
}

void AwayObserver::update()
{
    // The platform reports a minimised window as inactive at best, so the
    // windows' own visibility decides: away only when none can be seen.
    bool anyShown = false;
    for (QWindow* w : QGuiApplication::topLevelWindows()) {
        const auto v = w->visibility();
        // A minimised window can still answer true to isVisible(), so its visibility is checked as
        // well.
        if (w->isVisible() && v != QWindow::Minimized && v != QWindow::Hidden)
            anyShown = true;
    }
    const Qt::ApplicationState app = QGuiApplication::applicationState();
    // Reduces everything to two states for the tracker. An inactive app with one window in view is
    // passed on as active.
    m_tracker->onLifecycle(anyShown && !AwayTracker::countsAsAway(app) ? Qt::ApplicationActive
                                                                       : Qt::ApplicationHidden);
}

std::shared_ptr<AwayTracker> makeAwayReporter(reg::Ref& ref)
{
    reg::Registry* registry = &ref.registry();
    // The callback runs after this function has returned, so it holds the registry pointer and not
    // the ref parameter.
    auto tracker = std::make_shared<AwayTracker>([registry](bool away) {
        auto& together = registry->holder(togetherProvider);
        if (together.state().session)
            detach(together.presence(away), kRequestsTag);
    });
    auto observer = std::make_shared<AwayObserver>(tracker);
    // This lambda holds the last reference to the observer once the function returns. Without the
    // capture the observer would be destroyed here and its signal connections with it.
    ref.onDispose([observer, tracker]() { tracker->dispose(); });
    return tracker;
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<SessionRequestsController>
    sessionRequestsProvider("sessionRequestsProvider");

const reg::ValueProvider<std::shared_ptr<AwayTracker>> awayReporterProvider("awayReporterProvider",
                                                                            makeAwayReporter);

} // namespace ombla

#include "moc_session_requests.cpp"
