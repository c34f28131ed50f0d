// Resumable downloads against the test server's file route: ranges,
// validators, odd answers and failures, with the waits between attempts
// stepped on the virtual clock.

#include "downloads/resumable_download.h"

#include "api/api_exception.h"
#include "core/app_log.h"
#include "core/scheduler.h"
#include "integration/api/server_client_kit.h"
#include "integration/downloads/download_world.h"
#include "support/wait_until.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace ombla::test {
namespace {

// A header as it should reach the server: absent, any resume offset, or exactly.
struct Header
{
    // A default-built Header expects the header to be missing, so an entry that sets nothing is
    // still checked strictly. AnyOffset needs no value, since just the shape of the range and an
    // offset above 0 are looked at.
    enum Kind { Absent, AnyOffset, Exact } kind = Absent;
    QString value;
};
const Header kAbsent{};
// For attempts after a dropped connection, where the offset depends on how many bytes reached the
// disk before the drop and so can't be written into the table.
const Header kResumed{Header::AnyOffset, {}};
Header exact(const QString& v)
{
    return {Header::Exact, v};
}
// An open-ended range from the offset to the end of the file: 2 * kMiB gives "bytes=2097152-".
Header rangeFrom(qint64 offset)
{
    return exact(QStringLiteral("bytes=%1-").arg(offset));
}

struct Sent
{
    Header range;
    Header ifRange;
};

// Zero is taken, as it tells the downloader that the size is unknown, so a negative value stands
// for the real size; the test swaps it in before the call.
constexpr qint64 kExact = -1;  // the expected size is the file's size
constexpr qint64 kNoPart = -1; // no partial file beforehand
constexpr qint64 kMiB = 1048576;

// The defaults describe a fresh download of kFileA that succeeds, so an entry names just what
// differs. Designated initialisers must follow the order of declaration: moving a field here means
// reordering the entries that use it.
struct Scenario
{
    const char* name;
    SyntheticFile file = kFileA;
    qint64 partBytes = kNoPart;       // a partial file holding the file's first bytes
    QByteArray partExtra;             // bytes after them (a partial file longer than the file)
    Json stored;                      // the validator file beforehand; null: none
    std::optional<QByteArray> target; // a finished file beforehand
    bool changedOnServer = false;
    std::vector<Json> rules;
    qint64 expected = kExact; // 0: unknown
    std::vector<Sent> sent;
    // In milliseconds, one for each logged retry wait. A restart at once adds to sent but not
    // here, so a 416 that starts over has two entries in sent and no wait.
    std::vector<qint64> waits;
    // The failure, or none when the download succeeds.
    std::optional<QString> code;
    // Left empty for a failure that comes from no HTTP status, such as download_failed; the
    // exception must then carry none either.
    std::optional<int> status;
    QString message;     // the whole message, or its start when it ends in "..."
    int version = 0;     // of the file that ends up in the target
    // A connection that closes before any body byte still leaves the validators on disk, while a
    // file that turns out too large takes its validator file with it.
    Json storedAfter;    // the validator file a failed download leaves; null: none
    bool blocks = false; // progress comes in blocks of at least 1 MiB
};

// Passing nullptr as the date stores a JSON null, which leaves a weak tag with nothing to fall
// back on.
Json stored(const char* etag, Json date = kFileDate)
{
    return Json{{"etag", etag}, {"last_modified", std::move(date)}};
}

Json rule(const SyntheticFile& f, Json more)
{
    more["path"] = DownloadWorld::pathOf(f).toStdString();
    return more;
}

const Json kStoredA = stored(kFileA.etag);

// Built on the first call and kept until the process ends, so references to entries stay valid
// while a test runs, and the index that a test gets as its parameter means the same entry
// everywhere.
const std::vector<Scenario>& scenarios()
{
    // The waits double from 4 s up to a cap of 60 s: six failed attempts have five waits between
    // them, 4 + 8 + 16 + 32 + 60 = 120 s of virtual time. Bytes gained in an attempt start the
    // count again, so kFileB, cut off after kMiB + 100 bytes each time, waits 4 s before every
    // retry and gets past six attempts. In the misplaced 206, 0-3145804 covers 3145805 bytes, just
    // what is left of 5242957 after 2097152, so the length fits and the start alone gives it away.
    static const std::vector<Scenario> all = {
        {.name = "fresh download in blocks of at least 1 MiB",
         .sent = {{kAbsent, kAbsent}},
         .blocks = true},
        {.name = "finished target of the expected size: no request", .target = fileBytes(kFileA)},
        {.name = "finished target of another size: fetched again",
         .target = QByteArray("stale"),
         .sent = {{kAbsent, kAbsent}}},
        {.name = "partial file as long as the expected size: renamed, no request",
         .partBytes = kFileA.size,
         .stored = kStoredA},
        {.name = "partial file longer than expected: dropped, fetched from byte 0",
         .partBytes = kFileA.size,
         .partExtra = "0123456789",
         .stored = kStoredA,
         .sent = {{kAbsent, kAbsent}}},
        {.name = "strong tag stored: range and if-range, 206 appended",
         .partBytes = 2 * kMiB,
         .stored = kStoredA,
         .sent = {{rangeFrom(2 * kMiB), exact(kFileA.etag)}}},
        {.name = "weak tag stored: the date is sent instead",
         .partBytes = 2 * kMiB,
         .stored = stored("W/\"v1\""),
         .sent = {{rangeFrom(2 * kMiB), exact(kFileDate)}}},
        {.name = "weak tag and no date: starts over from byte 0",
         .partBytes = 2 * kMiB,
         .stored = stored("W/\"v1\"", nullptr),
         .sent = {{kAbsent, kAbsent}}},
        {.name = "no validator file: starts over from byte 0",
         .partBytes = 2 * kMiB,
         .sent = {{kAbsent, kAbsent}}},
        {.name = "file changed on the server: 200 restarts and the new tag guards the resume",
         .partBytes = 2 * kMiB,
         .stored = kStoredA,
         .changedOnServer = true,
         .rules = {rule(kFileA, {{"close_after_bytes", 3 * kMiB / 2}})},
         .sent = {{rangeFrom(2 * kMiB), exact(kFileA.etag)}, {kResumed, exact("\"v1-v1\"")}},
         .waits = {4000},
         .version = 1},
        {.name = "206 starting elsewhere: partial dropped, retried after 4 s",
         .partBytes = 2 * kMiB,
         .stored = kStoredA,
         .rules = {rule(kFileA, {{"content_range", "bytes 0-3145804/5242957"}})},
         .sent = {{rangeFrom(2 * kMiB), exact(kFileA.etag)}, {kAbsent, kAbsent}},
         .waits = {4000}},
        {.name = "206 without Content-Range: partial dropped, retried",
         .partBytes = 2 * kMiB,
         .stored = kStoredA,
         .rules = {rule(kFileA, {{"content_range", nullptr}})},
         .sent = {{rangeFrom(2 * kMiB), exact(kFileA.etag)}, {kAbsent, kAbsent}},
         .waits = {4000}},
        {.name = "416 naming the partial length, size unknown: finished",
         .partBytes = kFileA.size,
         .stored = kStoredA,
         .expected = 0,
         .sent = {{rangeFrom(kFileA.size), exact(kFileA.etag)}}},
        {.name = "416 naming another length: starts over at once",
         .partBytes = kFileA.size,
         .partExtra = "0123456789",
         .stored = kStoredA,
         .expected = 0,
         .sent = {{rangeFrom(kFileA.size + 10), exact(kFileA.etag)}, {kAbsent, kAbsent}}},
        {.name = "416 without Content-Range: starts over at once",
         .partBytes = 2 * kMiB,
         .stored = kStoredA,
         .rules = {rule(kFileA, {{"status", 416}})},
         .expected = 0,
         .sent = {{rangeFrom(2 * kMiB), exact(kFileA.etag)}, {kAbsent, kAbsent}}},
        {.name = "416 with a known size not reached: starts over at once",
         .partBytes = 2 * kMiB,
         .stored = kStoredA,
         .rules = {rule(kFileA,
                        {{"status", 416}, {"headers", {{"Content-Range", "bytes */2097152"}}}})},
         .sent = {{rangeFrom(2 * kMiB), exact(kFileA.etag)}, {kAbsent, kAbsent}}},
        {.name = "404 fails at once",
         .rules = {rule(kFileA, {{"status", 404}, {"body", {{"error", "not_found"}}}})},
         .sent = {{kAbsent, kAbsent}},
         .code = "http_404",
         .status = 404,
         .message = "Download failed (HTTP 404)"},
        {.name = "503 six times: waits of 4, 8, 16, 32 and 60 s, then the 503",
         .rules = {rule(kFileA, {{"status", 503}, {"times", 6}})},
         .sent = std::vector<Sent>(6, Sent{kAbsent, kAbsent}),
         .waits = {4000, 8000, 16000, 32000, 60000},
         .code = "http_503",
         .status = 503,
         .message = "Download failed (HTTP 503)"},
        {.name = "503, 429 and 408 are retried until the file comes",
         .rules = {rule(kFileA, {{"status", 503}}), rule(kFileA, {{"status", 429}}),
                   rule(kFileA, {{"status", 408}})},
         .sent = std::vector<Sent>(4, Sent{kAbsent, kAbsent}),
         .waits = {4000, 8000, 16000}},
        {.name = "a connection that keeps dropping after progress never runs out of attempts",
         .file = kFileB,
         .rules = {rule(kFileB, {{"close_after_bytes", kMiB + 100}, {"sticky", true}})},
         .sent = {{kAbsent, kAbsent},
                  {kResumed, exact(kFileB.etag)},
                  {kResumed, exact(kFileB.etag)},
                  {kResumed, exact(kFileB.etag)},
                  {kResumed, exact(kFileB.etag)},
                  {kResumed, exact(kFileB.etag)},
                  {kResumed, exact(kFileB.etag)}},
         .waits = {4000, 4000, 4000, 4000, 4000, 4000}},
        {.name = "a connection that drops before any byte: download_failed after six attempts",
         .rules = {rule(kFileA, {{"close_after_bytes", 0}, {"sticky", true}})},
         .sent = std::vector<Sent>(6, Sent{kAbsent, kAbsent}),
         .waits = {4000, 8000, 16000, 32000, 60000},
         .code = "download_failed",
         .message = "Couldn't download the update: ...",
         .storedAfter = kStoredA},
        {.name = "a file larger than expected is dropped each time, then fails",
         .expected = kFileA.size - 1000,
         .sent = std::vector<Sent>(6, Sent{kAbsent, kAbsent}),
         .waits = {4000, 8000, 16000, 32000, 60000},
         .code = "download_failed",
         .message = "Couldn't download the update: file is larger than expected"},
    };
    return all;
}

// Gives a task without a result the value true, for outcomeOf below. An exception passes through
// the co_await unchanged, and taking the task by value keeps it alive in this coroutine's frame.
QCoro::Task<bool> completes(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return true;
}

// The log is how the tests learn that a wait has begun, so the component and the message must
// match the downloader's record word for word; a reworded message would leave drive() waiting
// until its time limit.
int retryRecords()
{
    int n = 0;
    for (const auto& r : appLog().recent())
        n += r.component == u"download" && r.msg == u"waiting to retry";
    return n;
}

// Searches from the newest record back. It gives -1 when there is no such record or its wait_ms is
// not an integer, which drive() rejects because a wait must be above 0.
qint64 lastRetryWait()
{
    const auto records = appLog().recent();
    for (auto it = records.rbegin(); it != records.rend(); ++it) {
        if (it->component == u"download" && it->msg == u"waiting to retry")
            return json::toInt(it->fields["wait_ms"]).value_or(-1);
    }
    return -1;
}

// The attempts as the client sends them: counted at the moment they go
// out, with the headers that say where they resume.
struct SendCounter : http::Interceptor
{
    int sent = 0;
    std::vector<Json> headers;
    void onRequest(http::Request& r) override
    {
        ++sent;
        Json h = Json::array();
        for (const auto& [name, value] : r.headers)
            h.push_back(Json::array({name.toStdString(), value.toStdString()}));
        // Wrapped as an object with a "headers" list of name and value pairs, the shape
        // TestServer::header reads, so the same lookup serves these records and those of the
        // server.
        headers.push_back(Json{{"headers", std::move(h)}});
    }
};

// The running task writes to error and done through pointers, and the progress callback holds a
// reference, so a run must stay where it is until the task has ended.
struct DownloadRun
{
    bool done = false;
    std::exception_ptr error;
    std::vector<std::pair<qint64, qint64>> progress;
    std::vector<qint64> waits;
    // Declared last so that it is destroyed first, while the fields it points to still exist.
    QCoro::Task<void> runner;
};

// Runs a download to its end: real events for the network, and each wait
// between attempts stepped exactly on the virtual clock, checking that no
// attempt starts a millisecond early. onWait runs before each wait.
void drive(DownloadRun& run, VirtualScheduler& clock, const SendCounter& counter,
           const std::function<void(std::size_t)>& onWait = {})
{
    // Records of earlier tests in this process may still be in the log, so new waits are told by
    // growth over this starting count.
    int seen = retryRecords();
    QElapsedTimer t;
    t.start();
    while (!run.done) {
        // The limit is real time; virtual waits don't count towards it. A failed ASSERT leaves
        // just this function, not the calling test, and requires it to return void.
        ASSERT_LT(t.elapsed(), 60000) << "download did not settle";
        ombla::test::waitForEvents(10);
        // The download may have ended while events were handled, so done is looked at again before
        // the log.
        if (run.done || retryRecords() == seen)
            continue;
        // Raised by one rather than set to the count: the downloader can't log another wait until
        // this one has been stepped through.
        ++seen;
        const qint64 wait = lastRetryWait();
        ASSERT_GT(wait, 0);
        run.waits.push_back(wait);
        if (onWait)
            onWait(run.waits.size() - 1);
        const int before = counter.sent;
        // A wait of 4000 is stepped as 3999, a check that nothing went out, then 1. Events are
        // drained in between, so that an attempt woken too early would have been counted by the
        // time of the check.
        clock.advance(wait - 1);
        drainEvents();
        ASSERT_EQ(counter.sent, before) << "an attempt started before its wait was over";
        ASSERT_FALSE(run.done);
        // The attempt this releases is not looked for here; it goes out while the loop handles
        // events in its next rounds.
        clock.advance(1);
    }
}

bool headerMatches(const Json& recorded, const char* name, const Header& want)
{
    const Json got = TestServer::header(recorded, QString::fromLatin1(name));
    switch (want.kind) {
    case Header::Absent:
        return got.is_null();
    // The type is checked first, because reading a string out of a JSON null throws; a missing
    // header is thus a mismatch and not an exception.
    case Header::Exact:
        return got.is_string() && json::qstr(got.get<std::string>()) == want.value;
    case Header::AnyOffset: {
        if (!got.is_string())
            return false;
        const QString v = json::qstr(got.get<std::string>());
        // Cuts off the six characters of "bytes=" and the final dash: "bytes=2097152-" has 14, so
        // mid(6, 7) leaves "2097152". Text that is no number converts to 0 and fails along with a
        // true offset of 0.
        return v.startsWith(QLatin1String("bytes=")) && v.endsWith(QLatin1Char('-')) &&
               v.mid(6, v.size() - 7).toLongLong() > 0;
    }
    }
    return false;
}

// The parameter is an index into scenarios(). The TEST_F cases below share the fixture for its
// server but have no parameter, so they must not call GetParam().
class ResumableDownloadTest : public ::testing::TestWithParam<std::size_t>
{
protected:
    // One server for the suite, started by the first test so that a server
    // that does not come up fails that test instead of skipping the rest.
    static void TearDownTestSuite()
    {
        delete world;
        // The table's tests and the TEST_F cases count as two suites, and this runs after each of
        // them. Clearing the pointer lets the next suite's first SetUp start a server of its own.
        world = nullptr;
    }
    void SetUp() override
    {
        if (!world)
            world = new DownloadWorld();
        // The tests count recorded requests from zero, and sticky rules would otherwise reach into
        // the next test.
        world->server->reset();
    }

