// The import controller against the test server: matching in batches, the
// rows' outcomes, and files placed in the library as finished downloads.

#include "integration/services/import_world.h"

#include "downloads/download_names.h"

#include <sys/stat.h>

namespace ombla::test {
namespace {

using namespace import_text;

// A rename keeps a file's inode and a copy gets a new one, so comparing the number before and
// after an import tells a move from a copy. Returns 0 when the file cannot be examined, for
// instance when it does not exist.
ino_t inodeOf(const QString& path)
{
    struct stat st
    {
    };
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? st.st_ino : 0;
}

// The real disk, with every call counted; a copy can be spoiled a given
// number of times (its first byte flipped after it is in place), and
// renames can be refused as if the target lay on another volume.
class CountingFileOps final : public ImportFileOps
{
public:
    RealImportFileOps real;
    int renames = 0;
    int copies = 0;
    int spoil = 0;
    bool otherVolume = false;

    QCoro::Task<bool> tryRename(QString from, QString to) override
    {
        // Counted before the refusal, so a rename that is turned down still shows up as an
        // attempt.
        ++renames;
        // False tells the caller that the file was not moved, which makes it fall back to copying.
        if (otherVolume)
            co_return false;
        co_return co_await real.tryRename(from, to);
    }
    QCoro::Task<void> copy(QString from, QString to, Progress onProgress) override
    {
        ++copies;
        // The real copy ends normally before the byte is changed, so the caller hears of no error
        // and only reading the target again can reveal the damage.
        co_await real.copy(from, to, std::move(onProgress));
        if (spoil > 0) {
            --spoil;
            QFile f(to);
            if (f.open(QIODevice::ReadWrite)) {
                char c = 0;
                f.getChar(&c);
                // Reading the byte moved the position to 1; without going back, the second byte
                // would be overwritten instead.
                f.seek(0);
                // XOR with a value other than zero changes any byte, so 0x00 becomes 0x5a. The
                // file's size stays the same, and a check of the size alone would miss it.
                f.putChar(char(c ^ 0x5a));
            }
        }
    }
    QCoro::Task<void> deleteFile(QString path) override { co_await real.deleteFile(path); }
};

// Gives the number of files in each match request, in the order the server got them. They are text
// so that a test can compare the whole list at once, such as "200", "200", "50".
QStringList matchBatchSizes(TestServer& server)
{
    QStringList out;
    for (const Json& r : server.requests(QStringLiteral("/api/media/match")))
        out << QString::number(r["json"]["files"].size());
    return out;
}

TEST(ImportController, MatchesInBatchesOf200AndKeepsTheEarlierBatchesWhenOneFails)
{
    // Batching is about rows, not sizes: small videos under a small lower
    // limit and fingerprint keep 450 rows from hashing 3.6 GB per case.
    const ImportConfig small{.minSizeBytes = 4096, .fingerprintBytes = 4096};
    QTemporaryDir files;
    QStringList paths;
    for (int i = 0; i < 450; ++i) {
        // The number is padded to three digits so that order by name equals order by number: v002
        // comes before v010. The folder is added as a whole, and the loop below compares rows[i]
        // with paths[i].
        const QString p = files.filePath(QStringLiteral("v%1.mkv").arg(i, 3, 10, QChar(u'0')));
        // Each file starts with its own number, so no two have the same content. Its 12288 bytes
        // lie above the lower limit of 4096, or the file would not count as a video to import.
        writeSparse(p, QByteArray::number(i), 3 * 4096);
        paths << p;
    }
    struct Case
    {
        const char* name;
        Json rule; // on the second request
        QStringList batches;
        std::optional<QString> error;
    };
    // "skip": 1 lets the first batch through and hits the second. The failed batch still appears
    // in the expected list because the server received it, but the last 50 files are not asked
    // about any more. An answer with an error status and no answer at all give different messages.
    const std::vector<Case> cases{
        {"all answered", Json(), {"200", "200", "50"}, std::nullopt},
        {"an answer with a status",
         Json{{"path", "/api/media/match"},
              {"skip", 1},
              {"status", 503},
              {"body", {{"error", "busy"}, {"message", "Busy."}}}},
         {"200", "200"},
         kMatchFailed},
        {"no answer",
         // Every attempt of the second batch: Qt sends a request again when
         // the connection closes before it read the answer's head.
         Json{{"path", "/api/media/match"}, {"skip", 1}, {"close_after_bytes", 0}, {"times", 3}},
         {"200", "200"},
         kNoServer},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImportWorld w({}, nullptr, small);
        // A null rule means the server answers normally, so none is queued.
        if (!c.rule.is_null())
            w.server->next(c.rule);
        w.add({files.path()});
        EXPECT_EQ(w.state().phase, ImportPhase::review);
        // All 450 files are fingerprinted even when a batch fails, and the phase still becomes
        // review, so a failed match does not end the import.
        EXPECT_EQ(w.state().fingerprinted, 450);
        EXPECT_EQ(matchBatchSizes(*w.server), c.batches);
        EXPECT_EQ(w.state().error, c.error);
        // When the second batch fails, rows 0 to 199 keep their kind and the other 250 have none.
        const int matched = c.error ? 200 : 450;
        for (int i = 0; i < 450; ++i) {
            const ImportRow& row = w.state().rows[i];
            // Stops at the first wrong path, since checks by index mean nothing once the order is
            // off.
            ASSERT_EQ(row.path, paths[i]);
            EXPECT_EQ(row.kind.has_value(), i < matched) << i;
        }
        // The unmatched rows are skipped, and nothing of it reaches the disk.
        w.importAll();
        // The same holds when all 450 rows were answered: having a kind is not enough to be
        // imported.
        EXPECT_EQ(w.state().summary(), QStringLiteral("Imported 0 · Skipped 450"));
    }
}

TEST(ImportController, AnExactMatchMovedOnOneVolumeIsOneRenameAndAFinishedDownload)
{
    auto ops = std::make_shared<CountingFileOps>();
    ImportWorld w({}, ops);
    // The upper-case suffix and the odd name must not survive: the placed file is named after the
    // library's file, Alpha.mkv.
    const QString source = w.dir.filePath("usb/Some Name.MKV");
    writeFileOf(source, libraryBytes(kFilmFile));
    // Has to be read before the import, because the source is gone afterwards.
    const ino_t inode = inodeOf(source);
    w.add({w.dir.filePath("usb")});
    ASSERT_EQ(w.state().rows.size(), 1);
    EXPECT_EQ(w.row(source).kind, ImportKind::exact);
    EXPECT_EQ(w.state().toImport(), 1);

    w.importAll();
    EXPECT_EQ(w.state().phase, ImportPhase::done);
    EXPECT_EQ(w.row(source).status, ImportRowStatus::imported);
    EXPECT_EQ(w.row(source).message, kImported);
    EXPECT_EQ(w.state().summary(), QStringLiteral("Imported 1"));
    // One rename and no copy: on a single volume the data is not written again.
    EXPECT_EQ((std::pair{ops->renames, ops->copies}), (std::pair{1, 0}));
    EXPECT_FALSE(QFile::exists(source));

    const auto job = w.engine()->jobForMediaFile(kFilmFile);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->status, DownloadStatus::completed);
    EXPECT_EQ(QFileInfo(job->destPath).fileName(), QStringLiteral("Alpha.mkv"));
    EXPECT_TRUE(job->destPath.startsWith(w.root));
    // The same inode shows that this is the very file that lay in the source folder.
    EXPECT_EQ(inodeOf(job->destPath), inode);
    EXPECT_TRUE(job->file.imported);
    EXPECT_FALSE(job->file.localVersion);

