#pragma once

#include "core/async.h"
#include "core/scheduler.h"

#include <coroutine>
#include <exception>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

namespace detail {
template <typename T> struct ValueRace
{
    bool done = false;
    std::coroutine_handle<> waiter;
    std::optional<T> value;
    std::exception_ptr error;
    void finish()
    {
        if (done)
            return;
        done = true;
        if (auto h = std::exchange(waiter, {}))
            h.resume();
    }
    struct Awaiter
    {
        std::shared_ptr<ValueRace> race;
        bool await_ready() const { return race->done; }
        void await_suspend(std::coroutine_handle<> h) { race->waiter = h; }
        void await_resume() const {}
    };
};
template <typename T>
QCoro::Task<void> fillRace(QCoro::Task<T> task, std::shared_ptr<ValueRace<T>> race)
{
    try {
        auto v = co_await std::move(task);
        if (!race->done)
            race->value.emplace(std::move(v));
    } catch (...) {
        if (!race->done)
            race->error = std::current_exception();
    }
    race->finish();
}
} // namespace detail

// The task's value when it comes within ms on the scheduler, else none;
// its failure within that time is rethrown. A task that loses the race
// runs on to its end and its result is dropped.
template <typename T> QCoro::Task<std::optional<T>> firstWithin(QCoro::Task<T> task, qint64 ms)
{
    auto race = std::make_shared<detail::ValueRace<T>>();
    Timer timer = Timer::singleShot(ms, [race]() { race->finish(); });
    detach(detail::fillRace<T>(std::move(task), race), QStringLiteral("async"));
    // Named, not a temporary: g++ 12 mishandles temporary awaiters.
    typename detail::ValueRace<T>::Awaiter awaiter{race};
    co_await awaiter;
    if (race->error)
        std::rethrow_exception(race->error);
    std::optional<T> out = race->value;
    co_return out;
}
} // namespace ombla
