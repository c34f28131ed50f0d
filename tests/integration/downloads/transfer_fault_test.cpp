// Every fault of the server a download meets, one row each: the statuses
// the job goes through, its events, its retries and the bytes it ends with.

#include "downloads/download_failures.h"
#include "integration/downloads/transfer_rig.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using S = DownloadStatus;

// One fault and its expected outcome. runRows plays the rules against a fresh rig and compares the
// job, its events and its bytes with the other fields.
struct FaultRow
{
    const char* name;
    // The rules, each given the file's path.
    std::vector<Json> rules;
    // Either completed, failed or paused. runRows takes failed to mean that the file is gone and
    // paused to mean that the sign-in was refused, so a row ending for another reason needs a
    // branch of its own there.
    S end;
    int retries;
    // The events after download_queued, in order.
    std::vector<QString> events;
    // The reason of the first download_retry, when there is one.
    QString retryReason;
    // Leaves the job's snapshot without an etag and checks that no request for the file carried
    // If-Range. The row's own rule has to drop the ETag header from the answers.
    bool sendsNoEtag = false;
    // The one worker left waiting sends download_retry when every other
    // worker has already run out of chunks, which depends on the timing.
    bool retryMayShow = false;
    // The read time-out of the row.
    std::optional<int> readTimeoutMs;
    // A fault that ends its connection: Qt may hand the next request or two
    // to that closing connection, which then fail and are retried too, so
    // the row's retries are a least and every worker may be waiting at once.
    bool dropsConnection = false;
};

// The statuses joined by ">" in the order seen. It is only printed when a check fails, to show how
// far the job came.
QString statusPath(const std::vector<S>& seen)
{
    QStringList out;
    for (S s : seen)
        out << wireName(s);
    return out.join(QStringLiteral(">"));
}

const std::string kHead = "HEAD";
const QString kDone = QStringLiteral("download_completed");
const QString kStarted = QStringLiteral("download_started");
const QString kRetry = QStringLiteral("download_retry");

// Plays the rows one after another against one server, with a new rig, and so a new engine and
// folder, for each. A row passes when the job reaches its end status and the retries, events,
// error and bytes all agree.
void runRows(const std::vector<FaultRow>& rows)
{
    DownloadWorld world;
    const std::string path = DownloadWorld::pathOf(kFileB).toStdString();
    for (const FaultRow& row : rows) {
        SCOPED_TRACE(row.name);
        // The server outlives the row, so a rule left over from the row before, a sticky one above
        // all, has to go before the new ones are queued.
        world.server->reset();
        // The rule is taken by value because the path is added to it, while the rows are const.
        for (Json rule : row.rules) {
            rule["path"] = path;
            world.server->next(rule);
        }
        TransferRig rig(world);
        // Has to come before make(), which copies the time-out into the engine's config.
        if (row.readTimeoutMs)
            rig.readTimeout = std::chrono::milliseconds(*row.readTimeoutMs);
        auto& e = rig.make();
        FileSnapshot file = rig.snapshot(kFileB);
        // The rig's snapshot carries no etag, so the usual row is given the one the server's file
        // has.
        if (row.sendsNoEtag)
            file.etag.clear();
        else
            file.etag = QString::fromLatin1(kFileB.etag);
        std::vector<S> seen;
        auto watching = e.listenChanges([&](bool) {
            // The rig has a single job, so the front one is it. A change that leaves the status as
            // it was adds nothing to the list.
            if (!rig.engine->jobs().empty()) {
                const S s = rig.engine->jobs().front().status;
                if (seen.empty() || seen.back() != s)
                    seen.push_back(s);
            }
        });
        const DownloadJob job = e.enqueue(file);
        ASSERT_TRUE(rig.waitFor(job.id, row.end)) << statusPath(seen).toStdString();
        const DownloadJob end = rig.job(job.id);
        if (row.dropsConnection)
            EXPECT_GE(end.retries, row.retries) << statusPath(seen).toStdString();
        else
            EXPECT_EQ(end.retries, row.retries) << statusPath(seen).toStdString();
        std::vector<QString> names = rig.names();
        // The first event is download_queued, which the rows leave out.
        names.erase(names.begin());
        // These rows cannot tell whether a download_retry shows up, so it is taken out of what was
        // seen and must not be listed in their events either.
        if (row.retryMayShow || row.dropsConnection)
            std::erase(names, kRetry);
        EXPECT_EQ(names, row.events) << statusPath(seen).toStdString();
        for (const auto& ev : rig.events) {
            // Only the first download_retry is compared. Where the connection drops, the first one
            // may come from a later request that was handed the closing connection, so its reason
            // is not fixed.
            if (ev.name == "download_retry" && !row.dropsConnection) {
                EXPECT_EQ(ev.fields["reason"], json::str(row.retryReason));
                break;
            }
        }
        if (row.end == S::completed) {
            EXPECT_EQ(sha256(readAll(job.destPath)), sha256(fileBytes(kFileB)));
        } else if (row.end == S::failed) {
            EXPECT_EQ(end.lastError, sentence::kGone);
            EXPECT_EQ(end.errorCode, QStringLiteral("not_found"));
        } else {
            EXPECT_EQ(end.lastError, sentence::kSignIn);
            EXPECT_EQ(end.errorCode, QStringLiteral("auth"));
            // The pause has to be the last thing the job reported, so nothing was tried after the
            // refusal.
            EXPECT_EQ(rig.events.back().fields["reason"], "unauthorized");
        }
        if (row.sendsNoEtag) {
            for (const Json& r : world.server->requests(DownloadWorld::pathOf(kFileB)))
                EXPECT_TRUE(TestServer::header(r, QStringLiteral("if-range")).is_null());
        }
    }
}

