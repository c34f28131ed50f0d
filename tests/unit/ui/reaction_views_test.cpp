// The floating reactions' list and flight, and the tray's entrance.

#include "api/api_exception.h"
#include "ui/together/reactions/reaction_controls.h"
#include "ui/together/reactions/reaction_floats.h"
#include "ui/together/reactions/reaction_views.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// These tests cover the reactions that float over playback, the tray they are picked from and the
// wording of the controls that manage them. A reaction gets a key and a seed when it is made: the
// controller's list is addressed by key, and the seed alone fixes the flight path. Flight and tray
// animation are plain functions of progress from 0 to 1, so they are checked at chosen moments
// without running an animation. The controls' texts are likewise computed from a summary or an
// exception.
FloatingReaction floatOf(const char* emoji)
{
    // Every reaction comes from the same user, so two with the same emoji can differ only in what
    // make gives them.
    models::UserRef u;
    u.id = 4;
    u.displayName = QStringLiteral("Ana");
    return FloatingReaction::make(QString::fromUtf8(emoji), u);
}

TEST(ReactionFloats, AFifteenthPushesTheOldestOutAndRemoveOfAGoneOneIsSilent)
{
    ReactionFloatController c;
    int changes = 0;
    c.onChange = [&] { ++changes; };
    // Keys are noted as they are added, because the first one can no longer be read from the list
    // once it has been pushed out.
    QList<qint64> keys;
    for (int i = 0; i < 15; ++i) {
        c.add(floatOf("🔥"));
        keys << c.reactions().last().key;
    }
    // Fifteen were added, so keys[0] has gone and keys[1] is now the oldest.
    ASSERT_EQ(c.count(), 14);
    EXPECT_EQ(c.reactions().first().key, keys[1]) << "the 14 newest, oldest first";
    EXPECT_EQ(c.reactions().last().key, keys[14]);
    // Both counters start after the adds, so the row dropped by the fifteenth add is not mistaken
    // for an effect of remove.
    const int before = changes;
    QSignalSpy removed(&c, &QAbstractItemModel::rowsRemoved);
    c.remove(keys[0]);
    EXPECT_EQ(changes, before) << "no longer there: nobody is told";
    EXPECT_EQ(removed.count(), 0);
    // keys[5] is still listed, so this takes the count from 14 to 13. A model reset would leave
    // the spy at 0, and that is what the check guards against.
    c.remove(keys[5]);
    EXPECT_EQ(c.count(), 13);
    EXPECT_EQ(removed.count(), 1) << "one row goes; the others keep their views";
}

TEST(ReactionFloats, TwoAlikeReactionsFlyDifferentPathsAndOneSeedAlwaysTheSame)
{
    const FloatingReaction a = floatOf("😂");
    const FloatingReaction b = floatOf("😂");
    EXPECT_NE(a.key, b.key);
    // The upper bound is 2^30 - 1, and the same value is tried as the largest seed below.
    EXPECT_LE(a.seed, 1073741823u);
    const FloatPath pa = FloatPath::fromSeed(a.seed);
    const FloatPath pb = FloatPath::fromSeed(b.seed);
    EXPECT_NE(pa.lane, pb.lane);
    const FloatPath again = FloatPath::fromSeed(a.seed);
    EXPECT_EQ(pa.lane, again.lane);
    EXPECT_EQ(pa.phase, again.phase);
    // The two ends of the seed range are included because scaling a seed into a half-open range
    // could touch the excluded upper limit there.
    for (std::uint32_t seed : {0u, 1u, 77u, 1073741823u}) {
        const FloatPath p = FloatPath::fromSeed(seed);
        EXPECT_TRUE(p.lane >= 0 && p.lane < 1) << seed;
        EXPECT_TRUE(p.phase >= 0 && p.phase < 6.2832) << seed;
        EXPECT_TRUE(p.sway >= 14 && p.sway < 30) << seed;
        EXPECT_TRUE(p.rise >= 0.42 && p.rise < 0.58) << seed;
    }
}

TEST(ReactionFloats, TheFlightFadesInPopsClimbsAndFadesOut)
{
    struct Case
    {
        double t;
        double opacity;
        // A scale of -1 means that the scale is not checked at that moment.
        double scale;
    } cases[] = {
        {0, 0, 0.2},
        {0.04, 0.5, -1},
        {0.08, 1, -1},
        {0.72, 1, -1},
        {0.86, 0.5, -1},
        {1, 0, 0.86},
    };
    // Opacity rises over the first 0.08 and falls from 0.72 to 1, so the half values sit midway:
    // 0.04 is half of 0.08, and 0.86 is halfway between 0.72 and 1.
    const FloatPath p = FloatPath::fromSeed(12345);
    for (const Case& c : cases) {
        const FloatFrame f = p.at(c.t, 600);
        EXPECT_NEAR(f.opacity, c.opacity, 1e-9) << c.t;
        if (c.scale >= 0)
            EXPECT_NEAR(f.scale, c.scale, 1e-9) << c.t;
    }
    // The pop overshoots to 1.28 before it settles back to full size at 0.24.
    EXPECT_NEAR(floatPop(0.14), 1.28, 1e-9);
    EXPECT_NEAR(floatPop(0.24), 1.0, 1e-9);
    EXPECT_NEAR(p.at(0, 600).bottom, 120, 1e-9);
    // A flight starts at 120 and climbs by the layer's height times rise. As rise stays below
    // 0.58, a height of 800 ends below 120 + 464 = 584, which is the limit used in the next check.
    EXPECT_NEAR(p.at(1, 600).bottom, 120 + 600 * p.rise, 1e-9);
    // An unbounded layer climbs as one of 800.
    for (std::uint32_t seed = 0; seed < 50; ++seed)
        EXPECT_LT(FloatPath::fromSeed(seed).at(1, 0).bottom, 584) << seed;
    // A negative height is treated like 0, as a layer with no bound.
    EXPECT_NEAR(FloatPath::fromSeed(9).at(1, -1).bottom, FloatPath::fromSeed(9).at(1, 800).bottom,
                1e-9);
}

