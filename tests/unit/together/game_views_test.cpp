// The rules of the game reveals: the confetti's bits, the leaders' names,
// the rating reveal's lines and board, the predictions' winner line, the
// verdict grid's cells and the envelope's pieces as it opens.

#include "ui/together/games/game_views.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// The tests use id 7 for "me". An empty name is allowed and brings out the "Someone" wording.
models::UserRef gameUser(qint64 id, const char* name)
{
    models::UserRef u;
    u.id = id;
    u.displayName = QString::fromUtf8(name);
    return u;
}

// The name may be left out where only the stars or the id decide the result.
models::Rating gameRating(qint64 id, double stars, const char* name = "")
{
    models::Rating r;
    r.user = gameUser(id, name);
    r.stars = stars;
    return r;
}

// Any author other than 7 is called Ana, also id 3 in the winner cases; the name Bob there comes
// from the winner or leaders passed to the view. No overall verdict means not judged yet.
models::Prediction gamePrediction(const char* id, qint64 author,
                                  std::optional<models::Verdict> overall = std::nullopt)
{
    models::Prediction p;
    p.id = QString::fromLatin1(id);
    p.user = gameUser(author, author == 7 ? "Me" : "Ana");
    p.verdict = overall;
    return p;
}

TEST(GameReveals, ConfettiIsTheSameBurstEveryTimeAndFadesInTheLastQuarter)
{
    const QList<GameConfettiBit> a = confettiBits(90);
    ASSERT_EQ(a.size(), 90);
    EXPECT_EQ(a, confettiBits(90)) << "two bursts look identical";
    // Asking for 3 bits gives the first 3 of the 90, so neither the count nor earlier calls may
    // influence a bit.
    EXPECT_EQ(confettiBits(3), a.mid(0, 3)) << "a bit depends on its index alone";
    // The start is a fraction of the width, with 1 itself excluded. The vertical speed is negative
    // throughout because y grows downwards, so each bit first flies up.
    for (const GameConfettiBit& b : a) {
        EXPECT_GE(b.x0, 0);
        EXPECT_LT(b.x0, 1);
        EXPECT_GE(b.vx, -0.25);
        EXPECT_LE(b.vx, 0.25);
        EXPECT_GE(b.vy, -0.9);
        EXPECT_LE(b.vy, -0.4);
        EXPECT_GE(b.size, 5);
        EXPECT_LE(b.size, 12);
    }
    // Without this, a generator that ignored the index and repeated one bit would pass the checks
    // above.
    EXPECT_NE(a[0], a[1]);
    // Full until 0.75, then down to nothing: at 0.875 half of the last quarter is left, 0.125 /
    // 0.25 = 0.5.
    EXPECT_EQ(confettiOpacity(0.75), 1);
    EXPECT_DOUBLE_EQ(confettiOpacity(0.875), 0.5);
    EXPECT_EQ(confettiOpacity(1), 0);
    // From the middle band at mid-height, then up and back down.
    const GameConfettiBit b = a[0];
    EXPECT_DOUBLE_EQ(confettiPlace(b, 0, 100, 100).y(), 50);
    // x0 is squeezed into the middle 30 % of the width: on 100 px, 0 lands at 35 and values close
    // to 1 near 65.
    EXPECT_NEAR(confettiPlace(b, 0, 100, 100).x(), ((b.x0 - 0.5) * 0.3 + 0.5) * 100, 1e-9);
}

