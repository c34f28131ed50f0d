// Readers of a growing file over a scripted run loop: what the engine tells
// them is readable, and how their position steers the run.

#include "downloads/chunked_transfer.h"
#include "unit/downloads/engine_fixture.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using S = DownloadStatus;

constexpr qint64 kMiB = 1 << 20;
// Offsets map to chunks by division: chunk 1 starts at 16 MiB, chunk 2 at 32 MiB and chunk 3 at 48
// MiB, so the 40 MiB and 50 MiB used below fall in chunks 2 and 3.
constexpr qint64 kChunk = 16 * kMiB;
// Four chunks, the last one 8 MiB.
constexpr qint64 kSize = 3 * kChunk + 8 * kMiB;

FileSnapshot streamed(qint64 id)
{
    FileSnapshot f = EngineFixture::film(id);
    f.size = kSize;
    return f;
}

ChunkBitmap bitmapWith(std::initializer_list<qint64> done)
{
    ChunkBitmap b(kSize, kChunk);
    for (qint64 i : done)
        b.set(i);
    return b;
}

// A running job whose run has chunks 0 and 1 on disk and 1 MiB of chunk 2
// received by a worker that holds it.
struct RunningJob
{
    EngineFixture f;
    HttpDownloadEngine* e = nullptr;
    QString id;
    std::shared_ptr<DownloadRun> run;
    int spawns = 0;

    RunningJob()
    {
        e = &f.make();
        id = e->enqueue(streamed(1), true).id;
        run = f.loop->runOf(id);
        run->bitmap = bitmapWith({0, 1});
        run->taken.insert(2);
        run->inFlight[2] = kMiB;
        // Counts the requests for a worker instead of starting one. It captures `this`, so a
        // RunningJob must stay where it was built and not be copied.
        run->spawnWorker = [this]() { ++spawns; };
    }
};

