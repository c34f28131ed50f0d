// The grid's Downloaded filter: its start value, the grid built from this
// device's downloads, the user's choice kept, and the rebuild when the
// number of completed downloads changes.

#include "browse_test_world.h"

#include <gtest/gtest.h>

namespace ombla::browse_test {
namespace {

// Drives the grid controller's Downloaded filter through BrowseRig, whose scripted catalog answers
// on a virtual clock. A test fills rig.world first, starts the grid, then advances the clock so
// that the snapshot (5 ms), pages and letters (10 ms each) can arrive. It then compares the cards,
// the generation number and the log of requests. The helpers build the two local inputs, snapshot
// cards and completed downloads. The rig's remembered choice is off by default, so a test about
// the default must clear it to nullopt.
QList<models::TitleCard> snapshotOf(int movies, int shows)
{
    QList<models::TitleCard> out;
    for (int i = 0; i < movies + shows; ++i) {
        models::TitleCard c;
        // Ids from 1000 up stay clear of the small title ids given to downloads here, so no
        // generated snapshot card replaces a download's own name.
        c.id = 1000 + i;
        c.kind = QString::fromLatin1(i < movies ? "movie" : "show");
        c.name = QStringLiteral("Snapshot %1").arg(i);
        out.append(c);
    }
    return out;
}

DownloadJob completedJob(qint64 titleId, const char* kind, const char* name)
{
    DownloadJob j;
    j.status = DownloadStatus::completed;
    j.file.titleId = titleId;
    // Derived from the title, so jobs for different titles also have different file ids.
    j.file.mediaFileId = titleId * 10;
    j.file.kind = QString::fromLatin1(kind);
    j.file.titleName = QString::fromLatin1(name);
    return j;
}

std::vector<QString> names(const QList<models::TitleCard>& cards)
{
    std::vector<QString> out;
    for (const auto& c : cards)
        out.push_back(c.name);
    return out;
}

// The filter turns on from 151 films, not 150. A remembered choice goes first, then the snapshot's
// film count, and the first page's total counts only when there is no snapshot at all.
TEST(BrowseDownloaded, StartValueFromTheChoiceTheSnapshotOrTheFirstPage)
{
    struct Case
    {
        const char* what;
        std::optional<bool> remembered;
        std::optional<std::pair<int, int>> snapshot; // films, series
        qint64 serverTotal;
        bool on;
        // Empty means the grid became local without a request. In the case with no snapshot and
        // 151 titles, page 1 is still asked, because its total is what turns the filter on.
        std::vector<qint64> pagesAsked;
    };
    // The server totals are set against the expected answer where possible: 10 beside a snapshot
    // of 151, and 400 beside one of 150, so a decision taken from the wrong source fails.
    const Case cases[] = {
        {"151 films in the snapshot", std::nullopt, std::pair{151, 0}, 10, true, {}},
        {"150 films, series not counted", std::nullopt, std::pair{150, 400}, 400, false, {1}},
        {"remembered off beats 151", false, std::pair{151, 0}, 400, false, {1}},
        {"remembered on beats an empty snapshot", true, std::pair{0, 0}, 10, true, {}},
        {"no snapshot, first page of 151", std::nullopt, std::nullopt, 151, true, {1}},
        {"no snapshot, first page of 150", std::nullopt, std::nullopt, 150, false, {1}},
        // The snapshot decided: a big first page does not switch it on.
        {"empty snapshot, first page of 400", std::nullopt, std::pair{0, 0}, 400, false, {1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        BrowseRig rig;
        rig.world.remembered = c.remembered;
        // An unset snapshot and an empty one are different inputs: nullopt leaves the decision to
        // the first page, while an empty list decides for off.
        if (c.snapshot)
            rig.world.snapshot = snapshotOf(c.snapshot->first, c.snapshot->second);
        rig.world.total = c.serverTotal;
        // The server's cards are named "Title n", so a lone "Kept" shows that the cards came from
        // the downloads.
        rig.world.completed = {completedJob(7, "movie", "Kept")};
        rig.grid.start();
        rig.clock->advance(100);
        EXPECT_EQ(rig.grid.downloaded(), c.on);
        EXPECT_TRUE(rig.grid.downloadedSettled());
        EXPECT_EQ(rig.pagesAsked(), c.pagesAsked);
        // A default is never stored; only the user's choice is.
        EXPECT_TRUE(rig.world.stored.empty());
        // Every off case has at least 150 titles on the server, so the grid holds one full page of
        // 60.
        if (c.on)
            EXPECT_EQ(names(rig.grid.cards()), (std::vector<QString>{QStringLiteral("Kept")}));
        else
            EXPECT_EQ(rig.grid.cards().size(), std::min<qint64>(c.serverTotal, 60));
    }
}

TEST(BrowseDownloaded, TheLocalGridNeedsNoServerAndLoadsNothingMore)
{
    BrowseRig rig;
    rig.world.remembered = true;
    // Both pages would answer with a 503, so a grid that still relied on the server would show it
    // in failed() or in the request log.
    rig.world.failing = {1, 2};
    // The catalog's card wins over the download's facts; series are left out.
    QList<models::TitleCard> snapshot = snapshotOf(0, 0);
    // Shares id 2 with the download "Beacon" but has another name, which shows whose card was
    // used.
    models::TitleCard fromCatalog;
    fromCatalog.id = 2;
    fromCatalog.kind = QStringLiteral("movie");
    fromCatalog.name = QStringLiteral("Beacon (catalog)");
    snapshot.append(fromCatalog);
    rig.world.snapshot = snapshot;
    // Listed out of name order, so the sorted result below must come from the grid itself.
    rig.world.completed = {completedJob(3, "movie", "Cedar"), completedJob(2, "movie", "Beacon"),
                           completedJob(9, "show", "Drift"), completedJob(1, "movie", "7 Hills")};
    rig.grid.start();
    rig.clock->advance(100);

    EXPECT_EQ(names(rig.grid.cards()),
              (std::vector<QString>{QStringLiteral("7 Hills"), QStringLiteral("Beacon (catalog)"),
                                    QStringLiteral("Cedar")}));
    EXPECT_EQ(rig.grid.total(), 3);
    EXPECT_FALSE(rig.grid.hasMore());
    EXPECT_FALSE(rig.grid.loading());
    EXPECT_FALSE(rig.grid.failed());
    // These letters come from the local cards, with "7 Hills" under "#"; the index is not asked,
    // as lettersAsked confirms below.
    EXPECT_EQ(rig.grid.railLetters(),
              (QStringList{QStringLiteral("#"), QStringLiteral("B"), QStringLiteral("C")}));
    // Offset 1000 of a maximum of 1000 is the end of the content, where a paged grid would want
    // more.
    rig.grid.scrolled(1000, 1000);
    rig.grid.revalidate();
    rig.clock->advance(100);
    EXPECT_TRUE(rig.world.asked.empty());
    EXPECT_EQ(rig.world.lettersAsked, 0);

    // Sorted otherwise, the local grid has no letters.
    rig.grid.setSort(QStringLiteral("added"));
    rig.clock->advance(100);
    EXPECT_EQ(rig.grid.cards().size(), 3);
    EXPECT_TRUE(rig.grid.railLetters().isEmpty());
    EXPECT_TRUE(rig.world.asked.empty());
}

TEST(BrowseDownloaded, TheUsersChoiceIsKeptAndStartsOver)
{
    BrowseRig rig;
    rig.world.remembered = std::nullopt;
    rig.world.snapshot = snapshotOf(200, 0);
    rig.grid.start();
    rig.clock->advance(100);
    ASSERT_TRUE(rig.grid.downloaded());
    // The 200 films in the snapshot turn the filter on, but they are not downloads: with no
    // completed job the grid is empty.
    EXPECT_TRUE(rig.grid.cards().isEmpty());

    // "Show everything": the server's pages from page 1 on.
    const int before = rig.grid.generation();
    rig.grid.setDownloaded(false);
    // The generation rises inside the call, before the clock moves, so the start over does not
    // wait for the new page.
    EXPECT_GT(rig.grid.generation(), before);
    rig.clock->advance(100);
    EXPECT_FALSE(rig.grid.downloaded());
    EXPECT_EQ(rig.pagesAsked(), (std::vector<qint64>{1}));
    EXPECT_EQ(rig.grid.cards().size(), 60);
    EXPECT_EQ(rig.world.lettersAsked, 1);

    rig.grid.setKind(QStringLiteral("show"));
    rig.clock->advance(100);
    rig.grid.setDownloaded(true);
    rig.clock->advance(100);
    // No series is downloaded, so the grid must settle as empty and not stay loading.
    EXPECT_TRUE(rig.grid.cards().isEmpty());
    EXPECT_FALSE(rig.grid.loading());
    // Each choice is stored under the kind shown when it was made. The change of kind between them
    // adds no entry.
    EXPECT_EQ(rig.world.stored,
              (std::vector<std::pair<QString, bool>>{{QStringLiteral("movie"), false},
                                                     {QStringLiteral("show"), true}}));
}

TEST(BrowseDownloaded, NothingIsAskedBeforeTheStartValueIsKnown)
{
    // The view reports its scroll offsets while it is built, before start;
    // a server page asked then would land in a grid that starts filtered.
    BrowseRig rig;
    rig.world.remembered = true;
    rig.world.completed = {completedJob(4, "movie", "Dune Sea")};
    rig.grid.scrolled(0, 0);
    rig.grid.filled(0);
    // Advancing also exposes a request that was only put off, not just one sent at once.
    rig.clock->advance(100);
    EXPECT_TRUE(rig.world.asked.empty());
    rig.grid.start();
    rig.clock->advance(100);
    EXPECT_TRUE(rig.world.asked.empty());
    EXPECT_EQ(names(rig.grid.cards()), (std::vector<QString>{QStringLiteral("Dune Sea")}));
}

TEST(BrowseDownloaded, AScreenThatChangesKindDecidesTheFilterForTheNewKind)
{
    BrowseRig rig;
    rig.world.rememberedFor[QStringLiteral("movie")] = true;
    // An explicit nullopt is needed: without this entry the rig falls back to its general choice,
    // which is off, and the default would go untested.
    rig.world.rememberedFor[QStringLiteral("show")] = std::nullopt;
    rig.world.snapshot = snapshotOf(3, 1);
    rig.world.completed = {completedJob(1, "movie", "Alder"), completedJob(2, "show", "Brook")};
    rig.grid.start();
    rig.clock->advance(100);
    ASSERT_TRUE(rig.grid.downloaded());
    EXPECT_TRUE(rig.world.asked.empty());

    rig.grid.setKind(QStringLiteral("show"));
    rig.clock->advance(100);
    EXPECT_FALSE(rig.grid.downloaded());
    // With one series in the snapshot the new kind starts unfiltered and asks page 1. The film
    // grid had asked nothing, so this is the log's first entry.
    ASSERT_EQ(rig.pagesAsked(), (std::vector<qint64>{1}));
    EXPECT_EQ(rig.world.asked.front().query.kind, QStringLiteral("show"));
    EXPECT_EQ(rig.grid.cards().size(), 60);

    rig.grid.setKind(QStringLiteral("movie"));
    rig.clock->advance(100);
    EXPECT_TRUE(rig.grid.downloaded());
    // "Brook" is a series and stays out, and the log below still holds only the series page.
    EXPECT_EQ(names(rig.grid.cards()), (std::vector<QString>{QStringLiteral("Alder")}));
    EXPECT_EQ(rig.pagesAsked(), (std::vector<qint64>{1}));
    EXPECT_TRUE(rig.world.stored.empty());
}

TEST(BrowseDownloaded, AChoiceMadeWhileTheSnapshotIsReadWins)
{
    BrowseRig rig;
    rig.world.remembered = std::nullopt;
    rig.world.snapshot = snapshotOf(200, 0);
    rig.grid.start();
    // The clock has not moved since start, so the snapshot is still pending. Its 200 films would
    // turn the filter on if the late answer were allowed to overrule the user.
    rig.grid.setDownloaded(false); // before the snapshot's answer
    rig.clock->advance(100);
    EXPECT_FALSE(rig.grid.downloaded());
    EXPECT_EQ(rig.pagesAsked(), (std::vector<qint64>{1}));
}

TEST(BrowseDownloaded, ACompletedOrDeletedDownloadRebuildsTheFilteredGrid)
{
    BrowseRig rig;
    rig.world.remembered = true;
    rig.world.completed = {completedJob(1, "movie", "Alder")};
    // Reported before start, this gives the grid a count to compare with, so the same 1 later on
    // is no change.
    rig.grid.completedCounted(1);
    rig.grid.start();
    rig.clock->advance(100);
    ASSERT_EQ(rig.grid.cards().size(), 1);

    // A progress tick elsewhere leaves the count alone: nothing reloads.
    const int g = rig.grid.generation();
    rig.grid.completedCounted(1);
    EXPECT_EQ(rig.grid.generation(), g);

    // The list changes before the count is reported, because the rebuild triggered by the count
    // reads the completed downloads again.
    rig.world.completed.push_back(completedJob(2, "movie", "Birch"));
    rig.grid.completedCounted(2);
    rig.clock->advance(100);
    EXPECT_EQ(names(rig.grid.cards()),
              (std::vector<QString>{QStringLiteral("Alder"), QStringLiteral("Birch")}));

    rig.world.completed.erase(rig.world.completed.begin());
    // A falling count rebuilds as well: from 2 to 1, with "Alder" gone.
    rig.grid.completedCounted(1);
    rig.clock->advance(100);
    EXPECT_EQ(names(rig.grid.cards()), (std::vector<QString>{QStringLiteral("Birch")}));

    // With the filter off the server's grid does not follow the downloads.
    rig.grid.setDownloaded(false);
    rig.clock->advance(100);
    // Read after the server's page has arrived, so that loading cannot be mistaken for a reaction
    // to the count.
    const int off = rig.grid.generation();
    // The last count was 1, so 5 is a real change and only the filter being off keeps the grid
    // still.
    rig.grid.completedCounted(5);
    EXPECT_EQ(rig.grid.generation(), off);
    EXPECT_TRUE(rig.world.asked.size() == 1);
}

} // namespace
} // namespace ombla::browse_test
