/*
 * Implements the cancel token, the logging wrapper behind detach() and the race behind
 * waitAtMost(). The race has two runners, a timer and the wrapped task, which share one Race
 * object; whichever calls finish() first resumes the waiter.
 */
#include "core/async.h"

#include "core/app_log.h"
#include "core/scheduler.h"

#include <coroutine>

namespace ombla {

CancelToken::CancelToken() : m_state(std::make_shared<State>()) {}

void CancelToken::cancel()
{
    if (m_state->cancelled)
        return;
    // Set before the callbacks run, so an onCancel() made from inside one fires at once. As the
    // list is detached, removeCallback() from inside a callback no longer stops one that is still
    // to run.
    m_state->cancelled = true;
    // Callbacks may add or remove callbacks; run from a detached copy.
    auto callbacks = std::move(m_state->callbacks);
    m_state->callbacks.clear();
    for (auto& [id, fn] : callbacks) {
        if (fn)
            fn();
    }
}

bool CancelToken::isCancelled() const
{
    return m_state->cancelled;
}

std::uint64_t CancelToken::onCancel(std::function<void()> fn) const
{
    if (m_state->cancelled) {
        fn();
        // Stored ids start at 1, so passing this 0 to removeCallback() matches nothing.
        return 0;
    }
    const auto id = m_state->next++;
    m_state->callbacks.emplace_back(id, std::move(fn));
    return id;
}

void CancelToken::removeCallback(std::uint64_t id) const
{
    auto& cbs = m_state->callbacks;
    std::erase_if(cbs, [id](const auto& entry) { return entry.first == id; });
}

namespace detail {

void logDetachedFailure(const QString& component, const QString& what)
{
    appLog().warn(component, QStringLiteral("background task failed"),
                  Json{{"error", what.toStdString()}});
}

// Both parameters are taken by value, because the coroutine frame must own them after detach() has
// returned.
QCoro::Task<void> runDetached(QCoro::Task<void> task, QString component)
{
    try {
        co_await std::move(task);
    } catch (const CancelledError&) {
        // A cancelled task did what its owner asked; nothing to report.
    } catch (const std::exception& e) {
        logDetachedFailure(component, QString::fromUtf8(e.what()));
    } catch (...) {
        logDetachedFailure(component, QStringLiteral("unknown failure"));
    }
}

} // namespace detail
namespace {

struct Race
{
    bool done = false;
    std::coroutine_handle<> waiter;
    void finish()
    {
        if (done)
            return;
        // The flag goes up first, so the slower runner's call does nothing. The handle is cleared
        // before resuming, so the waiter is resumed at most once.
        done = true;
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }
};

struct RaceAwaiter
{
    std::shared_ptr<Race> race;
    // If the task finished while it was being started, done is already true and the waiter does
    // not suspend; otherwise nobody would be left to wake it.
    bool await_ready() const { return race->done; }
    void await_suspend(std::coroutine_handle<> h) { race->waiter = h; }
    void await_resume() const {}
};

QCoro::Task<void> runThenFinish(QCoro::Task<void> task, std::shared_ptr<Race> race)
{
    try {
        co_await std::move(task);
    } catch (...) {
    }
    race->finish();
}

} // namespace

QCoro::Task<void> waitAtMost(QCoro::Task<void> task, qint64 ms)
{
    // Shared ownership, because the task may end long after this coroutine has returned and still
    // calls finish().
    auto race = std::make_shared<Race>();
    Timer timer = Timer::singleShot(ms, [race]() { race->finish(); });
    detach(runThenFinish(std::move(task), race), QStringLiteral("async"));
    // Named, not a temporary: g++ 12 mishandles temporary awaiters.
    RaceAwaiter awaiter{race};
    co_await awaiter;
}

} // namespace ombla