TEST(DownloadStreaming, OffsetsAgainstTheChunksOnDiskAndInFlight)
{
    enum class Op { Available, Focus };
    struct Row
    {
        const char* name;
        Op op;
        qint64 offset;
        qint64 available;            // Available: the answer
        std::set<qint64> urgent;     // Focus: the urgent chunks afterwards
        int spawns;                  // Focus: workers asked for
        std::optional<qint64> focus; // Focus: the run's focus afterwards
    };
    // The readable edge is at 32 + 1 = 33 MiB, so 5 MiB has 28 MiB ahead of it, 32.5 MiB has half
    // a MiB and 40 MiB has nothing. A focus at 50 MiB is in chunk 3, which is neither done nor
    // held: it turns urgent and one worker is asked for. Chunk 2 is held and chunk 0 is done, so a
    // focus there only records the offset. Offsets below 0 or from the size on change nothing.
    const std::vector<Row> rows{
        {"from the start over two chunks and the received edge",
         Op::Available,
         0,
         2 * kChunk + kMiB,
         {},
         0,
         {}},
        {"inside a done chunk", Op::Available, 5 * kMiB, 2 * kChunk + kMiB - 5 * kMiB, {}, 0, {}},
        {"inside the chunk in flight, before its edge",
         Op::Available,
         2 * kChunk + kMiB / 2,
         kMiB / 2,
         {},
         0,
         {}},
        {"inside the chunk in flight, past its edge", Op::Available, 40 * kMiB, 0, {}, 0, {}},
        {"in a missing chunk", Op::Available, 3 * kChunk, 0, {}, 0, {}},
        {"negative", Op::Available, -1, 0, {}, 0, {}},
        {"at the size", Op::Available, kSize, 0, {}, 0, {}},
        {"past the size", Op::Available, kSize + 1, 0, {}, 0, {}},
        {"focus on a missing chunk", Op::Focus, 50 * kMiB, 0, {3}, 1, 50 * kMiB},
        {"focus on the last byte", Op::Focus, kSize - 1, 0, {3}, 1, kSize - 1},
        {"focus on a chunk a worker holds", Op::Focus, 40 * kMiB, 0, {}, 0, 40 * kMiB},
        {"focus on a done chunk", Op::Focus, 0, 0, {}, 0, 0},
        {"focus at -1 is ignored", Op::Focus, -1, 0, {}, 0, {}},
        {"focus at the size is ignored", Op::Focus, kSize, 0, {}, 0, {}},
        {"focus past the size is ignored", Op::Focus, kSize + 1, 0, {}, 0, {}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A new job per row, because focus() changes the run's urgent chunks and focus offset, and
        // the next row expects them untouched.
        RunningJob j;
        if (row.op == Op::Available) {
            EXPECT_EQ(j.e->availableFrom(j.id, row.offset), row.available);
            continue;
        }
        j.e->focus(j.id, row.offset);
        EXPECT_EQ(j.run->urgent, row.urgent);
        EXPECT_EQ(j.spawns, row.spawns);
        EXPECT_EQ(j.run->focusOffset, row.focus);
    }
}

TEST(DownloadStreaming, WholeChunksTailAndPathFromTheRunTheStateFileOrTheFinishedFile)
{
    EngineFixture f;
    auto& e = f.make();
    const QString id = e.enqueue(streamed(1), true).id;
    const auto run = f.loop->runOf(id);

    // Before the probe: no bitmap anywhere, no partial file.
    EXPECT_EQ(e.availableContiguousBytes(id), 0);
    EXPECT_FALSE(e.isTailAvailable(id)) << "no state file yet";
    EXPECT_EQ(e.readablePath(id), std::nullopt);

    // Chunks 0 and 1 give 32 MiB without a gap. Chunk 3 adds nothing to that count but holds the
    // file's end, so the tail is available while the middle is missing.
    run->bitmap = bitmapWith({0, 1, 3});
    f.loop->partials.insert(id);
    EXPECT_EQ(e.availableContiguousBytes(id), 2 * kChunk) << "chunk 3 is past a gap";
    EXPECT_TRUE(e.isTailAvailable(id));
    EXPECT_EQ(e.readablePath(id), e.jobById(id)->partPath());

    // The run gone (paused): the state file speaks.
    e.pause(id);
    // The cancelled run sleeps windDownMs, 300 ms by default, before its coroutine ends; one more
    // millisecond carries the clock past that.
    f.clock->advance(f.loop->windDownMs + 1);
    ASSERT_FALSE(e.runFor(id));
    f.loop->bitmaps[id] = bitmapWith({0, 1, 2, 3});
    EXPECT_EQ(e.availableContiguousBytes(id), kSize) << "the short last chunk counts as it is";
    EXPECT_EQ(e.availableFrom(id, kSize - 10), 10);

    // Completed: the finished file, whatever the bitmap said.
    e.resume(id);
    f.clock->runDue();
    // Both records go before the job completes, so the answers that follow can't come from the
    // loop's bitmap or partial file.
    f.loop->bitmaps.erase(id);
    f.loop->partials.erase(id);
    f.loop->finish(id, S::completed);
    f.clock->runDue();
    EXPECT_EQ(e.availableFrom(id, 10), kSize - 10);
    EXPECT_EQ(e.availableFrom(id, kSize), 0);
    EXPECT_EQ(e.availableFrom(id, -1), 0);
    EXPECT_EQ(e.availableContiguousBytes(id), kSize);
    EXPECT_TRUE(e.isTailAvailable(id));
    EXPECT_EQ(e.readablePath(id), e.jobById(id)->destPath) << "readers must ask again";

    EXPECT_EQ(e.availableFrom(QStringLiteral("nobody"), 0), 0);
    EXPECT_EQ(e.readablePath(QStringLiteral("nobody")), std::nullopt);
}

// attach() counts: after two of them one detach() leaves the job attached, its focus in place and
// pause() without effect. The second detach() drops the urgent chunk and the focus offset
// together.
TEST(DownloadStreaming, ReadersCountAndTheLastOneTakesTheFocusAlong)
{
    RunningJob j;
    auto& e = *j.e;
    e.attach(j.id);
    e.attach(j.id);
    e.focus(j.id, 50 * kMiB);
    e.detach(j.id);
    EXPECT_TRUE(e.isAttached(j.id));
    EXPECT_EQ(j.run->urgent, std::set<qint64>{3});
    e.pause(j.id);
    EXPECT_EQ(j.f.status(j.id), S::downloading) << "a job with readers cannot be paused";

    e.detach(j.id);
    EXPECT_FALSE(e.isAttached(j.id));
    EXPECT_TRUE(j.run->urgent.empty());
    EXPECT_FALSE(j.run->focusOffset);

    // A detach without an attach still clears the running job's focus.
    e.focus(j.id, 50 * kMiB);
    e.detach(j.id);
    EXPECT_FALSE(e.isAttached(j.id));
    EXPECT_TRUE(j.run->urgent.empty());
    EXPECT_FALSE(j.run->focusOffset);
}

TEST(DownloadStreaming, AFocusOnAJobWithoutARunResumesItAndTheRunStartsThere)
{
    EngineFixture f;
    // With a limit of one, `busy` fills the only slot, so `id` has to wait until a reader lifts it
    // past the limit. `busy` must still have its run afterwards: it is not pushed out.
    auto& e = f.make(1);
    const QString busy = e.enqueue(streamed(1)).id;
    const QString id = e.enqueue(streamed(2), true).id;
    e.pause(id);
    f.clock->runDue();
    ASSERT_FALSE(e.runFor(id));

    e.focus(id, -5);
    EXPECT_EQ(f.status(id), S::paused) << "an offset outside the file does nothing";
    // There is no run to take the offset, so the engine keeps it for the next one. Two calls in a
    // row show which offset survives.
    e.focus(id, 20 * kMiB);
    e.focus(id, 40 * kMiB);
    EXPECT_EQ(f.status(id), S::queued);
    EXPECT_FALSE(e.runFor(id)) << "without a reader it waits for its turn";

    // Also set before a run exists. attach() then starts the run without the clock being moved, so
    // the next line can already ask for it.
    e.setIndexRanges(id, {{kSize - 100, kSize}});
    e.attach(id);
    const auto run = e.runFor(id);
    ASSERT_TRUE(run) << "a job with readers runs beside the limit";
    EXPECT_TRUE(e.runFor(busy));
    EXPECT_EQ(run->focusOffset, 40 * kMiB) << "the later focus replaced the first";
    EXPECT_EQ(run->indexRanges, (std::vector<std::pair<qint64, qint64>>{{kSize - 100, kSize}}));

    // Ranges set while it runs reach the run at once and stay for the next.
    e.setIndexRanges(id, {{0, 10}});
    EXPECT_EQ(run->indexRanges, (std::vector<std::pair<qint64, qint64>>{{0, 10}}));
}

TEST(DownloadStreaming, AWaitEndsWithTheNextWriteOrTheRunsEndOrAfterOneSecond)
{
    EngineFixture f;
    auto& e = f.make();
    const QString id = e.enqueue(streamed(1), true).id;
    // The inner lambda captures nothing and gets the engine and the id as parameters: a coroutine
    // copies its parameters into its frame, while captures would go with the temporary lambda
    // object.
    const auto wait = [&]() {
        return Pending<bool>([](HttpDownloadEngine* en, QString job) -> QCoro::Task<bool> {
            auto w = en->waitForData(job);
            co_await std::move(w);
            co_return true;
        }(&e, id));
    };

    Pending<bool> idle = wait();
    f.clock->advance(HttpDownloadEngine::kDataWaitMs - 1);
    EXPECT_FALSE(idle.done);
    f.clock->advance(1);
    EXPECT_TRUE(idle.done) << "nothing happened: done after a second all the same";

    Pending<bool> a = wait();
    Pending<bool> b = wait();
    e._dataWritten(QStringLiteral("another job"));
    f.clock->runDue();
    EXPECT_FALSE(a.done);
    // A write only schedules the wake-up, so both waits stay pending until runDue() lets the
    // scheduler resume them.
    e._dataWritten(id);
    EXPECT_FALSE(a.done) << "never inside the writer's own work";
    f.clock->runDue();
    EXPECT_TRUE(a.done);
    EXPECT_TRUE(b.done);

    Pending<bool> c = wait();
    f.loop->finish(id, S::failed, QStringLiteral("gone"));
    f.clock->runDue();
    EXPECT_TRUE(c.done) << "the run ended";
}

// Which workers let an urgent chunk go first, and for how long at most: the
// run has 4 MiB chunks, the last one 1 MiB, at time 1000 ms.
TEST(DownloadStreaming, OtherWorkersWaitForAnUrgentChunksFirstMebibyte)
{
    // The run is 3 * 4 + 1 = 13 MiB, so chunk 3 is whole after 1 MiB.
    constexpr qint64 kProgressive = 4 * kMiB;
    constexpr qint64 kNow = 1000;
    struct Row
    {
        const char* name;
        std::set<qint64> urgent;
        std::map<qint64, qint64> receiving; // chunk: its last news, ms
        std::map<qint64, qint64> inFlight;  // chunk: bytes received
        std::set<qint64> done;
        qint64 own;
        std::optional<qint64> wait;
    };
    const qint64 last = 3;
    // The wait is what remains of 250 ms since the urgent chunk's last news: news 100 ms old
    // leaves 150, and after 250 nothing is left. A chunk stops counting once it is done or its
    // first mebibyte is in, so kMiB - 1 bytes still hold the others back and kMiB bytes don't.
    // With chunk 0 silent for 200 ms and chunk 2 for none, the smaller rest, 50, wins. With 2 MiB
    // of chunk 0 in, only chunk 2 counts: 250 - 10 = 240.
    const std::vector<Row> rows{
        {"nothing urgent", {}, {{1, kNow}, {2, kNow}}, {}, {}, 1, std::nullopt},
        {"an urgent chunk whose request is out", {2}, {{1, kNow}, {2, kNow}}, {}, {}, 1, 250},
        {"its first bytes in", {2}, {{2, kNow - 100}}, {{2, kMiB - 1}}, {}, 1, 150},
        {"its first mebibyte in", {2}, {{2, kNow}}, {{2, kMiB}}, {}, 1, std::nullopt},
        {"a short last chunk whole", {last}, {{last, kNow}}, {{last, kMiB}}, {}, 1, std::nullopt},
        {"no news for the stall limit", {2}, {{2, kNow - 250}}, {}, {}, 1, std::nullopt},
        {"taken but waiting out a back-off", {2}, {}, {}, {}, 1, std::nullopt},
        {"done", {2}, {{2, kNow}}, {}, {2}, 1, std::nullopt},
        {"the urgent worker itself", {2}, {{2, kNow}}, {}, {}, 2, std::nullopt},
        {"another urgent worker", {1, 2}, {{1, kNow}, {2, kNow}}, {}, {}, 1, std::nullopt},
        {"two urgent: the nearest stall limit",
         {0, 2},
         {{0, kNow - 200}, {2, kNow}},
         {},
         {},
         1,
         50},
        {"two urgent, one with its lead",
         {0, 2},
         {{0, kNow}, {2, kNow - 10}},
         {{0, 2 * kMiB}},
         {},
         1,
         240},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        DownloadRun run(std::make_shared<DownloadJob>());
        run.bitmap = ChunkBitmap(3 * kProgressive + kMiB, kProgressive);
        for (qint64 i : row.done)
            run.bitmap->set(i);
        run.urgent = row.urgent;
        run.receiving = row.receiving;
        run.inFlight = row.inFlight;
        EXPECT_EQ(readerFirstWaitMs(run, row.own, kNow), row.wait);
    }
    // Without a bitmap the chunks have no known layout, so even an urgent chunk 0 holds nobody
    // back.
    DownloadRun probing(std::make_shared<DownloadJob>());
    probing.urgent = {0};
    EXPECT_EQ(readerFirstWaitMs(probing, 1, kNow), std::nullopt) << "no bitmap yet";
}

} // namespace
} // namespace ombla::test
