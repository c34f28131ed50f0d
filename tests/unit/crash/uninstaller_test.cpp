/*
 * Runs the app's own removal against temporary folders: which downloaded files belong to the app,
 * which folders may be deleted, and in what order the steps happen. The first tests call the free
 * functions directly, while the later ones use Fixture, which builds a small installation and
 * supplies steps that record their names. Removal signs out, stops the downloads and clears the
 * token before it touches files, and a failed token step ends it there. The registered app writers
 * are process-wide state, so the tests that run an Uninstaller reset them when they finish.
 */
#include "core/app_writers.h"
#include "core/scheduler.h"
#include "core/uninstaller.h"
#include "support/async_test.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// The assertion macro needs a function returning void. When it fails it leaves this helper, not
// the calling test, which goes on without the file.
void touch(const QString& path, const QByteArray& bytes = "x")
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

QStringList relative(const QString& root, const QStringList& paths)
{
    QStringList out;
    for (const QString& p : paths)
        out << QDir(root).relativeFilePath(p);
    return out;
}

TEST(Uninstall, OwnedFilesAndSizes)
{
    QTemporaryDir dir;
    const QString d = dir.path();
    // F.mkv and its subtitle belong to the app because F.omblameta.json lies beside them. F2.mkv
    // has no such companion and must be left alone, although its name starts the same. The part,
    // state and import files are recognised by their own endings.
    for (const char* name : {"Film/F.mkv", "Film/F.en.srt", "Film/F.omblameta.json", "Film/F2.mkv",
                             "Film/photo.jpg", "G.mkv.omblapart", "G.mkv.omblapart.state",
                             "Show/S1/E1.mkv.omblaimport", "Show/S1/mine.txt"})
        touch(d + "/" + name, "12345");
    // The link points to an owned file but is not itself listed.
    QFile::link(d + "/Film/F.mkv", d + "/Film/link-to-F");
    const QStringList owned = test::run(ownedDownloadFiles(d));
    EXPECT_EQ(
        relative(d, owned),
        (QStringList{"Film/F.en.srt", "Film/F.mkv", "Film/F.omblameta.json", "G.mkv.omblapart",
                     "G.mkv.omblapart.state", "Show/S1/E1.mkv.omblaimport"}));
    // Six owned files of five bytes make 30. The missing one adds nothing and raises no error.
    EXPECT_EQ(test::run(sizeOfFiles(owned + QStringList{d + "/missing"})), 30);
    EXPECT_TRUE(test::run(ownedDownloadFiles(d + "/nope")).isEmpty());
}

TEST(Uninstall, EmptiedFoldersGoUpToTheDownloadFolderOnly)
{
    QTemporaryDir dir;
    const QString top = dir.path() + "/Videos";
    touch(top + "/Show/S1/E1.omblameta.json");
    touch(top + "/Show/S1/E1.mkv");
    touch(top + "/Kept/K.omblameta.json");
    touch(top + "/Kept/user.txt");
    // Deleting both files of S1 empties it, then Show, so both go. Kept still holds the user's
    // file, which also keeps the download folder in place.
    test::run(deleteOwnedFiles(test::run(ownedDownloadFiles(top)), top));
    EXPECT_FALSE(QDir(top + "/Show").exists());
    EXPECT_TRUE(QFile::exists(top + "/Kept/user.txt"));
    EXPECT_TRUE(QDir(top).exists());

    // With the user's file gone, the metadata file is the last thing left, so its deletion empties
    // Kept and then the download folder.
    QFile::remove(top + "/Kept/user.txt");
    touch(top + "/Kept/K.omblameta.json");
    test::run(deleteOwnedFiles(test::run(ownedDownloadFiles(top)), top));
    EXPECT_FALSE(QDir(top).exists());       // the download folder itself went too
    EXPECT_TRUE(QDir(dir.path()).exists()); // nothing above it
}

