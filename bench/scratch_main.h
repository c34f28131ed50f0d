#pragma once

// The main of a benchmark that works in a scratch folder: a Qt core
// application and the folder for the run, Google Benchmark's own flags and
// run, then the program's summary line, the ratio that matters.

#include <QCoreApplication>
#include <QTemporaryDir>
#include <QtGlobal>

#include <benchmark/benchmark.h>

#include <cstdint>
#include <functional>

// Time spent in the measured calls, summed over every iteration Google
// Benchmark chose to run, so the summary can divide two of them.
struct Totals
{
    double seconds = 0;
    std::int64_t calls = 0;
    double perCall() const { return calls ? seconds / static_cast<double>(calls) : 0; }
};

// The smoke run of the test suite (OMBLA_BENCH_SMOKE=1) only shows that a
// benchmark still runs to its figure: it takes the small size of its work.
inline bool benchSmoke()
{
    return qEnvironmentVariableIntValue("OMBLA_BENCH_SMOKE") == 1;
}

inline int runInScratchFolder(int argc, char** argv, QTemporaryDir*& folder,
                              const std::function<void()>& summary)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid())
        return 1;
    folder = &dir;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    summary();
    folder = nullptr;
    return 0;
}
