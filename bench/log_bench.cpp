// What a structured log line costs: 100,000 `info` calls with three fields
// into an AppLog writing to a real folder, against appending the same
// lines to a plain buffered file. Both run in this process on the same
// disk, so their ratio is the figure; absolute times are machine noise.
#include "core/app_log.h"
#include "event_loop.h"
#include "scratch_main.h"

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

using namespace ombla;

namespace {

const int kCalls = benchSmoke() ? 5'000 : 100'000;

QTemporaryDir* g_dir = nullptr;

QCoro::Task<void> markDone(QCoro::Task<void> task, bool* done)
{
    co_await std::move(task);
    *done = true;
}

// Drives a task to its end on the event loop.
void runTask(QCoro::Task<void> task)
{
    bool done = false;
    auto runner = markDone(std::move(task), &done);
    while (!done)
        ombla::bench::waitForEvents(20);
}

// Each counted call is one batch of kCalls lines and its flush.
Totals g_appLog;
Totals g_plain;

Json fieldsFor(int i)
{
    return Json{{"path", "/api/items/" + std::to_string(i % 500)},
                {"status", 200},
                {"elapsed_ms", 12.5 + (i % 7)}};
}

void BM_AppLogInfo(benchmark::State& state)
{
    AppLog log;
    runTask(log.init(g_dir->filePath(QStringLiteral("applog"))));
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < kCalls; ++i)
            log.info(QStringLiteral("api"), QStringLiteral("request done"), fieldsFor(i));
        runTask(log.flush());
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        g_appLog.seconds += took.count();
        ++g_appLog.calls;
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

void BM_PlainFileAppend(benchmark::State& state)
{
    // The same bytes AppLog writes, made up front: the baseline is the cost
    // of getting finished lines into a buffered file and nothing else.
    std::vector<std::string> lines;
    lines.reserve(kCalls);
    LogRecord record;
    record.timeUs = 1'767'225'600'000'000;
    record.component = QStringLiteral("api");
    record.msg = QStringLiteral("request done");
    for (int i = 0; i < kCalls; ++i) {
        record.fields = fieldsFor(i);
        lines.push_back(record.toJson().dump() + '\n');
    }
    QFile file(g_dir->filePath(QStringLiteral("plain.log")));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Append)) {
        state.SkipWithError("cannot open the baseline file");
        return;
    }
    for (auto _ : state) {
        const auto start = std::chrono::steady_clock::now();
        for (const auto& line : lines)
            file.write(line.data(), static_cast<qint64>(line.size()));
        file.flush();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        g_plain.seconds += took.count();
        ++g_plain.calls;
    }
    state.SetItemsProcessed(state.iterations() * kCalls);
}

BENCHMARK(BM_AppLogInfo)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlainFileAppend)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runInScratchFolder(argc, argv, g_dir, [] {
        if (g_appLog.calls && g_plain.calls && g_plain.perCall() > 0) {
            std::printf(
                "log_bench: %d info calls: AppLog %.1f ms, plain file %.1f ms, ratio %.1f\n",
                kCalls, g_appLog.perCall() * 1e3, g_plain.perCall() * 1e3,
                g_appLog.perCall() / g_plain.perCall());
        }
    });
}