    // The metadata file beside the video repeats what the job says about its origin, so the two
    // are checked against each other.
    const auto meta = json::parse(readAll(metaPathFor(job->destPath)));
    ASSERT_TRUE(meta);
    EXPECT_EQ((*meta)["version"], 1);
    EXPECT_EQ((*meta)["imported"], true);
    EXPECT_EQ((*meta)["local_version"], false);
    EXPECT_EQ((*meta)["media_file_id"], kFilmFile);
    EXPECT_TRUE((*meta)["download_id"].is_string());
    // The server's own subtitle is fetched; the one on another origin never is.
    EXPECT_EQ(readAll(QString(job->destPath).replace(".mkv", ".eng.srt")), kSubtitle);
    EXPECT_FALSE(QFile::exists(QString(job->destPath).replace(".mkv", ".fra.srt")));

    const auto events = w.outbox("download_completed");
    ASSERT_EQ(events.size(), 1u);
    const Json& p = events[0]["payload"];
    EXPECT_EQ(p["media_file_id"], kFilmFile);
    EXPECT_EQ(p["download_id"], json::str(job->id));
    EXPECT_EQ(p["imported"], true);
    // The event leaves local_version out for an exact match, while the metadata file writes it as
    // false.
    EXPECT_FALSE(p.contains("local_version"));
    EXPECT_EQ(p["bytes_total"], kBigFile);
}

TEST(ImportController, AGuessImportsOnlyWithItsLinkAndOnlyWithAFileToLinkTo)
{
    ImportWorld w;
    const QString linked = w.dir.filePath("usb/beta-local.MKV");
    const QString lonely = w.dir.filePath("usb/unknown.mp4");
    // Synthetic bytes that belong to no library file, so neither file can be an exact match.
    writeFileOf(linked, syntheticBytes(9001, 0, kBigFile));
    writeFileOf(lonely, syntheticBytes(9002, 0, kBigFile));
    // The guesses must be set before add(), which does the matching. The second has no media file,
    // so there is nothing it could be linked to.
    w.guessFor(linked, kOtherFile);
    w.guessFor(lonely, std::nullopt);
    w.add({w.dir.filePath("usb")});
    EXPECT_EQ(w.row(linked).kind, ImportKind::guess);
    EXPECT_EQ(w.row(lonely).kind, ImportKind::guess);
    EXPECT_EQ(w.row(lonely).message, kNothingToLink);
    // A guess does not count towards the import until its link is set.
    EXPECT_EQ(w.state().toImport(), 0);

    // Without its link a guess is skipped.
    w.importAll();
    EXPECT_EQ(w.state().summary(), QStringLiteral("Imported 0 · Skipped 2"));
    EXPECT_TRUE(QFile::exists(linked));

    // A new import, with the link set on both: only the one with a file goes.
    w.add({w.dir.filePath("usb")});
    // Links are set after add(), on the rows of the new import.
    w.controller().setLink(linked, true);
    w.controller().setLink(lonely, true);
    // The link on the file without a media file has no effect, so the count is 1 and not 2.
    EXPECT_EQ(w.state().toImport(), 1);
    w.importAll();
    EXPECT_EQ(w.row(linked).status, ImportRowStatus::linked);
    EXPECT_EQ(w.row(linked).message, kLinked);
    EXPECT_EQ(w.row(lonely).status, ImportRowStatus::skipped);
    // A linked file is counted apart from the imported ones, hence "Imported 0" although one file
    // was placed.
    EXPECT_EQ(w.state().summary(), QStringLiteral("Imported 0 · Linked 1 · Skipped 1"));

    const auto job = w.engine()->jobForMediaFile(kOtherFile);
    ASSERT_TRUE(job);
    EXPECT_EQ(QFileInfo(job->destPath).fileName(), QStringLiteral("Beta Cut.mkv"));
    // The bytes are the user's own and differ from the server's file, which is what this mark
    // records.
    EXPECT_TRUE(job->file.localVersion);
    EXPECT_EQ(readAll(job->destPath), syntheticBytes(9001, 0, kBigFile));
    const auto meta = json::parse(readAll(metaPathFor(job->destPath)));
    ASSERT_TRUE(meta);
    EXPECT_EQ((*meta)["local_version"], true);
    const auto events = w.outbox("download_completed");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]["payload"]["local_version"], true);
}

