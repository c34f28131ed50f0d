/*
 * Feeds hand-written JSON through the fromJson readers of the game models and checks both the
 * fields read and the answers computed from them: who leads, whether a round is revealed or
 * decided, and where a year falls on a line. Wrongly typed parts of an answer are expected to drop
 * out or read as defaults, not to fail the whole read. Values the server sends are expected to win
 * over the ones the models work out from the guesses or ratings. Tests with many variants loop
 * over a table of cases and print something from the row when a check fails.
 */
#include "api/models/game_models.h"

#include "model_test_util.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;

namespace {

TEST(PredictionModel, VerdictPairsSkipUnknownNames)
{
    // Four entries go in and two come out: "maybe" is no known verdict and the bare string "right"
    // is not an object. The entry without a user stays, because only the verdict decides whether
    // an entry counts.
    const auto p = Prediction::fromJson(js(R"({"id":5,"text":"","verdict":"Right",
        "verdicts":[{"user":{"id":2},"verdict":"maybe"},{"verdict":"right"},
                    {"user":{"id":3},"verdict":"wrong"}, "right"]})"));
    EXPECT_EQ(p.id, "5");
    EXPECT_EQ(p.text, std::nullopt);
    EXPECT_EQ(p.verdict, std::nullopt) << "wire names are compared exactly";
    ASSERT_EQ(p.verdicts.size(), 2);
    EXPECT_EQ(p.verdicts[0].user.id, 0) << "a missing user reads from an empty object";
    EXPECT_EQ(p.verdicts[0].verdict, Verdict::right);
    EXPECT_EQ(p.verdictBy(3), Verdict::wrong);
    // User 2 did send an entry, but it was dropped with its unknown verdict, so the lookup finds
    // nothing.
    EXPECT_EQ(p.verdictBy(2), std::nullopt);
    EXPECT_EQ(emoji(Verdict::partly) + u' ' + caption(Verdict::partly), "🤏 Partly");
}

TEST(PredictionsViewModel, RevealAndJudging)
{
    struct Case
    {
        const char* name;
        const char* json;
        qsizetype items;
        bool revealed;
        bool decided;
        // Ids expected in order: those of the leaders when the answer lists some, otherwise the
        // single winner, otherwise none.
        QList<qint64> leadersOrWinner;
    };
    // A winner key reveals even when its value is null, while leaders reveal only as a list.
    // Decided needs a reveal and a verdict on every item: the second row is revealed but its {}
    // item has no verdict, and the fifth is fully judged but not revealed. The older predictions
    // key is read only when items is absent or null; an items value of the wrong type still counts
    // as present and gives an empty list.
    const Case cases[] = {
        {"winner null reveals",
         R"({"winner":null,"items":[{"verdict":"right"}]})",
         1,
         true,
         true,
         {}},
        {"winner object",
         R"({"winner":{"id":4},"items":[{"verdict":"right"},{}]})",
         2,
         true,
         false,
         {4}},
        {"leaders win over winner",
         R"({"winner":{"id":4},"leaders":[{"id":1},{"id":2}]})",
         0,
         true,
         false,
         {1, 2}},
        {"leaders list alone reveals", R"({"leaders":[]})", 0, true, false, {}},
        {"leaders not a list",
         R"({"leaders":{"id":1},"items":[{"verdict":"wrong"}]})",
         1,
         false,
         false,
         {}},
        {"older key", R"({"predictions":[{},{}]})", 2, false, false, {}},
        {"items null falls back", R"({"items":null,"predictions":[{}]})", 1, false, false, {}},
        {"items not a list wins", R"({"items":{},"predictions":[{}]})", 0, false, false, {}},
    };
    for (const auto& c : cases) {
        const auto v = PredictionsView::fromJson(js(c.json));
        EXPECT_EQ(v.items.size(), c.items) << c.name;
        EXPECT_EQ(v.revealed, c.revealed) << c.name;
        EXPECT_EQ(v.decided(), c.decided) << c.name;
        QList<qint64> ids;
        for (const auto& u : v.leadersOrWinner())
            ids.push_back(u.id);
        EXPECT_EQ(ids, c.leadersOrWinner) << c.name;
    }
    const auto v = PredictionsView::fromJson(js(R"({"items":[{"user":{"id":1},"id":"a"},
                                                             {"user":{"id":2},"id":"b"},
                                                             {"user":{"id":2},"id":"c"}]})"));
    // User 2 has two items, "b" and "c"; the first in list order is returned.
    EXPECT_EQ(v.of(2)->id, "b");
    EXPECT_EQ(v.of(9), std::nullopt);
    EXPECT_FALSE(PredictionsView{}.allJudged()) << "nothing to judge is not all judged";
}

TEST(LeaderIds, NumbersAndObjectIdsOnly)
{
    // A bare "4" is skipped, yet "5" inside an object's id is read as a number. 6.7 is cut to 6,
    // and "five", null and the object without an id drop out.
    EXPECT_EQ(readLeaderIds(js(R"([3, "4", {"id":"5"}, {"id":"five"}, 6.7, null, {}])")),
              QList<qint64>({3, 5, 6}));
    EXPECT_TRUE(readLeaderIds(js(R"({"id":1})")).isEmpty());
    // Computing from the ratings would give user 1, the only one who rated, so getting 9 proves
    // that the sent list was used.
    EXPECT_EQ(RatingReveal::fromJson(js(R"({"leaders":[9],"ratings":[{"user":{"id":1},
                                        "stars":5}]})"))
                  .leaders(),
              QList<qint64>({9}))
        << "the server's leaders stand";
}

