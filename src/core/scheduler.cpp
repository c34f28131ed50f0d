/*
 * Supplies the app's clocks, timers and coroutine sleeps behind one swappable scheduler. A Timer
 * handle takes an id from the current instance and gives it back to that same scheduler on cancel,
 * unless the scheduler's life token has expired. QtScheduler runs waits on the Qt event loop,
 * while VirtualScheduler keeps them in a map and fires them from advance(). The sleep coroutines
 * sit on Timer::singleShot, so they follow whichever scheduler is installed when they suspend.
 */
#include "core/scheduler.h"

#include "core/async.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QTimer>

#include <chrono>

namespace ombla {

namespace {
Scheduler* g_override = nullptr;

Scheduler& productionScheduler()
{
    // Never destroyed: objects torn down at exit after a function-local
    // static would be gone (a registry saving a last state) still reach
    // the scheduler, and would start timers in a destroyed one.
    static QtScheduler* const scheduler = new QtScheduler;
    return *scheduler;
}
} // namespace

qint64 Scheduler::wallMs() const
{
    // Floor division keeps times before 1970 on the right millisecond.
    const qint64 us = wallUs();
    // For -1 us this gives -((1 + 999) / 1000) = -1, where plain division would give 0; -1000 us
    // also gives -1, and -1001 us gives -2.
    return us >= 0 ? us / 1000 : -((-us + 999) / 1000);
}

Scheduler& Scheduler::instance()
{
    return g_override ? *g_override : productionScheduler();
}

void Scheduler::setInstance(Scheduler* scheduler)
{
    g_override = scheduler;
}

// ---- Timer ---------------------------------------------------------------

Timer& Timer::operator=(Timer&& other) noexcept
{
    if (this != &other) {
        // The timer held so far is stopped first, since its id is about to be overwritten. The
        // source is emptied afterwards, so its destructor cannot cancel the timer that moved here.
        cancel();
        m_scheduler = other.m_scheduler;
        m_life = std::move(other.m_life);
        m_id = other.m_id;
        other.m_scheduler = nullptr;
        other.m_life.reset();
        other.m_id = 0;
    }
    return *this;
}

void Timer::cancel()
{
    // An expired life token means the scheduler has retired and the raw pointer may dangle, so it
    // is tested before the call.
    if (m_scheduler && m_id && !m_life.expired())
        m_scheduler->cancel(m_id);
    m_scheduler = nullptr;
    m_life.reset();
    m_id = 0;
}

bool Timer::isActive() const
{
    return m_scheduler && m_id && !m_life.expired() && m_scheduler->isActive(m_id);
}

Timer Timer::singleShot(qint64 ms, std::function<void()> fn)
{
    auto& s = Scheduler::instance();
    return Timer(&s, s.singleShot(ms, std::move(fn)));
}

Timer Timer::periodic(qint64 ms, std::function<void()> fn)
{
    auto& s = Scheduler::instance();
    return Timer(&s, s.periodic(ms, std::move(fn)));
}

// ---- QtScheduler ---------------------------------------------------------

QtScheduler::QtScheduler()
{
    QElapsedTimer t;
    t.start();
    // Holds milliseconds, the unit monotonicMs subtracts, so that clock counts from this object's
    // construction.
    m_monoStartNs = t.msecsSinceReference();
}

QtScheduler::~QtScheduler()
{
    retire();
    for (auto& [id, timer] : m_timers)
        delete timer;
}

qint64 QtScheduler::monotonicMs() const
{
    QElapsedTimer t;
    t.start();
    return t.msecsSinceReference() - m_monoStartNs;
}

qint64 QtScheduler::wallUs() const
{
    using namespace std::chrono;
    return duration_cast<microseconds>(system_clock::now().time_since_epoch()).count();
}

Scheduler::TimerId QtScheduler::start(qint64 ms, bool repeat, std::function<void()> fn)
{
    const TimerId id = m_next++;
    auto* timer = new QTimer();
    timer->setTimerType(Qt::PreciseTimer);
    timer->setSingleShot(!repeat);
    // QTimer counts in int milliseconds; a longer wait would wrap round and
    // fire early, so it runs in legs of the longest interval QTimer takes (a
    // period that long is simply the longest period there is).
    const qint64 first = std::clamp<qint64>(ms, 0, kMaxIntervalMs);
    // A single shot of 3,000,000,000 ms starts with a leg of 2,147,483,647 and leaves 852,516,353
    // here; the timeout handler runs that as a second leg before it calls fn.
    auto rest = std::make_shared<qint64>(repeat ? 0 : std::max<qint64>(0, ms) - first);
    timer->setInterval(std::chrono::milliseconds(first));
    m_timers[id] = timer;
    QObject::connect(timer, &QTimer::timeout, timer,
                     [this, id, repeat, rest, timer, fn = std::move(fn)]() {
                         if (*rest > 0) {
                             const qint64 leg = std::min<qint64>(*rest, kMaxIntervalMs);
                             *rest -= leg;
                             // The same QTimer is armed again under the same id, so cancel and
                             // isActive keep working between legs.
                             timer->start(std::chrono::milliseconds(leg));
                             return;
                         }
                         if (!repeat) {
                             // Forget the timer before the callback so the callback may start
                             // new timers or ask isActive and see the truth.
                             auto it = m_timers.find(id);
                             if (it != m_timers.end()) {
                                 // This timer is the sender of the signal being handled, so its
                                 // deletion is left to the event loop.
                                 it->second->deleteLater();
                                 m_timers.erase(it);
                             }
                             auto f = fn;
                             f();
                             return;
                         }
                         fn();
                     });
    timer->start();
    return id;
}

Scheduler::TimerId QtScheduler::singleShot(qint64 ms, std::function<void()> fn)
{
    if (ms > 0)
        return start(ms, false, std::move(fn));
    // Due now: a posted call rather than a zero timer. While a download's
    // replies streamed in, a zero timer waking a stream's reader ran 0.3 to
    // 2 s late (timers wait behind the loop's other sources); a posted call
    // runs in its turn among the replies.
    const TimerId id = m_next++;
    m_posted->insert(id);
    // The queued call holds the set of ids weakly: after the scheduler is destroyed the lock
    // fails, and after cancel() the erase finds nothing, so fn is skipped either way. Erasing
    // before the call also makes isActive false inside fn.
    QTimer::singleShot(0, [posted = std::weak_ptr(m_posted), id, fn = std::move(fn)]() {
        const auto waiting = posted.lock();
        if (!waiting || waiting->erase(id) == 0)
            return;
        fn();
    });
    return id;
}

Scheduler::TimerId QtScheduler::periodic(qint64 ms, std::function<void()> fn)
{
    return start(std::max<qint64>(1, ms), true, std::move(fn));
}

void QtScheduler::cancel(TimerId id)
{
    // Waits due at once are in m_posted, the others in m_timers. Both draw their ids from m_next,
    // so an id names one wait at most, and a finished or unknown id changes nothing.
    m_posted->erase(id);
    auto it = m_timers.find(id);
    if (it == m_timers.end())
        return;
    it->second->stop();
    it->second->deleteLater();
    m_timers.erase(it);
}

bool QtScheduler::isActive(TimerId id) const
{
    return m_timers.contains(id) || m_posted->contains(id);
}

// ---- VirtualScheduler ----------------------------------------------------

VirtualScheduler::VirtualScheduler(qint64 wallStartMs) : m_wallUs(wallStartMs * 1000) {}

Scheduler::TimerId VirtualScheduler::singleShot(qint64 ms, std::function<void()> fn)
{
    const TimerId id = m_next++;
    m_timers[id] = Entry{m_mono + std::max<qint64>(0, ms), 0, m_order++, std::move(fn)};
    return id;
}

Scheduler::TimerId VirtualScheduler::periodic(qint64 ms, std::function<void()> fn)
{
    const TimerId id = m_next++;
    // At least 1 ms: with a period of 0, advance() would find the timer due again at the same
    // moment and never end.
    const qint64 period = std::max<qint64>(1, ms);
    m_timers[id] = Entry{m_mono + period, period, m_order++, std::move(fn)};
    return id;
}

void VirtualScheduler::cancel(TimerId id)
{
    m_timers.erase(id);
}

bool VirtualScheduler::isActive(TimerId id) const
{
    return m_timers.contains(id);
}

void VirtualScheduler::advance(qint64 ms)
{
    const qint64 target = m_mono + std::max<qint64>(0, ms);
    // The map is searched afresh on every pass because fn may start or cancel timers. For example,
    // take a 4 ms periodic and then an 8 ms single shot, both started at 0, and advance(10): the
    // periodic fires at 4 and gets a new order, so at 8 the single shot goes first and the
    // periodic second; both clocks then move on to 10.
    for (;;) {
        // The earliest due timer at or before the target; ties by start order.
        auto best = m_timers.end();
        for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
            if (it->second.due > target)
                continue;
            if (best == m_timers.end() || it->second.due < best->second.due ||
                (it->second.due == best->second.due && it->second.order < best->second.order))
                best = it;
        }
        if (best == m_timers.end())
            break;
        const qint64 step = best->second.due - m_mono;
        if (step > 0) {
            // The clocks reach the due time before fn runs, so a callback reads its own due time
            // and new waits count from there.
            m_mono += step;
            m_wallUs += step * 1000;
        }
        const TimerId id = best->first;
        std::function<void()> fn;
        // The entry is moved to its next due time or erased before fn runs, so the callback sees
        // the right isActive. A periodic fn is copied out, because a callback that cancels its own
        // id destroys the stored one.
        if (best->second.period > 0) {
            best->second.due += best->second.period;
            best->second.order = m_order++;
            fn = best->second.fn;
        } else {
            fn = std::move(best->second.fn);
            m_timers.erase(best);
        }
        (void)id;
        fn();
    }
    const qint64 rest = target - m_mono;
    m_mono = target;
    m_wallUs += rest * 1000;
}

