// The countdown of a shared start on two app-side clients of one test
// server whose /api/time answers take very different times, with the
// server's clock 37 s ahead of this machine's. Each client shows the start
// sequence in a window of its own, timed by its own clock estimate, and
// every digit (and the start itself) appears at the same server time on
// both: within what the two estimates may be off plus the frames of the
// two windows, all measured in the run, so the bound holds on a slow
// machine and still fails a clock that ignores the answer's round trip
// (280 ms apart here).
#include "media_support.h"
#include "app/qml_setup.h"
#include "support/countdown_pair.h"
#include "support/qml_warnings.h"
#include "support/qt_print.h"

#include <QQmlComponent>
#include <QQmlEngine>

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace ombla::test {
namespace {

constexpr qint64 kCountSkewMs = 37000;

TEST(TogetherCountdownPair, EachDigitAtTheSameServerTimeOnBothClients)
{
    QmlWarnings::install();
    TestServer server;
    server.control("POST", QStringLiteral("clock"), Json{{"skew_ms", kCountSkewMs}});
    // Olive's clock answers come quickly, sam's take 600 ms, each read
    // halfway through, like a trip there and back.
    const std::map<std::string, qint64> delays{{"tok-olive", 40}, {"tok-sam", 600}};
    for (const auto& [token, ms] : delays)
        server.control("POST", QStringLiteral("clock"),
                       Json{{"token", token}, {"delay_ms", ms}, {"read_at", 0.5}});
    TogetherClient olive(server, QStringLiteral("olive"), 0, 0, QString());
    TogetherClient sam(server, QStringLiteral("sam"), 0, 0, QString());
    ASSERT_TRUE(olive.open(20000));
    ASSERT_TRUE(sam.open(20000));
    const qint64 oliveBound = estimateBound(olive, delays.at("tok-olive"));
    const qint64 samBound = estimateBound(sam, delays.at("tok-sam"));
    ASSERT_GE(sam.clock->accepted()->rttMs, 600) << "sam's readings were delayed";

    // The view is compiled before the session is made: on a loaded machine
    // compiling it took most of the session's lead.
    QQmlEngine engine;
    prepareQmlEngine(engine);
    QmlWarnings::watch(engine);
    QQmlComponent component(&engine);
    loadStartView(component);

    const Json made = server.control(
        "POST", QStringLiteral("together/session"),
        Json{{"host", "olive"},
             {"participants", Json::array({Json{{"user", "sam"}, {"state", "joined"}, {"ready", true}}})},
             {"status", "playing"},
             {"position_s", 0.0},
             {"start_in_ms", 7000}});
    const QString id = QString::fromStdString(made.at("id").get<std::string>());
    ASSERT_TRUE(pollUntil(
        [&] {
            return olive.state().session && olive.state().session->id == id && sam.state().session &&
                   sam.state().session->id == id;
        },
        10000));
    const qint64 target = olive.state().session->atMs;
    ASSERT_EQ(sam.state().session->atMs, target);

    {
        const CurrentRegistry current(olive.registry());
        CountScreen oliveScreen(component, olive, target);
        CountScreen samScreen(component, sam, target);
        ASSERT_TRUE(oliveScreen.made() && samScreen.made()) << component.errorString().toStdString();
        ASSERT_GT(target - olive.clock->serverNow(), 3000) << "the windows open before the countdown";
        ASSERT_TRUE(pollUntil([&] { return oliveScreen.reachedStart() && samScreen.reachedStart(); },
                              20000));
        if (!oliveScreen.framedEveryFace() || !samScreen.framedEveryFace())
            GTEST_SKIP() << "a window drew no frame for the whole second of a face: this machine "
                            "is too busy to tell";

        for (int n : {3, 2, 1, 0}) {
            SCOPED_TRACE(testing::Message() << "face " << n);
            const FaceChange* a = oliveScreen.change(n);
            const FaceChange* b = samScreen.change(n);
            ASSERT_TRUE(a && b);
            const double boundary = n == 0 ? 1 : n * 1000.0;
            for (const FaceChange* c : {a, b}) {
                // Never early by the client's own clock, and on the first
                // frame past its moment.
                EXPECT_LE(c->leftAt, n == 0 ? 0.999 : boundary);
                if (n != 3) {
                    EXPECT_GT(c->leftBefore, n == 0 ? 0.999 : boundary);
                }
                EXPECT_GE(c->serverMs, target - qint64(n == 0 ? 0 : n * 1000));
            }
            // The same server moment on both, in this machine's time.
            const qint64 frames = std::max(a->wallMs - a->wallTwoBefore, b->wallMs - b->wallTwoBefore);
            EXPECT_LE(std::llabs(a->wallMs - b->wallMs), oliveBound + samBound + frames)
                << "olive at " << a->wallMs << ", sam at " << b->wallMs << ", estimates within "
                << oliveBound << " and " << samBound << " ms, frames " << frames << " ms";
        }
        // Each face once, in order.
        EXPECT_EQ(oliveScreen.order(), (std::vector<int>{3, 2, 1, 0}));
        EXPECT_EQ(samScreen.order(), (std::vector<int>{3, 2, 1, 0}));
    }
    EXPECT_EQ(QmlWarnings::take(), QStringList());
}

} // namespace
} // namespace ombla::test