TEST(ImportController, AFileTheLibraryAlreadyHoldsIsNeverPlacedTwice)
{
    // A completed job: shown after matching.
    {
        ImportWorld w;
        const QString elsewhere = w.dir.filePath("old/Alpha.mkv");
        // The content is not the film's. The finished job for the media file id is what makes the
        // later row "already".
        writeFileOf(elsewhere, "done");
        FileSnapshot snap;
        snap.mediaFileId = kFilmFile;
        snap.titleId = 1;
        snap.fileName = QStringLiteral("Alpha.mkv");
        ASSERT_TRUE(w.engine()->adoptCompleted(snap, elsewhere));
        const QString source = w.dir.filePath("usb/a.mkv");
        writeFileOf(source, libraryBytes(kFilmFile));
        w.add({source});
        // Known right after matching, without importAll(): the engine already has a completed job
        // for this media file.
        EXPECT_EQ(w.row(source).status, ImportRowStatus::already);
        EXPECT_EQ(w.row(source).message, kAlready);
        EXPECT_EQ(w.state().toImport(), 0);
    }
    // Two copies of one file: the second finds the first's job.
    {
        ImportWorld w;
        const QString first = w.dir.filePath("usb/1.mkv");
        const QString second = w.dir.filePath("usb/2.mkv");
        writeFileOf(first, libraryBytes(kFilmFile));
        writeFileOf(second, libraryBytes(kFilmFile));
        // Copying is chosen so that both sources can be checked afterwards.
        w.controller().setMove(false);
        w.add({w.dir.filePath("usb")});
        // Both rows count during review because no job exists yet. The second is recognised only
        // while importing, after the first has made its job, so the look-up has to happen again
        // for each row at that point.
        EXPECT_EQ(w.state().toImport(), 2);
        w.importAll();
        EXPECT_EQ(w.row(first).status, ImportRowStatus::imported);
        EXPECT_EQ(w.row(second).status, ImportRowStatus::already);
        EXPECT_TRUE(QFile::exists(first)) << "a copy keeps its source";
        EXPECT_TRUE(QFile::exists(second));
        // The second copy must not report the same download again.
        EXPECT_EQ(w.outbox("download_completed").size(), 1u);
    }
    // A destination that is taken: nothing is touched.
    {
        auto ops = std::make_shared<CountingFileOps>();
        ImportWorld w({}, ops);
        // A film's place is the library root, then Movies, then the title with its year, then the
        // library's file name.
        const QString destination = w.root + "/Movies/Alpha Film (2020)/Alpha.mkv";
        // A file on disk without a job and with other content: the engine knows nothing of it, so
        // only looking at the destination itself can protect it.
        writeFileOf(destination, "someone else's");
        const QString source = w.dir.filePath("usb/a.mkv");
        writeFileOf(source, libraryBytes(kFilmFile));
        w.add({source});
        w.importAll();
        EXPECT_EQ(w.row(source).status, ImportRowStatus::already);
        EXPECT_EQ(w.row(source).message, kAlready);
        // The taken destination is noticed before any rename or copy is tried, and the source
        // stays where it was although moving is on.
        EXPECT_EQ((std::pair{ops->renames, ops->copies}), (std::pair{0, 0}));
        EXPECT_EQ(readAll(destination), "someone else's");
        EXPECT_EQ(readAll(source), libraryBytes(kFilmFile));
        // The foreign file must not be taken for the film, so no job is made for it.
        EXPECT_FALSE(w.engine()->jobForMediaFile(kFilmFile));
    }
}

