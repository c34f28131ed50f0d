// What one `add` costs with a full outbox of 5,000 waiting events, against
// one plain atomic write of the same 5,000 events to the same disk. The
// outbox rewrites its file on every add, so the write is its floor; the
// ratio says how much the queue adds on top (the event, the cap, the
// bookkeeping). Both run in this process, so the ratio is the figure.
#include "core/json_file.h"
#include "scratch_main.h"
#include "telemetry/event_queue.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace ombla;

namespace {

constexpr int kWaiting = EventQueue::kMaxEvents;

QTemporaryDir* g_dir = nullptr;

Totals g_add;
Totals g_write;

Json eventFor(int i)
{
    return Json{{"type", "download_completed"},
                {"at", "2026-01-01T00:00:00.123Z"},
                {"payload",
                 {{"media_file_id", 1000 + i},
                  {"download_id", "d" + std::to_string(i)},
                  {"name", "Episode " + std::to_string(i % 40)},
                  {"bytes_done", 734003200},
                  {"bytes_total", 734003200}}}};
}

Json fullOutbox()
{
    Json items = Json::array();
    for (int i = 0; i < kWaiting; ++i)
        items.push_back(eventFor(i));
    return items;
}

// Each iteration times one add and one plain write of the events as the
// queue holds them, back to back, so drift of a shared machine hits both.
void BM_AddVersusWriteSync(benchmark::State& state)
{
    const QString path = g_dir->filePath(QStringLiteral("events-outbox.json"));
    const QString plain = g_dir->filePath(QStringLiteral("plain.json"));
    JsonFile::writeSync(path, fullOutbox(), false);
    EventQueue queue(path, [](std::vector<Json>) -> QCoro::Task<void> { co_return; });
    queue.setEnabled(false); // nothing leaves: every add meets 5,000 waiting
    const Json payload = eventFor(0)["payload"];
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        queue.add(QStringLiteral("download_completed"), payload);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        g_add.seconds += took.count();
        ++g_add.calls;

        start = std::chrono::steady_clock::now();
        JsonFile::writeSync(plain, queue.items(), false);
        took = std::chrono::steady_clock::now() - start;
        g_write.seconds += took.count();
        ++g_write.calls;
    }
    if (queue.size() != static_cast<std::size_t>(kWaiting))
        state.SkipWithError("the outbox did not stay at its cap");
    state.counters["add_ms"] = g_add.perCall() * 1e3;
    state.counters["write_ms"] = g_write.perCall() * 1e3;
}

BENCHMARK(BM_AddVersusWriteSync)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runInScratchFolder(argc, argv, g_dir, [] {
        if (g_add.calls && g_write.calls && g_write.perCall() > 0) {
            std::printf("event_queue_bench: add with %d waiting %.2f ms, writeSync of %d events "
                        "%.2f ms, ratio %.2f\n",
                        kWaiting, g_add.perCall() * 1e3, kWaiting, g_write.perCall() * 1e3,
                        g_add.perCall() / g_write.perCall());
        }
    });
}
