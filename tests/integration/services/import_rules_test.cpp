// What the import controller lets through while it is busy, how it finds
// rows again, and the record an imported file becomes.

#include "integration/services/import_world.h"

namespace ombla::test {
namespace {

// A void task started now, driven by the real event loop from then on.
struct Started
{
    // The flag and the error must stand before runner: members are built in this order, and a task
    // that finishes while runner is being built would have its true set back to false by a later
    // initialiser. The task keeps pointers to both, so a Started has to stay where it was made.
    bool done = false;
    std::exception_ptr error;
    QCoro::Task<void> runner;
    explicit Started(QCoro::Task<void> task)
        : runner(detail::captureVoid(std::move(task), &error, &done))
    {}
};

TEST(ImportRules, WhileBusyAddImportAndResetAreIgnoredButLinkAndMoveAreNot)
{
    ImportWorld w;
    const QString source = w.dir.filePath("usb/beta.mkv");
    const QString later = w.dir.filePath("more/alpha.mkv");
    writeFileOf(source, syntheticBytes(9001, 0, kBigFile));
    // A copy of a library file, which would show up as a second row if the add during matching
    // were let through. The count of one row below rests on that.
    writeFileOf(later, libraryBytes(kFilmFile));
    w.guessFor(source, kOtherFile);
    // Queued before the add starts, so the match request meets the gate and the phase stays at
    // matching until the gate is opened.
    w.server->next(Json{{"path", "/api/media/match"}, {"gate", "answer"}});
    Started adding(w.controller().addPaths({w.dir.filePath("usb")}));
    w.server->waitForRequest(QStringLiteral("/api/media/match"));
    ASSERT_EQ(w.state().phase, ImportPhase::matching);
    ASSERT_TRUE(w.controller().busy());

    // These two return while the gate is still shut, so an ignored call ends at once and does not
    // wait behind the running add.
    run(w.controller().addPaths({later}));
    run(w.controller().importAll());
    w.controller().reset();
    w.controller().setMove(false);
    w.controller().setLink(source, true);
    EXPECT_EQ(w.state().phase, ImportPhase::matching);
    EXPECT_EQ(w.state().rows.size(), 1);
    EXPECT_FALSE(w.state().move);
    EXPECT_TRUE(w.row(source).link);

    w.server->control("POST", QStringLiteral("gate"), Json{{"gate", "answer"}});
    ASSERT_TRUE(waitUntil([&]() { return adding.done; }));
    EXPECT_FALSE(adding.error);
    EXPECT_EQ(w.state().phase, ImportPhase::review);
    EXPECT_EQ(w.row(source).kind, ImportKind::guess);
    EXPECT_EQ(w.state().toImport(), 1);
}

TEST(ImportRules, ThePathsOfPresentRowsAreNotAddedAgain)
{
    ImportWorld w;
    const QString source = w.dir.filePath("usb/a.mkv");
    writeFileOf(source, libraryBytes(kFilmFile));
    w.add({w.dir.filePath("usb")});
    ASSERT_EQ(w.state().rows.size(), 1);
    // The folder again, then the same file with a dot segment and with a doubled slash. Comparing
    // the raw strings would miss the last two.
    for (const QString& again :
         {w.dir.filePath("usb"), w.dir.filePath("usb/./a.mkv"), w.dir.filePath("usb//a.mkv")}) {
        SCOPED_TRACE(again.toStdString());
        w.add({again});
        EXPECT_EQ(w.state().phase, ImportPhase::review);
        EXPECT_EQ(w.state().rows.size(), 1);
    }
    // Only the first add asked the server.
    EXPECT_EQ(w.server->requests(QStringLiteral("/api/media/match")).size(), 1u);

    // A folder without videos: no rows, straight to review.
    ImportWorld empty;
    QDir().mkpath(empty.dir.filePath("nothing"));
    empty.add({empty.dir.filePath("nothing")});
    EXPECT_EQ(empty.state().phase, ImportPhase::review);
    EXPECT_TRUE(empty.state().rows.isEmpty());
}

TEST(ImportRules, AfterDoneAnAddStartsANewImport)
{
    ImportWorld w;
    const QString first = w.dir.filePath("a/none.mkv");
    const QString second = w.dir.filePath("b/none.mkv");
    writeFileOf(first, syntheticBytes(9003, 0, kBigFile));
    writeFileOf(second, syntheticBytes(9004, 0, kBigFile));
    w.controller().setMove(false);
    w.add({first});
    EXPECT_EQ(w.row(first).kind, ImportKind::none);
    w.importAll();
    EXPECT_EQ(w.state().phase, ImportPhase::done);
    w.add({second});
    ASSERT_EQ(w.state().rows.size(), 1);
    // The row of the finished import is gone; the new one does not join it.
    EXPECT_EQ(w.state().rows[0].path, second);
    EXPECT_FALSE(w.state().move) << "a reset keeps the move choice";
}

TEST(ImportRules, TheImportedRecordNamesAGuessAfterTheServerWithTheLocalExtension)
{
    FileSnapshot server;
    server.mediaFileId = 5;
    server.titleId = 1;
    server.fileName = QStringLiteral("Film.2020.mp4");
    server.size = 10;
    struct Case
    {
        const char* local;
        bool exact;
        const char* name;
    };
    // A guess takes the server's stem and the local extension in lower case: Film.2020.mp4 and
    // .MKV give Film.2020.mkv. An exact match keeps the server's name whole. Without a local
    // extension only the last suffix goes, so .2020 stays.
    for (const Case c : {Case{"/v/other name.MKV", false, "Film.2020.mkv"},
                         Case{"/v/other name.MKV", true, "Film.2020.mp4"},
                         Case{"/v/no extension", false, "Film.2020"}}) {
        SCOPED_TRACE(c.local);
        const FileSnapshot s = importedSnapshot(server, c.local, 12345, c.exact);
        EXPECT_EQ(s.fileName, QString::fromUtf8(c.name));
        // The size is that of the local file, not the 10 the server reported.
        EXPECT_EQ(s.size, 12345);
        EXPECT_TRUE(s.imported);
        EXPECT_EQ(s.localVersion, !c.exact);
        EXPECT_EQ(s.mediaFileId, 5);
    }
}

} // namespace
} // namespace ombla::test