TEST(ImportController, AFileAlreadyAtItsDestinationIsAdoptedWhereItLies)
{
    auto ops = std::make_shared<CountingFileOps>();
    ImportWorld w({}, ops);
    const QString destination = w.root + "/Movies/Alpha Film (2020)/Alpha.mkv";
    writeFileOf(destination, libraryBytes(kFilmFile));
    // Here the chosen file is itself the one at the destination. That makes it "imported" and not
    // "already", unlike a different file standing in that place.
    w.add({destination});
    w.importAll();
    EXPECT_EQ(w.row(destination).status, ImportRowStatus::imported);
    EXPECT_EQ((std::pair{ops->renames, ops->copies}), (std::pair{0, 0}));
    EXPECT_EQ(readAll(destination), libraryBytes(kFilmFile));
    const auto job = w.engine()->jobForMediaFile(kFilmFile);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->destPath, destination);
    // Adopting in place skips the file operations but still writes the metadata.
    EXPECT_TRUE(QFile::exists(metaPathFor(destination)));
}

TEST(ImportController, AnUnfinishedDownloadOfTheFileIsCancelledFirst)
{
    ImportWorld w;
    // The download stalls after its first bytes, so it is running when the
    // import comes.
    w.server->next(Json{{"path", "/files/501"}, {"sticky", true}, {"stall_after_bytes", 65536}});
    FileSnapshot snap;
    snap.mediaFileId = kFilmFile;
    snap.titleId = 1;
    snap.fileName = QStringLiteral("Alpha.mkv");
    snap.titleName = QStringLiteral("Alpha Film");
    snap.year = 2020;
    // The snapshot has the same media file id as the file imported below; by that id the import
    // can find this job.
    const DownloadJob queued = w.engine()->enqueue(snap);
    // Waits for the partial file, so the import meets a download that has really begun and has
    // something to clean up.
    ASSERT_TRUE(waitUntil([&]() { return QFile::exists(queued.partPath()); }));

    const QString source = w.dir.filePath("usb/a.mkv");
    writeFileOf(source, libraryBytes(kFilmFile));
    w.add({source});
    w.importAll();
    EXPECT_EQ(w.row(source).status, ImportRowStatus::imported);
    // The partial file and its state file both go, so nothing is left from which the old download
    // could be resumed.
    EXPECT_FALSE(QFile::exists(queued.partPath()));
    EXPECT_FALSE(QFile::exists(queued.statePath()));
    const auto job = w.engine()->jobForMediaFile(kFilmFile);
    ASSERT_TRUE(job);
    // The finished file belongs to a new job; the cancelled one is not turned into a completed
    // one.
    EXPECT_NE(job->id, queued.id);
    EXPECT_EQ(job->status, DownloadStatus::completed);
    EXPECT_EQ(readAll(job->destPath), libraryBytes(kFilmFile));
}

