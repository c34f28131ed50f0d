// Stream sessions on the virtual clock against the test server: the
// reservation, the heartbeat and what ends a stream, over an in-memory
// engine and the real loopback proxy.
#include "account/api_entries.h"
#include "api/server_client.h"
#include "integration/streaming/stream_engine.h"
#include "integration/support/test_server.h"
#include "streaming/stream_playback.h"
#include "streaming/stream_proxy.h"
#include "streaming/streaming_api.h"
#include "support/async_test.h"
#include "support/qt_print.h"
#include "support/wait_until.h"
#include "telemetry/event_queue.h"
#include "telemetry/telemetry_entries.h"
#include "unit/streaming/container_bytes.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::test;

namespace {

// Polls in real time, because requests to the test server take real time while the virtual clock
// stands still. It does not move that clock: a coroutine asleep on it stays asleep however long
// this waits. False means the time ran out, so callers wrap it in an assertion where the outcome
// matters.
bool waitFor(const std::function<bool()>& pred, int ms = 10000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        ombla::test::waitForEvents(20);
    }
    return true;
}

// Each test gets its own engine, queue, client and registry, while one server process object
// serves the whole suite. Resetting it in SetUp is what lets the tests count on stream ids
// starting again at st-1.
class StreamPlaybackTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_server = new TestServer(); }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }

    void SetUp() override
    {
        server.reset();
        engine = std::make_shared<StreamEngine>(dir.path());
        queue =
            std::make_shared<EventQueue>(dir.filePath("events-outbox.json"),
                                         [](std::vector<Json>) -> QCoro::Task<void> { co_return; });
        const QString base = server.baseUrl();
        client = createServerClient(
            QStringLiteral("1.4.0; linux"), [base]() { return base; },
            []() { return std::optional<QString>(QStringLiteral("tok-olive")); },
            QStringLiteral("Ombla/1.4.0 (linux)"));
        // The overrides have to be in place before the first read, since the playback is built
        // from them there.
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(httpClientProvider, client),
            reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>(engine)),
            reg::overrideValue(eventQueueProvider, queue),
        });
        playback = registry->read(streamPlaybackProvider);
    }

    void TearDown() override
    {
        // The fixture's own reference goes first, so it does not keep the playback alive beyond
        // the registry.
        playback.reset();
        registry.reset();
        // Index reads still waiting for bytes give up.
        clock->advance(61'000);
    }

    // The defaults spread 1'000'000 bytes over 100 s, so without an index a second of film is
    // 10'000 bytes. The .mkv ending carries over to the address the proxy serves.
    static FileSnapshot film(qint64 id, qint64 size = 1'000'000,
                             std::optional<double> durationS = 100.0)
    {
        FileSnapshot f;
        f.mediaFileId = id;
        f.fileName = QStringLiteral("film-%1.mkv").arg(id);
        f.size = size;
        f.durationS = durationS;
        return f;
    }

    std::shared_ptr<StreamSession> start(const FileSnapshot& f)
    {
        // The 2e6 is the needed rate in bit/s and appears as need_bps in the reservation and in
        // the stream_started event.
        return run(playback->start(f, 2e6));
    }
    Json streams() { return server.control("GET", "streaming"); }

    // One heartbeat period; the server's record of the stream's beats once it has `count`.
    Json beat(const QString& sid, std::size_t count)
    {
        // The beat falls due at once on the virtual clock, but its request still has to cross the
        // loopback, hence the wait. Other open streams live through the same period.
        clock->advance(StreamPlayback::kHeartbeatMs);
        Json beats;
        // `count` is the stream's total so far, not the number of new beats. The result of the
        // wait is dropped: after a timeout the caller gets the shorter list and its own checks
        // fail.
        waitFor([&]() {
            const Json s = streams().at("streams");
            beats =
                s.contains(json::str(sid)) ? s.at(json::str(sid)).at("heartbeats") : Json::array();
            return beats.size() >= count;
        });
        return beats;
    }

    // Looks once at the server's request log. A DELETE may still be on its way, so tests mostly
    // wrap this in waitFor, and a bare call says that the request must already have arrived.
    bool deleted(const QString& sid)
    {
        for (const Json& r : server.requests("/api/streams/" + sid))
            if (r.at("method") == "DELETE")
                return true;
        return false;
    }

    // Sets what the player shows, or nothing for a closed player. Advancing by 0 runs work that is
    // due now without bringing a heartbeat nearer.
    void playing(std::optional<NowPlaying> np)
    {
        registry->holder(nowPlayingProvider).set(np);
        clock->advance(0);
    }

    std::vector<Json> events(const char* type)
    {
        std::vector<Json> out;
        for (const Json& e : queue->items())
            if (e.at("type") == type)
                out.push_back(e.at("payload"));
        return out;
    }

    static TestServer* s_server;
    // Bound when the fixture is built, which gtest does for each test after SetUpTestSuite has
    // created the server.
    TestServer& server = *s_server;
    // Declared ahead of the engine, registry and playback, so it is destroyed after them.
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    std::shared_ptr<StreamEngine> engine;
    std::shared_ptr<EventQueue> queue;
    std::shared_ptr<http::HttpClient> client;
    std::unique_ptr<reg::Registry> registry;
    std::shared_ptr<StreamPlayback> playback;
};
TestServer* StreamPlaybackTest::s_server = nullptr;

