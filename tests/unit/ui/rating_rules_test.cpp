// The title page's rating rules: the picker's value under the pointer, the
// stars drawn and written, and the revealed chips.

#include "ui/catalog/rating_rules.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// These tests pin the pure rules that turn star ratings into picker values, star shapes, text and
// chips. Pointer positions and star counts go straight into functions, while the chip test first
// builds a ratings view from JSON. No state is shared between the tests, so they can run in any
// order.
TEST(RatingRules, ThePickerGivesHalvesLeftAndWholesRight)
{
    struct Case
    {
        double x;
        double value;
    };
    // Each star is 34 wide. A position of 17 still counts as the left half and gives 0.5, while 18
    // gives 1. Positions beyond either end are held to 0.5 and 5.
    const Case cases[] = {
        {0, 0.5}, {1, 0.5}, {16, 0.5}, {17, 0.5},  {18, 1},  {34, 1},  {35, 1.5},
        {68, 2},  {86, 3},  {102, 3},  {103, 3.5}, {170, 5}, {400, 5}, {-20, 0.5},
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(titleStarAt(c.x, 34), c.value) << "x " << c.x;
}

TEST(RatingRules, StarsDrawnAndWritten)
{
    EXPECT_EQ(starKinds(3.5), (QStringList{"full", "full", "full", "half", "empty"}));
    EXPECT_EQ(starKinds(0), (QStringList{"empty", "empty", "empty", "empty", "empty"}));
    EXPECT_EQ(starKinds(5), (QStringList{"full", "full", "full", "full", "full"}));
    EXPECT_EQ(starsText(4), "4.0");
    EXPECT_EQ(starsText(3.5), "3.5");
    EXPECT_EQ(chipStarsText(4), "4");
    EXPECT_EQ(chipStarsText(3.5), "3.5");
}

TEST(RatingRules, ChipsOnlyOnceRevealedAndRated)
{
    const Json mine = {{"user", {{"id", 1}, {"username", "olive"}}}, {"stars", 4}};
    // Sam has not rated, so no chip may come from that entry.
    const Json others = {{{"user", {{"id", 2}, {"username", "ada"}, {"display_name", "Ada"}}},
                          {"rated", true},
                          {"rating", {{"user", {{"id", 2}}}, {"stars", 3.5}}}},
                         {{"user", {{"id", 3}, {"username", "sam"}}}, {"rated", false}}};
    // Leaving out "mine" altogether is how an unrated title is expressed here.
    const auto view = [&](bool revealed, bool rated) {
        Json j = {{"others", others}, {"revealed", revealed}};
        if (rated)
            j["mine"] = mine;
        return models::RatingsView::fromJson(j);
    };
    EXPECT_EQ(revealedChips(view(true, true)), (QList<RatingChip>{{"You", 4}, {"Ada", 3.5}}));
    EXPECT_TRUE(revealedChips(view(false, true)).isEmpty());
    EXPECT_TRUE(revealedChips(view(true, false)).isEmpty());
}

} // namespace
} // namespace ombla::test
