#pragma once

// Live connections without a network: streams the test feeds by hand and an
// open function that follows a plan, all on the virtual clock.

#include "core/scheduler.h"
#include "services/live_channel.h"

#include <coroutine>
#include <deque>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

namespace ombla::test {

// Resumes one waiting coroutine when poked.
struct Waiter
{
    std::coroutine_handle<> handle;
    void wake()
    {
        if (handle)
            std::exchange(handle, {}).resume();
    }
};

struct WaitFor
{
    Waiter* waiter;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> h) { waiter->handle = h; }
    void await_resume() const noexcept {}
};

class FakeStream : public LiveStream
{
public:
    struct State
    {
        std::deque<QByteArray> chunks;
        bool ended = false;
        bool failed = false;
        bool cancelled = false;
        Waiter waiter;
    };

    QCoro::Task<std::optional<QByteArray>> next() override { return read(m_state); }
    void cancel() override
    {
        m_state->cancelled = true;
        m_state->waiter.wake();
    }

    void push(QByteArray chunk)
    {
        m_state->chunks.push_back(std::move(chunk));
        m_state->waiter.wake();
    }
    void end()
    {
        m_state->ended = true;
        m_state->waiter.wake();
    }
    void fail()
    {
        m_state->failed = true;
        m_state->waiter.wake();
    }
    bool cancelled() const { return m_state->cancelled; }
    // Someone is waiting for the next piece.
    bool reading() const { return bool(m_state->waiter.handle); }

private:
    static QCoro::Task<std::optional<QByteArray>> read(std::shared_ptr<State> s)
    {
        for (;;) {
            if (s->cancelled)
                co_return std::nullopt;
            if (!s->chunks.empty()) {
                QByteArray c = std::move(s->chunks.front());
                s->chunks.pop_front();
                co_return c;
            }
            if (s->failed)
                throw std::runtime_error("connection reset");
            if (s->ended)
                co_return std::nullopt;
            WaitFor wait{&s->waiter};
            co_await wait;
        }
    }
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// What each call of the open function does, in order; once the plan runs
// out, every open fails.
class Opener
{
public:
    enum class Step { Fail, Stream, Held };

    std::vector<Step> plan;
    std::vector<qint64> callTimes;                    // virtual monotonic time of each call
    std::vector<std::shared_ptr<FakeStream>> streams; // one per successful or held open
    std::vector<std::shared_ptr<Waiter>> held;        // release() completes a held open

    LiveChannel::OpenFn fn()
    {
        return [this]() { return open(this); };
    }
    int calls() const { return int(callTimes.size()); }
    std::shared_ptr<FakeStream> last() const { return streams.empty() ? nullptr : streams.back(); }
    void release(size_t i) { held.at(i)->wake(); }

private:
    static QCoro::Task<std::shared_ptr<LiveStream>> open(Opener* self)
    {
        const size_t n = self->callTimes.size();
        self->callTimes.push_back(Scheduler::instance().monotonicMs());
        const Step step = n < self->plan.size() ? self->plan[n] : Step::Fail;
        if (step == Step::Fail)
            throw std::runtime_error("no route to host");
        auto stream = std::make_shared<FakeStream>();
        self->streams.push_back(stream);
        if (step == Step::Held) {
            auto gate = std::make_shared<Waiter>();
            self->held.push_back(gate);
            WaitFor wait{gate.get()};
            co_await wait;
        }
        co_return stream;
    }
};

inline QByteArray hello(const char* online = "[]")
{
    return QByteArray("event: hello\ndata: {\"online\": ") + online + "}\n\n";
}

} // namespace ombla::test