ScopedVirtualScheduler::ScopedVirtualScheduler(qint64 wallStartMs)
    : m_scheduler(wallStartMs), m_previous(g_override)
{
    Scheduler::setInstance(&m_scheduler);
}

ScopedVirtualScheduler::~ScopedVirtualScheduler()
{
    // Scopes can nest: the earlier override returns, and if that was null, instance() goes back to
    // the production scheduler. This runs before m_scheduler is destroyed.
    Scheduler::setInstance(m_previous);
}

// ---- sleep ---------------------------------------------------------------

namespace {

// Suspends a coroutine until its timer fires or its token is cancelled. Whichever comes first
// disarms the other before resuming, so the handle is not resumed twice. The callbacks point into
// this object, which lives in the coroutine's frame, so h.resume() is their last step: the frame
// may be gone afterwards.
struct SleepAwaiter
{
    qint64 ms;
    CancelToken* token = nullptr;
    std::shared_ptr<Timer> timer = std::make_shared<Timer>();
    std::uint64_t cancelId = 0;
    bool cancelled = false;
    bool throws = true;

    bool await_ready() const noexcept { return token && token->isCancelled(); }
    void await_suspend(std::coroutine_handle<> h)
    {
        *timer = Timer::singleShot(ms, [this, h]() {
            if (token)
                token->removeCallback(cancelId);
            h.resume();
        });
        if (token) {
            cancelId = token->onCancel([this, h]() {
                cancelled = true;
                timer->cancel();
                h.resume();
            });
        }
    }
    void await_resume()
    {
        // The token is asked too, because one cancelled beforehand skips the suspension and leaves
        // `cancelled` false.
        if (throws && (cancelled || (token && token->isCancelled())))
            throw CancelledError();
    }
};

} // namespace

QCoro::Task<void> sleep(qint64 ms)
{
    SleepAwaiter awaiter{ms};
    co_await awaiter;
}

QCoro::Task<void> sleep(qint64 ms, CancelToken token)
{
    // The pointer refers to the coroutine's own copy of the parameter, which lasts in its frame
    // for the whole wait.
    SleepAwaiter awaiter{ms, &token};
    co_await awaiter;
}

QCoro::Task<bool> sleepOrCancel(qint64 ms, CancelToken token)
{
    SleepAwaiter awaiter{ms, &token};
    awaiter.throws = false;
    co_await awaiter;
    co_return awaiter.cancelled || token.isCancelled();
}

} // namespace ombla
