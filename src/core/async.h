#pragma once

#include <QPointer>
#include <QString>

#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla {

// Thrown by cancellable operations once their token is cancelled.
class CancelledError : public std::runtime_error
{
public:
    CancelledError() : std::runtime_error("cancelled") {}
};

// A cancellation handle shared by the caller and the work it started. Copies
// share one state; cancelling is idempotent and runs the callbacks once, in
// the order they were added.
class CancelToken
{
public:
    CancelToken();

    void cancel();
    bool isCancelled() const;
    void throwIfCancelled() const
    {
        if (isCancelled())
            throw CancelledError();
    }

    // Runs fn at cancel (at once when already cancelled). The returned id
    // removes it again with removeCallback, for work that finished first.
    std::uint64_t onCancel(std::function<void()> fn) const;
    void removeCallback(std::uint64_t id) const;

private:
    struct State
    {
        bool cancelled = false;
        std::uint64_t next = 1;
        std::vector<std::pair<std::uint64_t, std::function<void()>>> callbacks;
    };
    std::shared_ptr<State> m_state;
};

namespace detail {
void logDetachedFailure(const QString& component, const QString& what);
QCoro::Task<void> runDetached(QCoro::Task<void> task, QString component);
template <typename T> QCoro::Task<void> runDetachedValue(QCoro::Task<T> task, QString component)
{
    try {
        co_await std::move(task);
    } catch (const CancelledError&) {
    } catch (const std::exception& e) {
        logDetachedFailure(component, QString::fromUtf8(e.what()));
    } catch (...) {
        logDetachedFailure(component, QStringLiteral("unknown failure"));
    }
}
} // namespace detail

// The one way to start work without awaiting it: the task runs on, and a
// failure that escapes it is logged at warn under the component's tag
// instead of vanishing inside the dropped task.
inline void detach(QCoro::Task<void>&& task, const QString& component)
{
    detail::runDetached(std::move(task), component);
}
template <typename T> void detach(QCoro::Task<T>&& task, const QString& component)
{
    detail::runDetachedValue<T>(std::move(task), component);
}

// Waits for the task, or for ms at most on the scheduler; the task runs on
// to its end either way, and its failure is dropped: for best-effort calls
// (a sign-out on the server) that must not hold up what follows.
QCoro::Task<void> waitAtMost(QCoro::Task<void> task, qint64 ms);

// A flag an object clears in its destructor (or dispose) so coroutines it
// started can tell after each co_await whether `this` is still there.
class AliveToken
{
public:
    AliveToken() : m_alive(std::make_shared<bool>(true)) {}
    ~AliveToken() { *m_alive = false; }
    AliveToken(const AliveToken&) = delete;
    AliveToken& operator=(const AliveToken&) = delete;

    class Watch
    {
    public:
        explicit operator bool() const { return *m_alive; }

    private:
        friend class AliveToken;
        explicit Watch(std::shared_ptr<bool> alive) : m_alive(std::move(alive)) {}
        std::shared_ptr<bool> m_alive;
    };
    Watch watch() const { return Watch(m_alive); }
    void kill() { *m_alive = false; }
    void renew()
    {
        *m_alive = false;
        m_alive = std::make_shared<bool>(true);
    }

private:
    std::shared_ptr<bool> m_alive;
};

} // namespace ombla
