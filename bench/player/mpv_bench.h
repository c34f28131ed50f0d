#pragma once

// What the player benchmarks share: a failure that ends the run, a libmpv
// call run to its end on the event loop, and the median of a run's figures.

#include "support/async_test.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla::bench {

[[noreturn]] inline void failRun(const char* program, const char* what)
{
    std::fprintf(stderr, "%s: %s\n", program, what);
    std::exit(2);
}

// Runs a task on the event loop to its end; a call libmpv never answers
// ends the run.
template <typename T> T finishCall(const char* program, QCoro::Task<T> task)
{
    try {
        return ombla::test::run(std::move(task), 30000);
    } catch (const std::runtime_error&) {
        failRun(program, "a libmpv call did not answer");
    }
}

inline double medianOf(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace ombla::bench