TEST_F(StreamPlaybackTest, StartReservesQueuesAndServes)
{
    const auto s = start(film(11));
    ASSERT_TRUE(s);
    const Json reserved = streams().at("streams").at("st-1");
    EXPECT_EQ(json::dump(reserved.at("body")), R"({"media_file_id":11,"need_bps":2000000})");
    ASSERT_EQ(engine->list.size(), 1u);
    EXPECT_TRUE(engine->list[0].progressive);
    EXPECT_EQ(engine->attached[s->job.id], 1);
    EXPECT_TRUE(s->url.startsWith(QStringLiteral("http://127.0.0.1:")));
    EXPECT_TRUE(s->url.endsWith(QStringLiteral("/video.mkv")));
    EXPECT_FALSE(s->curve.indexed());
    EXPECT_EQ(s->curve.durationS(), 100);

    // The job given out for a stream looks like a finished download whose path is the proxy
    // address, although the engine's own job is still downloading and progressive.
    const auto job = playback->jobFor(11);
    ASSERT_TRUE(job);
    EXPECT_EQ(job->id, u"stream-job-11");
    EXPECT_EQ(job->destPath, s->url);
    EXPECT_EQ(job->status, DownloadStatus::completed);
    EXPECT_EQ(job->bytesDone, 1'000'000);
    EXPECT_FALSE(job->progressive);
    EXPECT_EQ(events("stream_started").size(), 1u);
    EXPECT_EQ(json::dump(events("stream_started")[0]),
              R"({"media_file_id":11,"lan":true,"need_bps":2000000})");

    // A second start is the same stream: no second reservation, job or address.
    EXPECT_EQ(start(film(11)), s);
    EXPECT_EQ(streams().at("streams").size(), 1u);
    EXPECT_EQ(engine->enqueues, 1);
    EXPECT_EQ(engine->attached[s->job.id], 1);

    // A file without a duration starts on a line of one second.
    EXPECT_EQ(start(film(12, 5000, std::nullopt))->curve.durationS(), 1);
}

TEST_F(StreamPlaybackTest, OverlappingStartsShareOneReservation)
{
    // Both starts are under way before either is waited for, so the second meets a start in
    // progress instead of a finished session. Sharing has to cover the attach as well: a count of
    // 2 would outlast the single detach when the stream ends.
    Pending<std::shared_ptr<StreamSession>> first(playback->start(film(11), 1e6));
    Pending<std::shared_ptr<StreamSession>> second(playback->start(film(11), 1e6));
    ASSERT_TRUE(waitFor([&]() { return first.done && second.done; }));
    ASSERT_TRUE(first.value && second.value);
    EXPECT_EQ(*first.value, *second.value);
    EXPECT_EQ(streams().at("streams").size(), 1u);
    EXPECT_EQ(engine->enqueues, 1);
    EXPECT_EQ(engine->attached["job-11"], 1);
}

