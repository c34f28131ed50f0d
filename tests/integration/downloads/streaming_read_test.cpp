// Reading a file while the engine fetches it from the test server: a
// reader that follows the reader contract gets the source's bytes, also
// across the moment the partial file becomes the finished one, and its
// position gets workers of its own.

#include "integration/downloads/transfer_rig.h"

#include <QtConcurrent/QtConcurrentRun>

#include <qcoro/qcorofuture.h>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using S = DownloadStatus;

constexpr qint64 kReadMax = 256 * 1024;
// The most a response's body stream hands over at once.
constexpr qint64 kPieceMax = 256 * 1024;
constexpr qint64 kReaderGiveUpMs = 120'000;

Json slowly(const SyntheticFile& f, qint64 bps)
{
    return Json{
        {"path", DownloadWorld::pathOf(f).toStdString()}, {"rate_bps", bps}, {"sticky", true}};
}

// Opens the file by name at every read, on a pool thread, as a stream's
// reader does: the event loop (and the finishing of the file) goes on
// between the engine's answer and the read.
QByteArray readAt(QString path, qint64 offset, qint64 length)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
        return {};
    return f.read(length);
}

struct ReadLog
{
    qint64 pos = 0;
    int reads = 0;
    int waits = 0;
    // Reads cut short by what was on disk, before the end of the file.
    int edgeReads = 0;
    QString failure;
    bool done = false;
};

QCoro::Task<void> readWhole(HttpDownloadEngine* e, QString id, QByteArray source,
                            std::shared_ptr<ReadLog> log)
{
    QElapsedTimer idle;
    idle.start();
    const qint64 size = source.size();
    while (log->pos < size && log->failure.isEmpty()) {
        const qint64 n = e->availableFrom(id, log->pos);
        e->focus(id, log->pos);
        if (n <= 0) {
            if (idle.elapsed() > kReaderGiveUpMs) {
                log->failure = QStringLiteral("no data for 120 s at %1").arg(log->pos);
                break;
            }
            ++log->waits;
            auto waiting = e->waitForData(id);
            co_await std::move(waiting);
            continue;
        }
        const auto path = e->readablePath(id);
        if (!path) {
            log->failure = QStringLiteral("bytes but no path at %1").arg(log->pos);
            break;
        }
        const qint64 want = std::min(n, kReadMax);
        log->edgeReads += want < kReadMax && log->pos + want < size;
        QFuture<QByteArray> reading = QtConcurrent::run(readAt, *path, log->pos, want);
        const QByteArray got = co_await reading;
        if (got != source.mid(log->pos, want)) {
            // Zeros here: told readable before the bytes were in the file.
            log->failure = QStringLiteral("cannot read at %1 (%2 of %3 bytes, %4)")
                               .arg(log->pos)
                               .arg(got.size())
                               .arg(want)
                               .arg(got.size() == want ? "other bytes" : "short");
            break;
        }
        log->pos += want;
        ++log->reads;
        idle.restart();
    }
    log->done = true;
}

