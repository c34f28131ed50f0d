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
#include "registry/registry.h"
#include "support/qml_warnings.h"
#include "support/qt_print.h"
#include "support/together_pair.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

namespace ombla::test {
namespace {

constexpr qint64 kCountSkewMs = 37000;

// A client's server clock estimate, as the player hands it to its views.
class CountClock : public QObject
{
    Q_OBJECT
public:
    explicit CountClock(std::shared_ptr<ClockSync> c) : m_clock(std::move(c)) {}
    Q_INVOKABLE double serverNow() const { return double(m_clock->serverNow()); }

private:
    std::shared_ptr<ClockSync> m_clock;
};

const char* kStartView = R"(
import QtQuick
import Ombla
TogetherStartSequence {
    id: sequence
    property QtObject clock: null
    width: 640
    height: 400
    introOn: false
    now: function() { return sequence.clock ? sequence.clock.serverNow() : 0 }
}
)";

// The first frame of one face of the countdown: a digit, or 0 for the
// start reached.
struct FaceChange
{
    int n = 0;
    // Milliseconds to the start by the view's own clock reading, at the
    // frame before (NaN when the countdown was not there yet) and at this one.
    double leftBefore = NAN;
    double leftAt = NAN;
    // Right after this frame's animations: the client's server time, and
    // the wall clock then and two frames earlier.
    qint64 serverMs = 0;
    qint64 wallMs = 0;
    qint64 wallTwoBefore = 0;
};

// One client's start sequence in its own window, logging every change of
// the countdown's face against that client's serverNow.
class CountScreen
{
public:
    CountScreen(QQmlComponent& component, TogetherClient& client, qint64 target)
        : m_clock(client.clock), m_clockObject(client.clock)
    {
        window.resize(640, 400);
        view.reset(component.createWithInitialProperties(
            {{QStringLiteral("clock"), QVariant::fromValue<QObject*>(&m_clockObject)},
             {QStringLiteral("target"), double(target)}}));
        if (auto* item = qobject_cast<QQuickItem*>(view.get()))
            item->setParentItem(window.contentItem());
        QObject::connect(&window, &QQuickWindow::afterAnimating, &window, [this] { onFrame(); });
        window.show();
    }
    ~CountScreen() { view.reset(); }

    bool made() const { return view != nullptr; }
    bool reachedStart() const { return m_lastN == 0 && !changes.empty(); }
    const FaceChange* change(int n) const
    {
        for (const FaceChange& c : changes)
            if (c.n == n)
                return &c;
        return nullptr;
    }

    QQuickWindow window;
    std::unique_ptr<QObject> view;
    std::vector<FaceChange> changes;

private:
    void onFrame()
    {
        // Every frame is drawn, as under a playing video: without it the
        // scene stands still until the countdown appears, and the clock
        // ticks of the waiting view happen between frames this log sees.
        window.requestUpdate();
        const qint64 wall = wallMs();
        const qint64 server = m_clock->serverNow();
        const qint64 twoBefore = m_walls[0];
        m_walls = {m_walls[1], wall};
        QObject* loader = view->findChild<QObject*>(QStringLiteral("together-countdown"));
        QObject* countdown = loader ? loader->property("item").value<QObject*>() : nullptr;
        if (!countdown)
            return;
        const QVariantMap face = countdown->property("face").toMap();
        const int n = face.value(QStringLiteral("done")).toBool() ? 0 : face.value(QStringLiteral("n")).toInt();
        const double left = countdown->property("leftMs").toDouble();
        if (n != m_lastN)
            changes.push_back(FaceChange{n, m_lastLeft, left, server, wall, twoBefore});
        m_lastN = n;
        m_lastLeft = left;
    }

    std::shared_ptr<ClockSync> m_clock;
    CountClock m_clockObject;
    std::array<qint64, 2> m_walls{0, 0};
    int m_lastN = -1;
    double m_lastLeft = NAN;
};

// The registry the views read while the windows are up.
struct CurrentRegistry
{
    explicit CurrentRegistry(reg::Registry& r) { reg::Registry::setCurrent(&r); }
    ~CurrentRegistry() { reg::Registry::setCurrent(nullptr); }
};

// How far a client's estimate may be from the server's clock: half of what
// its accepted reading's round trip spent outside the server's own delay
// (the server splits that delay evenly around its reading), and 2 ms of
// whole-millisecond rounding.
qint64 estimateBound(const TogetherClient& client, qint64 serverDelayMs)
{
    const auto& s = client.clock->accepted();
    return s ? (s->rttMs - serverDelayMs) / 2 + 2 : 1'000'000;
}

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

    QQmlEngine engine;
    prepareQmlEngine(engine);
    QmlWarnings::watch(engine);
    QQmlComponent component(&engine);
    component.setData(kStartView, QUrl(QStringLiteral("qrc:/test/CountStart.qml")));
    {
        const CurrentRegistry current(olive.registry());
        CountScreen oliveScreen(component, olive, target);
        CountScreen samScreen(component, sam, target);
        ASSERT_TRUE(oliveScreen.made() && samScreen.made()) << component.errorString().toStdString();
        ASSERT_GT(target - olive.clock->serverNow(), 3000) << "the windows open before the countdown";
        ASSERT_TRUE(pollUntil([&] { return oliveScreen.reachedStart() && samScreen.reachedStart(); },
                              20000));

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
        for (const CountScreen* s : {&oliveScreen, &samScreen}) {
            std::vector<int> order;
            for (const FaceChange& c : s->changes)
                order.push_back(c.n);
            EXPECT_EQ(order, (std::vector<int>{3, 2, 1, 0}));
        }
    }
    EXPECT_EQ(QmlWarnings::take(), QStringList());
}

} // namespace
} // namespace ombla::test

#include "together_countdown_pair_test.moc"