TEST(ReactionTray, EmojiPopInOneAfterAnotherAndTheBigButtonsInTheSecondHalf)
{
    struct Case
    {
        int i, n;
        // Growth takes 0.4 of the entrance. The last of eight starts at 0.525 and is full at
        // 0.925, so even the latest emoji has finished before the end.
        double startsAt, fullAt;
    } cases[] = {
        {0, 1, 0, 0.4},
        {7, 8, 0.525, 0.925},
        {0, 8, 0, 0.4},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(trayEmojiGrowth(c.i, c.n, c.startsAt), 0) << c.i << "/" << c.n;
        EXPECT_GT(trayEmojiGrowth(c.i, c.n, c.startsAt + 0.05), 0) << c.i << "/" << c.n;
        EXPECT_NEAR(trayEmojiGrowth(c.i, c.n, c.fullAt), 1, 1e-9) << c.i << "/" << c.n;
        EXPECT_NEAR(trayEmojiGrowth(c.i, c.n, 1), 1, 1e-9) << c.i << "/" << c.n;
    }
    EXPECT_EQ(trayPillOpacity(0), 0);
    EXPECT_EQ(trayPillOpacity(0.4), 1);
    EXPECT_EQ(trayBigOpacity(0.5), 0);
    EXPECT_EQ(trayBigOpacity(1), 1);
}

TEST(ReactionControls, TheTitleMenuShowsWhatThereIsToManage)
{
    struct Case
    {
        const char* name;
        // An empty optional stands for a summary that is not there, which is different from one
        // whose counts are all zero, though neither shows the menu.
        std::optional<ReactionSummary> summary;
        bool shown;
        const char* clear;
        bool clearEnabled;
        const char* hide;
    } cases[] = {
        {"loading or failed", std::nullopt, false, "", false, ""},
        {"nothing at all", ReactionSummary{0, 0, false}, false, "", false, ""},
        {"only others", ReactionSummary{0, 4, false}, true, "You have no reactions here", false,
         "Hide others' reactions here"},
        {"hidden, none left", ReactionSummary{0, 0, true}, true, "You have no reactions here",
         false, "Show others' reactions here"},
        {"mine", ReactionSummary{3, 0, false}, true, "Clear my reactions here (3)", true,
         "Hide others' reactions here"},
    };
    for (const Case& c : cases) {
        const ReactionMenu m = reactionMenuFor(c.summary);
        EXPECT_EQ(m.shown, c.shown) << c.name;
        // A menu that is not shown has no texts worth checking, so the empty strings in those
        // cases are never compared.
        if (!c.shown)
            continue;
        EXPECT_EQ(m.clearText, QString::fromUtf8(c.clear)) << c.name;
        EXPECT_EQ(m.clearEnabled, c.clearEnabled) << c.name;
        EXPECT_EQ(m.hideText, QString::fromUtf8(c.hide)) << c.name;
    }
}

TEST(ReactionControls, TheClearFlowsWordsAndTheSettingsLine)
{
    EXPECT_EQ(reactionCount(0), "0 reactions");
    EXPECT_EQ(reactionCount(1), "1 reaction");
    EXPECT_EQ(reactionCount(12), "12 reactions");
    // The first argument chooses between this title and all titles, and the count goes into the
    // message.
    const ClearQuestion one = clearQuestion(true, 1);
    EXPECT_EQ(one.title, "Clear your reactions here?");
    EXPECT_EQ(one.message, "1 reaction will be deleted for everyone. This can't be undone.");
    EXPECT_EQ(clearQuestion(false, 5).title, "Clear all your reactions?");
    EXPECT_EQ(clearedText(1), "Cleared 1 reaction.");
    // An exception without a status means no answer came, so the offline text wins over its
    // message "x". With a status, the server's own message is shown if there is one, as for 403,
    // and the general text otherwise, as for 500.
    EXPECT_EQ(clearFailedText(ApiException(std::nullopt, QString(), QStringLiteral("x"))),
              "You're offline. Try again once you're connected.");
    EXPECT_EQ(clearFailedText(ApiException(500, QString(), QString())),
              "Couldn't clear your reactions. Please try again.");
    EXPECT_EQ(clearFailedText(ApiException(403, QString(), QStringLiteral("Not yours."))),
              "Not yours.");
    EXPECT_EQ(clearAllLine(std::nullopt), "The reactions you left on movies and shows.");
    // Only the first count, the user's own, is worded here; the 9 from others changes nothing.
    EXPECT_EQ(clearAllLine(ReactionSummary{2, 9, false}),
              "2 reactions on movies and shows. Others see them when they watch.");
    EXPECT_EQ(clearAllLine(ReactionSummary{0, 9, false}), "You haven't left any reactions.");
}

} // namespace
