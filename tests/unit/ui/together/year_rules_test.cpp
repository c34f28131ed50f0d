// The guess-the-year views' rules: stepping the reels, the spin-in, the
// waiting line, the reveal's headline and the podium's places.

#include "ui/together/games/game_views.h"
#include "ui/together/year/year_rules.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using models::UserRef;
using models::YearGuess;
using models::YearReveal;

// Checks the rules behind the guess-the-year views as plain functions, without building a view.
// People and reveals come from two small builders, and kMe is the viewer whose name turns into
// "You". Tables cover the stepping of years and the headlines; the spin-in, the waiting line, the
// markers and the podium are checked call by call. Texts are compared exactly, so the spaces, the
// ellipsis and the emoji count as well.
constexpr qint64 kMe = 1;

// The name is decoded as UTF-8, and the two remaining fields are left empty because these rules
// are tested on id and name alone.
UserRef yearPerson(qint64 id, const char* name)
{
    return UserRef{id, QString::fromUtf8(name), std::nullopt, std::nullopt};
}

// Guesses as (id, name, year) against the real year; off is the distance.
YearReveal yearRevealOf(qint64 real, QList<std::tuple<qint64, const char*, qint64>> guesses,
                        std::optional<qint64> winner = std::nullopt, QList<qint64> leaders = {})
{
    YearReveal r;
    r.year = real;
    for (const auto& [id, name, year] : guesses) {
        const UserRef u = yearPerson(id, name);
        // The miss is worked out here, without a sign: 1990 and 2000 are both 5 away from 1995,
        // which is what makes ties possible.
        r.guesses << YearGuess{u, year, std::abs(year - real)};
        // The winner is picked out of the guesses by id, so an id that made no guess leaves the
        // reveal without a winner.
        if (winner && *winner == id)
            r.winner = u;
    }
    // Taken as given and not checked against the misses, so a test can name leaders that the
    // distances alone would not give.
    r.serverLeaders = leaders;
    return r;
}

TEST(YearRules, StepsWrapTheDigitThenClampTheYear)
{
    struct Case
    {
        qint64 year;
        int position;
        int delta;
        qint64 expected;
    };
    // Position 0 is the thousands and 3 the ones. A digit wraps without carrying into its
    // neighbour, so the tens of 1995 stepped up give 1905, not 2005. After that the whole year is
    // held between 1888 and 2099.
    const Case cases[] = {
        {2000, 0, +1, 2099},                      // 3000 is past the end
        {2000, 0, -1, 1888},                      // 1000 is before the start
        {1999, 1, +1, 1888},                      // 9 wraps to 0: 1099
        {1889, 3, -1, 1888}, {1888, 3, -1, 1888}, // 1887 clamped
        {2000, 3, -1, 2009},                      // 0 wraps to 9
        {2009, 3, +1, 2000},                      // 9 wraps to 0
        {1995, 2, +1, 1905}, {2050, 2, -1, 2040},
    };
    for (const Case& c : cases)
        EXPECT_EQ(stepYear(c.year, c.position, c.delta), c.expected)
            << c.year << " position " << c.position << " by " << c.delta;
    // Stepping 1889's ones down twice: 1888, then 1887 held at 1888.
    EXPECT_EQ(stepYear(stepYear(1889, 3, -1), 3, -1), 1888);
    // The reels need four digits, so a shorter year is filled with a leading zero.
    EXPECT_EQ(yearDigits(2000), (QList<int>{2, 0, 0, 0}));
    EXPECT_EQ(yearDigits(987), (QList<int>{0, 9, 8, 7}));
}

