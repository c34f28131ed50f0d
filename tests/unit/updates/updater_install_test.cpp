// From a downloaded file to the started installer and the next start:
// verification failures, the ready notice, restart and quit installs, the
// check right before launch, the launch record and the clean-up; and the
// Windows installer's own rules.
#include "support/updater_rig.h"

#include "core/json_file.h"

#include <QDir>
#include <QQuickWindow>

using namespace ombla;
using namespace ombla::test;

namespace {

// Builds the path without looking at the disk, so it also serves for files that are expected to be
// gone.
QString versionFile(UpdaterRig& rig, const QString& folder, const QString& name)
{
    return QDir(rig.updatesDir()).filePath(folder + "/" + name);
}

} // namespace

TEST(UpdaterInstall, VerificationOutcomes)
{
    struct Case
    {
        const char* name;
        // Changes the offer after the rig has built it, so the checksum or signature no longer
        // fits the file that will be downloaded. It gets the rig as well, because the "wrong
        // signature" case needs its keys.
        std::function<void(models::UpdateCheck&, UpdaterRig&)> spoil;
        bool devUpdates;
        bool blankKey;
        UpdatePhase phase;
        QString reason;
        bool signedFile;
    };
    // "Wrong signature" is made with the right key over other content, so it is well formed and
    // fails only when compared with the file. The developer build gets to ready with a blank key,
    // but signedFile stays false. Setup.msi passes checksum and signature and is then refused by
    // the installer, hence the separate reason "prepare".
    const std::vector<Case> cases = {
        {"signed", [](auto&, auto&) {}, false, false, UpdatePhase::ready, "", true},
        {"bad hash", [](auto& c, auto&) { c.release->sha256 = QString(64, u'0'); }, false, false,
         UpdatePhase::failed, "badHash", false},
        {"no signature", [](auto& c, auto&) { c.release->signature.reset(); }, false, false,
         UpdatePhase::failed, "missingSignature", false},
        {"wrong signature",
         [](auto& c, auto& r) { c.release->signature = r.keys.signDigestOf("other"); }, false,
         false, UpdatePhase::failed, "badSignature", false},
        {"blank key, developer build", [](auto&, auto&) {}, true, true, UpdatePhase::ready, "",
         false},
        {"blank key, shipped build", [](auto&, auto&) {}, false, true, UpdatePhase::failed,
         "badSignature", false},
        {"not an installer", [](auto& c, auto&) { c.release->fileName = "Setup.msi"; }, false,
         false, UpdatePhase::failed, "prepare", false},
    };
    for (const auto& c : cases) {
        UpdaterRig rig;
        // Policy and key are set before boot(), which builds the updater that reads them.
        rig.devUpdates = c.devUpdates;
        if (c.blankKey)
            rig.publicKey.clear();
        auto answer = rig.offer("1.5.0");
        c.spoil(answer, rig);
        rig.feed->answer = [answer] { return answer; };
        rig.boot();
        rig.updater().start();
        detach(rig.updater().check(true), "test");
        ASSERT_TRUE(rig.phaseIs(c.phase)) << c.name << rig.state().toString().toStdString();
        EXPECT_EQ(rig.state().signedFile, c.signedFile) << c.name;
        // Uses the spoiled release, because safeName decides the name on disk: for the last case
        // that is Setup.msi.
        const QString file = versionFile(rig, "1.5.0", Updater::safeName(*answer.release));
        if (c.reason.isEmpty()) {
            EXPECT_TRUE(rig.events.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(rig.events.size(), 1u) << c.name;
        EXPECT_EQ(rig.events[0].first, "update_failed");
        EXPECT_EQ(json::toString(rig.events[0].second["reason"]), c.reason) << c.name;
        EXPECT_EQ(json::toString(rig.events[0].second["from"]), "1.4.0");
        // A file that failed its checks is gone; one the installer refused stays.
        EXPECT_EQ(QFile::exists(file), c.reason == "prepare") << c.name;
    }
}

TEST(UpdaterInstall, ProgressInWholePercentsAndOneNoticeOutsideTheForeground)
{
    UpdaterRig rig;
    rig.offerAlways("1.5.0");
    rig.boot();
    rig.updater().start();
    std::vector<double> seen;
    auto sub = rig.registry->listen(
        updaterProvider, [&seen](const std::optional<UpdateState>& a, const UpdateState& b) {
            // Records a value only when the progress changed during the download, so notices about
            // other fields don't add repeats. The earlier state can be absent, hence the test of a
            // before it is read.
            if (b.phase == UpdatePhase::downloading && a && a->progress != b.progress)
                seen.push_back(b.progress);
        });
    // The app is in the background when the update gets ready, which is the condition for the
    // desktop notice.
    rig.lifecycle->current = Qt::ApplicationInactive;
    detach(rig.updater().check(true), "test");
    ASSERT_TRUE(rig.phaseIs(UpdatePhase::ready));
    // Progress is published in hundredths, so a raw fraction such as 0.3333 appears as 0.33 and
    // the doubles can be compared exactly.
    EXPECT_EQ(seen, (std::vector<double>{0.33, 1.0}));
    EXPECT_EQ(rig.notices->titles, QStringList{"Ombla 1.5.0 is ready"});

    // Never in the foreground. (The foreground is set before the check: a
    // small file may be verified before the check's first wait.)
    rig.lifecycle->current = Qt::ApplicationActive;
    rig.offerAlways("1.6.0");
    detach(rig.updater().check(true), "test");
    ASSERT_TRUE(rig.waitFor([&] {
        return rig.state().release->version == "1.6.0" && rig.state().phase == UpdatePhase::ready;
    }));
    // Still the one title from 1.5.0; the update to 1.6.0 became ready in the foreground and added
    // none.
    EXPECT_EQ(rig.notices->titles.size(), 1);
}

TEST(UpdaterInstall, RestartWritesPendingStartsTheInstallerAndExits)
{
    UpdaterRig rig;
    // A version with a "v" and a build number: the folder below uses the plain 1.5.0, while
    // pending.json keeps the text as the feed sent it.
    rig.offerAlways("v1.5.0+7");
    rig.boot();
    rig.updater().start();
    detach(rig.updater().check(true), "test");
    ASSERT_TRUE(rig.phaseIs(UpdatePhase::ready));

    rig.registry->holder(routeLocationProvider).set("/play/3");
    // A player route blocks the restart. The single entry in started further down shows that this
    // refused call launched nothing.
    EXPECT_FALSE(rig.updater().restartNow());
    rig.registry->holder(routeLocationProvider).set("/");
    ASSERT_TRUE(rig.updater().restartNow());
    EXPECT_TRUE(rig.state().installing);
    ASSERT_EQ(rig.started.size(), 1u);
    const QString folder = QDir(rig.updatesDir()).filePath("1.5.0");
    EXPECT_EQ(rig.started[0].program, folder + "/Ombla-Setup.exe");
    EXPECT_EQ(rig.started[0].folder, folder);
    // The record is what the next start reads to report the update, so it has to be on disk before
    // the app exits. It holds the version being left and the whole release.
    const auto pending = JsonFile::readSync(QDir(rig.updatesDir()).filePath("pending.json"));
    ASSERT_TRUE(pending);
    EXPECT_EQ(json::toString((*pending)["from"]), "1.4.0");
    EXPECT_EQ(json::toString((*pending)["release"]["version"]), "v1.5.0+7");
    // Waited for, since the exit need not have happened when restartNow() returns.
    EXPECT_TRUE(rig.waitFor([&] { return rig.exits == 1; }));
}

TEST(UpdaterInstall, AFileChangedAfterVerificationIsCaughtBeforeLaunch)
{
    UpdaterRig rig;
    rig.offerAlways("1.5.0");
    rig.boot();
    rig.updater().start();
    detach(rig.updater().check(true), "test");
    ASSERT_TRUE(rig.phaseIs(UpdatePhase::ready));
    const QString file = versionFile(rig, "1.5.0", "Ombla-Setup.exe");
    {
        // The inner block closes the file, so the added bytes are on disk before restartNow()
        // hashes it again.
        QFile f(file);
        ASSERT_TRUE(f.open(QIODevice::Append));
        f.write("tampered");
    }
    // Being ready isn't taken as proof: the file is checked once more right here. The failure is
    // in place when the call returns, the changed file is deleted, and neither the installer nor
    // the exit follows.
    EXPECT_FALSE(rig.updater().restartNow());
    EXPECT_EQ(rig.state().phase, UpdatePhase::failed);
    EXPECT_FALSE(rig.state().installing);
    EXPECT_TRUE(rig.started.empty());
    EXPECT_FALSE(QFile::exists(file));
    ASSERT_EQ(rig.events.size(), 1u);
    EXPECT_EQ(json::toString(rig.events[0].second["reason"]), "badHash");
    EXPECT_EQ(rig.exits, 0);
}

TEST(UpdaterInstall, LaunchFailureClearsInstalling)
{
    UpdaterRig rig;
    // Makes the start of the installer report failure, although the file itself passes its checks.
    rig.startWorks = false;
    rig.offerAlways("1.5.0");
    rig.boot();
    rig.updater().start();
    detach(rig.updater().check(true), "test");
    ASSERT_TRUE(rig.phaseIs(UpdatePhase::ready));
    EXPECT_FALSE(rig.updater().restartNow());
    EXPECT_EQ(rig.state().phase, UpdatePhase::failed);
    EXPECT_EQ(rig.state().message, "The update couldn't start. Try again in a moment.");
    // If the flag stayed set, the state would go on claiming an install that never began; the
    // banner rule shows nothing while it is set.
    EXPECT_FALSE(rig.state().installing);
    EXPECT_EQ(json::toString(rig.events.back().second["reason"]), "launch");
}

TEST(UpdaterInstall, InstallOnQuitRunsWhileSwitchedOnOnly)
{
    UpdaterRig rig;
    rig.offerAlways("1.5.0");
    rig.boot();
    rig.updater().start();
    rig.updater().setInstallOnQuit(true); // refused: nothing ready
    EXPECT_FALSE(rig.state().installOnQuit);
    detach(rig.updater().check(true), "test");
    ASSERT_TRUE(rig.phaseIs(UpdatePhase::ready));

    rig.updater().setInstallOnQuit(true);
    // Switching on hands the hook an action and switching off takes it away; the hook doesn't have
    // to ask the updater at quit time.
    ASSERT_TRUE(rig.quitHook->action);
    rig.updater().setInstallOnQuit(false);
    EXPECT_FALSE(rig.quitHook->action);
    EXPECT_TRUE(rig.started.empty());

    rig.updater().setInstallOnQuit(true);
    // Calls the stored action by hand, as the hook would when the app quits.
    rig.quitHook->action();
    EXPECT_EQ(rig.started.size(), 1u);
}

TEST(UpdaterInstall, ClosingTheWindowInstallsOnceWhileSwitchedOn)
{
    // Declared before the rig so that it outlives the hook, whose function returns the window's
    // address.
    QQuickWindow window;
    window.show();
    UpdaterRig rig;
    rig.offerAlways("1.5.0");
    // The real hook on the test's window in place of the fake.
    rig.hookOverride =
        std::make_shared<WindowManagerQuitHook>([&window]() -> QWindow* { return &window; });
    rig.boot();
    rig.updater().start();
    detach(rig.updater().check(true), "test");
    ASSERT_TRUE(rig.phaseIs(UpdatePhase::ready));

    rig.updater().setInstallOnQuit(true);
    // On and off again before the close: a leftover of the first switch would start the installer
    // here.
    rig.updater().setInstallOnQuit(false);
    window.close(); // switched off: a plain close
    EXPECT_TRUE(rig.started.empty());

    window.show();
    rig.updater().setInstallOnQuit(true);
    window.close();
    // Shown again so that there is something to close a second time. The install must not run
    // twice, which the count of 1 checks.
    window.show();
    window.close();
    EXPECT_EQ(rig.started.size(), 1u);
    // The quit path leaves the same record as a restart, so the next start can report the update
    // either way.
    EXPECT_TRUE(QFile::exists(QDir(rig.updatesDir()).filePath("pending.json")));
}

TEST(UpdaterInstall, WindowManagerQuitHookRunsItsActionOnce)
{
    int runs = 0;
    {
        // This window and its hook end with the block, so they can't affect the count in the
        // second half.
        QQuickWindow window;
        window.show();
        WindowManagerQuitHook hook([&window]() -> QWindow* { return &window; });
        hook.arm([&runs] { ++runs; });
        // Arming twice must not register twice, or one close would raise runs to 2.
        hook.arm([&runs] { ++runs; }); // registered once
        window.close();
        window.show();
        window.close();
        EXPECT_EQ(runs, 1);
    }
    // Switched off, closing is plain.
    QQuickWindow window;
    window.show();
    WindowManagerQuitHook hook([&window]() -> QWindow* { return &window; });
    hook.arm([&runs] { ++runs; });
    hook.disarm();
    window.close();
    // The 1 is left over from the block above; the disarmed hook added nothing.
    EXPECT_EQ(runs, 1);
    EXPECT_FALSE(hook.armed());
}

TEST(UpdaterInstall, NextStartReportsTheUpdateAndCleansUp)
{
    UpdaterRig rig;
    // This boot serves only to reach the preferences and the updates folder. start() isn't called,
    // so nothing is reported or cleaned up before the files are laid out.
    rig.boot();
    rig.registry->holder(prefsProvider).update([](const AppPrefs& p) {
        AppPrefs n = p;
        n.lastRunVersion = QStringLiteral("1.4.0");
        return n;
    });
    // The notes are set because they can reach the new version only through pending.json, which
    // makes them a sign that the record was read.
    models::AppRelease installed;
    installed.version = QStringLiteral("1.5.0");
    installed.notes = QStringLiteral("Faster.");
    QDir(rig.updatesDir()).mkpath(".");
    JsonFile::writeSync(QDir(rig.updatesDir()).filePath("pending.json"),
                        Json{{"from", "1.4.0"}, {"release", installed.toJson()}});
    JsonFile::writeSync(QDir(rig.updatesDir()).filePath("mandatory.json"), Json::object());
    // One folder for an older version, one for the version about to run, one for a newer version
    // and one whose name isn't a version. Only the newer one may still be needed, so 1.6.0 alone
    // must be left.
    for (const char* folder : {"1.4.0", "1.5.0", "1.6.0", "junk"})
        QDir(rig.updatesDir()).mkpath(folder);

    // The second boot runs as 1.5.0 with the preferences and files from above, which is what a
    // start after an install looks like.
    rig.appVersion = QStringLiteral("1.5.0");
    rig.boot();
    rig.updater().start();
    ASSERT_EQ(rig.events.size(), 1u);
    EXPECT_EQ(rig.events[0].first, "update_installed");
    EXPECT_EQ(rig.events[0].second, (Json{{"from", "1.4.0"}, {"to", "1.5.0"}}));
    ASSERT_TRUE(rig.state().justUpdated);
    EXPECT_EQ(rig.state().justUpdated->notes, "Faster.");
    const QDir dir(rig.updatesDir());
    EXPECT_FALSE(dir.exists("pending.json"));
    EXPECT_TRUE(dir.exists("mandatory.json"));
    EXPECT_EQ(dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot), QStringList{"1.6.0"});
    // The running version is stored as the last one run, so the next start compares against 1.5.0
    // and doesn't report this update again.
    EXPECT_EQ(rig.registry->read(prefsProvider).lastRunVersion, "1.5.0");

    // Without pending.json: a plain record of the running version and platform.
    rig.appVersion = QStringLiteral("1.6.0");
    // Cleared because the rig collects events across boots.
    rig.events.clear();
    rig.boot();
    rig.updater().start();
    ASSERT_TRUE(rig.state().justUpdated);
    EXPECT_EQ(rig.state().justUpdated->version, "1.6.0");
    EXPECT_EQ(rig.state().justUpdated->platform, "windows");
    // Without the record there is no source for the notes, so they stay empty and are not made up
    // from the earlier release.
    EXPECT_TRUE(rig.state().justUpdated->notes.isEmpty());

    // A downgrade, then the same version: nothing.
    for (const char* v : {"1.2.0", "1.2.0"}) {
        rig.appVersion = QString::fromLatin1(v);
        rig.events.clear();
        rig.boot();
        rig.updater().start();
        EXPECT_TRUE(rig.events.empty()) << v;
        EXPECT_FALSE(rig.state().justUpdated) << v;
    }
}

TEST(UpdaterInstall, FirstRunSendsNothing)
{
    UpdaterRig rig;
    rig.boot();
    rig.updater().start();
    EXPECT_TRUE(rig.events.empty());
    EXPECT_FALSE(rig.state().justUpdated);
    // With no earlier version on record there is nothing to call an update, but the current one is
    // stored so that the next start has something to compare with.
    EXPECT_EQ(rig.registry->read(prefsProvider).lastRunVersion, "1.4.0");
}

TEST(UpdaterInstall, SafeNamesAndVersionFolders)
{
    // The name is what follows the last slash or backslash, with the space turned into an
    // underscore. A name that starts with a dot, or is empty as after "dir/", is replaced by
    // "Ombla-" and the version. The version folder drops the "v" and the "+7", fills 1.5 up to
    // 1.5.0 and keeps a pre-release suffix such as -rc.1.
    const std::vector<std::tuple<QString, QString, QString, QString>> cases = {
        {"../Setup 2.0.exe", "2.0.0", "Setup_2.0.exe", "2.0.0"},
        {"C:\\x\\Setup.exe", "v1.5.0+7", "Setup.exe", "1.5.0"},
        {".hidden", "1.5", "Ombla-1.5.0", "1.5.0"},
        {"dir/", "1.5.0-rc.1", "Ombla-1.5.0-rc.1", "1.5.0-rc.1"},
    };
    for (const auto& [file, version, name, folder] : cases) {
        models::AppRelease r;
        r.fileName = file;
        r.version = version;
        EXPECT_EQ(Updater::safeName(r), name) << file.toStdString();
        EXPECT_EQ(Updater::versionFolder(r), folder) << version.toStdString();
    }
}

TEST(WindowsInstaller, PrepareAllUsersAndArguments)
{
    // The extension decides and its case doesn't matter: .EXE is accepted, .msi and a name without
    // an extension are refused. The files don't exist, so prepare() goes by the path here.
    for (const auto& [file, ok] : std::vector<std::pair<QString, bool>>{
             {"C:/u/Setup.EXE", true}, {"C:/u/Setup.msi", false}, {"C:/u/Setup", false}}) {
        WindowsUpdateInstaller installer("C:/x/Ombla.exe", {});
        if (ok)
            EXPECT_EQ(installer.prepare(file).path, file);
        else
            EXPECT_THROW(installer.prepare(file), UpdateInstallException) << file.toStdString();
    }

    struct Case
    {
        const char* exe;
        // The environment is passed in as a table, so Windows locations can be tested on other
        // platforms too.
        QHash<QString, QString> env;
        bool allUsers;
    };
    // A program folder from any of the three variables makes it an install for all users, and the
    // first row shows that letter case is ignored. In the last row the variable is empty; taken as
    // a prefix, an empty text would match every path, so it has to be skipped.
    const std::vector<Case> cases = {
        {"C:/Program Files/Ombla/Ombla.exe", {{"ProgramFiles", "c:/program files"}}, true},
        {"C:/Program Files (x86)/Ombla/Ombla.exe",
         {{"ProgramFiles", "C:/Program Files"}, {"ProgramFiles(x86)", "C:/Program Files (x86)"}},
         true},
        {"D:/Apps/Ombla.exe", {{"ProgramW6432", "D:/Apps"}}, true},
        {"C:/Users/a/AppData/Local/Programs/Ombla/Ombla.exe",
         {{"ProgramFiles", "C:/Program Files"}},
         false},
        {"C:/Users/a/Ombla.exe", {{"ProgramFiles(x86)", ""}}, false},
    };
    for (const auto& c : cases) {
        WindowsUpdateInstaller installer(c.exe, c.env);
        EXPECT_EQ(installer.installedForAllUsers(), c.allUsers) << c.exe;
        const QStringList args = installer.argsFor({"/tmp/u/1.5.0/Setup.exe"});
        // The lists are compared in order, so /ALLUSERS must come between the fixed switches and
        // the log. The log goes into the folder of the installer file.
        QStringList expected = {"/VERYSILENT", "/SUPPRESSMSGBOXES", "/NORESTART",
                                "/CLOSEAPPLICATIONS", "/RESTARTAPPLICATIONS"};
        if (c.allUsers)
            expected << "/ALLUSERS";
        expected << "/LOG=/tmp/u/1.5.0/install.log";
        EXPECT_EQ(args, expected) << c.exe;
    }

    Started seen;
    // The start function is passed in, so the test sees the program and working folder without
    // running anything. The folder is the one that holds the installer.
    WindowsUpdateInstaller starts(
        "C:/x/Ombla.exe", {}, [&seen](const QString& p, const QStringList& a, const QString& w) {
            seen = {p, a, w};
            return true;
        });
    starts.launch({"/tmp/u/1.5.0/Setup.exe"});
    EXPECT_EQ(seen.program, "/tmp/u/1.5.0/Setup.exe");
    EXPECT_EQ(seen.folder, "/tmp/u/1.5.0");
    // A start function that returns false must become an exception, because launch() gives its
    // caller no result to test here.
    WindowsUpdateInstaller refuses(
        "C:/x/Ombla.exe", {},
        [](const QString&, const QStringList&, const QString&) { return false; });
    try {
        refuses.launch({"/tmp/Setup.exe"});
        // Reached only if launch() returned normally, which would otherwise let the test pass
        // without checking the message.
        ADD_FAILURE() << "launch should fail";
    } catch (const UpdateInstallException& e) {
        // The text after the type's name is the same sentence that LaunchFailureClearsInstalling
        // expects as the state's message.
        EXPECT_EQ(e.toString(),
                  "UpdateInstallException: The update couldn't start. Try again in a moment.");
    }
#ifndef Q_OS_WIN
    // Outside Windows the platform's own installer says it isn't supported; the cases above get by
    // without it because they build WindowsUpdateInstaller directly.
    EXPECT_FALSE(platformUpdateInstaller()->supported());
#endif
}
