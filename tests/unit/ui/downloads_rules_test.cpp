// The downloads page's rules: tile texts and controls by job state, the
// header's buttons, the finished downloads grouped by title, the storage
// bar's weights and the episode watch bar; and the drive figures' 30 s
// refresh while they are watched.

#include "core/scheduler.h"
#include "state/disk_space_entry.h"
#include "state/disk_usage_entry.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "ui/catalog/title_rules.h"
#include "ui/downloads/downloads_rules.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// The id packs season and number, so S02E01 becomes 201 and ids stay distinct for episode numbers
// below 100. All episodes share title 7, which is what puts them in one group.
FileSnapshot episodeFile(int season, int number, std::optional<QString> name = {})
{
    FileSnapshot f;
    f.mediaFileId = season * 100 + number;
    f.titleId = 7;
    f.kind = QStringLiteral("show");
    f.titleName = QStringLiteral("Dark");
    f.year = 2017;
    f.seasonNumber = season;
    f.episodeNumber = number;
    f.episodeName = name;
    f.size = 1000;
    return f;
}

// Leaves kind and the episode fields at their defaults. The size of 2048 bytes reads as exactly
// 2.0 KB, and two such files as 4.0 KB.
FileSnapshot filmFile(qint64 titleId, qint64 fileId, std::optional<QString> quality = {})
{
    FileSnapshot f;
    f.mediaFileId = fileId;
    f.titleId = titleId;
    f.titleName = QStringLiteral("Arrival");
    f.year = 2016;
    f.qualityLabel = quality;
    f.size = 2048;
    return f;
}

DownloadJob jobOf(FileSnapshot file, DownloadStatus status)
{
    DownloadJob j;
    // The id must be built before the next line moves the file away.
    j.id = QStringLiteral("job-%1").arg(file.mediaFileId);
    j.file = std::move(file);
    j.status = status;
    return j;
}

