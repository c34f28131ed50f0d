#include "ui/session/session_views.h"

#include <QEasingCurve>

#include <gtest/gtest.h>

#include <cmath>

namespace ombla {
namespace {

using models::ControlVote;
using models::UserRef;

// The curves the intro computes must be the ones the views animate with.
TEST(SessionEasing, MatchesTheQuickEasingTypes)
{
    QEasingCurve back(QEasingCurve::OutBack);
    QEasingCurve cubic(QEasingCurve::OutCubic);
    QEasingCurve in(QEasingCurve::InCubic);
    QEasingCurve elastic(QEasingCurve::OutElastic);
    elastic.setAmplitude(1);
    elastic.setPeriod(0.4);
    for (int i = 0; i <= 100; ++i) {
        const double t = i / 100.0;
        EXPECT_NEAR(easeOutBack(t), back.valueForProgress(t), 1e-6) << t;
        EXPECT_NEAR(easeOutCubic(t), cubic.valueForProgress(t), 1e-6) << t;
        EXPECT_NEAR(easeInCubic(t), in.valueForProgress(t), 1e-6) << t;
        EXPECT_NEAR(elasticOut(t), elastic.valueForProgress(t), 1e-6) << t;
    }
}

TEST(SessionCountdown, FaceAtTheInstantsThatMatter)
{
    struct Case
    {
        qint64 ms;
        int n;
        double b;
        double scale;
        double blink;
        bool done;
    };
    const Case cases[] = {
        // 9.5 s: capped at 9 (the heart), halfway through its second.
        {9500, 9, 0.5, 1.0, 1.0, false},
        {12000, 9, 0.0, 1.7, 0.0, false},
        // A new second starts at 1.7 times its size, faded out.
        {3000, 3, 0.0, 1.7, 0.0, false},
        // 60 ms in: half faded in, still popping.
        {2940, 3, 0.06, 1.7 - 0.7 * easeOutBack(0.144), 0.5, false},
        // Settled after 1/2.4 of the second.
        {2500, 3, 0.5, 1.0, 1.0, false},
        // 70 ms before the end: half faded out.
        {2070, 3, 0.93, 1.0, 0.5, false},
        {1, 1, 0.999, 1.0, 1 - (0.999 - 0.86) / 0.14, false},
        {0, 1, 1.0, 1.0, 0.0, true},
        {-5000, 1, 1.0, 1.0, 0.0, true},
    };
    for (const Case& c : cases) {
        const CountdownFace f = countdownFaceAt(c.ms);
        EXPECT_EQ(f.n, c.n) << c.ms;
        EXPECT_NEAR(f.b, c.b, 1e-9) << c.ms;
        EXPECT_NEAR(f.scale, c.scale, 1e-9) << c.ms;
        EXPECT_NEAR(f.blink, c.blink, 1e-9) << c.ms;
        EXPECT_EQ(f.done, c.done) << c.ms;
    }
}

TEST(SessionIntro, StagesArchAndNames)
{
    const IntroStages start = introStagesAt(0);
    EXPECT_EQ(start.s1, 0);
    EXPECT_NEAR(start.s2, 0, 1e-12);
    EXPECT_EQ(start.s6, 0);
    EXPECT_DOUBLE_EQ(start.beat, 1);
    const IntroStages mid = introStagesAt(0.5);
    EXPECT_DOUBLE_EQ(mid.s1, 1);
    EXPECT_DOUBLE_EQ(mid.s2, 1);
    EXPECT_NEAR(mid.s3, easeOutCubic(0.12 / 0.18), 1e-12);
    // The pop overshoots on its way in.
    EXPECT_NEAR(mid.s4, elasticOut(0.08 / 0.13), 1e-12);
    EXPECT_GT(mid.s4, 1);
    EXPECT_DOUBLE_EQ(introStagesAt(0.55).s4, 1);
    EXPECT_EQ(mid.s5, 0);
    EXPECT_NEAR(introStagesAt(0.95).s6, 0.125, 1e-12);
    EXPECT_DOUBLE_EQ(introStagesAt(1).s6, 1);

    // Three people: the ends 30 px below the centre, the middle raised.
    const double w = 1200;
    const ArcPlace left = introArcPlace(0, 3, 1, w);
    const ArcPlace middle = introArcPlace(1, 3, 1, w);
    const ArcPlace right = introArcPlace(2, 3, 1, w);
    EXPECT_NEAR(left.e, 1, 1e-12);
    EXPECT_LT(left.x, 0);
    EXPECT_NEAR(right.x, -left.x, 1e-9);
    EXPECT_NEAR(middle.x, 0, 1e-9);
    EXPECT_NEAR(left.y, 30, 0.01);
    EXPECT_NEAR(middle.y, 30 - (1 - 0.342) * 260 * 0.35, 1e-9);
    // Before anyone arrives they wait 120 px lower; later ones enter later.
    EXPECT_NEAR(introArcPlace(0, 3, 0, w).y, 120, 1e-12);
    EXPECT_GT(introArcPlace(0, 6, 0.3, w).e, introArcPlace(5, 6, 0.3, w).e);
    // One person stands in the middle; the radius follows a narrow band.
    EXPECT_NEAR(introArcPlace(0, 1, 1, w).x, 0, 1e-9);
    // Two in an arch of a 500 px band: radius 150, the first at 20°.
    EXPECT_NEAR(introArcPlace(0, 2, 1, 500).x, -std::cos(20 * M_PI / 180) * 150, 1e-6);
    EXPECT_EQ(introBandWidth(0), 1200);
    EXPECT_EQ(introBandWidth(INFINITY), 1200);
    EXPECT_EQ(introBandWidth(900), 900);

    EXPECT_EQ(introNamesOf({}), QString());
    EXPECT_EQ(introNamesOf({"Ana"}), "Ana");
    EXPECT_EQ(introNamesOf({"Ana", "Ben"}), "Ana & Ben");
    EXPECT_EQ(introNamesOf({"Ana", "Ben", "Cy"}), "Ana, Ben & Cy");
    EXPECT_EQ(introNamesOf({"Ana", "Ben", "Cy", "Di", "Ed"}), "Ana, Ben, Cy & 2 more");
    EXPECT_EQ(introNamesOf({"A", "B", "C", "D", "E", "F", "G"}), "A, B, C & 4 more");
}

ControlVote voteOf(const QString& action, std::optional<double> position, const QString& byName,
                   QList<qint64> yes = {}, qint64 needed = 2)
{
    ControlVote v;
    v.id = QStringLiteral("v1");
    v.action = action;
    v.positionS = position;
    v.by = UserRef{5, byName, std::nullopt, std::nullopt};
    v.yes = yes;
    v.needed = needed;
    v.expiresMs = 100'000;
    return v;
}

TEST(SessionVote, LineAndSuffix)
{
    EXPECT_EQ(voteLine(voteOf("pause", {}, "Ana", {5}), 9), "Ana wants to pause · 1/2 ✓");
    EXPECT_EQ(voteLine(voteOf("seek", 3725.6, "Ana", {5}), 9), "Ana wants to jump to 1:02:06 · 1/2 ✓");
    EXPECT_EQ(voteLine(voteOf("seek", 59.4, "Ana"), 9), "Ana wants to jump to 0:59 · 0/2 ✓");
    EXPECT_EQ(voteLine(voteOf("seek", {}, "Ana"), 9), "Ana wants to skip · 0/2 ✓");
    EXPECT_EQ(voteLine(voteOf("rewind", {}, ""), 9), "Someone wants to see that again · 0/2 ✓");
    EXPECT_EQ(voteLine(voteOf("pause", {}, "Ana", {5}), 5), "You want to pause · 1/2 ✓");
    EXPECT_EQ(voteLine(voteOf("play", {}, "Ana", {5}, 1), 9), "Ana wants to play · 1/1 ✓");

    const ControlVote open = voteOf("pause", {}, "Ana", {5});
    EXPECT_EQ(voteSuffix(open, 9), " · Vote:");
    EXPECT_TRUE(voteCanAnswer(open, 9));
    // The proposer has voted: no buttons, no suffix.
    EXPECT_EQ(voteSuffix(open, 5), QString());
    EXPECT_FALSE(voteCanAnswer(open, 5));
    // Signed out: no buttons and no "Vote:".
    EXPECT_EQ(voteSuffix(open, std::nullopt), QString());
    EXPECT_FALSE(voteCanAnswer(open, std::nullopt));
    ControlVote passed = open;
    passed.status = QStringLiteral("passed");
    EXPECT_EQ(voteSuffix(passed, 9), " · passed ✓");
    EXPECT_FALSE(voteCanAnswer(passed, 9));
    ControlVote failed = open;
    failed.status = QStringLiteral("failed");
    EXPECT_EQ(voteSuffix(failed, 9), " · not this time");
}

TEST(SessionRequestAndCards, Words)
{
    models::SessionRequest rewind;
    rewind.from = UserRef{3, QStringLiteral("Ben"), std::nullopt, std::nullopt};
    EXPECT_EQ(requestText(rewind), "Ben wants to see that again 🔁");
    models::SessionRequest sw = rewind;
    sw.kind = QStringLiteral("switch");
    sw.from.displayName.clear();
    EXPECT_EQ(requestText(sw), "Someone wants to switch to something else");
    models::TitleCard card;
    card.id = 4;
    card.name = QStringLiteral("Heat");
    sw.title = card;
    EXPECT_EQ(requestText(sw), "Someone wants to switch to Heat");

    // The bar never holds more than 8 s, nor less than nothing.
    EXPECT_EQ(requestBarLeftMs(45'000, 0), 8000);
    EXPECT_EQ(requestBarLeftMs(5'000, 0), 5000);
    EXPECT_EQ(requestBarLeftMs(0, 1000), 0);

    models::EpisodeLite e;
    e.seasonNumber = 1;
    e.episodeNumber = 3;
    e.name = QStringLiteral("Pilot");
    EXPECT_EQ(upNextLine(e), "S01E03 · Pilot");
    e.episodeNumber = 0;
    EXPECT_EQ(upNextLine(e), "Pilot");
    EXPECT_EQ(seasonEndLine("Lost", "Ana & Ben"), "Lost · watched together with Ana & Ben");
    EXPECT_EQ(seasonEndLine("Lost", ""), "Lost");
    EXPECT_EQ(pausedLine(UserRef{}, false), "Someone paused");
    EXPECT_EQ(pausedLine(UserRef{1, "Ana", std::nullopt, std::nullopt}, true), "Ana is catching up…");
}

TEST(SessionPill, LineAndCouches)
{
    const UserRef ana{1, "Ana", std::nullopt, std::nullopt};
    const UserRef ben{2, "Ben", std::nullopt, std::nullopt};
    const UserRef cy{3, "", std::nullopt, std::nullopt};
    const UserRef di{4, "Di", std::nullopt, std::nullopt};
    EXPECT_EQ(pillLine({}), "Watching together");
    EXPECT_EQ(pillLine({ana}), "With Ana");
    EXPECT_EQ(pillLine({ana, ben, cy, di}), "With Ana & Ben & Someone & Di");
    models::CouchSeat couch;
    couch.leadId = 2;
    couch.people = {ben, cy};
    EXPECT_EQ(looseOf({ana, ben, cy}, {couch}), (QList<UserRef>{ana}));
    EXPECT_TRUE(looseOf({ben, cy}, {couch}).isEmpty());
    EXPECT_EQ(looseOf({ana, ben}, {}), (QList<UserRef>{ana, ben}));
}

TEST(SessionIntermission, RingAndClock)
{
    // 4 min 5 s left of a break first seen at its start.
    const BreakFace early = breakFaceAt(245'000, 0, 0);
    EXPECT_EQ(early.clock, "4:05");
    EXPECT_DOUBLE_EQ(early.fraction, 1);
    // Opened mid-break: full at the first build, half way to the end later.
    EXPECT_DOUBLE_EQ(breakFaceAt(300'000, 200'000, 200'000).fraction, 1);
    EXPECT_DOUBLE_EQ(breakFaceAt(300'000, 200'000, 250'000).fraction, 0.5);
    EXPECT_EQ(breakFaceAt(300'000, 200'000, 250'000).clock, "0:50");
    EXPECT_EQ(breakFaceAt(300'000, 200'000, 299'001).clock, "0:01");
    // After the end, and an end at or before the first build.
    EXPECT_EQ(breakFaceAt(300'000, 0, 301'000), (BreakFace{0, "0:00"}));
    EXPECT_EQ(breakFaceAt(300'000, 300'000, 300'000), (BreakFace{0, "0:00"}));
}

} // namespace
} // namespace ombla