TEST(Uninstall, DataPathsAndFolderGuard)
{
    const QString support = "/home/u/.local/share/Ombla/Ombla";
    AppDataPaths none = appDataPaths({}, support);
    EXPECT_EQ(none.targets, QStringList{support});
    EXPECT_EQ(none.parents, QStringList{"/home/u/.local/share/Ombla"});
    // An empty variable counts as unset, so no second target made from an empty prefix appears.
    EXPECT_EQ(appDataPaths({{"LOCALAPPDATA", ""}}, support).targets.size(), 1);
    const AppDataPaths local =
        appDataPaths({{"LOCALAPPDATA", "C:\\Users\\u\\AppData\\Local"}}, support);
    EXPECT_EQ(local.targets.last(), "C:\\Users\\u\\AppData\\Local\\Ombla\\Ombla");
    EXPECT_EQ(local.parents.last(), "C:\\Users\\u\\AppData\\Local\\Ombla");

    EXPECT_TRUE(isRemovableAppFolder(support));
    EXPECT_TRUE(isRemovableAppFolder(support + "/"));
    const QString home = QDir::homePath();
    // Paths are judged after resolving "..": home + "/Ombla/.." is the home folder itself, and
    // support + "/../.." is the shared data folder, although both texts contain the app's name.
    for (const QString& bad :
         {QString(), QString("/"), home, home + "/Ombla/..", QString("/home/u/Documents"),
          support + "/../..",
          QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation)})
        EXPECT_FALSE(isRemovableAppFolder(bad)) << bad.toStdString();
}

// The steps made here capture this, so the fixture must outlive the Uninstaller. A test that
// changes support or host has to do so before make, which passes them on at once. The downloads
// path and the two flags are read later, when a step runs.
struct Fixture
{
    QTemporaryDir dir;
    QString support;
    QString downloads;
    QStringList calls;
    bool tokenFails = false;
    bool hang = false;
    UninstallHost host;

    Fixture()
    {
        // The doubled folder name gives the support folder a parent that holds nothing else, so a
        // test can see the emptied parent go as well.
        support = dir.path() + "/Ombla/Ombla";
        downloads = dir.path() + "/Videos";
        touch(support + "/prefs.json");
        touch(support + "/logs/ombla-20260101.log");
        touch(downloads + "/F.omblameta.json");
        touch(downloads + "/F.mkv");
        touch(downloads + "/mine.jpg");
        // No file is created in bin, so by default there is no uninstaller to hand over to.
        host.executable = dir.path() + "/bin/ombla";
        host.start = [](QString, QStringList) -> QCoro::Task<void> { co_return; };
    }

    Uninstaller make()
    {
        UninstallSteps steps;
        steps.downloadDir = [this]() { return downloads; };
        steps.forgetDevice = [this]() -> QCoro::Task<void> {
            calls << "forget";
            return hang ? never() : done();
        };
        steps.stopDownloads = [this]() -> QCoro::Task<void> {
            calls << "downloads";
            return done();
        };
        steps.clearToken = [this]() -> QCoro::Task<void> {
            calls << "token";
            if (tokenFails)
                return failing();
            return done();
        };
        // This step fails in every run that reaches it, so a successful removal also proves that
        // its error does not stop the rest.
        steps.deleteSecrets = [this]() -> QCoro::Task<void> {
            calls << "secrets";
            return failing(); // ignored
        };
        return Uninstaller(host, support, steps);
    }

    static QCoro::Task<void> done() { co_return; }
    // The co_return after the throw is unreachable, yet it makes this function a coroutine. The
    // exception is therefore stored in the task and appears when the task is awaited, not at the
    // call.
    static QCoro::Task<void> failing()
    {
        throw std::runtime_error("keyring locked");
        co_return;
    }
    // Sleeps for 60 seconds, far beyond the eight that the removal is prepared to wait. Under the
    // virtual clock this takes no real time.
    static QCoro::Task<void> never()
    {
        auto waiting = ombla::sleep(60000);
        co_await std::move(waiting);
    }
};