TEST(StreamingRead, AReaderBesideEightWorkersReadsTheSourceBytesUpToAndPastTheFinish)
{
    DownloadWorld world;
    // The file's last chunk waits at a gate until the reader has reached
    // it, so the reader meets the edge of what is on disk however slow the
    // machine is; the rest comes at 4 MiB/s over eight connections.
    const qint64 tail = (kFileC.size - 1) / kRigChunk * kRigChunk;
    world.server->next(Json{{"path", DownloadWorld::pathOf(kFileC).toStdString()},
                            {"method", "GET"},
                            {"range_start", tail},
                            {"gate", "tail"}});
    world.server->next(slowly(kFileC, 512 * 1024));
    TransferRig rig(world);
    // The held request sends nothing until the reader arrives, which on a
    // loaded machine can take longer than the rig's usual receive time-out;
    // a timed-out tail would be fetched again past the gate.
    rig.readTimeout = std::chrono::minutes(3);
    auto& e = rig.make();
    const DownloadJob job = e.enqueue(rig.snapshot(kFileC), true);
    e.attach(job.id);

    // Once six workers are busy, two reader positions far ahead take a
    // worker each; a third finds no room.
    ASSERT_TRUE(waitUntil([&]() {
        const auto run = e.runFor(job.id);
        return run && run->bitmap && rig.fileStats(kFileC)["active"] == 6;
    }));
    const auto run = e.runFor(job.id);
    const qint64 chunk = run->bitmap->chunkSize;
    const qint64 last = run->bitmap->count - 1;
    for (const qint64 i : {last - 5, last - 10, last - 15}) {
        ASSERT_FALSE(run->bitmap->isDone(i) || run->taken.contains(i));
        e.focus(job.id, i * chunk + 1);
    }
    EXPECT_EQ(run->workers, 8);
    EXPECT_TRUE(waitUntil([&]() { return rig.fileStats(kFileC)["active"] == 8; }))
        << rig.fileStats(kFileC);
    e.focus(job.id, (last - 20) * chunk);
    EXPECT_EQ(run->workers, 8) << "no more than connections + 2";

    const QByteArray source = fileBytes(kFileC);
    auto log = std::make_shared<ReadLog>();
    detach(readWhole(&e, job.id, source, log), QStringLiteral("test"));
    ASSERT_TRUE(waitUntil([&]() { return log->pos == tail && log->waits > 0; }, 150'000))
        << "the reader never reached the held last chunk; at " << log->pos << ": "
        << log->failure.toStdString();
    world.server->control("POST", QStringLiteral("gate"), Json{{"gate", "tail"}});
    ASSERT_TRUE(waitUntil([&]() { return log->done; }, 60000));
    EXPECT_TRUE(log->failure.isEmpty()) << log->failure.toStdString();
    EXPECT_EQ(log->pos, kFileC.size);
    EXPECT_EQ(rig.fileStats(kFileC)["peak"], 8);

    ASSERT_TRUE(rig.waitFor(job.id, S::completed));
    EXPECT_EQ(sha256(readAll(job.destPath)), sha256(source));
    e.detach(job.id);
    EXPECT_FALSE(QFile::exists(job.partPath())) << "the last reader let go of the name";
}

// The chunks not fetched for the reader, by index, with the bytes received.
std::map<qint64, qint64> othersInFlight(const ombla::DownloadRun& run)
{
    std::map<qint64, qint64> out;
    for (const auto& [chunk, received] : run.inFlight) {
        if (!run.urgent.contains(chunk))
            out[chunk] = received;
    }
    return out;
}

// A reader's jump goes first: while the worker sent to it waits for its
// first bytes, the busy workers take none of theirs; once its chunk is in
// they go on, and a jump whose chunk sends nothing holds them no longer
// than the stall limit. On the virtual clock, so only the test moves that
// limit; the network is real.
TEST(StreamingRead, BusyWorkersWaitForAJumpsFirstBytesButNotPastAStall)
{
    DownloadWorld world;
    ScopedVirtualScheduler clock;
    const qint64 progressive = kRigChunk / 4;
    const qint64 last = (kFileC.size - 1) / progressive;
    // The workers go on from the first jump to the end, then round from the
    // start: the chunk before the jump is the last they would reach.
    const qint64 jump = last - 5, stalled = jump - 1;
    for (const auto& [chunk, gate] : {std::pair{jump, "jump"}, std::pair{stalled, "stalled"}})
        world.server->next(Json{{"path", DownloadWorld::pathOf(kFileC).toStdString()},
                                {"method", "GET"},
                                {"range_start", chunk * progressive},
                                {"gate", gate}});
    world.server->next(slowly(kFileC, 512 * 1024));
    TransferRig rig(world);
    auto& e = rig.make();
    // Zero-delay work (the engine's own steps) runs; time stays put.
    const auto until = [&](const std::function<bool()>& done, int timeoutMs = 20000) {
        return waitUntil(
            [&]() {
                clock->runDue();
                return done();
            },
            timeoutMs);
    };
    const DownloadJob job = e.enqueue(rig.snapshot(kFileC), true);
    e.attach(job.id);
    ASSERT_TRUE(until([&]() {
        const auto run = e.runFor(job.id);
        return run && run->bitmap && rig.fileStats(kFileC)["active"] == 6;
    }));
    const auto run = e.runFor(job.id);
    ASSERT_EQ(run->bitmap->chunkSize, progressive);
    ASSERT_FALSE(run->bitmap->isDone(jump) || run->taken.contains(jump));

    e.focus(job.id, jump * progressive);
    ASSERT_TRUE(until([&]() { return run->yielding.size() == 6; }))
        << "workers yielding: " << run->yielding.size();
    const auto held = othersInFlight(*run);
    until([]() { return false; }, 300);
    EXPECT_EQ(othersInFlight(*run), held) << "their bytes wait while the jump has none";
    EXPECT_EQ(run->yielding.size(), 6u);

    world.server->control("POST", QStringLiteral("gate"), Json{{"gate", "jump"}});
    ASSERT_TRUE(until([&]() { return run->bitmap->isDone(jump); }));
    EXPECT_TRUE(until([&]() { return run->yielding.empty() && othersInFlight(*run) != held; }))
        << "the others go on once the jump's chunk is in";

    ASSERT_FALSE(run->bitmap->isDone(stalled) || run->taken.contains(stalled));
    e.focus(job.id, stalled * progressive);
    ASSERT_TRUE(until([&]() { return run->yielding.size() == std::size_t(run->workers - 1); }))
        << "workers " << run->workers << ", yielding " << run->yielding.size();
    clock->advance(kReaderStallMs - 1);
    EXPECT_EQ(run->yielding.size(), std::size_t(run->workers - 1));
    const auto waiting = othersInFlight(*run);
    clock->advance(1);
    EXPECT_TRUE(until([&]() { return othersInFlight(*run) != waiting; }))
        << "a stalled jump holds the others no longer than the limit";
    EXPECT_FALSE(run->bitmap->isDone(stalled));

    world.server->control("POST", QStringLiteral("gate"), Json{{"gate", "stalled"}});
    ASSERT_TRUE(until([&]() { return rig.settled(job.id, S::completed); }, 60'000));
    EXPECT_EQ(sha256(readAll(job.destPath)), sha256(fileBytes(kFileC)));
    e.detach(job.id);
    rig.stop([&]() { clock->advance(1); });
}

// Runs `look` at every turn of the event loop, as a posted call that posts
// itself again, until the pulse is dropped.
class LoopPulse
{
public:
    explicit LoopPulse(std::function<void()> look) : m_look(std::move(look)) { beat(m_alive); }
    ~LoopPulse() { *m_alive = false; }

private:
    void beat(const std::shared_ptr<bool>& alive)
    {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [this, alive]() {
                if (!*alive)
                    return;
                m_look();
                beat(alive);
            },
            Qt::QueuedConnection);
    }
    std::function<void()> m_look;
    std::shared_ptr<bool> m_alive = std::make_shared<bool>(true);
};

// Workers that gave way to a jump have a full buffer each when they go on.
// A connection's buffered body is handed over without a wait, so a worker
// that wrote it piece after piece in one go kept the event loop (and a
// reader woken by its first piece) for the whole buffer: between two turns
// of the loop a worker of a job with readers writes one piece at most.
TEST(StreamingRead, WorkersGoOnFromAJumpOnePieceATurnOfTheLoop)
{
    DownloadWorld world;
    const qint64 progressive = 2 * kRigChunk;
    const qint64 jump = (kFileD.size - 1) / progressive - 3;
    world.server->next(Json{{"path", DownloadWorld::pathOf(kFileD).toStdString()},
                            {"method", "GET"},
                            {"range_start", jump * progressive},
                            {"gate", "jump"}});
    // A stall limit's worth (250 ms) at this rate fills a reply's 1 MiB.
    world.server->next(slowly(kFileD, 8 * 1048576));
    TransferRig rig(world);
    rig.progressiveChunk = progressive;
    auto& e = rig.make();
    const DownloadJob job = e.enqueue(rig.snapshot(kFileD), true);
    e.attach(job.id);
    ASSERT_TRUE(waitUntil([&]() {
        const auto run = e.runFor(job.id);
        return run && run->bitmap && rig.fileStats(kFileD)["active"] == 6;
    }));
    const auto run = e.runFor(job.id);
    ASSERT_EQ(run->bitmap->chunkSize, progressive);
    ASSERT_FALSE(run->bitmap->isDone(jump) || run->taken.contains(jump));

    // The most bytes one chunk gained between two turns of the loop.
    qint64 most = 0;
    std::map<qint64, qint64> seen;
    LoopPulse pulse([&]() {
        for (const auto& [chunk, received] : run->inFlight) {
            if (const auto it = seen.find(chunk); it != seen.end())
                most = std::max(most, received - it->second);
        }
        seen = run->inFlight;
    });
    e.focus(job.id, jump * progressive);
    ASSERT_TRUE(waitUntil([&]() { return run->yielding.size() == 6; }))
        << "workers yielding: " << run->yielding.size();
    const qint64 held = run->job->bytesDone;
    // The jump sends nothing: past the stall limit the others go on.
    ASSERT_TRUE(waitUntil(
        [&]() { return run->yielding.empty() && run->job->bytesDone >= held + 6 * kRigChunk; }));
    EXPECT_LE(most, kPieceMax) << "a worker wrote more than one piece in one turn of the loop";

    world.server->control("POST", QStringLiteral("gate"), Json{{"gate", "jump"}});
    ASSERT_TRUE(rig.waitFor(job.id, S::completed));
    EXPECT_EQ(sha256(readAll(job.destPath)), sha256(fileBytes(kFileD)));
    e.detach(job.id);
}

TEST(StreamingRead, TheNameAReaderWasGivenStaysReadableWhileTheFileIsPutInPlace)
{
    DownloadWorld world;
    // About a second in all, so the partial file is there to be seen.
    world.server->next(slowly(kFileA, 1048576));
    TransferRig rig(world);
    auto& e = rig.make();
    const QByteArray source = fileBytes(kFileA);
    std::optional<QString> given;
    QByteArray atPlacing;
    qint64 availableAtPlacing = -1;
    std::optional<QString> pathAtPlacing;
    QString id;
    rig.loop->afterPlaced = [&](const DownloadJob&) {
        // Renamed, not yet completed: the name handed out before still
        // reads whole, and the engine still hands it out.
        atPlacing = readAll(given.value_or(QString()));
        availableAtPlacing = e.availableFrom(id, 0);
        pathAtPlacing = e.readablePath(id);
    };
    const DownloadJob job = e.enqueue(rig.snapshot(kFileA), true);
    id = job.id;
    e.attach(id);
    ASSERT_TRUE(waitUntil([&]() {
        given = e.readablePath(id);
        return given.has_value();
    }));
    EXPECT_EQ(*given, job.partPath());
    ASSERT_TRUE(rig.waitFor(id, S::completed));

    EXPECT_EQ(sha256(atPlacing), sha256(source));
    EXPECT_EQ(availableAtPlacing, kFileA.size);
    EXPECT_EQ(pathAtPlacing, job.partPath());
    EXPECT_EQ(e.readablePath(id), job.destPath) << "after the finish readers ask again";
    EXPECT_EQ(sha256(readAll(*given)), sha256(source)) << "still attached";
    EXPECT_EQ(sha256(readAll(job.destPath)), sha256(source));

    e.detach(id);
    EXPECT_FALSE(QFile::exists(job.partPath()));
    EXPECT_EQ(sha256(readAll(job.destPath)), sha256(source));
}

} // namespace
} // namespace ombla::test
