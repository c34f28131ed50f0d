/*
 * Drives a coroutine from an ordinary test function by pumping the event loop until it ends. A
 * wrapper coroutine awaits the task and stores its value or exception through pointers into the
 * caller's storage, then sets a flag; the caller polls that flag before reading the outcome. That
 * storage has to stay in place while the wrapper runs.
 */
#pragma once

#include "support/wait_until.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>

#include <exception>
#include <optional>
#include <stdexcept>

#include <qcoro/qcorotask.h>

namespace ombla::test {

namespace detail {
template <typename T>
QCoro::Task<void> capture(QCoro::Task<T> task, std::optional<T>* out, std::exception_ptr* error,
                          bool* done)
{
    // Catching everything lets the flag be set after a failure too; otherwise spin would wait out
    // its full timeout.
    try {
        out->emplace(co_await std::move(task));
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}
inline QCoro::Task<void> captureVoid(QCoro::Task<void> task, std::exception_ptr* error, bool* done)
{
    try {
        co_await std::move(task);
    } catch (...) {
        *error = std::current_exception();
    }
    *done = true;
}
inline void spin(const bool& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done) {
        if (t.elapsed() > timeoutMs)
            throw std::runtime_error("task did not finish in time");
        ombla::test::waitForEvents(20);
    }
}
} // namespace detail

// Runs the real event loop until the task finishes (bounded), returning its
// value or rethrowing its failure.
template <typename T> T run(QCoro::Task<T> task, int timeoutMs = 15000)
{
    std::optional<T> out;
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::capture<T>(std::move(task), &out, &error, &done);
    detail::spin(done, timeoutMs);
    if (error)
        std::rethrow_exception(error);
    // With no error the wrapper has emplaced the value, so the optional is filled here.
    return std::move(*out);
}

inline void run(QCoro::Task<void> task, int timeoutMs = 15000)
{
    std::exception_ptr error;
    bool done = false;
    auto runner = detail::captureVoid(std::move(task), &error, &done);
    detail::spin(done, timeoutMs);
    if (error)
        std::rethrow_exception(error);
}

// A task started now whose outcome a virtual-clock test inspects later.
template <typename T> struct Pending
{
    std::optional<T> value;
    std::exception_ptr error;
    bool done = false;
    // Declared last so that the fields above are initialised before the wrapper starts writing to
    // them.
    QCoro::Task<void> runner;
    explicit Pending(QCoro::Task<T> task)
        : runner(detail::capture<T>(std::move(task), &value, &error, &done))
    {}
    // A copy's fields would stay unfilled, as the wrapper keeps pointing at the original's.
    Pending(const Pending&) = delete;
};

} // namespace ombla::test
