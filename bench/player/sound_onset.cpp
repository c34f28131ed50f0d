// The soundboard's prepared clip pool beside a cold libmpv open-and-play of
// the same built-in clip, both started for the same moment in the same
// run: how late each clip's sound starts after that moment. The pool has
// loaded its clip ahead (as the soundboard does, at least until the clip's
// server time); the cold player is made and told to load and play only at
// the moment. A clip has started when libmpv's playback time moves past 0
// (audio output null, so the clock is libmpv's own).
//
//   bench_sound_onset [--rounds N (30)] [--smoke (3 rounds, no verdict)]
// Passes with p95 of the pool ≤ 50 ms and ≤ 0.5 × the cold path's p95.

#include "api/models/pack_models.h"
#include "event_loop.h"
#include "playback/mpv_core.h"
#include "playback/mpv_playback.h"
#include "together/sound_output.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <functional>
#include <optional>
#include <vector>

namespace {

using namespace ombla;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "sound_onset: %s\n", what);
    std::exit(2);
}

template <typename T> T finish(QCoro::Task<T> task)
{
    std::optional<T> out;
    bool done = false;
    auto run = [](QCoro::Task<T> t, std::optional<T>* o, bool* d) -> QCoro::Task<void> {
        o->emplace(co_await std::move(t));
        *d = true;
    }(std::move(task), &out, &done);
    QElapsedTimer t;
    t.start();
    while (!done) {
        if (t.elapsed() > 20000)
            fail("a task did not finish");
        ombla::bench::waitForEvents(1);
    }
    return std::move(*out);
}

void finishVoid(QCoro::Task<void> task)
{
    bool done = false;
    auto run = [](QCoro::Task<void> t, bool* d) -> QCoro::Task<void> {
        co_await std::move(t);
        *d = true;
    }(std::move(task), &done);
    while (!done)
        ombla::bench::waitForEvents(1);
}

// Milliseconds from `at` (a steady clock reading) until each core's
// playback time is past 0, polling both as fast as libmpv answers.
std::pair<double, double> onsetsAfter(MpvCore& a, MpvCore& b, const QElapsedTimer& clock,
                                      qint64 atNs)
{
    std::optional<double> first, second;
    while (!first || !second) {
        auto ra = a.getProperty(QStringLiteral("playback-time"));
        auto rb = b.getProperty(QStringLiteral("playback-time"));
        const MpvReply x = finish(std::move(ra)), y = finish(std::move(rb));
        const double now = double(clock.nsecsElapsed() - atNs) / 1e6;
        if (!first && x.ok() && x.value.toDouble() > 0)
            first = now;
        if (!second && y.ok() && y.value.toDouble() > 0)
            second = now;
        if (now > 10'000)
            fail("a clip never started");
    }
    return {*first, *second};
}

double p95(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(std::ceil(v.size() * 0.95)) - 1)];
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    std::setlocale(LC_NUMERIC, "C");
    int rounds = 30;
    bool smoke = false;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a(argv[i]);
        if (a == "--smoke")
            smoke = true, rounds = 3;
        else if (a == "--rounds" && i + 1 < argc)
            rounds = std::max(1, QByteArray(argv[++i]).toInt());
    }
    const auto item = models::PacksCatalog{}.sound(QStringLiteral("std:ba_dum_tss"));
    if (!item)
        fail("no built-in clip");
    QTemporaryDir dir;
    PooledSoundOutput::Options o;
    o.clipsDir = dir.path();
    o.ao = QStringLiteral("null");
    PooledSoundOutput pool(o);
    const QString file = pool.builtinFile(*item->asset).value_or(QString());
    if (file.isEmpty())
        fail("the clip was not copied out");

    MpvSettings cold;
    cold.vo = QStringLiteral("null");
    cold.ao = QStringLiteral("null");
    cold.waitForRenderer = false;
    QList<std::pair<QString, QString>> coldOptions = cold.options();
    coldOptions.append({QStringLiteral("vid"), QStringLiteral("no")});

    std::vector<double> pooled, fresh;
    QElapsedTimer clock;
    clock.start();
    for (int r = 0; r < rounds; ++r) {
        // The soundboard's path: loaded ahead, then only started.
        auto prepared = finish(pool.prepare(*item));
        if (!prepared)
            fail("the pool did not prepare the clip");
        MpvCore* poolCore = &pool.lastPlayer()->core();
        // A fresh player for the cold path, up before the moment (its own
        // start-up is not counted, only open and play).
        MpvCore coldCore(coldOptions);
        finish(coldCore.getProperty(QStringLiteral("idle-active")));

        // The same moment for both: the pool starts its loaded clip, the
        // cold player opens the file and plays.
        const qint64 at = clock.nsecsElapsed();
        auto play = prepared->play(0.5);
        auto open = coldCore.command({QStringLiteral("loadfile"), file, QStringLiteral("replace"),
                                      QStringLiteral("pause=no")});
        const auto [ours, theirs] = onsetsAfter(*poolCore, coldCore, clock, at);
        finishVoid(std::move(play));
        finish(std::move(open));
        pooled.push_back(ours);
        fresh.push_back(theirs);
        coldCore.shutdown();
    }
    const double ours = p95(pooled), theirs = p95(fresh);
    std::printf("sound_onset: rounds %d  pool p95 %.1f ms  cold p95 %.1f ms  ratio %.2f\n", rounds,
                ours, theirs, theirs > 0 ? ours / theirs : 0.0);
    if (smoke)
        return 0;
    const bool ok = ours <= 50 && ours <= 0.5 * theirs;
    std::printf("sound_onset: %s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