TEST(RatingRevealModel, LeadersAndSameBrain)
{
    // Stars arrive as JSON text, so a case can choose between a number (4.5) and a string
    // ("\"4\"") and exercise both readings.
    const auto ratings = [](std::initializer_list<std::pair<qint64, const char*>> list) {
        // Starting from an explicit array keeps an empty list of ratings a JSON list and not null.
        Json out = Json::array();
        for (const auto& [id, stars] : list)
            out.push_back(Json{{"user", Json{{"id", id}}}, {"stars", Json::parse(stars)}});
        Json answer = Json::object();
        answer["ratings"] = out;
        return RatingReveal::fromJson(answer);
    };
    // Equal top ratings share the lead, in the order the ratings were given.
    EXPECT_EQ(ratings({{1, "4.5"}, {2, "3"}, {3, "4.5"}}).leaders(), QList<qint64>({1, 3}));
    EXPECT_EQ(ratings({{1, "\"4\""}, {2, "2"}}).leaders(), QList<qint64>({1}))
        << "stars read as real numbers, strings included";
    EXPECT_TRUE(ratings({}).leaders().isEmpty());

    struct Case
    {
        RatingReveal reveal;
        bool sameBrain;
    };
    // Same brain means at least two ratings whose highest and lowest lie no more than half a star
    // apart. With 3, 4 and 3.5 each value has a neighbour within half a star, but the whole spread
    // is 1, so the answer is false.
    const Case cases[] = {
        {ratings({{1, "4"}, {2, "4.5"}}), true},
        {ratings({{1, "4"}, {2, "5"}}), false},
        {ratings({{1, "3.5"}, {2, "4"}, {3, "3.5"}}), true},
        {ratings({{1, "3"}, {2, "4"}, {3, "3.5"}}), false},
        {ratings({{1, "4"}}), false},
        {ratings({}), false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.reveal.sameBrain(), c.sameBrain) << c.reveal.ratings.size();
}

TEST(YearRevealModel, OffDefaultsAndLeaders)
{
    // Without a sent off, the distance is the absolute difference to the year: 1994 - 1990 = 4 and
    // 1999 - 1994 = 5. The third guess would be 26 away and the fourth 4, but their sent values 4
    // and 0 replace that. The user "x" is no object and so reads as id 0.
    const auto r = YearReveal::fromJson(js(R"({"year":1994,"session_id":"",
        "guesses":[{"user":{"id":1},"year":1990},{"user":{"id":2},"year":1999},
                   {"user":{"id":3},"year":2020,"off":4},{"user":"x","year":1998,"off":0}]})"));
    ASSERT_EQ(r.guesses.size(), 4);
    EXPECT_EQ(r.sessionId, std::nullopt);
    EXPECT_EQ(r.guesses[0].off, 4);
    EXPECT_EQ(r.guesses[1].off, 5);
    EXPECT_EQ(r.guesses[2].off, 4) << "the server's distance stands";
    EXPECT_EQ(r.guesses[3].user.id, 0);
    EXPECT_EQ(r.leaders(), QList<qint64>({0})) << "off 0 is exact whatever the year";

    // Both guesses are 2 years off, one below and one above, so the sign plays no part and both
    // lead.
    const auto tie = YearReveal::fromJson(js(
        R"({"year":2000,"guesses":[{"user":{"id":1},"year":1998},{"user":{"id":2},"year":2002}]})"));
    EXPECT_EQ(tie.leaders(), QList<qint64>({1, 2}));
    // The only guess has no user and would lead as id 0; the named winner takes precedence over
    // it.
    EXPECT_EQ(YearReveal::fromJson(js(R"({"winner":{"id":7},"guesses":[{"year":1}]})")).leaders(),
              QList<qint64>({7}));
    EXPECT_TRUE(YearReveal::fromJson(js("{}")).leaders().isEmpty());
}

TEST(YearLineModel, AroundAndAt)
{
    struct Case
    {
        QList<qint64> years;
        qint64 from;
        qint64 to;
    };
    // The line starts two years before the earliest and ends two after the latest, then widens to
    // at least ten. For 2000 and 2001 that is 1998 to 2003, five short: the start moves back by 2
    // to 1996 and the end lands on 2006. Input order does not matter, and no years give 0 to 1.
    const Case cases[] = {
        {{}, 0, 1},
        {{1999}, 1994, 2004},
        {{1990, 2010}, 1988, 2012},
        {{2000, 2005}, 1998, 2008},
        {{2005, 2000, 2003}, 1998, 2008},
        {{2000, 2006}, 1998, 2008}, // span exactly 10 stays
        {{2000, 2001}, 1996, 2006}, // an odd shortfall drops the half year
    };
    for (const auto& c : cases) {
        const auto line = YearLine::around(c.years);
        EXPECT_EQ(line.from, c.from) << c.years.size() << " from";
        EXPECT_EQ(line.to, c.to) << c.years.size() << " to";
    }
    const YearLine line{1990, 2010};
    // The position is the share of the line covered, (1995 - 1990) / 20, and years outside the
    // line are held at its ends.
    EXPECT_DOUBLE_EQ(line.at(1995), 0.25);
    EXPECT_DOUBLE_EQ(line.at(1900), 0.0);
    EXPECT_DOUBLE_EQ(line.at(2100), 1.0);
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the comma inside the braces.
    EXPECT_DOUBLE_EQ((YearLine{5, 5}).at(5), 0.0) << "a line without length never divides by 0";
}

} // namespace
