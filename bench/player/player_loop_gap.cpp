// How long the GUI thread's event loop goes without a turn while the player
// opens a clip from an HTTP source served on that same loop, seeks exactly,
// reads its chapters and is disposed (and a moment after, while libmpv is
// taken down on a worker), beside the same loop idling in the same run;
// and how long dispose itself holds the thread. Time the thread waited for
// a core is left out (a loaded machine is no fault of the player). Targets:
// the largest gap at most 20 ms, dispose at most 100 ms.
//
//   bench_player_loop_gap CLIP            7 rounds
//   bench_player_loop_gap --smoke CLIP    1 round, no verdict (ctest bench-smoke)
//   options: --rounds N

#include "event_loop.h"
#include "mpv_bench.h"
#include "playback/mpv_playback.h"
#include "support/loop_gaps.h"
#include "support/range_server.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFileInfo>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

using namespace ombla;
using namespace std::chrono_literals;

[[noreturn]] void fail(const char* what)
{
    bench::failRun("player_loop_gap", what);
}

template <typename T> T finish(QCoro::Task<T> task)
{
    return bench::finishCall("player_loop_gap", std::move(task));
}

struct Round
{
    double gapMs = 0;
    double disposeMs = 0;
};

Round oneRound(const QString& clip)
{
    test::RangeServer server(clip);
    test::LoopGaps gaps;
    MpvSettings s;
    s.vo = QStringLiteral("null");
    s.ao = QStringLiteral("null");
    s.waitForRenderer = false;
    auto p = std::make_unique<MpvPlayback>(server.url(), QList<TrackOption>{}, 100, s);
    if (!bench::spinUntil([&] { return p->state().duration > 0ms; }))
        fail("the clip never opened");
    finish([](MpvPlayback* x) -> QCoro::Task<bool> {
        co_await x->seek(7s);
        co_return true;
    }(p.get()));
    if (!bench::spinUntil([&] {
            return !p->state().buffering && std::abs(p->state().position.count() - 7000) <= 40;
        }))
        fail("the seek did not land");
    if (finish(p->chapters()).isEmpty())
        fail("the clip has no chapters");
    QElapsedTimer t;
    t.start();
    p->dispose();
    Round r;
    r.disposeMs = double(t.nsecsElapsed()) / 1e6;
    p.reset();
    // The teardown finishes on a worker; its answers come back to this loop.
    bench::spinUntil([] { return false; }, 300);
    r.gapMs = gaps.largestMs();
    if (server.requests < 1)
        fail("the player asked the source nothing");
    return r;
}

double idleGapMs()
{
    test::LoopGaps gaps;
    bench::spinUntil([] { return false; }, 1000);
    return gaps.largestMs();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    bool smoke = false;
    int rounds = 7;
    QString clip;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--smoke"))
            smoke = true;
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else
            clip = args[i];
    }
    if (smoke)
        rounds = 1;
    if (clip.isEmpty() || !QFileInfo::exists(clip))
        fail("usage: bench_player_loop_gap [--rounds N] [--smoke] CLIP (a clip with chapters)");

    std::vector<double> gaps, disposes, idles;
    for (int r = 0; r < rounds; ++r) {
        idles.push_back(idleGapMs());
        const Round round = oneRound(clip);
        gaps.push_back(round.gapMs);
        disposes.push_back(round.disposeMs);
        std::printf("round %d: largest gap %.1f ms (idle %.1f ms), dispose %.1f ms\n", r + 1,
                    round.gapMs, idles.back(), round.disposeMs);
    }
    const double gap = bench::medianOf(gaps), dispose = bench::medianOf(disposes);
    std::printf("open, seek, chapters, dispose over http: largest loop gap median %.1f ms, worst "
                "%.1f ms (idle loop %.1f ms); dispose median %.1f ms, worst %.1f ms\n",
                gap, *std::max_element(gaps.begin(), gaps.end()), bench::medianOf(idles), dispose,
                *std::max_element(disposes.begin(), disposes.end()));
    if (smoke)
        return 0;
    const bool ok = gap <= 20 && dispose <= 100;
    std::printf("%s (largest gap at most 20 ms, dispose at most 100 ms)\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
