#pragma once

#include <QtGlobal>

#include <coroutine>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>

#include <qcoro/qcorotask.h>

class QTimer;

namespace ombla {

class CancelToken;

// Every timer, sleep and clock of the app goes through one Scheduler, so
// tests can swap in a virtual clock and step a 6 h refresh in microseconds.
class Scheduler
{
public:
    using TimerId = std::uint64_t;

    virtual ~Scheduler() = default;

    // Milliseconds of a clock that never jumps; its zero is arbitrary.
    virtual qint64 monotonicMs() const = 0;
    // Wall-clock time in microseconds since the Unix epoch; may jump.
    virtual qint64 wallUs() const = 0;
    qint64 wallMs() const;

    // Runs fn once after ms (0 = after the current piece of work).
    virtual TimerId singleShot(qint64 ms, std::function<void()> fn) = 0;
    // Runs fn every ms until cancelled.
    virtual TimerId periodic(qint64 ms, std::function<void()> fn) = 0;
    virtual void cancel(TimerId id) = 0;
    virtual bool isActive(TimerId id) const = 0;

    // The process-wide scheduler: production timers unless a test installed
    // another one with setInstance.
    static Scheduler& instance();
    static void setInstance(Scheduler* scheduler);

protected:
    // Lets go of every Timer's hold on this scheduler; each scheduler calls
    // it first in its destructor. A Timer kept past its scheduler (by work of
    // an earlier test that outlives that test's virtual clock, or by an
    // object torn down after the process's scheduler at exit) then does
    // nothing instead of calling into a destroyed object.
    void retire() { m_life.reset(); }

private:
    friend class Timer;
    std::shared_ptr<const char> m_life = std::make_shared<const char>('\0');
};

// A timer that is cancelled when this handle dies or is reassigned, so an
// object that owns its timers can never be called back after destruction.
class Timer
{
public:
    Timer() = default;
    Timer(Scheduler* scheduler, Scheduler::TimerId id)
        : m_scheduler(scheduler), m_life(scheduler ? scheduler->m_life : nullptr), m_id(id)
    {}
    Timer(Timer&& other) noexcept { *this = std::move(other); }
    Timer& operator=(Timer&& other) noexcept;
    Timer(const Timer&) = delete;
    Timer& operator=(const Timer&) = delete;
    ~Timer() { cancel(); }

    void cancel();
    bool isActive() const;

    static Timer singleShot(qint64 ms, std::function<void()> fn);
    static Timer periodic(qint64 ms, std::function<void()> fn);

private:
    Scheduler* m_scheduler = nullptr;
    std::weak_ptr<const char> m_life;
    Scheduler::TimerId m_id = 0;
};

// Production scheduler: QTimer on the GUI thread's event loop.
class QtScheduler final : public Scheduler
{
public:
    // The longest interval a QTimer takes; longer waits run in legs.
    static constexpr qint64 kMaxIntervalMs = 2'147'483'647;

    QtScheduler();
    ~QtScheduler() override;
    qint64 monotonicMs() const override;
    qint64 wallUs() const override;
    TimerId singleShot(qint64 ms, std::function<void()> fn) override;
    TimerId periodic(qint64 ms, std::function<void()> fn) override;
    void cancel(TimerId id) override;
    bool isActive(TimerId id) const override;

private:
    TimerId start(qint64 ms, bool repeat, std::function<void()> fn);
    std::map<TimerId, QTimer*> m_timers;
    // Waits of zero not yet run: posted calls, not timers (see singleShot).
    std::shared_ptr<std::set<TimerId>> m_posted = std::make_shared<std::set<TimerId>>();
    TimerId m_next = 1;
    qint64 m_monoStartNs = 0;
};

// Test scheduler: time moves only when the test calls advance(). Due timers
// fire in due-time order (ties in start order), and a timer started by a
// callback fires within the same advance when it falls due inside it.
class VirtualScheduler final : public Scheduler
{
public:
    explicit VirtualScheduler(qint64 wallStartMs = 1'767'225'600'000); // 2026-01-01T00:00:00Z
    ~VirtualScheduler() override { retire(); }
    qint64 monotonicMs() const override { return m_mono; }
    qint64 wallUs() const override { return m_wallUs; }
    TimerId singleShot(qint64 ms, std::function<void()> fn) override;
    TimerId periodic(qint64 ms, std::function<void()> fn) override;
    void cancel(TimerId id) override;
    bool isActive(TimerId id) const override;

    // Moves both clocks forward by ms, firing every timer that falls due.
    // Zero-delay work queued by callbacks runs before advance returns.
    void advance(qint64 ms);
    // Runs timers that are already due (zero-delay work) without moving time.
    void runDue() { advance(0); }
    // Moves only the wall clock, as when the user changes the system time.
    void jumpWall(qint64 ms) { m_wallUs += ms * 1000; }
    void setWallMs(qint64 ms) { m_wallUs = ms * 1000; }
    std::size_t pendingCount() const { return m_timers.size(); }

private:
    struct Entry
    {
        qint64 due;
        qint64 period; // 0 = single shot
        std::uint64_t order;
        std::function<void()> fn;
    };
    std::map<TimerId, Entry> m_timers;
    TimerId m_next = 1;
    std::uint64_t m_order = 0;
    qint64 m_mono = 0;
    qint64 m_wallUs;
};

// Installs a VirtualScheduler for the life of a test scope.
class ScopedVirtualScheduler
{
public:
    explicit ScopedVirtualScheduler(qint64 wallStartMs = 1'767'225'600'000);
    ~ScopedVirtualScheduler();
    VirtualScheduler& operator*() { return m_scheduler; }
    VirtualScheduler* operator->() { return &m_scheduler; }

private:
    VirtualScheduler m_scheduler;
    Scheduler* m_previous;
};

// co_await sleep(ms): resumes on the scheduler after ms. With a token, a
// cancel resumes it early and it throws CancelledError.
QCoro::Task<void> sleep(qint64 ms);
QCoro::Task<void> sleep(qint64 ms, CancelToken token);
// As sleep with a token, but a cancel ends it without an exception: true
// when it was cancelled. For waits that are woken often (a throw and its
// catch across coroutines cost tens of microseconds, the first in a process
// far more).
QCoro::Task<bool> sleepOrCancel(qint64 ms, CancelToken token);

} // namespace ombla