TEST_F(StreamPlaybackTest, HeartbeatsReportTheLeadAheadOfThisFile)
{
    // 200'000 s of film is longer than a day's 86'400 s, so the cap on the reported lead shows.
    const auto s = start(film(11, 1'000'000, 200'000));
    engine->onDisk[s->job.id] = 1'000'000;
    // One millisecond short of the period nothing may be sent. The full period that follows ends 1
    // ms before a second beat is due, so exactly one is expected.
    clock->advance(StreamPlayback::kHeartbeatMs - 1);
    EXPECT_TRUE(streams().at("streams").at("st-1").at("heartbeats").empty());
    // Everything is on disk: the lead is the whole film, sent as at most a day.
    Json beats = beat("st-1", 1);
    ASSERT_EQ(beats.size(), 1u);
    EXPECT_EQ(beats[0].at("lead_s"), 86400.0);
    EXPECT_EQ(beats[0].at("rate_bps"), 1'000'000);

    // This film runs at 1'000 bytes a second, so byte counts turn into seconds by dividing by
    // 1'000.
    const auto short_ = start(film(12, 100'000, 100));
    engine->onDisk[short_->job.id] = 100'000;
    // Another file plays: its position does not count for this one.
    playing(NowPlaying{99, 60, 3000, false});
    beats = beat("st-2", 1);
    EXPECT_EQ(beats.back().at("lead_s"), 100.0);
    // With this file playing at 60 s, the lead is 100 - 60 = 40 s. With 80'000 bytes on disk it
    // falls to 80 - 60 = 20 s.
    playing(NowPlaying{12, 60, 100, false});
    beats = beat("st-2", 2);
    EXPECT_EQ(beats.back().at("lead_s"), 40.0);
    // Half of what lies ahead of 60 s is on disk.
    engine->onDisk[short_->job.id] = 80'000;
    beats = beat("st-2", 3);
    EXPECT_DOUBLE_EQ(beats.back().at("lead_s").get<double>(), 20.0);

    // 30 s ready ahead in the middle; only what is left near the end.
    EXPECT_TRUE(playback->canPlayAt(12, 40));
    EXPECT_FALSE(playback->canPlayAt(12, 55));
    // From 90 s the film has 10 s left. 95'000 bytes cover 5 of them, which is too little; the
    // whole file covers the rest, and less than 30 s is then enough.
    engine->onDisk[short_->job.id] = 95'000;
    EXPECT_FALSE(playback->canPlayAt(12, 90));
    engine->onDisk[short_->job.id] = 100'000;
    EXPECT_TRUE(playback->canPlayAt(12, 90));
    EXPECT_DOUBLE_EQ(playback->leadS(12, 90), 10);
    // No stream exists for file 55, so its lead is infinite and playing it is not held back.
    EXPECT_TRUE(std::isinf(playback->leadS(55, 0)));
    EXPECT_TRUE(playback->canPlayAt(55, 0));
}

TEST_F(StreamPlaybackTest, ForgottenBeforeItPlaysTheStreamEnds)
{
    const auto s = start(film(11));
    // The server drops its record without telling the client, which finds out from its next
    // heartbeat.
    server.control("POST", "streaming", {{"forget", "st-1"}});
    clock->advance(StreamPlayback::kHeartbeatMs);
    // The session, the DELETE and the event are waited for one by one, since they need not show up
    // at the same moment.
    ASSERT_TRUE(waitFor([&]() { return !playback->sessionFor(11); }));
    ASSERT_TRUE(waitFor([&]() { return deleted("st-1"); }));
    ASSERT_TRUE(waitFor([&]() { return !events("stream_ended").empty(); }));
    EXPECT_EQ(engine->attached[s->job.id], 0);
    EXPECT_EQ(json::dump(events("stream_ended")[0]),
              R"({"media_file_id":11,"bytes":0,"finished":false})");
    // The job stays and goes on as an ordinary download.
    EXPECT_EQ(engine->list.size(), 1u);
    EXPECT_FALSE(playback->jobFor(11));
}

TEST_F(StreamPlaybackTest, ForgottenAfterItPlaysTheStreamRunsOn)
{
    const auto s = start(film(11));
    // Showing the stream before the server forgets it is the one difference from the test above,
    // and it decides that the session survives.
    playing(NowPlaying{11, 5, 100, false});
    server.control("POST", "streaming", {{"forget", "st-1"}});
    clock->advance(StreamPlayback::kHeartbeatMs);
    ASSERT_TRUE(waitFor([&]() { return server.requests("/api/streams/st-1").size() >= 1; }));
    // A second period shows that the client goes on sending after a beat to a stream the server no
    // longer knows.
    clock->advance(StreamPlayback::kHeartbeatMs);
    ASSERT_TRUE(waitFor([&]() { return server.requests("/api/streams/st-1").size() >= 2; }));
    EXPECT_EQ(playback->sessionFor(11), s);
    EXPECT_FALSE(deleted("st-1"));
    EXPECT_EQ(engine->attached[s->job.id], 1);
}

TEST_F(StreamPlaybackTest, ThePlayerMovingOnEndsOnlyStreamsItShowed)
{
    // Three streams are open at once here, so the limit must allow three or a start would be
    // refused.
    server.control("POST", "streaming", {{"settings", {{"max_streams", 3}}}});
    const auto ep1 = start(film(31));
    const auto ep2 = start(film(32));
    const auto lobby = start(film(11));
    // File 31 has to be shown first: moving to 32 then ends st-1. File 11 is st-3 and is not shown
    // at any point, so neither this move nor closing the player touches it.
    playing(NowPlaying{31, 1, 100, false});
    playing(NowPlaying{32, 1, 100, false});
    ASSERT_TRUE(waitFor([&]() { return deleted("st-1"); }));
    EXPECT_FALSE(playback->sessionFor(31));
    EXPECT_EQ(engine->attached[ep1->job.id], 0);
    EXPECT_EQ(playback->sessionFor(32), ep2);
    EXPECT_EQ(playback->sessionFor(11), lobby);

    // The player closes: the stream it showed ends, the lobby's stays.
    playing(std::nullopt);
    ASSERT_TRUE(waitFor([&]() { return deleted("st-2"); }));
    EXPECT_FALSE(playback->sessionFor(32));
    EXPECT_EQ(playback->sessionFor(11), lobby);
    EXPECT_FALSE(deleted("st-3"));
    EXPECT_EQ(engine->list.size(), 3u);
}

TEST_F(StreamPlaybackTest, RefusedOrFailedStartsLeaveNothing)
{
    server.control("POST", "streaming", {{"settings", {{"max_streams", 0}}}});
    // Caught by hand because the message is checked too, not just the type.
    try {
        start(film(11));
        ADD_FAILURE() << "started";
    } catch (const StreamRefused& e) {
        EXPECT_EQ(e.message(), u"All streams are in use right now. Try again when one ends.");
    }
    server.control("POST", "streaming", {{"settings", {{"max_streams", 2}}}});
    server.next({{"path", "/api/streams"}, {"status", 503}, {"body", {{"error", "overloaded"}}}});
    EXPECT_THROW(start(film(11)), ApiException);
    // Neither refusal reached the engine: the reservation comes first and a job is queued once it
    // is granted.
    EXPECT_EQ(engine->enqueues, 0);
    EXPECT_FALSE(playback->sessionFor(11));

    // Granted, then the engine fails: the reservation goes back first.
    engine->failEnqueue = true;
    EXPECT_THROW(start(film(11)), std::runtime_error);
    // Checked without waiting: the DELETE has to be with the server before the exception reaches
    // the caller. The id is st-1 because the two failed attempts took none.
    EXPECT_TRUE(deleted("st-1"));
    EXPECT_TRUE(streams().at("streams").empty());
    EXPECT_FALSE(playback->sessionFor(11));
    EXPECT_TRUE(events("stream_started").empty());
}

TEST_F(StreamPlaybackTest, DisposalEndsEveryStream)
{
    start(film(11));
    start(film(12));
    // Both references must go for the playback to be destroyed. TearDown resets them again, which
    // does nothing on empty pointers.
    playback.reset();
    registry.reset();
    ASSERT_TRUE(waitFor([&]() { return deleted("st-1") && deleted("st-2"); }));
    EXPECT_EQ(engine->attached["job-11"], 0);
    EXPECT_EQ(engine->attached["job-12"], 0);
}

// ---- the container index of the file being streamed --------------------------------------

using namespace ombla::testbytes;

// A Matroska file whose SeekHead points at Cues of `points` cue points
// (one a second, 54 bytes each), declared `declared` bytes long when given.
QByteArray matroskaWithCues(int points, qint64 cuesAt, std::optional<quint64> declared = {})
{
    QByteArray body;
    // With a timecode scale of 1'000'000 ns a tick is a millisecond, so point i lies at i seconds
    // and at byte i × 1000 of the segment.
    for (int i = 0; i < points; ++i)
        body += cuePoint(quint64(i) * 1000, {quint64(i) * 1000});
    // `declared` changes the size field alone; the body keeps its true length.
    const QByteArray cues =
        ebmlId(kCues) + ebmlSize(declared.value_or(quint64(body.size()))) + body;
    const QByteArray head = ebmlHeader();
    // A SeekPosition counts from the start of the segment's data, which follows 12 bytes of ID and
    // size. Should the size field change its width, this number must follow.
    const qint64 segmentStart = head.size() + 12;
    QByteArray seg =
        el(kSeekHead, el(kSeek, el(kSeekId, ebmlId(kCues)) +
                                    elUint(kSeekPosition, quint64(cuesAt - segmentStart))));
    seg += el(kInfo, elUint(kTimecodeScale, 1000000, 3));
    QByteArray file = head + ebmlId(kSegment) + openSize() + seg;
    // Pads with zeros up to the Cues. `cuesAt` must lie beyond what is written so far, or this
    // would cut the headers off.
    file.resize(cuesAt, '\0');
    return file + cues;
}

TEST_F(StreamPlaybackTest, CuesLongerThanTheFirstReadAreReadWhole)
{
    // 3'145'728 / 54 + 1 gives 58'255 points, or 3'145'770 bytes: 42 more than 3 MiB.
    const int points = 3 * 1048576 / 54 + 1; // just over 3 MiB of cues
    const qint64 cuesAt = 4096;
    const QByteArray bytes = matroskaWithCues(points, cuesAt);
    QFile f(engine->pathOf(11));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    f.close();
    // Set before the start so the index read finds its bytes at once. A read that had to sleep
    // would not wake here, as nothing moves the virtual clock.
    engine->onDisk["job-11"] = bytes.size();
    const auto s = start(film(11, bytes.size(), double(points)));
    ASSERT_TRUE(waitFor([&]() { return s->curve.indexed(); }, 30000));
    // Every cue point: the second read had the whole element.
    EXPECT_EQ(s->curve.points().size(), std::size_t(points) + 1);
    ASSERT_EQ(engine->indexRanges.size(), 2u);
    // The first request is a fixed mebibyte from the Cues. The second starts at the same offset
    // again and runs to the end of the element, which is also the end of the file.
    EXPECT_EQ(engine->indexRanges[0].second,
              (std::vector<std::pair<qint64, qint64>>{{cuesAt, cuesAt + 1048576}}));
    EXPECT_EQ(engine->indexRanges[1].second,
              (std::vector<std::pair<qint64, qint64>>{{cuesAt, qint64(bytes.size())}}));
}

TEST_F(StreamPlaybackTest, CuesClaimingMoreThan64MiBKeepTheFirstRead)
{
    const qint64 cuesAt = 4096;
    // 30'000 points make 1'620'000 bytes, so the first mebibyte is filled with genuine points
    // although the element claims 70 MiB.
    const QByteArray bytes = matroskaWithCues(30000, cuesAt, quint64(70) * 1048576);
    QFile f(engine->pathOf(11));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    // The 12 bytes are the ID and size of the Cues. The file is as long as the element claims and
    // counts as fully on disk, so the size limit, not a lack of bytes, rules out a second read.
    const qint64 size = cuesAt + 12 + 70 * 1048576;
    ASSERT_TRUE(f.resize(size)); // sparse past the written points
    f.close();
    engine->onDisk["job-11"] = size;
    const auto s = start(film(11, size, 30000));
    ASSERT_TRUE(waitFor([&]() { return s->curve.indexed(); }, 30000));
    EXPECT_EQ(engine->indexRanges.size(), 1u);
    // The points of the first mebibyte, then the end of the film.
    EXPECT_EQ(s->curve.points().size(), std::size_t((1048576 - 12) / 54) + 1);
}

} // namespace

namespace {

// `size` may exceed the bytes given, leaving the rest as filler. A failed assertion returns from
// this helper alone, and the calling test runs on.
void writeFile(const QString& path, const QByteArray& bytes, qint64 size)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(bytes);
    ASSERT_TRUE(f.resize(size));
}

TEST_F(StreamPlaybackTest, SmallIndexesKeepTheLine)
{
    // A moov box over 64 MiB is not read.
    const QByteArray ftyp = box("ftyp", "isom");
    // The size in a box header includes the header's own 8 bytes, so both the file length and the
    // box size add 8 to the 65 MiB.
    const qint64 big = ftyp.size() + 8 + 65 * 1048576;
    writeFile(engine->pathOf(11), ftyp + be(65 * 1048576 + 8, 4) + "moov", big);
    engine->onDisk["job-11"] = big;
    const auto mp4 = start(film(11, big, 600));
    // The curve is a plain line right after the start in any case, so the check waits until the
    // lookup has set its ranges.
    ASSERT_TRUE(waitFor([&]() { return engine->indexRanges.size() == 1; }));
    EXPECT_FALSE(mp4->curve.indexed());

    // One cue point is no curve.
    const QByteArray mkv = matroskaWithCues(1, 4096);
    writeFile(engine->pathOf(12), mkv, mkv.size());
    engine->onDisk["job-12"] = mkv.size();
    const auto one = start(film(12, mkv.size(), 60));
    // The count runs over both files: a total of 2 means one request each.
    ASSERT_TRUE(waitFor([&]() { return engine->indexRanges.size() == 2; }));
    EXPECT_FALSE(one->curve.indexed());
}

TEST_F(StreamPlaybackTest, Mp4IndexGivesTheCurve)
{
    const QByteArray ftyp = box("ftyp", "isom");
    // Ten samples of one second and 100 bytes each, in a chunk at byte 5'000. They end at 6'000,
    // the file's length, and their bytes are not needed for the index.
    const QByteArray moov =
        box("moov", box("mvhd", QByteArray(100, '\0')) +
                        trak(mdhd(1), stts({{10, 1}}) + stszUniform(100, 10) + stco({5000})));
    const QByteArray bytes = ftyp + moov;
    writeFile(engine->pathOf(11), bytes, 6000);
    engine->onDisk["job-11"] = 6000;
    const auto s = start(film(11, 6000, 10));
    ASSERT_TRUE(waitFor([&]() { return s->curve.indexed(); }));
    EXPECT_EQ(s->curve.points().size(), 11u);
    // Three samples past the start of the chunk: 5'000 + 3 × 100.
    EXPECT_EQ(s->curve.byteAt(3), 5300);
    // The request covers the moov box exactly, from the end of ftyp to the end of the written
    // bytes.
    EXPECT_EQ(engine->indexRanges.at(0).second,
              (std::vector<std::pair<qint64, qint64>>{{ftyp.size(), bytes.size()}}));
}

} // namespace