TEST(Uninstall, RemovalOrderOutcomeAndStoppedWriters)
{
    appWriters::resetForTests();
    Fixture f;
    bool writerStopped = false;
    appWriters::add([&]() { writerStopped = true; });
    Uninstaller u = f.make();
    EXPECT_EQ(test::run(u.remove(true, true)), RemovalOutcome::noUninstaller);
    // The second argument of remove decides whether the device is forgotten: it is true here and
    // "forget" leads the list, while the next test passes false and the step is absent.
    EXPECT_EQ(f.calls, (QStringList{"forget", "downloads", "token", "secrets"}));
    EXPECT_FALSE(QDir(f.support).exists());
    EXPECT_FALSE(QDir(f.dir.path() + "/Ombla").exists()); // the emptied parent
    EXPECT_TRUE(QFile::exists(f.downloads + "/mine.jpg"));
    EXPECT_FALSE(QFile::exists(f.downloads + "/F.mkv"));
    EXPECT_TRUE(writerStopped);
    EXPECT_TRUE(appWriters::stopped());
    appWriters::resetForTests();
}

TEST(Uninstall, TokenFailureStopsBeforeAnyFile)
{
    Fixture f;
    f.tokenFails = true;
    Uninstaller u = f.make();
    EXPECT_THROW(test::run(u.remove(true, false)), std::runtime_error);
    // Nothing after "token" was called. The files checked below still exist, since deletion comes
    // after the token step.
    EXPECT_EQ(f.calls, (QStringList{"downloads", "token"}));
    EXPECT_TRUE(QFile::exists(f.support + "/prefs.json"));
    EXPECT_TRUE(QFile::exists(f.downloads + "/F.mkv"));
    appWriters::resetForTests();
}

TEST(Uninstall, ForeignSupportFolderIsNotDeleted)
{
    Fixture f;
    // Set before make, so the Uninstaller receives a folder that does not carry the app's name.
    // The deletion then returns quietly and leaves it untouched.
    f.support = f.dir.path() + "/Documents";
    touch(f.support + "/thesis.odt");
    Uninstaller u = f.make();
    test::run(u.deleteAppData());
    EXPECT_TRUE(QFile::exists(f.support + "/thesis.odt"));
    appWriters::resetForTests();
}

TEST(Uninstall, UnreachableServerWaitsAtMostEightSeconds)
{
    // Declared first and so destroyed last, after everything that may still wait on it.
    ScopedVirtualScheduler clock;
    Fixture f;
    f.hang = true;
    QString uninstaller = f.dir.path() + "/bin/unins000.exe";
    // An uninstaller beside the executable changes the outcome from noUninstaller to
    // uninstallerStarted.
    touch(uninstaller);
    QStringList started;
    bool exited = false;
    f.host.start = [&](QString program, QStringList args) -> QCoro::Task<void> {
        started << program << args;
        return Fixture::done();
    };
    f.host.exit = [&]() { exited = true; };
    Uninstaller u = f.make();
    std::optional<RemovalOutcome> outcome;
    // The coroutine starts at once and runs to its first real wait, so the eight seconds count
    // from here. The pointers are parameters, not captures, because the temporary lambda is gone
    // once this statement ends.
    auto run = [](Uninstaller* u, std::optional<RemovalOutcome>* out) -> QCoro::Task<void> {
        auto removing = u->remove(false, true);
        *out = co_await std::move(removing);
    }(&u, &outcome);
    // One millisecond short of the limit there must be no outcome, and the next millisecond
    // reaches 8'000 and lets the removal continue.
    clock->advance(7'999);
    EXPECT_FALSE(outcome);
    clock->advance(1);
    test::run(std::move(run));
    EXPECT_EQ(outcome, RemovalOutcome::uninstallerStarted);
    EXPECT_EQ(started, (QStringList{uninstaller, "/SILENT", "/NORESTART"}));
    EXPECT_TRUE(exited);
    // The sign-out that was given up on still runs on the clock; let it end
    // before the clock goes, or its frames are never freed.
    clock->advance(60'000);
    appWriters::resetForTests();
}

} // namespace
