// The countdown of a shared start on two app-side clients of the test
// server whose /api/time answers take 40 +- 20 ms and 600 +- 200 ms (read
// halfway through), with the server's clock 37 s ahead of this machine's.
// Each round both clients read the clock afresh, a session starts 7 s
// ahead, and each client's start sequence counts down in a window of its
// own on its own estimate. For every digit (3, 2, 1) and the start, the
// figure is the time between the two windows showing it against the
// difference of the two clock estimates at the same moment plus one frame
// (16.7 ms): 1.0 or less at the 95th percentile passes.
//
//   bench_countdown_skew           twelve rounds
//   bench_countdown_skew --smoke   one round, not judged (ctest bench-smoke)
//
// The figure is taken on a display with OpenGL, as the app draws:
// xvfb-run -a -s "-screen 0 1920x1080x24" env QT_QPA_PLATFORM=xcb bench_countdown_skew

#include "app/qml_setup.h"
#include "support/countdown_pair.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace ombla;
using namespace ombla::test;

namespace {

constexpr qint64 kSkewMs = 37000;
constexpr double kFrameMs = 1000.0 / 60.0;
// Long enough for both windows to be up before the countdown's 3 s on a
// loaded machine: the session has to reach both clients first, one of
// them over a slow clock.
constexpr qint64 kStartInMs = 7000;

struct Round
{
    bool ok = false;
    // Olive's estimate minus sam's, read at the same moment.
    qint64 estimateGapMs = 0;
    // Per face (3, 2, 1, 0): olive's window showing it minus sam's.
    std::vector<qint64> skewsMs;
    // The longest time between two frames of either window around a change.
    qint64 worstFramesMs = 0;
    // Why the round tells nothing and is left out, if it does not: a
    // machine too busy to draw the windows in time.
    const char* leftOut = nullptr;
};

Round failed(const char* why)
{
    std::fprintf(stderr, "round failed: %s\n", why);
    return {};
}

bool resync(TogetherClient& c)
{
    detach(c.clock->sync(true), QStringLiteral("bench"));
    return pollUntil([&] { return !c.clock->isBusy(); }, 20000);
}

Round oneRound(TestServer& server, QQmlComponent& startView, TogetherClient& olive,
               TogetherClient& sam)
{
    Round round;
    if (!resync(olive) || !resync(sam))
        return failed("the clocks did not answer");
    const Json made = server.control(
        "POST", QStringLiteral("together/session"),
        Json{{"host", "olive"},
             {"participants",
              Json::array({Json{{"user", "sam"}, {"state", "joined"}, {"ready", true}}})},
             {"status", "playing"},
             {"position_s", 0.0},
             {"start_in_ms", kStartInMs}});
    const QString id = QString::fromStdString(made.at("id").get<std::string>());
    const auto hasIt = [&](TogetherClient& c) {
        return c.state().session && c.state().session->id == id;
    };
    if (!pollUntil([&] { return hasIt(olive) && hasIt(sam); }, 10000))
        return failed("the session did not reach both");
    const qint64 target = olive.state().session->atMs;
    {
        const CurrentRegistry current(olive.registry());
        CountScreen a(startView, olive, target);
        CountScreen b(startView, sam, target);
        if (!a.made() || !b.made())
            return failed(qPrintable(startView.errorString()));
        round.estimateGapMs = olive.clock->serverNow() - sam.clock->serverNow();
        if (target - olive.clock->serverNow() <= 3000)
            round.leftOut = "the windows came after the countdown began";
        if (!pollUntil([&] { return a.reachedStart() && b.reachedStart(); }, 20000))
            return failed("a countdown did not reach the start");
        if (!round.leftOut && (!a.framedEveryFace() || !b.framedEveryFace()))
            round.leftOut = "a window drew no frame in the whole second of a face";
        for (int n : {3, 2, 1, 0}) {
            if (round.leftOut)
                break;
            const FaceChange* x = a.change(n);
            const FaceChange* y = b.change(n);
            if (!x || !y)
                return failed("a face was missing");
            round.skewsMs.push_back(x->wallMs - y->wallMs);
            round.worstFramesMs = std::max({round.worstFramesMs, x->wallMs - x->wallTwoBefore,
                                            y->wallMs - y->wallTwoBefore});
        }
    }
    server.control("POST", QStringLiteral("together/end"), Json{{"id", id.toStdString()}});
    pollUntil([&] { return !olive.state().session && !sam.state().session; }, 10000);
    round.ok = true;
    return round;
}

double p95(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t i = size_t(std::ceil(0.95 * double(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const bool smoke = app.arguments().contains(QStringLiteral("--smoke"));
    const int rounds = smoke ? 1 : 12;
    TogetherController::isForeground = []() { return true; };

    TestServer server;
    server.control("POST", QStringLiteral("clock"), Json{{"skew_ms", kSkewMs}});
    server.control("POST", QStringLiteral("clock"),
                   Json{{"token", "tok-olive"}, {"delay_ms", 40}, {"jitter_ms", 20}, {"read_at", 0.5},
                        {"seed", 1}});
    server.control("POST", QStringLiteral("clock"),
                   Json{{"token", "tok-sam"}, {"delay_ms", 600}, {"jitter_ms", 200}, {"read_at", 0.5},
                        {"seed", 2}});
    TogetherClient olive(server, QStringLiteral("olive"), 0, 0, QString());
    TogetherClient sam(server, QStringLiteral("sam"), 0, 0, QString());
    if (!olive.open(30000) || !sam.open(30000)) {
        std::fprintf(stderr, "the clients did not start\n");
        return 2;
    }
    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQmlComponent startView(&engine);
    loadStartView(startView);

    std::printf("round estimate_gap_ms skew_3 skew_2 skew_1 skew_start worst_frames_ms\n");
    std::vector<double> ratios;
    // As many rounds again may be left out for a machine too busy to draw.
    int leftOut = 0;
    for (int i = 0; i < rounds + leftOut && leftOut <= rounds; ++i) {
        const Round r = oneRound(server, startView, olive, sam);
        if (!r.ok) {
            std::printf("%d failed\n", i + 1);
            return 1;
        }
        if (r.leftOut) {
            std::printf("%d left out: %s\n", i + 1, r.leftOut);
            ++leftOut;
            continue;
        }
        std::printf("%d %lld", i + 1, (long long)r.estimateGapMs);
        for (qint64 s : r.skewsMs) {
            std::printf(" %lld", (long long)s);
            ratios.push_back(double(std::llabs(s)) / (double(std::llabs(r.estimateGapMs)) + kFrameMs));
        }
        std::printf(" %lld\n", (long long)r.worstFramesMs);
    }
    if (ratios.empty()) {
        // The smoke run shows that the rounds work; a machine too busy to
        // draw cannot give a figure, which only the full run is for.
        std::printf("no round could be judged: the machine was too busy to draw them\n");
        return smoke ? 0 : 1;
    }
    const double figure = p95(ratios);
    std::printf("p95 ratio %.3f over %zu faces (target <= 1.0)%s\n", figure, ratios.size(),
                smoke ? " [smoke: one round, not judged]" : "");
    if (smoke)
        return 0;
    return figure <= 1.0 ? 0 : 1;
}