// The rules match the request that starts at byte 0, so one chunk is hit while the others arrive
// as usual. A spoilt body costs one retry of that chunk and no restart. A missing Content-Range
// alone costs nothing.
TEST(TransferFaults, TheBodyOfARangeAnswerWrongOrCutShort)
{
    // In the "too short" row the header is right for the first chunk: bytes 0 to 1048575 are
    // 1048576 bytes, one rig chunk. Only the length of the body gives the fault away.
    runRows({
        {"close after K bytes",
         {{{"range_start", 0}, {"close_after_bytes", 1000}}},
         S::completed,
         1,
         {kStarted, kDone},
         {},
         false,
         false,
         std::nullopt,
         true},
        {"headers then silence",
         {{{"range_start", 0}, {"stall_after_bytes", 0}}},
         S::completed,
         1,
         {kStarted, kDone},
         sentence::kStalled,
         false,
         true,
         1000,
         true},
        {"too long",
         {{{"range_start", 0}, {"extra_bytes", 10}}},
         S::completed,
         1,
         {kStarted, kDone},
         {},
         false,
         false,
         std::nullopt,
         true},
        {"too short",
         {{{"range_start", 0},
           {"status", 206},
           {"body_b64", "c2hvcnQ="},
           {"headers", {{"Content-Range", "bytes 0-1048575/7340037"}}}}},
         S::completed,
         1,
         {kStarted, kDone},
         {}},
        {"206 without Content-Range",
         {{{"range_start", 0}, {"drop_headers", {"Content-Range"}}}},
         S::completed,
         0,
         {kStarted, kDone},
         {}},
    });
}

// Here the answer's headers or status show that its bytes cannot be used for the request, and
// download_retry is expected between start and finish with the reason. "bytes 5-1048580" is again
// 1048576 bytes long, so a check of the length alone would let the shifted range through.
TEST(TransferFaults, AnAnswerForOtherBytesStartsOver)
{
    runRows({
        {"200 to a range",
         {{{"range_start", 0}, {"ignore_range", true}}},
         S::completed,
         1,
         {kStarted, kRetry, kDone},
         "server_sent_full_file"},
        {"206 with another range",
         {{{"range_start", 0}, {"content_range", "bytes 5-1048580/7340037"}}},
         S::completed,
         1,
         {kStarted, kRetry, kDone},
         "content_range_mismatch"},
        {"206 with another total",
         {{{"range_start", 0}, {"content_range", "bytes 0-1048575/999"}}},
         S::completed,
         1,
         {kStarted, kRetry, kDone},
         "content_range_mismatch"},
        {"206 with another etag",
         {{{"range_start", 0}, {"headers", {{"ETag", "\"other\""}}}}},
         S::completed,
         1,
         {kStarted, kRetry, kDone},
         "etag_changed"},
        {"416",
         {{{"range_start", 0}, {"status", 416}}},
         S::completed,
         1,
         {kStarted, kRetry, kDone},
         "range_not_satisfiable"},
    });
}

