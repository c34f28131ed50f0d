// Which saved reactions a solo replay hands out at each playback step.

#include "services/together/reactions_timeline.h"

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// Checks that a timeline of saved reactions returns, on each advance, those placed after the last
// remembered position and up to the new one. timelineAt builds the input with ids 1, 2, 3 in
// argument order, and timelinePositions turns the answer back into plain seconds for comparing. A
// test either sets lastPositionS by hand to choose where the window starts, or lets a first
// advance set it.
QList<models::Reaction> timelineAt(std::initializer_list<double> positions)
{
    QList<models::Reaction> out;
    int n = 0;
    for (double p : positions) {
        models::Reaction r;
        r.id = ++n;
        r.positionS = p;
        out << r;
    }
    return out;
}

std::vector<double> timelinePositions(const QList<models::Reaction>& list)
{
    std::vector<double> out;
    for (const auto& r : list)
        out.push_back(r.positionS);
    return out;
}

using TimelinePs = std::vector<double>;

TEST(ReactionTimeline, StepsHandOutTheWindowFromTheLastPositionExcludedToTheNewIncluded)
{
    struct Case
    {
        const char* name;
        std::optional<double> last;
        double to;
        TimelinePs expected;
    } cases[] = {
        {"never set", std::nullopt, 12, {}},
        {"same position", 10, 10, {}},
        {"backwards", 12, 10, {}},
        {"a jump of 3.01 s", 10, 13.01, {}},
        {"exactly 3 s", 10, 13, {11, 12, 13}},
        {"at the old position is not returned", 10, 10.5, {}},
        {"at the new position is", 11.5, 12, {12}},
    };
    for (const auto& c : cases) {
        // The positions go in unsorted, yet the step from 10 to 13 must return 11, 12, 13, so the
        // order comes from the timeline and not from the input.
        ReactionTimeline t(timelineAt({13, 10, 12, 11, 20}));
        t.lastPositionS = c.last;
        EXPECT_EQ(timelinePositions(t.advance(c.to)), c.expected) << c.name;
        // A refused step moves the mark too: after going back from 12 to 10, the next window
        // starts at 10.
        EXPECT_EQ(t.lastPositionS, c.to) << c.name << ": always remembered";
    }
}

TEST(ReactionTimeline, FirstAdvanceOnlySetsTheStartAndLaterStepsReturn)
{
    ReactionTimeline t(timelineAt({1.5, 2.5}));
    EXPECT_TRUE(t.advance(1).isEmpty());
    EXPECT_EQ(timelinePositions(t.advance(2)), TimelinePs{1.5});
    EXPECT_EQ(timelinePositions(t.advance(3)), TimelinePs{2.5});
}

TEST(ReactionTimeline, ABurstGivesTheEarliestFiveAndTheRestNeverShow)
{
    ReactionTimeline t(timelineAt({5.7, 5.1, 5.6, 5.2, 5.5, 5.3, 5.4}));
    t.lastPositionS = 5;
    EXPECT_EQ(timelinePositions(t.advance(6)), (TimelinePs{5.1, 5.2, 5.3, 5.4, 5.5}));
    EXPECT_TRUE(t.advance(6.5).isEmpty()) << "the other two are gone";
}

TEST(ReactionTimeline, AfterASeekOnlyTheNextStepsReactionsCome)
{
    ReactionTimeline t(timelineAt({10, 30, 61, 62}));
    t.lastPositionS = 0;
    EXPECT_TRUE(t.advance(60).isEmpty()) << "the jump pours out nothing";
    // The refused jump left the mark at 60, so 61 lies inside the window up to 61.5 and 62 does
    // not.
    EXPECT_EQ(timelinePositions(t.advance(61.5)), TimelinePs{61});
}

} // namespace
