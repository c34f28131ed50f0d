// Big reactions on the virtual clock: scheduling at the server stamp,
// repeats, lateness, one at a time, and the drawings' rules.

#include "api/api_exception.h"
#include "api/ombla_api.h"
#include "core/scheduler.h"
#include "looks/big_reactions.h"

#include "support/async_test.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace ombla;
using models::BigReaction;
using models::BigReactionKind;

namespace {

// The 37 s gap makes a mix-up of the two clocks show at once, as a reaction 37 s early or late.
// The controller's time function points into this rig, so the clock is declared before it and the
// rig must not be copied or moved.
struct BigRig
{
    ScopedVirtualScheduler clock;
    // The server clock runs 37 s ahead of the monotonic one.
    BigReactionController c{[this] { return clock->monotonicMs() + 37'000; }};
    qint64 serverNow() { return clock->monotonicMs() + 37'000; }
};

BigReaction bigOf(qint64 user, BigReactionKind kind, qint64 atMs)
{
    BigReaction r;
    r.user.id = user;
    r.kind = kind;
    r.atMs = atMs;
    return r;
}

// A stamp in the future waits for its moment and a slightly late one shows at once. The cases put
// the limit for lateness between 2400 and 2600 ms.
TEST(BigReactions, ShowAtTheServerStampDropLateOnesAndRepeats)
{
    struct Case
    {
        const char* name;
        qint64 offsetMs; // atMs against the server's now; 0 as a stamp means none
        bool zeroStamp;
        qint64 showsAfterMs; // -1: never
    } cases[] = {
        {"1200 ms ahead", 1200, false, 1200},
        {"no stamp", 0, true, 0},
        {"2400 ms late", -2400, false, 0},
        {"2600 ms late", -2600, false, -1},
    };
    for (const Case& k : cases) {
        BigRig rig;
        const qint64 at = k.zeroStamp ? 0 : rig.serverNow() + k.offsetMs;
        rig.c.add(bigOf(7, BigReactionKind::hearts, at));
        if (k.showsAfterMs > 0) {
            // Checks both sides of the moment: for 1200 ms ahead nothing shows after 1199 ms, and
            // it shows one millisecond later.
            rig.clock->advance(k.showsAfterMs - 1);
            EXPECT_FALSE(rig.c.showing()) << k.name;
            rig.clock->advance(1);
        } else {
            // Moves no time but lets work that is already due run, so a reaction that is meant to
            // show at once has its chance.
            rig.clock->advance(0);
        }
        EXPECT_EQ(rig.c.showing(), k.showsAfterMs >= 0) << k.name;
    }
}

TEST(BigReactions, TheOwnLiveCopyIsARepeatAndThe101stKeyEvictsTheOldest)
{
    BigRig rig;
    const qint64 at = rig.serverNow() + 1500;
    rig.c.add(bigOf(7, BigReactionKind::hearts, at)); // from the send answer
    rig.c.add(bigOf(7, BigReactionKind::hearts, at)); // the live copy
    EXPECT_EQ(rig.c.pending(), 1);
    // User, kind and stamp make up the key, so the same reaction from the send answer and from the
    // live channel counts as one.
    EXPECT_EQ(BigReactionController::keyOf(bigOf(7, BigReactionKind::hearts, 5000)),
              "7|hearts|5000");

    // The same stamp as the first one's: only the oldest key went.
    BigRig again;
    const qint64 t = again.serverNow() + 60'000;
    // Users 0 to 100 give 101 different keys, one more than are kept, so the key of user 0 goes.
    // The stamp lies 60 s ahead and no time passes, so none of them shows.
    for (int i = 0; i < 101; ++i)
        again.c.add(bigOf(i, BigReactionKind::confetti, t));
    // Clears the waiting reactions but not the known keys. That is why user 100 is still refused
    // below, while user 0 is taken again.
    again.c.clear();
    again.c.add(bigOf(0, BigReactionKind::confetti, t));
    EXPECT_EQ(again.c.pending(), 1) << "the oldest key was evicted, so it may show again";
    again.c.add(bigOf(100, BigReactionKind::confetti, t));
    EXPECT_EQ(again.c.pending(), 1) << "a newer key is still known";
}

TEST(BigReactions, ANewerOneReplacesAtOnceAndAnOldHideTimerNeverHidesIt)
{
    BigRig rig;
    rig.c.add(bigOf(1, BigReactionKind::confetti, 0));
    rig.clock->advance(0);
    ASSERT_TRUE(rig.c.showing());
    rig.clock->advance(1000);
    rig.c.add(bigOf(2, BigReactionKind::spotlight, 0));
    rig.clock->advance(0);
    EXPECT_EQ(rig.c.kindWire(), "spotlight");
    // The number goes up with each reaction shown, here the confetti and then the spotlight.
    EXPECT_EQ(rig.c.seq(), 2);
    // 1000 + 2500 = 3500 ms after the first one's start, so its hide time at 3400 ms has passed.
    // The second one is only 2500 ms old and must still show.
    rig.clock->advance(2400 + 100); // past the first one's end
    EXPECT_TRUE(rig.c.showing());
    rig.clock->advance(900); // 3400 ms after the second one's start
    EXPECT_FALSE(rig.c.showing());
}

TEST(BigReactions, ReducedMotionShowsFor1800msAndClearOrDisposeStopWaitingOnes)
{
    BigRig rig;
    rig.c.setReducedMotion(true);
    rig.c.add(bigOf(1, BigReactionKind::hearts, 0));
    // One millisecond short of the 1800 ms that reduced motion allows, so the next step has to
    // hide it.
    rig.clock->advance(1799);
    EXPECT_TRUE(rig.c.showing());
    rig.clock->advance(1);
    EXPECT_FALSE(rig.c.showing());

    rig.c.add(bigOf(2, BigReactionKind::hearts, rig.serverNow() + 1000));
    rig.c.clear();
    rig.clock->advance(5000);
    EXPECT_FALSE(rig.c.showing()) << "cleared while waiting for its time";

    rig.c.add(bigOf(3, BigReactionKind::hearts, rig.serverNow() + 1000));
    rig.c.dispose();
    // After dispose a new reaction is refused too, even one without a stamp that would show at
    // once.
    rig.c.add(bigOf(4, BigReactionKind::hearts, 0));
    rig.clock->advance(5000);
    EXPECT_FALSE(rig.c.showing());
    // Only the first reaction of this test ever showed; the cleared, disposed and refused ones
    // never raised the number.
    EXPECT_EQ(rig.c.seq(), 1);
}

// Overrides the one call that sending a big reaction makes, so the null passed to the base isn't
// needed here. A status of 0 answers, a positive one is refused with that status, and a negative
// one fails with no status, as when offline.
class BigApi final : public HttpOmblaApi
{
public:
    BigApi() : HttpOmblaApi(nullptr) {}
    int status = 0; // -1 offline
    Json answer;
    QCoro::Task<Json> togetherBigReaction(QString, QString) override
    {
        if (status < 0)
            throw ApiException(std::nullopt, QString(), QStringLiteral("offline"));
        if (status > 0)
            throw ApiException(status, QString(), QStringLiteral("no"));
        co_return answer;
    }
};

// A 500 gives no text, just like a success, so the pending count has to tell them apart: 1 after a
// success, 0 after any failure.
TEST(BigReactions, SendingShowsTheAnswerAndNamesEachRefusal)
{
    struct Case
    {
        int status;
        std::optional<QString> text;
    } cases[] = {
        {0, std::nullopt},
        {429, QStringLiteral("One big moment at a time \U0001F604")},
        {403, QStringLiteral("The host muted reactions")},
        {-1, QStringLiteral("Big reactions need a connection")},
        {500, std::nullopt},
    };
    for (const Case& k : cases) {
        BigRig rig;
        auto api = std::make_shared<BigApi>();
        api->status = k.status;
        // The stamp lies 1500 ms ahead and the clock doesn't move, so an accepted reaction is
        // still waiting when it is counted.
        api->answer = Json{{"kind", "confetti"}, {"at_ms", rig.serverNow() + 1500},
                           {"user", {{"id", 3}}}, {"session_id", "s1"}};
        const auto text = test::run(sendBigReaction(api, "s1", BigReactionKind::confetti, &rig.c));
        EXPECT_EQ(text, k.text) << k.status;
        EXPECT_EQ(rig.c.pending(), k.status == 0 ? 1 : 0) << k.status;
    }
}

TEST(BigReactionDrawings, PiecesStartAndEndWhereTheRulesSay)
{
    const double W = 1440, H = 900;
    EXPECT_TRUE(confettiPieces(W, H, 0).empty());
    EXPECT_TRUE(heartPieces(W, H, 0).empty());
    EXPECT_EQ(confettiPieces(W, H, 0.4).size(), 180u) << "every piece started by 0.4";
    // Just after 0.1 the shot pieces in the list must have progress of their own: one that hasn't
    // started is left out instead of listed at 0.
    for (const ConfettiPiece& c : confettiPieces(W, H, 0.1001))
        if (c.shot)
            EXPECT_GT(c.own, 0) << c.index;
    // Whatever its start, each piece has finished exactly at 1 when the whole reaction has.
    for (const ConfettiPiece& c : confettiPieces(W, H, 1))
        EXPECT_EQ(c.own, 1) << c.index;
    int shots = 0;
    for (const ConfettiPiece& c : confettiPieces(W, H, 1)) {
        if (!c.shot)
            continue;
        ++shots;
        // Shot pieces start 10 outside the picture: even ones at -10 and move right, odd ones at
        // 1450 and move left.
        EXPECT_EQ(c.startX, c.index % 2 == 0 ? -10 : W + 10) << c.index;
        EXPECT_EQ(c.at.x() > c.startX, c.index % 2 == 0) << c.index << ": moves inwards";
    }
    EXPECT_EQ(shots, 60);
    // Hearts with a speed above 1 may run past the end of their own path, but to no more than 1.2.
    for (const HeartPiece& h : heartPieces(W, H, 0.9))
        if (h.speed > 1 && h.own > 0)
            EXPECT_LE(h.own, 1.2);

    // For 1440 by 900 the spot starts at (216, 270) with radius 180.
    const SpotlightSpot start = spotlightSpot(W, H, 0);
    EXPECT_NEAR(start.centre.x(), 0.15 * W, 1e-9);
    EXPECT_NEAR(start.centre.y(), 0.3 * H, 1e-9);
    EXPECT_NEAR(start.radius, 0.2 * H, 1e-9);
    // By 0.4 the spot has reached (720, 495) with radius 252, and it is still there at 0.7 and at
    // the end.
    for (double p : {0.4, 0.7, 1.0}) {
        const SpotlightSpot s = spotlightSpot(W, H, p);
        EXPECT_NEAR(s.centre.x(), 0.5 * W, 1e-9) << p;
        EXPECT_NEAR(s.centre.y(), 0.55 * H, 1e-9) << p;
        EXPECT_NEAR(s.radius, 0.28 * H, 1e-9) << p;
    }
}

TEST(BigReactionDrawings, APieceKeepsOnePathWhileOthersStart)
{
    // Piece 0 is shot early; later pieces starting must not move it.
    const auto before = confettiPieces(1440, 900, 0.2);
    // So small a step should hardly move a piece. A visible jump would mean that its path or size
    // depends on which other pieces have started.
    const auto after = confettiPieces(1440, 900, 0.2 + 1e-9);
    ASSERT_FALSE(before.empty());
    EXPECT_EQ(before.front().index, after.front().index);
    EXPECT_NEAR(before.front().at.x(), after.front().at.x(), 1e-3);
    EXPECT_EQ(before.front().size, after.front().size);
}

// Starts from a fully transparent picture, so pixels the reaction doesn't touch equal those of an
// empty one. The painter ends before the image is returned, because it must not be active on it
// any longer.
QImage drawn(BigReactionKind kind, double p, bool calm)
{
    QImage img(320, 200, QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    QPainter painter(&img);
    paintBigReaction(painter, img.size(), kind, p, calm);
    painter.end();
    return img;
}

TEST(BigReactionDrawings, TheSameProgressDrawsTheSamePicture)
{
    QImage empty(320, 200, QImage::Format_ARGB32_Premultiplied);
    empty.fill(Qt::transparent);
    for (BigReactionKind kind :
         {BigReactionKind::confetti, BigReactionKind::hearts, BigReactionKind::spotlight})
        for (bool calm : {false, true}) {
            const QImage a = drawn(kind, 0.37, calm);
            EXPECT_EQ(a, drawn(kind, 0.37, calm)) << int(kind) << calm;
            // Without this check a drawing that painted nothing would pass as the same picture
            // twice.
            EXPECT_NE(a, empty) << int(kind) << calm;
        }
    // At progress 0 confetti draws nothing; the hearts still draw their glow.
    EXPECT_EQ(drawn(BigReactionKind::confetti, 0, false), empty);
    EXPECT_NE(drawn(BigReactionKind::hearts, 0, false), empty);
}

} // namespace
