// Housekeeping of the download folder: finished downloads found on disk
// taken in by their metadata files, and watched ones deleted after a week.

#include "services/library_maintenance.h"

#include "core/json_file.h"
#include "downloads/download_names.h"
#include "services/watch_store.h"
#include "state/prefs_entries.h"
#include "support/async_test.h"
#include "unit/downloads/engine_fixture.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// 24 x 60 x 60 x 1000 milliseconds.
constexpr qint64 kDayMs = 86'400'000;

// Creates the folders above the file as well and replaces earlier contents. The assertion leaves
// only this helper: a failure is recorded, but the calling test goes on.
void touch(const QString& path, const QByteArray& bytes = "video")
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    f.write(bytes);
}

// Set prefs and watched before calling maintenance(), which hands them to the registry it builds;
// the service then works on the fixture's own engine, so tests can inspect the jobs directly.
struct Maintenance : EngineFixture
{
    AppPrefs prefs;
    WatchMap watched;
    std::unique_ptr<reg::Registry> registry;

    Maintenance() { make(); }

    std::shared_ptr<LibraryMaintenance> maintenance()
    {
        // Taken at the call and not in the constructor, so a root changed by the test in between
        // still counts.
        prefs.downloadDir = root();
        // The fixture keeps owning the engine. The empty deleter makes this pointer a mere loan;
        // with the default one the engine would be destroyed twice.
        std::shared_ptr<DownloadEngine> shared(engine.get(), [](DownloadEngine*) {});
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(engineProvider, shared), reg::overrideValue(prefsProvider, prefs),
            reg::overrideValue(watchStoreProvider, watched)});
        return registry->read(libraryMaintenanceProvider);
    }

    // A metadata file as finishing writes it, in the folder.
    void writeMeta(const QString& folder, const FileSnapshot& file,
                   const char* completedAt = "2025-12-01T10:00:00Z") const
    {
        // The snapshot's own fields lie at the top level, with the three keys of the finished
        // download added beside them.
        Json meta = file.toJson();
        meta["version"] = 1;
        meta["download_id"] = "old";
        meta["completed_at"] = completedAt;
        QDir().mkpath(folder);
        // The metadata file shares the video's base name. Only the last suffix is cut, so
        // "a.b.mkv" gives "a.b.omblameta.json".
        const QString base =
            QFileInfo(sanitizeFileName(file.fileName, "video.mkv")).completeBaseName();
        JsonFile::writeSync(QDir(folder).filePath(base + ".omblameta.json"), meta);
    }

    void watchedAgo(qint64 mediaFileId, qint64 agoMs, bool completed = true)
    {
        models::WatchState s;
        s.mediaFileId = mediaFileId;
        s.durationS = 100;
        s.positionS = completed ? 100 : 40;
        s.completed = completed;
        // Age is measured from the fixture's clock, so a row can sit exactly on the limit. The
        // field is in microseconds, hence the factor 1000.
        s.updatedAtUs = (clock->wallMs() - agoMs) * 1000;
        watched.put(s);
    }
};

// Each folder fails a different condition except Up, the only one with a video, readable metadata
// and no job for its media file.
TEST(LibraryMaintenanceAdopt, TakesInOnlyFinishedFilesWithoutAJobAndOnlyOnce)
{
    Maintenance m;
    const QString movies = m.root() + "/Movies";
    // Found and taken in, with its time of completion.
    FileSnapshot up = EngineFixture::film(1, "Up");
    touch(movies + "/Up/Up.mkv");
    m.writeMeta(movies + "/Up", up, "2025-12-01T10:00:00Z");
    // The video was deleted by hand.
    m.writeMeta(movies + "/Gone", EngineFixture::film(2, "Gone"));
    // The media file already has a job.
    m.engine->enqueue(EngineFixture::film(3, "Busy"));
    touch(movies + "/Busy/Busy.mkv");
    m.writeMeta(movies + "/Busy", EngineFixture::film(3, "Busy"));
    // Not metadata at all.
    touch(movies + "/Bad/Bad.mkv");
    // Two ways to be no metadata: text that does not parse, and valid JSON that is a list and not
    // an object. Neither may stop the scan.
    touch(movies + "/Bad/Bad.omblameta.json", "{not json");
    touch(movies + "/List/List.omblameta.json", "[1, 2]");

    auto maintenance = m.maintenance();
    EXPECT_EQ(run(maintenance->adoptExisting()), 1);
    const auto job = m.engine->jobForMediaFile(1);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->status, DownloadStatus::completed);
    EXPECT_EQ(job->destPath, movies + "/Up/Up.mkv");
    // The time comes from the metadata and not from the moment of adoption.
    EXPECT_EQ(job->completedAt, parseUtcTime("2025-12-01T10:00:00Z"));
    EXPECT_FALSE(m.engine->jobForMediaFile(2));
    EXPECT_EQ(m.engine->jobForMediaFile(3)->status, DownloadStatus::downloading);
    // Up, just adopted, and Busy, enqueued before.
    EXPECT_EQ(m.engine->jobs().size(), 2u);

    EXPECT_EQ(run(maintenance->adoptExisting()), 0) << "a second run adopts nothing";
    EXPECT_EQ(m.engine->jobs().size(), 2u);
}