TEST(DownloadTexts, TitleAndSubtitleByKind)
{
    auto noYear = filmFile(1, 1);
    noYear.year.reset();
    // The second row passes a name that is present but empty, the third passes no name at all;
    // neither may leave a dangling separator after the episode code.
    struct Case
    {
        FileSnapshot file;
        QString title;
        QString subtitle;
    } cases[] = {
        {episodeFile(1, 2, QStringLiteral("Lies")), "Dark", "S01E02 · Lies"},
        {episodeFile(1, 2, QString()), "Dark", "S01E02"},
        {episodeFile(0, 1), "Dark", "S00E01"},
        {filmFile(1, 1, QStringLiteral("1080p")), "Arrival (2016)", "1080p"},
        {noYear, "Arrival", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(downloadTitle(c.file), c.title);
        EXPECT_EQ(downloadSubtitle(c.file), c.subtitle) << c.title.toStdString();
    }
}

TEST(QueueTileRules, ErrorColourLastErrorAndMainControlByState)
{
    struct Case
    {
        DownloadStatus status;
        std::optional<QString> code;
        bool inError;
        bool errorShown;
        QString control;
    } cases[] = {
        {DownloadStatus::queued, {}, false, false, "pause"},
        {DownloadStatus::downloading, {}, false, false, "pause"},
        {DownloadStatus::waiting, {}, false, true, "pause"},
        {DownloadStatus::paused, {}, false, false, "resume"},
        {DownloadStatus::paused, QStringLiteral("disk_full"), true, true, "resume"},
        {DownloadStatus::paused, QStringLiteral("auth"), true, true, "signIn"},
        {DownloadStatus::failed, {}, true, true, "retry"},
    };
    for (const auto& c : cases) {
        auto j = jobOf(filmFile(1, 1), c.status);
        j.errorCode = c.code;
        // Every case carries the same message, so whether the error line shows depends on the
        // status and code alone. A waiting job shows it without counting as in error, while a
        // queued, downloading or plainly paused one hides it.
        j.lastError = QStringLiteral("The server said no.");
        const auto row = QueueRow::of(j);
        const auto label =
            wireName(c.status).toStdString() + "/" + c.code.value_or("-").toStdString();
        EXPECT_EQ(row.inError, c.inError) << label;
        EXPECT_EQ(row.errorLine.isEmpty(), !c.errorShown) << label;
        EXPECT_EQ(row.control, c.control) << label;
        EXPECT_EQ(row.waiting, c.status == DownloadStatus::waiting) << label;
    }
}

TEST(QueueTileRules, SpeedAndTimeLeftOnlyWhileMoving)
{
    // 5 MB remain at 1 MB/s, which is about five seconds and so reads as less than a minute.
    auto j = jobOf(filmFile(1, 1), DownloadStatus::downloading);
    j.file.size = 10 * 1024 * 1024;
    j.bytesDone = 5 * 1024 * 1024;
    j.speed = 1024 * 1024;
    const auto moving = QueueRow::of(j);
    EXPECT_EQ(moving.statusText,
              QStringLiteral("Downloading 50% · 1.0 MB/s · less than a minute left"));
    EXPECT_EQ(moving.bytesLine, QStringLiteral("5.0 MB of 10.0 MB"));
    // With no speed there is nothing to divide the remaining bytes by, so both the speed and the
    // time left drop out and the percentage stays.
    j.speed = 0;
    EXPECT_EQ(QueueRow::of(j).statusText, QStringLiteral("Downloading 50%"));
    EXPECT_EQ(QueueRow::of(j).cancelMessage,
              QStringLiteral("Arrival will be removed, along with what has downloaded so far."));
}

TEST(DownloadsHeader, ButtonsByTheQueue)
{
    using S = DownloadStatus;
    // In the expected pairs the first flag is set by a downloading or waiting job, the second by a
    // paused one. Failed jobs set neither, and an empty queue gives the same result as a queue of
    // failures.
    struct Case
    {
        std::vector<S> active;
        HeaderButtons expected;
    } cases[] = {
        {{S::downloading, S::paused}, {true, true}},
        {{S::waiting}, {true, false}},
        {{S::failed, S::failed}, {false, false}},
        {{}, {false, false}},
        {{S::paused}, {false, true}},
    };
    for (const auto& c : cases) {
        std::vector<DownloadJob> jobs;
        for (auto s : c.active)
            jobs.push_back(jobOf(filmFile(1, static_cast<qint64>(jobs.size())), s));
        EXPECT_EQ(headerButtons(jobs), c.expected) << jobs.size();
    }
}

TEST(CompletedGroups, SeriesCountAndEpisodeOrder)
{
    // 1000 bytes divided by 1024 is 0.98, shown as 1.0 KB. The series heading omits the year
    // although the snapshot has 2017, unlike a film's.
    const auto one = completedGroups({jobOf(episodeFile(1, 3), DownloadStatus::completed)});
    ASSERT_EQ(one.size(), 1);
    EXPECT_EQ(one[0].info, QStringLiteral("1 episode · 1.0 KB"));
    EXPECT_EQ(one[0].heading, QStringLiteral("Dark"));

    // Season 2 is passed first to show that rows are sorted by season and episode, not kept in
    // queue order.
    const auto two = completedGroups(
        {jobOf(episodeFile(2, 1), DownloadStatus::completed),
         jobOf(episodeFile(1, 4, QStringLiteral("Truths")), DownloadStatus::completed)});
    ASSERT_EQ(two.size(), 1);
    EXPECT_EQ(two[0].info, QStringLiteral("2 episodes · 2.0 KB"));
    ASSERT_EQ(two[0].rows.size(), 2);
    EXPECT_EQ(two[0].rows[0].label, QStringLiteral("S01E04 · Truths"));
    EXPECT_EQ(two[0].rows[1].label, QStringLiteral("S02E01"));
}

TEST(CompletedGroups, FilmsQualityAndTwoVersionsInOneGroup)
{
    const auto plain = completedGroups({jobOf(filmFile(5, 50), DownloadStatus::completed)});
    ASSERT_EQ(plain.size(), 1);
    EXPECT_EQ(plain[0].info, QStringLiteral("2.0 KB"));
    EXPECT_EQ(plain[0].heading, QStringLiteral("Arrival (2016)"));

    // Queue order: the 4K file first, another title between the versions.
    auto other = filmFile(6, 60);
    other.titleName = QStringLiteral("Her");
    // Groups stand in the order their title first appears, so title 5 leads and its second version
    // joins it from behind title 6. The quality in the info is the first file's, while the size
    // sums both: 2048 + 2048 bytes is 4.0 KB.
    const auto groups = completedGroups(
        {jobOf(filmFile(5, 51, QStringLiteral("4K")), DownloadStatus::completed),
         jobOf(other, DownloadStatus::completed),
         jobOf(filmFile(5, 52, QStringLiteral("1080p")), DownloadStatus::completed)});
    ASSERT_EQ(groups.size(), 2);
    EXPECT_EQ(groups[0].titleId, 5);
    EXPECT_EQ(groups[1].titleId, 6);
    EXPECT_EQ(groups[0].info, QStringLiteral("4K · 4.0 KB"));
    EXPECT_EQ(groups[0].first().mediaFileId, 51);
    // The message gives the size of this one file, not the group's 4.0 KB.
    EXPECT_EQ(groups[0].first().deleteMessage,
              QStringLiteral("Arrival (2.0 KB) will be removed from this computer. You can "
                             "download it again anytime."));

    // Deleting the first version brings the next one forward.
    const auto after = completedGroups(
        {jobOf(other, DownloadStatus::completed),
         jobOf(filmFile(5, 52, QStringLiteral("1080p")), DownloadStatus::completed)});
    // Title 6 now appears first in the queue, so title 5 has moved to index 1.
    EXPECT_EQ(after[1].first().mediaFileId, 52);
    EXPECT_EQ(after[1].info, QStringLiteral("1080p · 2.0 KB"));
}

TEST(StorageBarRules, WeightsAndLegend)
{
    constexpr qint64 TB = 1024LL * 1024 * 1024 * 1024;
    constexpr qint64 MB = 1024LL * 1024;
    // DiskSpace takes free bytes, then total. Weights are thousandths of the drive: 1 MB of 1 TB
    // is about 0.001, raised to 4 so the sliver stays visible. The three weights may therefore add
    // up to more than 1000.
    const auto sliver = storageView(DiskSpace{TB / 2, TB}, MB);
    EXPECT_TRUE(sliver.known);
    EXPECT_EQ(sliver.appWeight, 4);
    EXPECT_EQ(sliver.freeWeight, 500);
    EXPECT_EQ(sliver.otherWeight, 500);
    EXPECT_EQ(sliver.appText, QStringLiteral("Ombla · 1.0 MB"));

    // The minimum of 4 applies only when something is downloaded; zero bytes get zero weight.
    const auto none = storageView(DiskSpace{TB, TB}, 0);
    EXPECT_EQ(none.appWeight, 0);
    EXPECT_EQ(none.freeWeight, 1000);

    // More downloads than the drive says is taken: other files clamp at 0.
    const auto over = storageView(DiskSpace{600, 1000}, 700);
    EXPECT_EQ(over.otherWeight, 0);
    EXPECT_EQ(over.otherText, QStringLiteral("Other files · 0 B"));

    // A drive with a total of 0 counts as unreadable, just like no reading at all. The app's own
    // text survives because it needs only the downloaded bytes, not the drive's figures.
    for (const auto& unreadable : {std::optional<DiskSpace>(), std::optional(DiskSpace{0, 0})}) {
        const auto v = storageView(unreadable, MB);
        EXPECT_FALSE(v.known);
        EXPECT_EQ(v.appWeight + v.otherWeight + v.freeWeight, 0);
        EXPECT_EQ(v.appText, QStringLiteral("Ombla · 1.0 MB"));
        EXPECT_TRUE(v.otherText.isEmpty());
        EXPECT_TRUE(v.freeText.isEmpty());
    }
}

TEST(EpisodeWatchBar, ShowsAboveOnePercentAndFullWhenCompleted)
{
    // The duration is 1000 s, so a position of 500 gives 0.5. Completion fills the bar but does
    // not override the threshold: 20 s is 2 % and shows full, while position 0 shows no bar even
    // when completed.
    struct Case
    {
        double position;
        bool completed;
        std::optional<double> bar;
    } cases[] = {
        {5, false, std::nullopt}, // 0.5 %
        {500, false, 0.5},
        {20, true, 1.0},         // completed past 1 %
        {0, true, std::nullopt}, // completed at position 0
    };
    for (const auto& c : cases) {
        models::WatchState w;
        w.positionS = c.position;
        w.durationS = 1000;
        w.completed = c.completed;
        EXPECT_EQ(episodeWatchBar(w), c.bar) << c.position;
    }
    EXPECT_EQ(episodeWatchBar(std::nullopt), std::nullopt);
}

// Answers each query with the same fixed figures and records the folder asked for, so the length
// of folders is the number of reads and its last entry tells which folder was read.
class CountingDisk final : public DiskSpaceProvider
{
public:
    QCoro::Task<std::optional<DiskSpace>> query(QString folder) override
    {
        folders.push_back(folder);
        co_return DiskSpace{100, 1000};
    }
    QStringList folders;
};

TEST(DiskUsageEntry, RefreshesEvery30sWhileWatchedAndFollowsTheFolder)
{
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    // The test keeps its own pointer to the concrete type to inspect folders, while the registry
    // gets the same object through its base type.
    auto disk = std::make_shared<CountingDisk>();
    reg::Registry registry({
        reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
        reg::overrideValue(diskSpaceProvider, std::shared_ptr<DiskSpaceProvider>(disk)),
    });
    const QString videos = dir.filePath(QStringLiteral("videos"));
    // Set before anyone listens, so the first read already has a chosen folder.
    registry.holder(prefsProvider).update([&](const AppPrefs& p) {
        return p.copyWith({.downloadDir = videos});
    });
    // Moves virtual time, lets the registry settle, then runs the work that has come due. step(0)
    // passes no time and only lets pending work finish.
    const auto step = [&](qint64 ms) {
        clock->advance(ms);
        registry.flush();
        clock->runDue();
    };
    {
        // The callback is empty because only the subscription matters: it lasts until the end of
        // this block.
        auto watching = registry.listen(diskUsageProvider, [](const auto&, const auto&) {});
        step(0);
        ASSERT_EQ(disk->folders.size(), 1);
        EXPECT_EQ(registry.read(diskUsageProvider).value->value(), (DiskSpace{100, 1000}));
        // One millisecond short of the interval brings no read; the next millisecond brings the
        // second one.
        step(kDiskUsageRefreshMs - 1);
        EXPECT_EQ(disk->folders.size(), 1);
        step(1);
        EXPECT_EQ(disk->folders.size(), 2);
        step(kDiskUsageRefreshMs);
        EXPECT_EQ(disk->folders.size(), 3);

        // A new folder is read at once, and its 30 s start again.
        const QString other = dir.filePath(QStringLiteral("elsewhere"));
        registry.holder(prefsProvider).update([&](const AppPrefs& p) {
            return p.copyWith({.downloadDir = other});
        });
        step(0);
        // Three reads of the first folder plus one of the new one, with no time passed since the
        // change.
        ASSERT_EQ(disk->folders.size(), 4);
        EXPECT_EQ(disk->folders.last(), other);
        step(kDiskUsageRefreshMs - 1);
        EXPECT_EQ(disk->folders.size(), 4);
    }
    // Nobody watches: the entry goes and with it the timer.
    step(0);
    EXPECT_FALSE(registry.contains(diskUsageProvider));
    // Five whole intervals would add reads if a timer were still running, so the count staying at
    // 4 shows that it stopped.
    step(5 * kDiskUsageRefreshMs);
    EXPECT_EQ(disk->folders.size(), 4);
}

} // namespace
} // namespace ombla::test
