// What the live tail of the admin log view costs: 300 tail answers of 500
// new lines each, fed on the virtual clock at the 2 s poll period, against
// the view's first page of 200 lines alone, in the same run and process.
// The view keeps the 5,000 newest lines, so its memory must stop growing
// however long the tail runs; the figures are the growth of resident
// memory and the time per prepend, each beside the first page's.
#include "account/api_entries.h"
#include "api/ombla_api.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "scratch_main.h"
#include "ui/admin/server_logs.h"

#include <QFile>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <memory>

using namespace ombla;

// Under the sanitizer build the address sanitizer keeps freed blocks aside
// (256 MiB by default) before reusing them, which would show as growth the
// app never makes; the run keeps none aside. Options set in the
// environment still win. Without the sanitizer nothing calls this.
extern "C" const char* __asan_default_options()
{
    return "quarantine_size_mb=0:thread_local_quarantine_size_kb=0";
}

namespace {

const int kTailAnswers = benchSmoke() ? 20 : 300;
constexpr int kTailLines = kLogTailLimit; // 500, the most one tail answer holds
constexpr int kFirstLines = kLogPageLimit;
constexpr int kPollMs = 2000;
// The bound the view's line cap must keep the tail under.
constexpr double kGrowthTargetMiB = 64;

QTemporaryDir* g_dir = nullptr;

double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& row : status.readAll().split('\n'))
        if (row.startsWith("VmRSS:"))
            return row.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    return 0;
}

// One line as the server writes it; the fields are of a logged request.
Json lineJson(qint64 seq)
{
    return Json{{"seq", seq},
                {"time", "2026-03-02T09:00:00.000Z"},
                {"level", seq % 17 == 0 ? "warn" : "info"},
                {"component", "api"},
                {"msg", "GET /api/titles/" + std::to_string(seq % 900) + " 200"},
                {"fields",
                 {{"path", "/api/titles/" + std::to_string(seq % 900)},
                  {"status", 200},
                  {"user", "sam"},
                  {"ms", seq % 80}}}};
}

// A server whose log grows by kTailLines lines between any two requests:
// a page holds the newest lines (newest first), a tail the lines after
// its mark. Answers are ready at once, so the clock alone paces the tail.
class GrowingLogApi final : public HttpOmblaApi
{
public:
    GrowingLogApi() : HttpOmblaApi(nullptr) {}
    qint64 newest = 10'000;
    int requests = 0;

    QCoro::Task<Json> adminLogs(Json filter) override
    {
        ++requests;
        Json items = Json::array();
        qint64 cursor = newest;
        if (filter.contains("after")) {
            const qint64 after = filter["after"].get<qint64>();
            newest = after + kTailLines;
            for (qint64 s = newest; s > after; --s)
                items.push_back(lineJson(s));
            cursor = newest;
        } else {
            for (qint64 s = newest; s > newest - kFirstLines; --s)
                items.push_back(lineJson(s));
        }
        return answer(Json{{"items", std::move(items)},
                           {"cursor", cursor},
                           {"has_more", true},
                           {"oldest", "2026-03-01T09:00:00.000Z"},
                           {"level", "info"},
                           {"components", {"api", "auth", "scan"}},
                           {"file", false}});
    }

private:
    static QCoro::Task<Json> answer(Json j) { co_return j; }
};

struct Figures
{
    Totals firstPage; // one call: one first page
    Totals tail;      // one call: one tail answer
    double firstGrowthMiB = 0;
    double tailGrowthMiB = 0;
    int keptLines = 0;
};
Figures g;

// A registry whose API is the growing log, current while it lives.
struct Peer
{
    Peer()
    {
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(api))});
        previous = reg::Registry::current();
        reg::Registry::setCurrent(registry.get());
    }
    ~Peer() { reg::Registry::setCurrent(previous); }
    std::shared_ptr<GrowingLogApi> api = std::make_shared<GrowingLogApi>();
    std::unique_ptr<reg::Registry> registry;
    reg::Registry* previous = nullptr;
};

void BM_FirstPage(benchmark::State& state)
{
    ScopedVirtualScheduler clock{1'772'442'300'000};
    Peer peer;
    for (auto _ : state) {
        const double before = residentMiB();
        const auto start = std::chrono::steady_clock::now();
        auto logs = std::make_unique<ServerLogsState>();
        logs->start();
        const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
        g.firstPage.seconds += took.count();
        ++g.firstPage.calls;
        if (logs->lines().count() != kFirstLines) {
            state.SkipWithError("the first page did not arrive");
            return;
        }
        g.firstGrowthMiB = std::max(g.firstGrowthMiB, residentMiB() - before);
    }
    state.SetItemsProcessed(state.iterations() * kFirstLines);
}

void BM_TailAnswers(benchmark::State& state)
{
    ScopedVirtualScheduler clock{1'772'442'300'000};
    Peer peer;
    for (auto _ : state) {
        ServerLogsState logs;
        logs.setPollMs(kPollMs);
        logs.start();
        logs.setLive(true);
        const double before = residentMiB();
        for (int i = 0; i < kTailAnswers; ++i) {
            const int asked = peer.api->requests;
            const auto start = std::chrono::steady_clock::now();
            clock->advance(kPollMs);
            const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
            if (peer.api->requests != asked + 1) {
                state.SkipWithError("a tick did not ask once");
                return;
            }
            g.tail.seconds += took.count();
            ++g.tail.calls;
        }
        g.tailGrowthMiB = std::max(g.tailGrowthMiB, residentMiB() - before);
        g.keptLines = logs.lines().count();
        if (logs.lines().lines().first().seq != peer.api->newest) {
            state.SkipWithError("the newest line is not on top");
            return;
        }
    }
    state.SetItemsProcessed(state.iterations() * kTailAnswers * kTailLines);
}

BENCHMARK(BM_FirstPage)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_TailAnswers)->Unit(benchmark::kMillisecond)->Iterations(benchSmoke() ? 1 : 3);

} // namespace

int main(int argc, char** argv)
{
    return runInScratchFolder(argc, argv, g_dir, [] {
        if (!g.firstPage.calls || !g.tail.calls || g.firstPage.perCall() <= 0)
            return;
        const double growthRatio = g.firstGrowthMiB > 0.5 ? g.tailGrowthMiB / g.firstGrowthMiB : 0;
        std::printf("server_logs_bench: %d tail answers of %d lines: %.2f ms per prepend, "
                    "first page of %d lines %.2f ms, ratio %.2f (per line %.2f); "
                    "memory growth %.1f MiB against the first page's %.1f MiB",
                    kTailAnswers, kTailLines, g.tail.perCall() * 1e3, kFirstLines,
                    g.firstPage.perCall() * 1e3, g.tail.perCall() / g.firstPage.perCall(),
                    (g.tail.perCall() / kTailLines) / (g.firstPage.perCall() / kFirstLines),
                    g.tailGrowthMiB, g.firstGrowthMiB);
        if (growthRatio > 0)
            std::printf(" (ratio %.1f)", growthRatio);
        std::printf("; %d lines kept; target growth <= %.0f MiB: %s\n", g.keptLines,
                    kGrowthTargetMiB, g.tailGrowthMiB <= kGrowthTargetMiB ? "met" : "MISSED");
    });
}