TEST(LibraryMaintenanceAdopt, AHostileFileNameStaysInsideItsFolder)
{
    // Joined as it stands, "../x" leads from Movies/Film to Movies/x, "a/b" one level deeper, and
    // the last name to a place above the download folder.
    for (const char* name : {"../x", "C:\\x", "a/b", "../../../etc/passwd"}) {
        SCOPED_TRACE(name);
        Maintenance m;
        const QString folder = m.root() + "/Movies/Film";
        FileSnapshot file = EngineFixture::film(1, "Film");
        file.fileName = QString::fromLatin1(name);
        // A file where the raw name would lead, outside the folder.
        touch(QDir::cleanPath(folder + "/" + file.fileName));
        // The expected path uses the same function and fallback name as the metadata helper, so
        // this test does not fix how a name is cleaned. The folder check below holds without
        // relying on that function.
        const QString inside = QDir(folder).filePath(sanitizeFileName(file.fileName, "video.mkv"));
        touch(inside);
        // Written without version, download id or completion time: a bare snapshot is enough for
        // adoption.
        JsonFile::writeSync(folder + "/Film.omblameta.json", file.toJson());

        EXPECT_EQ(run(m.maintenance()->adoptExisting()), 1);
        const auto job = m.engine->jobForMediaFile(1);
        ASSERT_TRUE(job);
        EXPECT_EQ(QFileInfo(job->destPath).absolutePath(), folder);
        EXPECT_EQ(job->destPath, inside);
    }
}

TEST(LibraryMaintenanceAdopt, NoDownloadFolderAdoptsNothing)
{
    Maintenance m;
    // A path that was never created; the scan must return 0 and not fail. It is set before
    // maintenance() reads the root.
    m.rootOverride = m.dir.filePath("nowhere");
    EXPECT_EQ(run(m.maintenance()->adoptExisting()), 0);
}

TEST(LibraryMaintenanceCleanup, DeletesWhatWasWatchedAWeekAgoButNeverTheOnlyCopy)
{
    struct Row
    {
        const char* name;
        qint64 agoMs;
        bool watchedToTheEnd;
        bool localVersion;
        bool imported;
        // The outcome with automatic deletion switched on; with it off every row stays.
        bool deleted;
    };
    // The limit is inclusive: 604,800,000 ms is deleted, 60,000 ms less is kept. An imported file
    // is deleted too, unless it is also a local version, which is then the only copy of that
    // version.
    const std::vector<Row> rows{
        {"exactly 7 x 24 h ago", 7 * kDayMs, true, false, false, true},
        {"a minute less", 7 * kDayMs - 60'000, true, false, false, false},
        {"months ago", 90 * kDayMs, true, false, false, true},
        {"only half watched", 90 * kDayMs, false, false, false, false},
        {"an imported exact copy", 90 * kDayMs, true, false, true, true},
        {"an imported other version", 90 * kDayMs, true, true, true, false},
    };
    // Runs the same rows with the setting off and on, each time with a new folder and engine.
    for (const bool on : {false, true}) {
        Maintenance m;
        m.prefs.autoDeleteWatched = on;
        std::vector<QString> videos;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const Row& row = rows[i];
            FileSnapshot file = EngineFixture::film(qint64(i + 1), row.name);
            file.localVersion = row.localVersion;
            file.imported = row.imported;
            // Folders are numbered from 0 and media ids from 1, so row 0 has the file 0/0.mkv and
            // the id 1.
            const QString video = m.root() + QStringLiteral("/Movies/%1/%1.mkv").arg(i);
            touch(video);
            ASSERT_TRUE(m.engine->adoptCompleted(file, video));
            m.watchedAgo(file.mediaFileId, row.agoMs, row.watchedToTheEnd);
            videos.push_back(video);
        }
        // Never watched, and one not finished yet.
        m.engine->adoptCompleted(EngineFixture::film(50, "Unwatched"), m.root() + "/u.mkv");
        m.engine->enqueue(EngineFixture::film(60, "Running"));
        // Its watch state alone would qualify for deletion, so only the unfinished download keeps
        // this job.
        m.watchedAgo(60, 90 * kDayMs);

        // 3 with the setting on, from the first, third and fifth rows, and 0 with it off.
        int expected = 0;
        for (const Row& row : rows)
            expected += on && row.deleted;
        EXPECT_EQ(run(m.maintenance()->cleanupWatched()), expected);
        for (std::size_t i = 0; i < rows.size(); ++i) {
            SCOPED_TRACE(std::string(rows[i].name) + (on ? ", on" : ", off"));
            const bool gone = on && rows[i].deleted;
            // Job and video have to go together; a job without its file, or a file without its
            // job, fails one of these two checks.
            EXPECT_EQ(!m.engine->jobForMediaFile(qint64(i + 1)), gone);
            EXPECT_EQ(!QFile::exists(videos[i]), gone);
        }
        EXPECT_TRUE(m.engine->jobForMediaFile(50));
        EXPECT_TRUE(m.engine->jobForMediaFile(60));
    }
}

} // namespace
} // namespace ombla::test
