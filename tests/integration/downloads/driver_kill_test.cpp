// The download engine in a process of its own, killed outright again and
// again: every chunk its state file calls done holds the source's bytes
// after each kill, and the file it ends with is the source.

#include "downloads/chunk_bitmap.h"
#include "integration/downloads/download_world.h"
#include "support/qt_print.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QProcess>

#include <gtest/gtest.h>

#include <random>

namespace ombla::test {
namespace {

// At this size kFileD's 41943049 bytes make 160 full chunks and a last one of 9 bytes, so a kill
// can land among many chunk boundaries.
constexpr qint64 kKillChunk = 256 * 1024;

// Polls done() between short turns of event handling, which QProcess needs to deliver output and
// state changes. The condition is tested before the clock, so one that already holds returns true
// even with a timeout of 0.
bool spinUntil(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            return false;
        ombla::test::waitForEvents(10);
    }
    return true;
}

// Gives the first match in directory order, so a pattern should fit one file at most. With no
// match the path is empty, and opening it fails in the caller's own check.
QString findOne(const QString& root, const QString& pattern)
{
    QDirIterator it(root, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

// One run of the driver program. The state and root folders belong to the test and outlive the
// run, so a second Driver given the same folders picks up what the first one left.
class Driver
{
public:
    Driver(TestServer& server, const QString& state, const QString& root, const SyntheticFile& f,
           QStringList extra = {})
    {
        QStringList args{
            "--base", server.baseUrl(), "--token", "tok-olive", "--state",
            state,    "--root",         root,      "--chunk",   QString::number(kKillChunk)};
        // For kFileD this gives 204:41943049:"v4", the etag keeping its own quotes. The arguments
        // go as a list with no shell between, so nothing strips them.
        args << "--file" << QStringLiteral("%1:%2:%3").arg(f.id).arg(f.size).arg(f.etag);
        args << extra;
        auto env = QProcessEnvironment::systemEnvironment();
        env.insert("QT_QPA_PLATFORM", "offscreen");
        process.setProcessEnvironment(env);
        // Errors stay out of the text that said() searches; the kill test reads them only to
        // explain a wrong exit code.
        process.setProcessChannelMode(QProcess::SeparateChannels);
        QObject::connect(&process, &QProcess::readyReadStandardOutput,
                         [this]() { out += process.readAllStandardOutput(); });
        process.start(QStringLiteral(OMBLA_DOWNLOAD_DRIVER), args);
    }
    ~Driver()
    {
        // Ending the process in the destructor's body matters: members are destroyed in reverse
        // order, out before process, and the output handler still appends to out while the wait
        // runs.
        if (process.state() != QProcess::NotRunning) {
            process.kill();
            process.waitForFinished(5000);
        }
    }
    // Finds the text anywhere in what this run has printed so far. Output arrives only while
    // events are handled, so call it after or within spinUntil.
    bool said(const char* text) const { return out.contains(text); }

    QProcess process;
    QByteArray out;
};

// Every chunk the state file (or its twin) calls done, compared with the source.
int checkDoneChunks(const QString& root, const QByteArray& source, qint64 size)
{
    const QString statePath = findOne(root, QStringLiteral("*.omblapart.state"));
    // A kill can come before any state file exists; then no chunk is claimed and there is nothing
    // to compare.
    if (statePath.isEmpty())
        return 0;
    QFile stateFile(statePath);
    std::optional<Json> state;
    if (stateFile.open(QIODevice::ReadOnly))
        state = json::parse(stateFile.readAll());
    // The twin counts only when the state file itself can't be opened or parsed, as a kill may
    // interrupt a save.
    if (!state) {
        QFile twin(statePath + QStringLiteral(".tmp"));
        if (twin.open(QIODevice::ReadOnly))
            state = json::parse(twin.readAll());
    }
    EXPECT_TRUE(state) << "the state file reads back, or its twin does";
    if (!state)
        return 0;
    const ChunkBitmap bits =
        ChunkBitmap::decode(size, (*state)["chunk_size"].get<qint64>(),
                            QString::fromStdString((*state)["done"].get<std::string>()));
    QString part = statePath;
    // Dropping the suffix turns name.omblapart.state into name.omblapart, the file that holds the
    // chunks' bytes.
    part.chop(QStringLiteral(".state").size());
    QFile partFile(part);
    EXPECT_TRUE(partFile.open(QIODevice::ReadOnly));
    for (qint64 i = 0; i < bits.count; ++i) {
        // An unmarked chunk may hold part of its bytes or none after a kill, and the state
        // promises nothing about it.
        if (!bits.isDone(i))
            continue;
        partFile.seek(bits.chunkStart(i));
        const QByteArray got = partFile.read(bits.chunkLength(i));
        // A short read fails here too, so a part file that ends before a chunk it claims is also
        // caught.
        EXPECT_EQ(got, source.mid(bits.chunkStart(i), bits.chunkLength(i)))
            << "chunk " << i << " is marked done but holds other bytes";
    }
    return int(bits.doneCount);
}

TEST(DownloadDriverKill, TenKillsAtRandomMomentsLeaveNoDoneChunkWrong)
{
    DownloadWorld world;
    world.server->next(Json{{"path", DownloadWorld::pathOf(kFileD).toStdString()},
                            {"rate_bps", 1048576},
                            {"sticky", true}});
    const QByteArray source = fileBytes(kFileD);
    QTemporaryDir state;
    QTemporaryDir root;
    // The seed is printed with any failure, so the same series of waits can be drawn again.
    const unsigned seed = std::random_device()();
    SCOPED_TRACE(testing::Message() << "seed " << seed);
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> moment(80, 300);
    // Asks the server how many requests the file has had, 0 while it has no entry for it. Callers
    // compare two readings, since earlier runs count too.
    auto fileRequests = [&world]() {
        const Json stats = world.server->control("GET", QStringLiteral("files"));
        const Json& file = json::member(stats, std::to_string(kFileD.id));
        return file.is_object() ? json::member(file, "requests").get<int>() : 0;
    };

    // On a loaded machine a file may finish before its tenth kill: then the
    // next kills go to a fresh download of it, until ten have happened.
    int kills = 0;
    // Rounds that end in a finished download add no kill, so this cap stops the loop; the check on
    // kills after it then fails if ten were not reached.
    int rounds = 0;
    while (kills < 10 && rounds++ < 40) {
        // Read before the driver starts, so its own requests count as new: from 12, the wait below
        // needs 14.
        const int asked = fileRequests();
        Driver driver(*world.server, state.path(), root.path(), kFileD);
        ASSERT_TRUE(driver.process.waitForStarted(10000));
        // The transfer has begun once the file's ranges are asked for. The
        // events alone can't tell: a job killed after its start was noted
        // but before its list said "downloading" resumes without either.
        ASSERT_TRUE(spinUntil(
            [&]() {
                // An exit also ends the wait, so a driver that dies early is judged by its exit
                // code at once instead of after 20 seconds.
                return driver.said("download_started") || driver.said("download_resumed") ||
                       driver.process.state() == QProcess::NotRunning ||
                       fileRequests() >= asked + 2;
            },
            20000))
            << "after " << kills << " kills the driver said: " << driver.out.toStdString();
        const int wait = moment(rng);
        // Running out of time is the normal result here, so it is ignored: this is a random pause
        // that ends early if the driver does.
        spinUntil([&]() { return driver.process.state() == QProcess::NotRunning; }, wait);
        if (driver.process.state() == QProcess::NotRunning) {
            // Only a finished download may end a run before its kill.
            ASSERT_EQ(driver.process.exitCode(), 0)
                << driver.out.toStdString() << driver.process.readAllStandardError().toStdString();
            const QString dest = findOne(root.path(), QStringLiteral("file-204.bin"));
            QFile f(dest);
            ASSERT_TRUE(f.open(QIODevice::ReadOnly));
            // Compared as a bool so that a failure doesn't print 40 MiB of bytes.
            EXPECT_TRUE(f.readAll() == source) << "a finished file differs from the source";
            f.close();
            // Without this the next driver would find the finished job and file, and have nothing
            // left to transfer.
            ASSERT_TRUE(QDir(state.path()).removeRecursively() &&
                        QDir(root.path()).removeRecursively());
            continue;
        }
        // On Unix this is SIGKILL, which the driver can't catch, so it gets no chance to flush or
        // tidy up.
        driver.process.kill();
        // The exit waits on any write the driver has in flight on a busy disk.
        ASSERT_TRUE(driver.process.waitForFinished(30000));
        ++kills;
        // Runs only after the exit, when no write can change the files during the comparison.
        checkDoneChunks(root.path(), source, kFileD.size);
    }
    EXPECT_EQ(kills, 10);

    // Left alone, this run must finish from whatever the tenth kill left behind.
    Driver last(*world.server, state.path(), root.path(), kFileD);
    ASSERT_TRUE(spinUntil([&]() { return last.process.state() == QProcess::NotRunning; }, 60000));
    EXPECT_EQ(last.process.exitCode(), 0) << last.out.toStdString();
    EXPECT_TRUE(last.said("DONE"));
    const QString dest = findOne(root.path(), QStringLiteral("file-204.bin"));
    QFile f(dest);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << dest.toStdString();
    EXPECT_EQ(QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256),
              QCryptographicHash::hash(source, QCryptographicHash::Sha256));
}

TEST(DownloadDriverKill, AnExitBetweenTheRenameAndTheSaveFinishesWithoutATransfer)
{
    DownloadWorld world;
    QTemporaryDir state;
    QTemporaryDir root;
    {
        Driver first(*world.server, state.path(), root.path(), kFileA,
                     {QStringLiteral("--exit-after-placed")});
        ASSERT_TRUE(
            spinUntil([&]() { return first.process.state() == QProcess::NotRunning; }, 30000));
        // Code 9 shows that the run ended at the requested point and not by finishing or failing
        // some other way.
        EXPECT_EQ(first.process.exitCode(), 9);
    }
    ASSERT_FALSE(findOne(root.path(), QStringLiteral("file-201.bin")).isEmpty());
    // From here a request for the file would get a 404, so the second run can succeed only with
    // the file already in place.
    world.server->next(Json{
        {"path", DownloadWorld::pathOf(kFileA).toStdString()}, {"status", 404}, {"sticky", true}});
    // Clears the first run's requests from the log, so the empty check below speaks for the second
    // run alone.
    world.server->control("DELETE", QStringLiteral("requests"));
    Driver again(*world.server, state.path(), root.path(), kFileA);
    ASSERT_TRUE(spinUntil([&]() { return again.process.state() == QProcess::NotRunning; }, 30000));
    EXPECT_EQ(again.process.exitCode(), 0) << again.out.toStdString();
    EXPECT_TRUE(world.server->requests(DownloadWorld::pathOf(kFileA)).empty());
    QFile f(findOne(root.path(), QStringLiteral("file-201.bin")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), fileBytes(kFileA));
    EXPECT_TRUE(findOne(root.path(), QStringLiteral("*.omblapart.state")).isEmpty());
}

// A real full disk: a 64 MiB tmpfs in a user and mount namespace of the
// driver's own, and a file larger than that.
TEST(DownloadDriverDisk, AFullDiskPausesTheJobWithItsEvents)
{
    QTemporaryDir outside;
    const QString mount = outside.filePath(QStringLiteral("small"));
    QDir().mkpath(mount);
    QProcess probe;
    // Tries the same unshare and mount that the test needs. This mount goes away with the probe's
    // namespace, so the real run mounts again.
    probe.start(
        QStringLiteral("unshare"),
        {"-Urm", "sh", "-c", QStringLiteral("mount -t tmpfs -o size=64m tmpfs '%1'").arg(mount)});
    if (!probe.waitForFinished(10000) || probe.exitStatus() != QProcess::NormalExit ||
        probe.exitCode() != 0)
        GTEST_SKIP() << "no user and mount namespace here: "
                     << probe.readAllStandardError().toStdString();

    DownloadWorld world;
    const SyntheticFile& f = kFileE;
    const QString driver = QStringLiteral(OMBLA_DOWNLOAD_DRIVER);
    const QString state = mount + QStringLiteral("/state");
    const QString root = mount + QStringLiteral("/dl");
    // The single quotes protect the etag's double quotes from the shell. The first arg call fills
    // %1 to %5 together, and each later one takes the lowest number left. State and download both
    // lie on the small disk, which only the driver's namespace sees, so the test judges by exit
    // code and output.
    const QString script =
        QStringLiteral("mount -t tmpfs -o size=64m tmpfs '%1' && exec '%2' --base %3 --token "
                       "tok-olive --state '%4' --root '%5' --chunk 4194304 --file '%6:%7:%8'")
            .arg(mount, driver, world.server->baseUrl(), state, root)
            .arg(f.id)
            .arg(f.size)
            .arg(QString::fromLatin1(f.etag));
    QProcess p;
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert("QT_QPA_PLATFORM", "offscreen");
    p.setProcessEnvironment(env);
    p.start(QStringLiteral("unshare"), {"-Urm", "sh", "-c", script});
    ASSERT_TRUE(spinUntil([&]() { return p.state() == QProcess::NotRunning; }, 60000));
    const QByteArray out = p.readAllStandardOutput();
    EXPECT_EQ(p.exitCode(), 3) << out.toStdString() << p.readAllStandardError().toStdString();
    EXPECT_TRUE(out.contains("STOPPED Your disk is full. Free up some space, then press Resume."))
        << out.toStdString();
    // The order matters: disk_low must come before download_paused, and each must give its reason
    // within 200 bytes of its name.
    const qsizetype low = out.indexOf("EVENT disk_low");
    const qsizetype paused = out.indexOf("EVENT download_paused");
    ASSERT_GE(low, 0) << out.toStdString();
    ASSERT_GT(paused, low) << out.toStdString();
    EXPECT_TRUE(out.mid(low, 200).contains(R"("reason":"disk_full")"));
    EXPECT_TRUE(out.mid(paused, 200).contains(R"("reason":"disk_full")"));
    EXPECT_FALSE(out.contains("download_retry")) << "a full disk is not a passing failure";
}

} // namespace
} // namespace ombla::test