TEST(GameReveals, LeaderNames)
{
    const auto ana = gameUser(2, "Ana"), bob = gameUser(3, "Bob"), cy = gameUser(4, "Cy"),
               me = gameUser(7, "Me"), nobody = gameUser(5, "");
    struct Case
    {
        QList<models::UserRef> people;
        std::optional<qint64> myId;
        const char* expected;
    };
    // The people keep the order they are given in. Up to three are named; from four on, three
    // names and a count follow, even if that hides "You". Without an own id nobody can be "You",
    // so the plain name is shown.
    const Case cases[] = {
        {{}, 7, ""},
        {{me}, 7, "You"},
        {{me}, std::nullopt, "Me"},
        {{nobody}, 7, "Someone"},
        {{ana, me}, 7, "Ana & You"},
        {{ana, bob, me}, 7, "Ana, Bob & You"},
        {{ana, bob, cy, me}, 7, "Ana, Bob, Cy & 1 more"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(leaderNames(c.people, c.myId), QString::fromUtf8(c.expected)) << c.expected;
}

TEST(GameReveals, RatingLinesAndTheBoard)
{
    struct Gap
    {
        QList<models::Rating> ratings;
        const char* expected;
    };
    // A comparison needs two ratings, so none or one gives the thanks. 3 and 4.5 are 1.5 apart and
    // still close-ish; 4.5 and 2.5 are 2 apart and already opposite ends. The last two rows swap
    // who is higher, which makes no difference.
    const Gap gaps[] = {
        {{}, "Thanks for rating ⭐"},
        {{gameRating(7, 4)}, "Thanks for rating ⭐"},
        {{gameRating(7, 3), gameRating(2, 4.5)}, "Close-ish: 1.5 stars apart"},
        {{gameRating(7, 1.5), gameRating(2, 4.5)}, "Opposite ends of the couch 😅"},
        {{gameRating(7, 4.5), gameRating(2, 2.5)}, "Opposite ends of the couch 😅"},
    };
    for (const Gap& g : gaps)
        EXPECT_EQ(ratingGapLine(g.ratings), QString::fromUtf8(g.expected)) << g.expected;

    const auto order = ownRatingFirst({gameRating(2, 4), gameRating(7, 3)}, 7);
    EXPECT_EQ(order[0].user.id, 7) << "my card on the left whatever the server's order";

    // Bob's 5 is first, the two 4s share rank 2 and the 3 gets rank 4, as rank 3 is used up by the
    // tie. Ana stays ahead of me within the tie because she comes first in the input.
    models::RatingReveal four;
    four.ratings = {gameRating(2, 4, "Ana"), gameRating(3, 5, "Bob"), gameRating(7, 4),
                    gameRating(4, 3, "Cy")};
    QList<std::pair<int, qint64>> ranks;
    for (const BoardRow& row : ratingBoard(four))
        ranks.push_back({row.rank, row.rating.user.id});
    EXPECT_EQ(ranks, (QList<std::pair<int, qint64>>{{1, 3}, {2, 2}, {2, 7}, {4, 4}}));
    // The flag marks the top rank alone; sharing second place does not earn it.
    EXPECT_TRUE(ratingBoard(four)[0].leader);
    EXPECT_FALSE(ratingBoard(four)[1].leader);

    models::GroupWords words;
    // With no leaders from the server, the headline takes the one with the most stars.
    EXPECT_EQ(boardHeadline(four, 7, words), QStringLiteral("Bob loved it most 👑"));
    // Leaders named by the server win over the ratings: Bob still has the only 5 and is no longer
    // mentioned.
    four.serverLeaders = {2, 7};
    EXPECT_EQ(boardHeadline(four, 7, words), QStringLiteral("Ana & You loved it most 👑"));
    models::RatingReveal agree;
    // The ratings lie within half a star of each other, so the line about agreeing replaces the
    // leader line although 4.5 is a single highest rating.
    agree.ratings = {gameRating(2, 4), gameRating(3, 4.5), gameRating(7, 4)};
    EXPECT_EQ(boardHeadline(agree, 7, words), words.sameBrain());

    EXPECT_EQ(ratingWaitingLine({}), QStringLiteral("Waiting…"));
    // Five people: three are named and two counted. The one without a name takes up one of the
    // three places as "Someone".
    EXPECT_EQ(ratingWaitingLine({gameUser(2, "Ana"), gameUser(3, ""), gameUser(4, "Cy"),
                                 gameUser(5, "Di"), gameUser(6, "Ed")}),
              QStringLiteral("Waiting for Ana, Someone, Cy & 2 more…"));
}

TEST(GameReveals, CountUpStarsStepInHalvesAfterTheirDelay)
{
    // The second argument is the fraction of the whole 1.9 s animation. The first 0.7 s, up to
    // about 0.37, is a hold at zero.
    EXPECT_EQ(countUpShown(3.5, 0), 0);
    EXPECT_EQ(countUpShown(3.5, 0.7 / 1.9), 0) << "still holding at 700 ms";
    EXPECT_EQ(countUpShown(3.5, 1), 3.5);
    double last = 0;
    // Samples every 10 ms. Doubling a half step gives a whole number (1.5 becomes 3), while a
    // value in between such as 1.25 becomes 2.5 and fails. The count may pause but not go back.
    for (int ms = 0; ms <= 1900; ms += 10) {
        const double v = countUpShown(3.5, ms / 1900.0);
        EXPECT_EQ(v * 2, std::round(v * 2)) << "half steps only, at " << ms;
        EXPECT_GE(v, last);
        last = v;
    }
}

TEST(GameReveals, PredictionWinnerLines)
{
    using models::Verdict;
    auto view = [](QList<models::Prediction> items, std::optional<models::UserRef> winner,
                   QList<models::UserRef> leaders) {
        models::PredictionsView v;
        v.items = std::move(items);
        v.winner = std::move(winner);
        v.leaders = std::move(leaders);
        v.revealed = true;
        return v;
    };
    // The verdicts do not pick the winner: in the second case below Ana wins with a wrong
    // prediction against my right one, since the line follows the view's winner.
    const auto mine = gamePrediction("p1", 7, Verdict::right);
    const auto ana = gamePrediction("p2", 2, Verdict::wrong);
    const auto bob = gamePrediction("p3", 3, Verdict::right);
    struct Case
    {
        models::PredictionsView view;
        const char* expected;
        QSet<qint64> winners;
    };
    // The winner comes first; without one the leaders are named, and without either it is a tie
    // with an empty set. The verb follows the subject: "You pick", "Ana picks", "You & Bob pick".
    const Case cases[] = {
        {view({mine, ana}, gameUser(7, "Me"), {}), "You pick the next movie 👑", {7}},
        {view({mine, ana}, gameUser(2, "Ana"), {}), "Ana picks the next movie 👑", {2}},
        {view({mine, ana}, std::nullopt, {}), "It's a tie 🤝 you both pick next", {}},
        {view({mine, ana}, gameUser(2, ""), {}), "Someone picks the next movie 👑", {2}},
        {view({mine, ana, bob}, std::nullopt, {gameUser(3, "Bob")}),
         "Bob picks the next movie 👑", {3}},
        {view({mine, ana, bob}, gameUser(7, "Me"), {}), "You pick the next movie 👑", {7}},
        {view({mine, ana, bob}, std::nullopt, {gameUser(7, "Me"), gameUser(3, "Bob")}),
         "You & Bob pick the next movie 👑", {7, 3}},
        {view({mine, ana, bob}, std::nullopt, {}), "It's a tie 🤝 you both pick next", {}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(predictionsWinnerLine(c.view, 7), QString::fromUtf8(c.expected)) << c.expected;
        EXPECT_EQ(predictionWinners(c.view), c.winners) << c.expected;
    }

    // My letter moves to the front and the others keep their order, so p2, p3, p1 becomes p1, p2,
    // p3.
    const auto letters = predictionLetters(view({ana, bob, mine}, std::nullopt, {}), 7);
    EXPECT_EQ(letters[0].id, QStringLiteral("p1"));
    EXPECT_EQ(letters[1].id, QStringLiteral("p2"));
}

TEST(GameReveals, OwnStatusAndGridCells)
{
    using models::Verdict;
    // The second argument chooses the wording: false speaks of one partner ("their verdict", "They
    // said"), true counts the judges of a group ("judged so far", "Everyone says").
    auto p = gamePrediction("p2", 2);
    EXPECT_EQ(ownLetterStatus(p, false), QStringLiteral("Waiting for their verdict…"));
    EXPECT_EQ(ownLetterStatus(p, true), QStringLiteral("0 judged so far…"));
    p.verdicts = {{gameUser(7, "Me"), Verdict::partly}};
    EXPECT_EQ(ownLetterStatus(p, true), QStringLiteral("1 judged so far…"));
    EXPECT_EQ(gridCell(p, 2), QStringLiteral("·")) << "the author's own column";
    EXPECT_EQ(gridCell(p, 7), QStringLiteral("🤏"));
    EXPECT_EQ(gridCell(p, 3), QStringLiteral("…")) << "not judged yet";
    // Once the overall verdict is there it replaces the count, however many single verdicts have
    // come in.
    p.verdict = Verdict::right;
    EXPECT_EQ(ownLetterStatus(p, false), QStringLiteral("They said: 👍 Right"));
    EXPECT_EQ(ownLetterStatus(p, true), QStringLiteral("Everyone says: 👍 Right"));

    // The judges are the authors, each once, in the order they first appear: 7, 2, 7 gives 7, 2.
    const auto judges = gridJudges({gamePrediction("p1", 7), p, gamePrediction("p3", 7)});
    ASSERT_EQ(judges.size(), 2);
    EXPECT_EQ(judges[0].id, 7);
    EXPECT_EQ(judges[1].id, 2);
}

TEST(GameReveals, TheEnvelopeOpens)
{
    // Joins the names in list order, so a case fails on a wrong order as well as on a wrong set of
    // pieces.
    auto names = [](double o, EnvelopeLayer layer) {
        QStringList out;
        for (const EnvelopePiece& p : envelopePieces(o, layer, 100))
            out << p.name;
        return out.join(u' ');
    };
    struct Case
    {
        double o;
        EnvelopeLayer layer;
        const char* pieces;
    };
    // Two limits matter. From 0.3 on the seal is gone, and from 0.5 on the flap has turned over:
    // it leaves the front layer as "top-flap" and joins the back layer as "inside-flap". The front
    // piece is called "pocket" when the front layer is asked for alone.
    const Case cases[] = {
        {0, EnvelopeLayer::all, "body front lower-flap top-flap seal"},
        {0.29, EnvelopeLayer::all, "body front lower-flap top-flap seal"},
        {0.3, EnvelopeLayer::all, "body front lower-flap top-flap"},
        {0.49, EnvelopeLayer::back, "body"},
        {0.49, EnvelopeLayer::front, "pocket lower-flap top-flap"},
        {0.5, EnvelopeLayer::back, "body inside-flap"},
        {0.5, EnvelopeLayer::front, "pocket lower-flap"},
        {1, EnvelopeLayer::all, "body inside-flap front lower-flap"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(names(c.o, c.layer), QString::fromLatin1(c.pieces)) << c.o << " " << int(c.layer);

    // The seal fades as the flap lifts; the flap's tip goes from 55 % of the
    // height down to the same above the top.
    const auto sealAt = [](double o) { return envelopePieces(o, EnvelopeLayer::all, 100).back(); };
    // The seal is the last piece only below 0.3, which is why back() finds it here. 0.15 is
    // halfway there, so half of its opacity is left.
    EXPECT_NEAR(sealAt(0.15).color.alphaF(), 0.5, 0.01);
    // Finds the moving flap under either of its names and returns the y of its path's second
    // point, the tip. The -1 for "not found" matches neither value expected below.
    const auto tip = [](double o, EnvelopeLayer layer) {
        for (const EnvelopePiece& p : envelopePieces(o, layer, 100))
            if (p.name.endsWith(u"flap") && p.name != u"lower-flap")
                return p.path.elementAt(1).y;
        return -1.0;
    };
    // A width of 100 gives a height of 70, so the closed tip hangs at 0.55 * 70 = 38.5 and the
    // open one stands at -38.5, above the top edge at 0.
    EXPECT_NEAR(tip(0, EnvelopeLayer::all), 0.55 * 70, 1e-9);
    EXPECT_NEAR(tip(1, EnvelopeLayer::back), -0.55 * 70, 1e-9);
}

} // namespace
} // namespace ombla::test
