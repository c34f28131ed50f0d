// Big reactions that come late by the server clock, and big reactions with
// motion reduced, on two player screens of one session: each screen's
// controller under the app's own layer, as the player lays it.
// Reactions stamped 2400 and 2600 ms before the server sends them: each
// screen shows one only if it was at most 2500 ms late when it came in, by
// its own clock; with the platform asking for less motion both show the
// still picture, and for 1800 ms instead of 3400.
#include "together_players.h"

#include "app/qml_setup.h"
#include "core/app_log.h"
#include "core/reduce_motion.h"

#include <QDateTime>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRegularExpression>
#include <QSet>

#include <gtest/gtest.h>

namespace ombla::test {

namespace {

// The film waits in its countdown for the whole case, however slow the
// machine: a film that started and ended would end the session's extras.
constexpr qint64 kMomentsStartMs = 600'000;

const char* kMomentsLayer = R"(
import QtQuick
import Ombla
BigReactionLayer { width: 1440; height: 900 }
)";

// Every show of one screen's big reactions: its stamp, the server time it
// went up, and how long after its live event arrived it came down, by the
// monotonic clock. The arrival bounds the show from below: the hide timer
// starts when the reaction goes up, before any view redraws for it, while
// the views' own work on the change comes before a test's slot.
struct MomentsLog
{
    struct Arrival
    {
        QString kind;
        qint64 atMs = 0;
        qint64 lateMs = 0; // by this screen's server clock, as it came in
        qint64 clockMs = 0;
    };
    struct Show
    {
        qint64 atMs = 0;
        qint64 arrivedMs = -1;
        qint64 shownMs = -1;
        qint64 downMs = -1;
        QString kind;
        // By the wall clock: when the controller put it up, as its log has
        // it, and when it took it down.
        qint64 upWallMs = -1;
        qint64 downWallMs = -1;
    };
    std::vector<Arrival> arrivals;
    std::vector<Show> shows;
    int seq = 0;
    QElapsedTimer clock;
    Broadcast<LiveEvent>::Subscription live;

    // The screen's controller hears each event first, in the same turn.
    void follow(PairSeat& seat, PlayerTogether* t)
    {
        clock.start();
        live =
            seat.client->registry()
                .read(liveChannelProvider)
                ->events()
                .listen([this, t](const LiveEvent& e) {
                    if (e.type != u"big_reaction")
                        return;
                    const qint64 at = e.data.value("at_ms", qint64(0));
                    arrivals.push_back({QString::fromStdString(e.data.value("kind", std::string())),
                                        at, qint64(t->serverNow()) - at, clock.elapsed()});
                });
        QObject::connect(&t->big(), &BigReactionController::changed, t, [this, t] {
            BigReactionController& b = t->big();
            if (b.showing() && b.seq() != seq) {
                seq = b.seq();
                shows.push_back({b.current()->atMs, arrivals.empty() ? -1 : arrivals.back().clockMs,
                                 clock.elapsed(), -1, b.kindWire(), lastShownInTheLog(), -1});
            } else if (!b.showing() && !shows.empty() && shows.back().downMs < 0) {
                shows.back().downMs = clock.elapsed();
                shows.back().downWallMs = QDateTime::currentMSecsSinceEpoch();
            }
        });
    }
    // The views over the controller hear its signal first: QML's bindings
    // run before other slots, and making a view can take long on a loaded
    // machine. The controller logs each show as it starts its hide timer,
    // and nothing else runs in between: the newest such line is this one.
    static qint64 lastShownInTheLog()
    {
        const QList<LogRecord> records = appLog().recent();
        for (auto it = records.rbegin(); it != records.rend(); ++it)
            if (it->component == u"big-reactions" && it->msg == u"shown")
                return it->timeUs / 1000;
        return -1;
    }
    bool shown(const Arrival& a) const
    {
        return std::any_of(shows.begin(), shows.end(),
                           [&](const Show& s) { return s.atMs == a.atMs && s.kind == a.kind; });
    }
    // From the live event to the reaction's end on screen; -1 while it shows.
    qint64 upMs(const Show& s) const { return s.downMs < 0 ? -1 : s.downMs - s.arrivedMs; }
};

// One screen's layer of big reactions, made from the app's own view over
// the screen's controller. It needs no window: the layer reads the
// platform's setting when it is made, and its views are items either way;
// without drawing, nothing holds up the event loop while the case times
// the still picture.
struct MomentsLayer
{
    QQmlEngine engine;
    std::unique_ptr<QObject> layer;
    // Every drawing seen since it was last cleared: looked at on each turn
    // of a test's loop and, since a loaded machine can put a reaction up
    // and down inside one turn (a nested loop of libmpv's calls), once more
    // just after each view comes or goes.
    QSet<QString> drawn;