TEST(ImportController, EveryCopyIsCheckedAndABadSecondCopyKeepsTheSource)
{
    struct Case
    {
        int spoiled;
        ImportRowStatus status;
        int copies;
        bool sourceKept;
    };
    // With one spoiled copy the first fails its check, the second is good, and the source is then
    // deleted. With two, both fail, no third copy is tried, and the source stays.
    for (const Case c : {Case{1, ImportRowStatus::imported, 2, false},
                         Case{2, ImportRowStatus::failed, 2, true}}) {
        SCOPED_TRACE(c.spoiled);
        auto ops = std::make_shared<CountingFileOps>();
        // Everything lies in one temporary place, so the rename has to be refused for a copy to
        // happen at all.
        ops->otherVolume = true;
        ops->spoil = c.spoiled;
        ImportWorld w({}, ops);
        const QString source = w.dir.filePath("usb/a.mkv");
        writeFileOf(source, libraryBytes(kFilmFile));
        w.add({source});
        w.importAll();
        const QString destination = w.root + "/Movies/Alpha Film (2020)/Alpha.mkv";
        EXPECT_EQ(w.row(source).status, c.status);
        EXPECT_EQ(ops->copies, c.copies);
        EXPECT_EQ(QFile::exists(source), c.sourceKept);
        if (c.status == ImportRowStatus::failed) {
            EXPECT_EQ(w.row(source).message, kPlaceFailed);
            // After the second bad copy neither the destination nor its temporary file may remain,
            // and no job may claim the film is there.
            EXPECT_FALSE(QFile::exists(destination));
            EXPECT_FALSE(QFile::exists(RealImportFileOps::tempFor(destination)));
            EXPECT_EQ(readAll(source), libraryBytes(kFilmFile));
            EXPECT_FALSE(w.engine()->jobForMediaFile(kFilmFile));
        } else {
            EXPECT_EQ(readAll(destination), libraryBytes(kFilmFile));
        }
    }
}