TEST(YearRules, ReelsSettleFromTheOnesToTheThousands)
{
    // The first moment each reel stands still: ones 660 ms, tens 840 ms,
    // hundreds 1020 ms, thousands at the end of the 1200 ms spin-in.
    const double settle[] = {1.0, 0.85, 0.7, 0.55};
    // The settle times are indexed by position from the thousands, so they fall from left to
    // right. Each reel is checked at the start, just before it stops and at its stop; the check
    // just before catches a reel that settles too early.
    for (int position = 0; position < 4; ++position) {
        EXPECT_DOUBLE_EQ(spinAmount(0, position), 1.0) << position;
        EXPECT_GT(spinAmount(settle[position] - 0.01, position), 0.0) << position;
        EXPECT_NEAR(spinAmount(settle[position], position), 0.0, 1e-9) << position;
    }
    // Ties the fractions to real time: 0.55 of the 1200 ms spin is 660 ms. A new spin length
    // breaks these lines even if the fractions stay.
    EXPECT_NEAR(settle[3] * kYearSpinMs, 660, 1e-9);
    EXPECT_NEAR(settle[2] * kYearSpinMs, 840, 1e-9);
    EXPECT_NEAR(settle[1] * kYearSpinMs, 1020, 1e-9);
    // A racing digit runs ahead of the real one and lands on it.
    EXPECT_EQ(racingDigit(7, 0), 7);
    // The lead is 37 steps at full spin, so 7 shows as 44 % 10 = 4. At half spin 18.5 counts as
    // 18, and 9 shows as 27 % 10 = 7.
    EXPECT_EQ(racingDigit(7, 1), (7 + 37) % 10);
    EXPECT_EQ(racingDigit(9, 0.5), (9 + 18) % 10);
}

TEST(YearRules, WaitingLineNamesTheOthers)
{
    // With nobody to name, the line drops "for" altogether. An empty name reads as "Someone", as
    // the third check shows.
    EXPECT_EQ(yearWaitingLine({}, kMe), QStringLiteral("Waiting…"));
    EXPECT_EQ(yearWaitingLine({yearPerson(2, "Ana")}, kMe), QStringLiteral("Waiting for Ana…"));
    EXPECT_EQ(yearWaitingLine({yearPerson(2, "Ana"), yearPerson(3, "")}, kMe),
              QStringLiteral("Waiting for Ana & Someone…"));
    // The viewer's id decides, not the name: Olive becomes "You" because her id is kMe.
    EXPECT_EQ(leaderNames({yearPerson(kMe, "Olive")}, kMe), QStringLiteral("You"));
    // Three names at most are written out; the fourth person becomes "1 more".
    EXPECT_EQ(
        leaderNames(
            {yearPerson(2, "A"), yearPerson(3, "B"), yearPerson(4, "C"), yearPerson(5, "D")}, kMe),
        QStringLiteral("A, B, C & 1 more"));
}