    explicit MomentsLayer(BigReactionController& controller)
    {
        prepareQmlEngine(engine);
        QQmlComponent component(&engine);
        component.setData(kMomentsLayer, QUrl(QStringLiteral("qrc:/media/BigMoments.qml")));
        layer.reset(component.createWithInitialProperties(
            {{QStringLiteral("controller"), QVariant::fromValue<QObject*>(&controller)}}));
        auto* root = qobject_cast<QQuickItem*>(layer.get());
        EXPECT_TRUE(root) << component.errorString().toStdString();
        if (root)
            QObject::connect(root, &QQuickItem::childrenChanged, root, [this, root] {
                QMetaObject::invokeMethod(
                    root, [this] { note(drawn); }, Qt::QueuedConnection);
            });
    }
    // The still or moving drawing now shown, by its key.
    bool drawing(const QString& key) const
    {
        QSet<QString> drawn;
        note(drawn);
        return drawn.contains(key);
    }
    // Adds the keys of the drawings now shown ("big-<kind>", with "-calm"
    // for the still picture).
    void note(QSet<QString>& drawn) const
    {
        collect(qobject_cast<QQuickItem*>(layer.get()), drawn);
    }
    static void collect(QQuickItem* item, QSet<QString>& drawn)
    {
        if (!item)
            return;
        static const QRegularExpression key(QStringLiteral("^big-[a-z]+(-calm)?$"));
        if (key.match(item->objectName()).hasMatch())
            drawn.insert(item->objectName());
        for (QQuickItem* c : item->childItems())
            collect(c, drawn);
    }
};

class BigMomentsPair : public TogetherPlayerPair
{
protected:
    void TearDown() override
    {
        TogetherPlayerPair::TearDown();
        setReduceMotionSource([] { return false; });
    }
    // A big reaction of Ada's pushed to every stream, stamped by the
    // server's clock lateMs before it goes out.
    void pushLate(const char* kind, qint64 lateMs)
    {
        server.control(
            "POST", QStringLiteral("live"),
            Json{{"all", true},
                 {"event", "big_reaction"},
                 {"at_ms_from_now", -lateMs},
                 {"data", Json{{"session_id", m_session.toStdString()},
                               {"kind", kind},
                               {"user", Json{{"id", kPairAda}, {"display_name", "Ada"}}}}}});
    }
    QString m_session;
};

TEST_F(BigMomentsPair, LateByTheServerClockAndStillWhenMotionIsReduced)
{
    PairSeat& olive = seat("olive");
    PairSeat& sam = seat("sam");
    m_session = waitingOnTheFilm(olive, sam, kMomentsStartMs);
    ASSERT_FALSE(m_session.isEmpty());
    PlayerTogether* o = olive.open(kPairFilmFile);
    PlayerTogether* s = sam.open(kPairFilmFile);
    ASSERT_TRUE(o && s && o->inSession() && s->inSession());
    MomentsLog onOlive, onSam;
    onOlive.follow(olive, o);
    onSam.follow(sam, s);
    const auto both = [&](const std::function<bool(const MomentsLog&)>& holds) {
        return pollUntil([&] { return holds(onOlive) && holds(onSam); }, 10000);
    };

    // Stamped 2400 and 2600 ms back, then a spotlight stamped now. The
    // spotlight comes down the same stream after them, so once it shows
    // both were decided. How late each was when it came in is the delivery
    // on top of its stamp: the 2400 ms one shows only where that stayed
    // within 2500 (on a quiet machine, everywhere).
    pushLate("hearts", 2400);
    pushLate("confetti", 2600);
    pushLate("spotlight", 0);
    ASSERT_TRUE(both([](const MomentsLog& l) {
        return l.arrivals.size() == 3 && !l.shows.empty() && l.shows.back().kind == "spotlight";
    }));
    for (MomentsLog* l : {&onOlive, &onSam}) {
        const char* who = l == &onOlive ? "olive" : "sam";
        const qint64 stamped[] = {2400, 2600, 0};
        for (std::size_t i = 0; i < 3; ++i) {
            const MomentsLog::Arrival& a = l->arrivals[i];
            std::printf("%s: %s stamped %lld ms back came in %lld ms late, %s\n", who,
                        qPrintable(a.kind), (long long)stamped[i], (long long)a.lateMs,
                        l->shown(a) ? "shown" : "dropped");
            // Within the clock sync's error of the stamp, never before it.
            EXPECT_GE(a.lateMs, stamped[i] - 50) << who << ' ' << a.kind.toStdString();
            if (std::abs(a.lateMs - BigReactionController::kLateMs) > 5) // off the edge
                EXPECT_EQ(l->shown(a), a.lateMs <= BigReactionController::kLateMs)
                    << who << ' ' << a.kind.toStdString() << ' ' << a.lateMs;
        }
        EXPECT_FALSE(l->shown(l->arrivals[1])) << who << ": 2600 ms late never shows";
    }
    // Both screens had the same reactions by the same stamps.
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(onOlive.arrivals[i].atMs, onSam.arrivals[i].atMs);
    EXPECT_EQ(onOlive.shows.back().atMs, onSam.shows.back().atMs);
    ASSERT_TRUE(both([](const MomentsLog& l) { return l.shows.back().downMs >= 0; }));
    for (MomentsLog* l : {&onOlive, &onSam})
        EXPECT_GE(l->upMs(l->shows.back()), BigReactionController::kShowMs);

    // The platform asks for less motion: each screen's layer, made anew as
    // the player makes it, puts the still picture up for 1800 ms.
    setReduceMotionSource([] { return true; });
    MomentsLayer oliveLayer(o->big());
    MomentsLayer samLayer(s->big());
    EXPECT_TRUE(o->big().reducedMotion());
    EXPECT_TRUE(s->big().reducedMotion());
    // Each layer notes what it draws from the push until both screens took
    // the reaction down.
    const std::size_t onOliveBefore = onOlive.shows.size();
    const std::size_t onSamBefore = onSam.shows.size();
    oliveLayer.drawn.clear();
    samLayer.drawn.clear();
    pushLate("hearts", 0);
    ASSERT_TRUE(pollUntil(
        [&] {
            oliveLayer.note(oliveLayer.drawn);
            samLayer.note(samLayer.drawn);
            return onOlive.shows.size() == onOliveBefore + 1 &&
                   onSam.shows.size() == onSamBefore + 1 && onOlive.shows.back().downMs >= 0 &&
                   onSam.shows.back().downMs >= 0;
        },
        15000));
    for (const QSet<QString>* drawn : {&oliveLayer.drawn, &samLayer.drawn})
        EXPECT_EQ(*drawn, QSet<QString>{QStringLiteral("big-hearts-calm")})
            << QStringList(drawn->begin(), drawn->end()).join(u' ').toStdString();
    for (MomentsLog* l : {&onOlive, &onSam}) {
        const MomentsLog::Show& calm = l->shows.back();
        const qint64 upFor = calm.downWallMs - calm.upWallMs;
        std::printf("still picture: up for %lld ms (%lld ms from coming in)\n", (long long)upFor,
                    (long long)l->upMs(calm));
        EXPECT_GE(l->upMs(calm), BigReactionController::kCalmMs);
        ASSERT_GE(calm.upWallMs, 0);
        EXPECT_LT(upFor, BigReactionController::kShowMs) << "the still picture's shorter time";
    }
    EXPECT_EQ(o->big().displayMs(), BigReactionController::kCalmMs);
    EXPECT_EQ(s->big().displayMs(), BigReactionController::kCalmMs);
    EXPECT_FALSE(oliveLayer.drawing(QStringLiteral("big-hearts-calm")));
}

} // namespace
} // namespace ombla::test