TEST(ImportController, AnUnreadableFileFailsAtOnceAndTheOthersGoOn)
{
    ImportWorld w;
    const QString locked = w.dir.filePath("usb/locked.mkv");
    const QString good = w.dir.filePath("usb/good.mkv");
    writeSparse(locked, "x");
    writeFileOf(good, libraryBytes(kFilmFile));
    ASSERT_TRUE(QFile::setPermissions(locked, QFileDevice::Permissions()));
    // A user such as root can open files without any permission bits; the failure under test
    // cannot be produced then.
    if (QFile(locked).open(QIODevice::ReadOnly))
        GTEST_SKIP() << "this user reads any file";
    w.add({w.dir.filePath("usb")});
    // The row fails during add(), before any import is started, and it gets no kind of match.
    EXPECT_EQ(w.row(locked).status, ImportRowStatus::failed);
    EXPECT_EQ(w.row(locked).kind, ImportKind::none);
    EXPECT_EQ(w.row(locked).message, kUnreadable);
    EXPECT_EQ(w.row(good).kind, ImportKind::exact);
    // Only the readable file is asked about.
    EXPECT_EQ(matchBatchSizes(*w.server), QStringList{"1"});
}

// Runs under tests/support/two_volumes.sh.
TEST(ImportTwoVolumes, AMoveAcrossVolumesCopiesChecksThenDeletesACopyKeeps)
{
    // The script that runs this test names a folder on each of two volumes. Without both the test
    // is skipped, since a single disk cannot show a real refusal.
    const QString a = qEnvironmentVariable("OMBLA_TEST_VOLUME_A");
    const QString b = qEnvironmentVariable("OMBLA_TEST_VOLUME_B");
    if (a.isEmpty() || b.isEmpty())
        GTEST_SKIP() << "no two volumes here (run by two_volumes.sh; refused where user "
                        "namespaces are off)";
    for (const bool move : {true, false}) {
        SCOPED_TRACE(move);
        // Each pass has its own root and its own source folder, so the copy does not find its
        // destination taken by the move before it.
        const QString root = b + (move ? "/moved" : "/copied");
        // otherVolume stays false here: the rename is refused by the system itself, because a file
        // cannot be renamed across file systems.
        auto ops = std::make_shared<CountingFileOps>();
        ImportWorld w(root, ops);
        const QString source = a + (move ? "/m/a.mkv" : "/c/a.mkv");
        writeFileOf(source, libraryBytes(kFilmFile));
        w.controller().setMove(move);
        w.add({source});
        w.importAll();
        EXPECT_EQ(w.row(source).status, ImportRowStatus::imported);
        // A move tries one rename, which fails, and then copies: {1, 1}. A copy does not try to
        // rename at all: {0, 1}.
        EXPECT_EQ((std::pair{ops->renames, ops->copies}), (std::pair{move ? 1 : 0, 1}));
        EXPECT_EQ(QFile::exists(source), !move);
        const QString destination = root + "/Movies/Alpha Film (2020)/Alpha.mkv";
        EXPECT_EQ(readAll(destination), libraryBytes(kFilmFile));
        // The progress must end at exactly 1.0 after a real copy, whether or not the source is
        // deleted afterwards.
        EXPECT_EQ(w.row(source).progress, 1.0);
    }
}

} // namespace
} // namespace ombla::test