TEST(YearRules, Headlines)
{
    struct Case
    {
        const char* what;
        YearReveal reveal;
        QString expected;
    };
    // Pairs go by the winner and groups by the leaders, with the closest guesses as the fallback.
    // In the last row the misses are 5, 5 and 25, so the first two share the win. A miss of 0
    // changes the sentence, a miss of 1 takes the singular "year", and a pair without a winner is
    // a tie.
    const Case cases[] = {
        {"a pair won by the other, one year off",
         yearRevealOf(1995, {{kMe, "Olive", 1990}, {2, "Ana", 1994}}, 2), "Ana wins · 1 year off"},
        {"a pair won by me, five years off",
         yearRevealOf(1995, {{kMe, "Olive", 2000}, {2, "Ana", 1980}}, kMe),
         "You win · 5 years off"},
        {"my perfect guess in a pair",
         yearRevealOf(1995, {{kMe, "Olive", 1995}, {2, "Ana", 1980}}, kMe), "You nailed it! 🎯"},
        {"someone nameless nailed it", yearRevealOf(1995, {{kMe, "Olive", 1990}, {2, "", 1995}}, 2),
         "Someone nailed it! 🎯"},
        {"a pair without a winner", yearRevealOf(1995, {{kMe, "Olive", 1993}, {2, "Ana", 1997}}),
         "It's a tie 🤝"},
        {"two leaders of a group, three years off",
         yearRevealOf(1995, {{kMe, "Olive", 1980}, {2, "Ana", 1992}, {3, "Sam", 1998}},
                      std::nullopt, {2, 3}),
         "Ana & Sam win · 3 years off"},
        {"one other leader of a group",
         yearRevealOf(1995, {{kMe, "Olive", 1980}, {2, "Ana", 1994}, {3, "Sam", 1998}}, 2, {2}),
         "Ana wins · 1 year off"},
        {"I lead a group alone, exactly",
         yearRevealOf(1995, {{kMe, "Olive", 1995}, {2, "Ana", 1992}, {3, "Sam", 1998}}, kMe, {kMe}),
         "You nailed it! 🎯"},
        {"I lead a group alone, two off",
         yearRevealOf(1995, {{kMe, "Olive", 1993}, {2, "Ana", 1990}, {3, "Sam", 2001}}, kMe, {kMe}),
         "You win · 2 years off"},
        {"a group without named leaders falls back to the closest",
         yearRevealOf(1995, {{kMe, "Olive", 1990}, {2, "Ana", 2000}, {3, "Sam", 1970}}),
         "You & Ana win · 5 years off"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(yearHeadline(c.reveal, kMe), c.expected) << c.what;
}

TEST(YearRules, MarkersPickOutTheLeadersOfAGroupAndTheWinnerOfAPair)
{
    // There is no single winner here, so the two marks can come from the leaders alone.
    const YearReveal group = yearRevealOf(
        1995, {{kMe, "Olive", 1980}, {2, "Ana", 1992}, {3, "Sam", 1998}}, std::nullopt, {2, 3});
    EXPECT_FALSE(yearMarkerLeads(group, kMe));
    EXPECT_TRUE(yearMarkerLeads(group, 2));
    EXPECT_TRUE(yearMarkerLeads(group, 3));
    // The leader list names me while the winner is Ana, so the two sources disagree and the result
    // shows which one is read.
    const YearReveal pair = yearRevealOf(1995, {{kMe, "Olive", 1990}, {2, "Ana", 1994}}, 2, {kMe});
    EXPECT_TRUE(yearMarkerLeads(pair, 2)) << "a pair goes by the winner, not the leaders";
    EXPECT_FALSE(yearMarkerLeads(pair, kMe));
}

TEST(YearRules, PodiumPlacesShareRanksAndStandSecondFirstThird)
{
    // Reduces the podium to place numbers and user ids in the order it returns them. That order is
    // how the places stand on screen, second before first before third, so it is part of what is
    // compared. People who tie share one entry, and the places they use up are skipped: two firsts
    // are followed by a third.
    const auto places = [](const YearReveal& r) {
        QList<std::pair<int, QList<qint64>>> out;
        // The guesses inside a place keep their order, so tied people are expected in the order
        // they were given.
        for (const YearPodiumPlace& p : yearPodium(r)) {
            QList<qint64> ids;
            for (const YearGuess& g : p.guesses)
                ids << g.user.id;
            out.push_back({p.place, ids});
        }
        return out;
    };
    using Places = QList<std::pair<int, QList<qint64>>>;
    // Misses 5, 1, 3, 9: second, first, third; the fourth stays off.
    EXPECT_EQ(places(yearRevealOf(
                  1995, {{1, "A", 2000}, {2, "B", 1994}, {3, "C", 1992}, {4, "D", 1986}})),
              (Places{{2, {3}}, {1, {2}}, {3, {1}}}));
    // Two tied first and one third: places 1 and 3 only.
    EXPECT_EQ(places(yearRevealOf(1995, {{1, "A", 1993}, {2, "B", 1997}, {3, "C", 1990}})),
              (Places{{1, {1, 2}}, {3, {3}}}));
    // Three tied: all on place 1.
    EXPECT_EQ(places(yearRevealOf(1995, {{1, "A", 1993}, {2, "B", 1997}, {3, "C", 1993}})),
              (Places{{1, {1, 2, 3}}}));
}

} // namespace
} // namespace ombla::test
