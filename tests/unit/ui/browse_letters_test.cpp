// The grid's letters: the index against the total, the current letter from
// the reading line, and jumps (pages asked together, the move and glide,
// the landing, the pop range, overtaken and failed jumps), on the virtual
// clock with a scripted view.

#include "browse_test_world.h"

#include <gtest/gtest.h>

namespace ombla::browse_test {
namespace {

// 2000 titles; the index below, with two entries past the total that an
// older index could still hold.
QList<models::LetterIndex> twoThousand()
{
    return {letterAt("#", 0, 12),   letterAt("A", 12, 18),  letterAt("B", 30, 40),
            letterAt("C", 70, 3),   letterAt("M", 73, 900), letterAt("Y", 973, 1026),
            letterAt("Z", 1999, 1), letterAt("Q", 2000, 4), letterAt("R", 2400, 1)};
}

// The arrival range as the grid hands it to the cards.
QVariant range(qint64 first, qint64 end)
{
    return QVariantList{QVariant::fromValue(first), QVariant::fromValue(end)};
}

struct JumpRig : BrowseRig
{
    FakeView view{&grid};
    JumpRig()
    {
        world.total = 2000;
        world.letters = twoThousand();
        grid.setView(&view);
        grid.start();
        clock->advance(10);
        clock->runDue();
        world.asked.clear();
    }
    // Where the row of a card meets the reading line.
    double target(qint64 index) const
    {
        return view.top + double(index / view.columns) * view.rowExtent - 84;
    }
    QString letter() const { return grid.letter().toString(); }
};

TEST(BrowseLetters, EntriesAtOrPastTheTotalAreDropped)
{
    JumpRig rig;
    EXPECT_EQ(rig.grid.railLetters(), (QStringList{"#", "A", "B", "C", "M", "Y", "Z"}));
    EXPECT_TRUE(rig.grid.showRail());
    EXPECT_EQ(rig.letter(), QStringLiteral("#"));
    // Another sort has no rail and asks no index.
    const int asked = rig.world.lettersAsked;
    rig.grid.setSort(QStringLiteral("added"));
    rig.clock->advance(10);
    EXPECT_FALSE(rig.grid.showRail());
    EXPECT_EQ(rig.world.lettersAsked, asked);
}

TEST(BrowseLetters, TheReadingLineDecidesTheCurrentLetter)
{
    JumpRig rig;
    // Row 2 (where "A" begins) counts once its top is less than 0.35 of a
    // row below the line 84 under the view's top: from offset 728.15 on.
    const struct
    {
        double offset;
        const char* letter;
    } cases[] = {{0, "#"}, {728, "#"}, {729, "A"}, {1841, "A"}, {1842, "B"}, {300, "#"}};
    for (const auto& c : cases) {
        rig.view.at = c.offset;
        rig.grid.scrolled(c.offset, rig.view.maxOffset());
        EXPECT_EQ(rig.letter(), QString::fromLatin1(c.letter)) << c.offset;
    }
}

TEST(BrowseLetters, AFarLetterAsksEveryMissingPageAtOnceThenJumpsAndGlides)
{
    JumpRig rig;
    QSignalSpy bubble(&rig.grid, &BrowseController::bubbleChanged);
    rig.grid.jumpTo(QStringLiteral("Y"));
    EXPECT_EQ(rig.grid.bubble(), QVariant(QStringLiteral("Y")));
    EXPECT_EQ(rig.letter(), QStringLiteral("Y"));
    EXPECT_TRUE(rig.grid.jumping());
    // Up to card 973 and a screenful after it: 6 × (ceil(900 / 371) + 1).
    std::vector<qint64> want;
    for (qint64 p = 2; p <= (973 + 24) / 60 + 1; ++p)
        want.push_back(p);
    ASSERT_EQ(rig.pagesAsked(), want);
    for (const auto& a : rig.world.asked)
        EXPECT_EQ(a.atMs, rig.world.asked.front().atMs) << a.query.page;

    rig.clock->advance(10);
    rig.clock->runDue();
    const double target = rig.target(973);
    ASSERT_EQ(rig.view.moves, std::vector<double>{target - 0.4 * 900});
    ASSERT_EQ(rig.view.glides.size(), 1u);
    EXPECT_EQ(rig.view.glides[0].ms, 260);
    EXPECT_EQ(rig.view.glides[0].to, target);
    EXPECT_EQ(rig.view.relayouts, 1);
    rig.clock->advance(260);
    EXPECT_FALSE(rig.grid.jumping());
    EXPECT_EQ(rig.grid.arrival(), range(973, 973 + 12));
    rig.clock->advance(419);
    EXPECT_EQ(rig.grid.bubble(), QVariant(QStringLiteral("Y")));
    rig.clock->advance(1);
    EXPECT_FALSE(rig.grid.bubble().isValid());
    // The landing keeps the letter while the view stays where it landed.
    rig.grid.scrolled(rig.view.at, rig.view.maxOffset());
    EXPECT_EQ(rig.letter(), QStringLiteral("Y"));
    EXPECT_EQ(bubble.count(), 2);
}

TEST(BrowseLetters, NearLettersGlideForTheirDistanceAndPopAtMostTwoRows)
{
    // A letter, its card count's pop range, and the glide from the top.
    const struct
    {
        const char* letter;
        qint64 index, end;
        int ms; // 0: far (instant move, then 260 ms)
    } cases[] = {
        {"A", 12, 12 + 12, int(std::lround(858 * 0.08 + 180))},
        {"C", 70, 73, 0}, // count 3 in 6 columns pops 3
        {"M", 73, 85, 0}, // count 900 pops two rows
    };
    for (const auto& c : cases) {
        JumpRig rig;
        rig.grid.jumpTo(QString::fromLatin1(c.letter));
        rig.clock->advance(10);
        rig.clock->runDue();
        ASSERT_EQ(rig.view.glides.size(), 1u) << c.letter;
        EXPECT_EQ(rig.view.glides[0].ms, c.ms ? c.ms : 260) << c.letter;
        EXPECT_EQ(rig.view.moves.size(), c.ms ? 0u : 1u) << c.letter;
        rig.clock->advance(400);
        EXPECT_EQ(rig.grid.arrival(), range(c.index, c.end)) << c.letter;
    }
}

TEST(BrowseLetters, ALetterAlreadyInPlaceMovesNothingAndPopsAgain)
{
    JumpRig rig;
    rig.grid.jumpTo(QStringLiteral("A"));
    rig.clock->advance(1000);
    rig.world.asked.clear();
    rig.view.glides.clear();
    QSignalSpy arrival(&rig.grid, &BrowseController::arrivalChanged);
    rig.grid.jumpTo(QStringLiteral("A"));
    rig.clock->runDue();
    EXPECT_TRUE(rig.world.asked.empty());
    EXPECT_TRUE(rig.view.glides.empty());
    EXPECT_TRUE(rig.view.moves.empty());
    // Cleared, then the same range again, so every card of it pops.
    ASSERT_EQ(arrival.count(), 2);
    EXPECT_EQ(rig.grid.arrival(), range(12, 24));
}

TEST(BrowseLetters, TheLastLetterStaysLitAtTheMaximumOffset)
{
    JumpRig rig;
    rig.grid.jumpTo(QStringLiteral("Z"));
    rig.clock->advance(10);
    rig.clock->runDue();
    rig.clock->advance(1000);
    // Card 1999's row lies below anything the view can reach.
    ASSERT_LT(rig.view.maxOffset(), rig.target(1999));
    EXPECT_EQ(rig.view.at, rig.view.maxOffset());
    rig.grid.scrolled(rig.view.at, rig.view.maxOffset());
    EXPECT_EQ(rig.letter(), QStringLiteral("Z"));
    rig.view.at -= 1; // the user scrolls a pixel: the reading line decides again
    rig.grid.scrolled(rig.view.at, rig.view.maxOffset());
    EXPECT_EQ(rig.letter(), QStringLiteral("Y"));
}

TEST(BrowseLetters, TheSecondOfTwoQuickPicksDecides)
{
    JumpRig rig;
    rig.grid.jumpTo(QStringLiteral("Y"));
    rig.grid.jumpTo(QStringLiteral("M"));
    rig.clock->advance(10);
    // The second waits for the first's pages (polled every 30 ms) and needs
    // no more of them.
    rig.clock->advance(30);
    rig.clock->runDue();
    EXPECT_EQ(rig.pagesAsked().size(), 16u);
    ASSERT_EQ(rig.view.glides.size(), 1u);
    EXPECT_EQ(rig.view.glides[0].to, rig.target(73));
    rig.clock->advance(1000);
    EXPECT_EQ(rig.letter(), QStringLiteral("M"));
    EXPECT_EQ(rig.grid.arrival(), range(73, 85));
    EXPECT_FALSE(rig.grid.bubble().isValid());
    EXPECT_FALSE(rig.grid.jumping());
}

TEST(BrowseLetters, AFailedPageLeavesTheViewAndHidesTheBubble)
{
    JumpRig rig;
    rig.world.failing.insert(5);
    rig.grid.jumpTo(QStringLiteral("Y"));
    rig.clock->advance(10);
    rig.clock->runDue();
    EXPECT_TRUE(rig.view.moves.empty());
    EXPECT_TRUE(rig.view.glides.empty());
    EXPECT_FALSE(rig.grid.jumping());
    EXPECT_EQ(rig.letter(), QStringLiteral("#")); // tracking is back
    EXPECT_FALSE(rig.grid.loading());
    rig.clock->advance(420);
    EXPECT_FALSE(rig.grid.bubble().isValid());
}

TEST(BrowseLetters, APageWithAnotherTotalTurnsTheJumpIntoAFullRefresh)
{
    JumpRig rig;
    rig.grid.jumpTo(QStringLiteral("Y"));
    rig.world.total = 2030;
    rig.clock->advance(10);
    rig.clock->runDue();
    EXPECT_TRUE(rig.view.glides.empty());
    EXPECT_FALSE(rig.grid.jumping());
    rig.clock->advance(10); // the refresh's one page
    rig.clock->runDue();
    EXPECT_EQ(rig.grid.total(), 2030);
    EXPECT_EQ(rig.pagesAsked().back(), 1);
    EXPECT_FALSE(rig.grid.bubble().isValid());
    EXPECT_FALSE(rig.grid.arrival().isValid());
}

} // namespace
} // namespace ombla::browse_test