    static DownloadWorld* world;
};
DownloadWorld* ResumableDownloadTest::world = nullptr;

TEST_P(ResumableDownloadTest, Scenario)
{
    const Scenario& s = scenarios()[GetParam()];
    SCOPED_TRACE(s.name);
    TestServer& server = *world->server;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString target = dir.filePath(QStringLiteral("updates/nested/file.bin"));
    const QString part = resumable::partPath(target);
    const QString meta = resumable::validatorPath(target);
    QDir().mkpath(QFileInfo(target).absolutePath());
    // The bytes are those of version 0 even where the server has moved on to version 1, so
    // appending to them instead of restarting would show up in the final comparison.
    if (s.partBytes != kNoPart)
        writeAll(part, fileBytes(s.file, 0, s.partBytes) + s.partExtra);
    if (!s.stored.is_null())
        writeAll(meta, json::dump(s.stored));
    if (s.target)
        writeAll(target, *s.target);
    if (s.changedOnServer)
        server.control("POST", QStringLiteral("media"), Json{{"id", s.file.id}, {"bump", true}});
    if (!s.rules.empty())
        server.next(Json{{"rules", s.rules}});

    // In place before the download starts, since its waits are stepped here, and declared before
    // the client and the run so that it outlives both.
    ScopedVirtualScheduler clock;
    ServerClientKit kit(server);
    auto counter = std::make_shared<SendCounter>();
    kit.client->addInterceptor(counter);
    const qint64 expected = s.expected == kExact ? s.file.size : s.expected;

    DownloadRun run;
    // The outcome goes into run instead of being awaited, which leaves this test free to step the
    // clock while the download is under way.
    run.runner = detail::captureVoid(
        resumableDownload(kit.client, DownloadWorld::pathOf(s.file), target, CancelToken(),
                          expected,
                          [&run](qint64 d, qint64 t) { run.progress.emplace_back(d, t); }),
        &run.error, &run.done);
    drive(run, *clock, *counter);

    // Each attempt as it went out. The server may see a request twice:
    // the network stack sends one again by itself when a connection closes
    // before any byte of the answer was read.
    ASSERT_EQ(counter->headers.size(), s.sent.size());
    const Json recorded = server.requests(DownloadWorld::pathOf(s.file));
    EXPECT_GE(recorded.size(), s.sent.size());
    for (std::size_t i = 0; i < s.sent.size(); ++i) {
        SCOPED_TRACE("attempt " + std::to_string(i));
        const Json& sent = counter->headers[i];
        // Offsets and sizes count bytes of the plain file; a compressed body would make a resume
        // join the wrong bytes.
        EXPECT_EQ(TestServer::header(sent, QStringLiteral("accept-encoding")), "identity");
        EXPECT_TRUE(headerMatches(sent, "range", s.sent[i].range))
            << TestServer::header(sent, QStringLiteral("range"));
        EXPECT_TRUE(headerMatches(sent, "if-range", s.sent[i].ifRange))
            << TestServer::header(sent, QStringLiteral("if-range"));
    }
    for (const auto& r : recorded) {
        EXPECT_EQ(r["method"], "GET");
        EXPECT_EQ(TestServer::header(r, QStringLiteral("accept-encoding")), "identity");
        // A request sent twice by the network stack shifts the positions in the server's list, so
        // each is matched against all attempts instead of the one at its index. A missing range is
        // null on both sides and compares equal.
        const Json range = TestServer::header(r, QStringLiteral("range"));
        EXPECT_TRUE(std::any_of(
            counter->headers.begin(), counter->headers.end(),
            [&](const Json& h) { return TestServer::header(h, QStringLiteral("range")) == range; }))
            << "the server saw a range no attempt sent: " << range;
    }
    EXPECT_EQ(run.waits, s.waits);

    if (s.code) {
        // Must stop here when empty, because rethrowing a null exception pointer is undefined. An
        // exception of another type than ApiException escapes the catch and fails the test by
        // itself.
        ASSERT_TRUE(run.error);
        try {
            std::rethrow_exception(run.error);
        } catch (const ApiException& e) {
            EXPECT_EQ(e.code(), *s.code);
            EXPECT_EQ(e.status(), s.status);
            // Dropping the three dots leaves the fixed start of the message to compare; what
            // follows it is left open.
            if (s.message.endsWith(QLatin1String("...")))
                EXPECT_TRUE(e.message().startsWith(s.message.chopped(3)))
                    << e.message().toStdString();
            else
                EXPECT_EQ(e.message(), s.message);
        }
        EXPECT_FALSE(QFileInfo::exists(target));
        if (s.storedAfter.is_null())
            EXPECT_FALSE(QFileInfo::exists(meta));
        else
            EXPECT_EQ(json::parse(readAll(meta)), s.storedAfter);
        return;
    }

    if (run.error) {
        try {
            std::rethrow_exception(run.error);
        } catch (const ApiException& e) {
            FAIL() << e.toString().toStdString();
        }
    }
    const QByteArray want = fileBytes(s.file, s.version);
    const QByteArray got = readAll(target);
    EXPECT_EQ(got.size(), want.size());
    // Compared as a bool so that a mismatch prints this one line and not megabytes of content; the
    // size check above supplies the numbers.
    EXPECT_TRUE(got == want) << "the target differs from the file on the server";
    EXPECT_FALSE(QFileInfo::exists(part));
    EXPECT_FALSE(QFileInfo::exists(meta));
    // A renamed partial file also needs no request but has no target beforehand, so its progress
    // is not checked here.
    if (s.sent.empty() && s.target) {
        // A finished file is reported once, as complete.
        EXPECT_EQ(run.progress,
                  (std::vector<std::pair<qint64, qint64>>{{want.size(), want.size()}}));
    }
    if (s.blocks) {
        ASSERT_FALSE(run.progress.empty());
        EXPECT_EQ(run.progress.back(), std::make_pair(qint64(want.size()), qint64(want.size())));
        // The last report is left out because the tail may be short: 5242957 bytes leave 77 after
        // five blocks of 1 MiB. Progress is a running total, so each block is the difference from
        // the report before.
        for (std::size_t i = 0; i + 1 < run.progress.size(); ++i) {
            const qint64 before = i == 0 ? 0 : run.progress[i - 1].first;
            EXPECT_GE(run.progress[i].first - before, resumable::kBlockBytes);
            EXPECT_EQ(run.progress[i].second, want.size());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Table, ResumableDownloadTest,
                         ::testing::Range<std::size_t>(0, scenarios().size()),
                         [](const auto& info) {
                             // Test names may hold just letters, digits and underscores, so "404
                             // fails at once" becomes "404_fails_at_once". They must also be
                             // unique: two entries that differ in punctuation alone would clash.
                             std::string n;
                             for (char c : std::string(scenarios()[info.param].name))
                                 n += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                             return n;
                         });

// Cancelling: before the first attempt, during a wait (which runs to its
// end), and in the middle of the body, after which a new call resumes.
TEST_F(ResumableDownloadTest, CancelBeforeStartSendsNothing)
{
    QTemporaryDir dir;
    ScopedVirtualScheduler clock;
    ServerClientKit kit(*world->server);
    CancelToken cancel;
    cancel.cancel();
    // Run straight to its end without stepping the clock, which works because a token cancelled
    // beforehand leads to no attempt and so to no wait.
    const auto o = outcomeOf(completes(resumableDownload(
        kit.client, DownloadWorld::pathOf(kFileA), dir.filePath("f"), cancel, kFileA.size, {})));
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->code(), "cancelled");
    EXPECT_EQ(o.error->message(), "Cancelled");
    EXPECT_TRUE(world->server->requests(DownloadWorld::pathOf(kFileA)).empty());
}

TEST_F(ResumableDownloadTest, CancelDuringTheLongWaitEndsWhenItIsOver)
{
    QTemporaryDir dir;
    world->server->next(rule(kFileA, {{"status", 503}, {"sticky", true}}));
    ScopedVirtualScheduler clock;
    ServerClientKit kit(*world->server);
    auto counter = std::make_shared<SendCounter>();
    kit.client->addInterceptor(counter);
    CancelToken cancel;
    DownloadRun run;
    run.runner = detail::captureVoid(resumableDownload(kit.client, DownloadWorld::pathOf(kFileA),
                                                       dir.filePath("f"), cancel, kFileA.size, {}),
                                     &run.error, &run.done);
    // Index 4 is the fifth wait, the one of 60 s. drive() still steps it in full and checks that
    // the run is not done at 59999 ms, which shows that the cancel does not cut the wait short.
    drive(run, *clock, *counter, [&](std::size_t i) {
        if (i == 4)
            cancel.cancel();
    });
    EXPECT_EQ(run.waits, (std::vector<qint64>{4000, 8000, 16000, 32000, 60000}));
    // The same 503s without a cancel lead to a sixth attempt; here the cancel is noticed after the
    // wait and before that attempt goes out.
    EXPECT_EQ(counter->sent, 5);
    ASSERT_TRUE(run.error);
    try {
        std::rethrow_exception(run.error);
    } catch (const ApiException& e) {
        EXPECT_EQ(e.code(), "cancelled");
    }
}

TEST_F(ResumableDownloadTest, CancelMidBodyKeepsWrittenBlocksForTheNextCall)
{
    QTemporaryDir dir;
    const QString target = dir.filePath(QStringLiteral("f.bin"));
    // The body stops after 3 MiB with the connection open, which holds the download in the middle
    // for as long as the test needs. Not being sticky, the rule is used up by the first request
    // and the later call gets its bytes.
    world->server->next(rule(kFileB, {{"stall_after_bytes", 3 * kMiB}}));
    ScopedVirtualScheduler clock;
    ServerClientKit kit(*world->server);
    CancelToken cancel;
    DownloadRun first;
    first.runner = detail::captureVoid(resumableDownload(kit.client, DownloadWorld::pathOf(kFileB),
                                                         target, cancel, kFileB.size, {}),
                                       &first.error, &first.done);
    QElapsedTimer t;
    t.start();
    // Waits for 2 of the 3 MiB, as data is written in blocks and the last stretch may still be in
    // memory. If the 15 s run out, the size check after the cancel fails.
    while (QFileInfo(resumable::partPath(target)).size() < 2 * kMiB && t.elapsed() < 15000)
        ombla::test::waitForEvents(10);
    ASSERT_FALSE(first.done);
    cancel.cancel();
    detail::spin(first.done, 10000);
    ASSERT_TRUE(first.error);
    try {
        std::rethrow_exception(first.error);
    } catch (const ApiException& e) {
        EXPECT_EQ(e.code(), "cancelled");
    }
    // Measured once the call has ended, since more may have been written between the loop and the
    // cancel; the next range must start at exactly this byte.
    const qint64 kept = QFileInfo(resumable::partPath(target)).size();
    EXPECT_GE(kept, 2 * kMiB);
    EXPECT_EQ(json::parse(readAll(resumable::validatorPath(target))), stored(kFileB.etag));

    // Needs a fresh token, because the first one stays cancelled and would end this call before it
    // sent anything.
    run(resumableDownload(kit.client, DownloadWorld::pathOf(kFileB), target, CancelToken(),
                          kFileB.size, {}));
    const Json recorded = world->server->requests(DownloadWorld::pathOf(kFileB));
    ASSERT_EQ(recorded.size(), 2u);
    EXPECT_TRUE(headerMatches(recorded[1], "range", rangeFrom(kept)));
    EXPECT_TRUE(headerMatches(recorded[1], "if-range", exact(kFileB.etag)));
    EXPECT_TRUE(readAll(target) == fileBytes(kFileB));
}

} // namespace
} // namespace ombla::test
