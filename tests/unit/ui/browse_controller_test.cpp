// The film and series grid's paging: generations, de-duplication, full
// refreshes, revalidation and the tall-window fill, on the virtual clock.

#include "browse_test_world.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <set>

namespace ombla::browse_test {
namespace {

TEST(BrowseGrid, BigChangeTruncatesTheTenth)
{
    struct Case
    {
        qint64 before, after;
        bool big;
    };
    // A change is big when it exceeds both 50 and a tenth of the old total, in either direction:
    // from 1000 the limit is 100, from 300 and from 0 it is 50. From 509 a tenth is 50.9; rounding
    // it up to 51 would hide the change to 560.
    const Case cases[] = {
        {1000, 1100, false}, {1000, 1101, true}, {1000, 899, true}, {1000, 900, false},
        {300, 350, false},   {300, 351, true},   {300, 249, true},  {509, 559, false},
        {509, 560, true},    {0, 50, false},     {0, 51, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(BrowseController::bigChange(c.before, c.after), c.big)
            << c.before << " -> " << c.after;
}

TEST(BrowseGrid, PagesFollowTheScrollAndAskWhatTheSortSays)
{
    BrowseRig rig;
    rig.grid.setKind(QStringLiteral("show"));
    rig.grid.setSort(QStringLiteral("year"));
    rig.grid.start();
    // No answer comes until the virtual clock moves, so the loading state can be seen here.
    EXPECT_TRUE(rig.grid.loading());
    rig.clock->advance(10);
    ASSERT_EQ(rig.grid.cards().size(), 60);
    EXPECT_EQ(rig.grid.total(), 200);
    EXPECT_TRUE(rig.grid.hasMore());
    const auto& q = rig.world.asked.front().query;
    EXPECT_EQ(q.kind, QStringLiteral("show"));
    EXPECT_EQ(q.sort, QStringLiteral("year"));
    // Not set by the test: the order comes with the sort "year".
    EXPECT_EQ(q.order, QStringLiteral("desc"));
    EXPECT_EQ(q.pageSize, 60);

    rig.grid.scrolled(100, 1000); // 900 from the end: nothing
    rig.clock->advance(10);
    EXPECT_EQ(rig.pagesAsked(), (std::vector<qint64>{1}));
    rig.grid.scrolled(201, 1000); // 799 from the end
    rig.grid.scrolled(300, 1000); // a second while the first loads: nothing
    rig.clock->advance(10);
    EXPECT_EQ(rig.pagesAsked(), (std::vector<qint64>{1, 2}));
    rig.grid.scrolled(900, 1000);
    rig.clock->advance(10);
    rig.grid.scrolled(900, 1000);
    rig.clock->advance(10);
    // 200 titles at 60 a page make four pages, the last with 20.
    EXPECT_EQ(rig.grid.cards().size(), 200);
    EXPECT_FALSE(rig.grid.hasMore());
    EXPECT_EQ(rig.pagesAsked(), (std::vector<qint64>{1, 2, 3, 4}));
}

TEST(BrowseGrid, AnAnswerFromBeforeAResetIsDropped)
{
    BrowseRig rig;
    // Page 2 is asked at 10 ms and held back for 500; the sort changes at 110, while it is still
    // on its way.
    rig.world.delayMs[2] = 500;
    rig.grid.start();
    rig.clock->advance(10);
    rig.grid.scrolled(900, 1000);
    rig.clock->advance(100);
    rig.grid.setSort(QStringLiteral("added"));
    rig.clock->advance(10);
    ASSERT_EQ(rig.grid.page(), 1);
    rig.clock->advance(500); // the old page 2 arrives now
    // Had the late page been taken, this would be page 2, with cards from two different sorts.
    EXPECT_EQ(rig.grid.page(), 1);
    EXPECT_EQ(rig.grid.cards().size(), 60);
    EXPECT_EQ(rig.world.asked.back().query.sort, QStringLiteral("added"));
}

TEST(BrowseGrid, ARepeatedTitleShowsOnce)
{
    BrowseRig rig;
    rig.world.shift = 3;
    rig.grid.start();
    rig.clock->advance(10);
    rig.grid.scrolled(900, 1000);
    rig.clock->advance(10);
    // Two pages of 60 overlap by 3 titles: 120 - 3 = 117.
    ASSERT_EQ(rig.grid.cards().size(), 117);
    std::set<qint64> ids;
    for (const auto& c : rig.grid.cards())
        EXPECT_TRUE(ids.insert(c.id).second) << c.id;
}

TEST(BrowseGrid, ATotalChangedBetweenPagesRefreshesEveryPageAtOnce)
{
    struct Case
    {
        qint64 newTotal;
        bool big;
    };
    // From 200, going to 1000 is a change of 800 and big; going to 230 is a change of 30, within
    // the limit of 50.
    for (const Case c : {Case{1000, true}, Case{230, false}}) {
        BrowseRig rig;
        QSignalSpy settle(&rig.grid, &BrowseController::settleScroll);
        rig.grid.start();
        rig.clock->advance(10);
        rig.grid.scrolled(900, 1000);
        rig.clock->advance(10);
        rig.world.total = c.newTotal;
        rig.world.asked.clear();
        rig.grid.scrolled(900, 1000);
        rig.clock->advance(10); // page 3 shows the change
        rig.clock->advance(10); // pages 1 and 2 again
        ASSERT_EQ(rig.pagesAsked(), (std::vector<qint64>{3, 1, 2}));
        // Pages 1 and 2 were asked in the same instant.
        EXPECT_EQ(rig.world.asked[1].atMs, rig.world.asked[2].atMs);
        EXPECT_EQ(rig.grid.total(), c.newTotal);
        // Page 3 only revealed the change; the refresh brings back the two pages shown before, 2 *
        // 60 cards.
        EXPECT_EQ(rig.grid.cards().size(), 120);
        ASSERT_EQ(settle.count(), 1);
        // Sent once for the whole refresh, with the verdict on the size of the change as its
        // argument.
        EXPECT_EQ(settle.at(0).at(0).toBool(), c.big);
    }
}

TEST(BrowseGrid, AFailedPageUnderAFilledGridIsTriedByTheNextScroll)
{
    BrowseRig rig;
    rig.grid.start();
    rig.clock->advance(10);
    rig.world.failing.insert(2);
    rig.grid.scrolled(900, 1000);
    rig.clock->advance(10);
    EXPECT_TRUE(rig.grid.failed());
    // A failure keeps the cards and does not count as the end of the list; otherwise the next
    // scroll would have nothing to ask for.
    EXPECT_TRUE(rig.grid.hasMore());
    EXPECT_EQ(rig.grid.cards().size(), 60);
    rig.grid.filled(0); // a failure is not retried by the fill
    rig.world.failing.clear();
    rig.grid.scrolled(900, 1000);
    rig.clock->advance(10);
    EXPECT_FALSE(rig.grid.failed());
    EXPECT_EQ(rig.grid.cards().size(), 120);
}

TEST(BrowseGrid, ATallWindowFillsWhileItCannotScroll)
{
    BrowseRig rig;
    QSignalSpy appended(&rig.grid, &BrowseController::pageAppended);
    rig.grid.start();
    rig.clock->advance(10);
    // The test plays the view from here on: once a page has been appended, it reports to filled()
    // itself.
    ASSERT_EQ(appended.count(), 1);
    rig.grid.filled(199);
    rig.clock->advance(10);
    EXPECT_EQ(rig.grid.page(), 2);
    // 200 is the limit: 199 still brings a page, 200 brings none.
    rig.grid.filled(200);
    rig.clock->advance(10);
    EXPECT_EQ(rig.grid.page(), 2);
}

TEST(BrowseGrid, RevalidateRefreshesOnlyWhenTheServerSaysOtherwise)
{
    BrowseRig rig;
    // The first fill comes from a snapshot, which alone makes the later server answer count as
    // different, though the total is still 200.
    rig.world.source = models::PageSource::snapshot;
    rig.grid.start();
    rig.clock->advance(10);
    rig.world.asked.clear();

    rig.world.source = models::PageSource::server; // back online, same total
    rig.grid.revalidate();
    // Two advances: one for the probe's answer, one for the refresh it starts.
    rig.clock->advance(10);
    rig.clock->advance(10);
    EXPECT_EQ(rig.pagesAsked(), (std::vector<qint64>{1, 1}));
    rig.world.asked.clear();

    rig.grid.revalidate(); // unchanged and from the server: one probe only
    rig.clock->advance(10);
    rig.clock->advance(10);
    EXPECT_EQ(rig.pagesAsked(), (std::vector<qint64>{1}));
    rig.world.asked.clear();

    rig.world.source = models::PageSource::saved; // offline answers change nothing
    rig.world.total = 20;
    rig.grid.revalidate();
    rig.clock->advance(20);
    EXPECT_EQ(rig.pagesAsked(), (std::vector<qint64>{1}));
    // A drop from 200 to 20 would be a big change, but a saved answer does not replace what the
    // grid holds.
    EXPECT_EQ(rig.grid.total(), 200);
}

} // namespace
} // namespace ombla::browse_test