// A rule on HEAD hits the probe, which comes before download_started; a rule on range_start hits a
// chunk, which comes after it. That is why the 401 row lists no start and the 403 row does. Three
// answers of 500 count as three retries but give a single download_retry.
TEST(TransferFaults, StatusesOfTheProbeAndTheChunks)
{
    runRows({
        {"404", {{{"method", kHead}, {"status", 404}}}, S::failed, 0, {"download_failed"}, {}},
        {"410", {{{"method", kHead}, {"status", 410}}}, S::failed, 0, {"download_failed"}, {}},
        {"401", {{{"method", kHead}, {"status", 401}}}, S::paused, 0, {"download_paused"}, {}},
        {"403",
         {{{"range_start", 0}, {"status", 403}}},
         S::paused,
         0,
         {kStarted, "download_paused"},
         {}},
        {"500 three times then OK",
         {{{"method", kHead}, {"status", 500}, {"times", 3}}},
         S::completed,
         3,
         {kRetry, kStarted, kDone},
         sentence::kServerProblem},
        {"HEAD without Content-Length",
         {{{"method", kHead}, {"drop_headers", {"Content-Length"}}}},
         S::completed,
         0,
         {kStarted, kDone},
         {}},
        {"no ETag anywhere",
         {{{"sticky", true}, {"drop_headers", {"ETag"}}}},
         S::completed,
         0,
         {kStarted, kDone},
         {},
         true},
    });
}

// Pauses a download with some chunks done, changes the file on the server and resumes. The chunks
// of the old file must not end up among those of the new one.
TEST(TransferFaults, AFileChangedBetweenRunsStartsOverWithTheNewBytesOnly)
{
    DownloadWorld world;
    // Slowed down so that the pause falls in the middle of the download.
    world.server->next(Json{{"path", DownloadWorld::pathOf(kFileC).toStdString()},
                            {"rate_bps", 4 * 1048576},
                            {"sticky", true}});
    TransferRig rig(world);
    auto& e = rig.make();
    const DownloadJob job = e.enqueue(rig.snapshot(kFileC));
    // Reads the bitmap through the run loop and waits for two finished chunks, so that there is
    // old data on disk to be thrown away.
    ASSERT_TRUE(waitUntil([&]() {
        const auto b = rig.loop->readBitmap(rig.job(job.id));
        return b && b->doneCount >= 2;
    }));
    e.pause(job.id);
    // Takes the sticky slow rule away, so the second run goes at full speed.
    world.server->control("DELETE", QStringLiteral("next"));
    world.server->control("POST", QStringLiteral("media"), Json{{"id", kFileC.id}, {"bump", true}});
    // Drops the first run's events, so the indexes below count from the resume.
    rig.events.clear();
    e.resume(job.id);
    ASSERT_TRUE(rig.waitFor(job.id, S::completed));
    EXPECT_EQ(rig.count(QStringLiteral("download_retry")), 1);
    EXPECT_EQ(rig.events[1].fields["reason"], "file_changed_on_server");
    EXPECT_EQ(rig.events[1].fields["restart"], true);
    // The second argument picks the bytes after the bump. The hash covers the whole file, so one
    // old chunk left in it would show.
    EXPECT_EQ(sha256(readAll(job.destPath)), sha256(fileBytes(kFileC, 1)));
    EXPECT_NE(rig.job(job.id).file.etag, QString::fromLatin1(kFileC.etag));
}

} // namespace
} // namespace ombla::test
