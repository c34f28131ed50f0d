// What one `savePosition` costs with 5,000 positions stored, against one
// plain atomic write of the same document, already built, to the same
// disk. The store rewrites its whole file on every save (every 5 s while
// playing, on the UI thread), so the write is its floor; the ratio says
// how much the store adds on top (the copied map, the entries' JSON).
// Both run in this process, so the ratio is the figure.
#include "core/json_file.h"
#include "scratch_main.h"
#include "services/watch_store.h"
#include "state/paths_entries.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>

using namespace ombla;

namespace {

constexpr int kStored = 5000;

QTemporaryDir* g_dir = nullptr;

Totals g_save;
Totals g_write;

Json storedFile()
{
    Json items = Json::array();
    Json dirty = Json::array();
    for (int i = 0; i < kStored; ++i) {
        items.push_back(Json{{"media_file_id", 1000 + i},
                             {"position_s", 1234.5 + i},
                             {"duration_s", 5400.25},
                             {"completed", i % 7 == 0},
                             {"updated_at", "2026-01-01T00:00:00.123456Z"}});
        if (i % 10 == 0)
            dirty.push_back(1000 + i);
    }
    return Json{{"items", std::move(items)}, {"dirty", std::move(dirty)}};
}

// The document the store writes, built from what it holds.
Json documentOf(const WatchStore& store)
{
    Json items = Json::array();
    for (const auto& entry : store.state().items())
        items.push_back(entry.toJson());
    Json dirty = Json::array();
    for (const qint64 id : store.dirty())
        dirty.push_back(id);
    return Json{{"items", std::move(items)}, {"dirty", std::move(dirty)}};
}

// Each iteration times one save and one plain write of the document as
// the store holds it, back to back, so drift of a shared machine hits both.
void BM_SaveVersusWriteSync(benchmark::State& state)
{
    const AppPaths paths(g_dir->path());
    const QString plain = g_dir->filePath(QStringLiteral("plain.json"));
    JsonFile::writeSync(paths.watchStateFile(), storedFile(), false);
    reg::Registry registry({reg::overrideValue(appPathsProvider, paths)});
    WatchStore& store = registry.holder(watchStoreProvider);
    qint64 n = 0;
    for (auto _ : state) {
        const qint64 id = 1000 + (n * 7919) % kStored;
        ++n;
        auto start = std::chrono::steady_clock::now();
        store.savePosition(id, 600.0 + static_cast<double>(n), 5400.25);
        std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        g_save.seconds += took.count();
        ++g_save.calls;

        const Json doc = documentOf(store);
        start = std::chrono::steady_clock::now();
        JsonFile::writeSync(plain, doc, false);
        took = std::chrono::steady_clock::now() - start;
        g_write.seconds += took.count();
        ++g_write.calls;
    }
    if (store.state().size() != kStored)
        state.SkipWithError("the store did not keep its 5,000 entries");
    state.counters["save_ms"] = g_save.perCall() * 1e3;
    state.counters["write_ms"] = g_write.perCall() * 1e3;
}

BENCHMARK(BM_SaveVersusWriteSync)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return runInScratchFolder(argc, argv, g_dir, [] {
        if (g_save.calls && g_write.calls && g_write.perCall() > 0) {
            std::printf("watch_store_bench: savePosition with %d stored %.2f ms, writeSync of the "
                        "same document %.2f ms, ratio %.2f\n",
                        kStored, g_save.perCall() * 1e3, g_write.perCall() * 1e3,
                        g_save.perCall() / g_write.perCall());
        }
    });
}
