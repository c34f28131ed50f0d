// The outbox on the virtual clock: timing of sends, batches, retries, the
// cap, the file, and the two rules about which batches may leave.

#include "telemetry/event_queue.h"
#include "telemetry/usage_events.h"

#include "core/app_log.h"
#include "core/app_writers.h"
#include "core/json_file.h"
#include "support/async_test.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace ombla {
namespace {

using test::Pending;

// A send function that records each batch, waits `waitMs` on the virtual
// clock, and fails when `fail` says so for that call (0-based).
struct Sender
{
    // Filled when a call begins, before it waits or fails, so batches that failed are in here as
    // well.
    std::vector<std::vector<Json>> batches;
    std::vector<std::size_t> fileSizeAtSend; // events in the file when each send began
    QString path;
    qint64 waitMs = 0;
    std::function<void(int call)> fail; // throws to fail the call

    EventQueue::SendFn fn()
    {
        // The function keeps a pointer to this Sender, which must therefore outlive any queue
        // using it.
        return [this](std::vector<Json> batch) { return run(this, std::move(batch)); };
    }
    // Static, with self and the batch as parameters: a coroutine keeps its parameters in its own
    // frame, while captures would live in the lambda object and could be gone after the wait.
    static QCoro::Task<void> run(Sender* self, std::vector<Json> batch)
    {
        // Taken before the push, so the first call is number 0.
        const int call = static_cast<int>(self->batches.size());
        self->batches.push_back(batch);
        // Read before the wait, so it shows what the queue had saved at the moment it handed the
        // batch over. A missing file counts as 0.
        auto stored = JsonFile::readSync(self->path);
        self->fileSizeAtSend.push_back(stored ? stored->size() : 0);
        if (self->waitMs > 0) {
            auto wait = sleep(self->waitMs);
            co_await std::move(wait);
        }
        // Runs after the wait, so a failure reaches the queue only once the virtual time has
        // passed.
        if (self->fail)
            self->fail(call);
    }
    std::vector<std::size_t> sizes() const
    {
        std::vector<std::size_t> out;
        for (const auto& b : batches)
            out.push_back(b.size());
        return out;
    }
};

struct Fixture
{
    // Declared first and so destroyed last: anything waiting on the virtual clock goes before the
    // clock does. The path below likewise needs dir to exist already.
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("events-outbox.json"));
    Sender sender;
    Fixture() { sender.path = path; }

    // The queue reads its file while it is being built, so a test that wants stored events calls
    // preload before this. The empty last option leaves the queue its default time source.
    std::unique_ptr<EventQueue> queue(int batchSize = 100, qint64 delayMs = 2'000)
    {
        return std::make_unique<EventQueue>(path, sender.fn(),
                                            EventQueue::Options{batchSize, delayMs, {}});
    }
    std::size_t onDisk() const
    {
        auto stored = JsonFile::readSync(path);
        // A file that is missing or holds no array counts as an empty outbox.
        return stored && stored->is_array() ? stored->size() : 0;
    }
    // n stored events, as an earlier run left them (adding them one by one
    // rewrites the file each time, which is slow at this size in a debug build).
    void preload(int n, int from = 0)
    {
        // Writes the format the queue itself stores and replaces the whole file; a queue that is
        // already open does not notice. The payload index tells the events apart and starts at
        // from.
        Json items = Json::array();
        for (int i = from; i < from + n; ++i)
            items.push_back(
                Json{{"type", "e"}, {"at", "2026-01-01T00:00:00.000Z"}, {"payload", {{"i", i}}}});
        JsonFile::writeSync(path, items, false);
    }
    void fill(EventQueue& q, int n)
    {
        // Numbering starts at 0 on each call, so two fills of one queue give repeated indexes.
        for (int i = 0; i < n; ++i)
            q.add(QStringLiteral("e"), Json{{"i", i}});
    }
};

int logCount(const QString& needle)
{
    // The log is shared by the whole process and may hold lines from earlier tests. Callers
    // therefore take a count before and compare, instead of expecting a fixed number.
    int n = 0;
    for (const auto& r : appLog().recent())
        n += r.component == QLatin1String("events") && r.msg.contains(needle);
    return n;
}

int payloadIndex(const Json& event)
{
    // Meant for events that carry a number under "i", as those from preload and fill do.
    return event["payload"]["i"].get<int>();
}

TEST(EventQueue, CapDropsTheOldestAndKeepsTheNewest)
{
    Fixture f;
    f.preload(EventQueue::kMaxEvents);
    auto q = f.queue();
    // Off, so that the full queue shrinks through the cap alone and not through a send.
    q->setEnabled(false);
    q->add(QStringLiteral("last"));
    EXPECT_EQ(q->size(), 5000u);
    // Event 0 made room for the new one, so the front is now event 1.
    EXPECT_EQ(payloadIndex(q->items()[0]), 1);
    EXPECT_EQ(q->items()[4999]["type"], "last");
    EXPECT_EQ(f.onDisk(), 5000u);
}

TEST(EventQueue, BurstLeavesAsOneBatchTwoSecondsAfterTheLastAdd)
{
    Fixture f;
    auto q = f.queue();
    for (int i = 0; i < 10; ++i) {
        q->add(QStringLiteral("e"), Json{{"i", i}});
        // Each add restarts the two seconds. The last one comes at 900 ms and the loop ends at
        // 1,000, so the send is due at 2,900 and the next step stops at 2,899.
        f.clock->advance(100);
    }
    // The last add was 100 ms ago: the send is due 1900 ms from now.
    f.clock->advance(1'899);
    EXPECT_TRUE(f.sender.batches.empty());
    f.clock->advance(1);
    EXPECT_EQ(f.sender.sizes(), (std::vector<std::size_t>{10}));
    EXPECT_EQ(q->size(), 0u);
    EXPECT_EQ(f.onDisk(), 0u);
}

TEST(EventQueue, BatchesOfAHundredAndARetryAfterAFailedOne)
{
    Fixture f;
    f.preload(250);
    auto q = f.queue();
    // Call 1 is the second batch. The first has already left by then, so 150 events stay,
    // beginning with number 100.
    f.sender.fail = [](int call) {
        if (call == 1)
            throw std::runtime_error("offline");
    };
    // The sender does not wait here, so the flush runs to its end at once and p is done without
    // moving the clock.
    Pending<bool> p(q->flush());
    ASSERT_TRUE(p.done);
    EXPECT_FALSE(*p.value);
    EXPECT_EQ(f.sender.sizes(), (std::vector<std::size_t>{100, 100}));
    EXPECT_EQ(q->size(), 150u);
    EXPECT_EQ(payloadIndex(q->items()[0]), 100);
    EXPECT_EQ(f.onDisk(), 150u);

    f.sender.fail = nullptr;
    // The failure itself arms the retry: nothing is added or flushed by hand, and one millisecond
    // earlier nothing has moved yet.
    f.clock->advance(EventQueue::kRetryDelayMs - 1);
    EXPECT_EQ(f.sender.batches.size(), 2u);
    f.clock->advance(1);
    EXPECT_EQ(f.sender.sizes(), (std::vector<std::size_t>{100, 100, 100, 50}));
    // Each batch went out after the previous one had been saved away.
    EXPECT_EQ(f.sender.fileSizeAtSend, (std::vector<std::size_t>{250, 150, 150, 50}));
    EXPECT_EQ(f.onDisk(), 0u);
}

TEST(EventQueue, SendingOffKeepsEverythingUntilTurnedOn)
{
    Fixture f;
    auto q = f.queue();
    q->setEnabled(false);
    {
        Pending<bool> empty(q->flush());
        // An empty queue counts as flushed even while sending is off; below, the same call answers
        // false because an event is waiting.
        EXPECT_TRUE(*empty.value);
    }
    q->add(QStringLiteral("e"));
    // Saved as soon as it is added, so an event is not lost if the app ends while sending is off.
    EXPECT_EQ(f.onDisk(), 1u);
    f.clock->advance(60'000);
    EXPECT_TRUE(f.sender.batches.empty());
    {
        Pending<bool> waiting(q->flush());
        EXPECT_FALSE(*waiting.value);
    }
    // Turning sending on arms the usual two-second delay instead of sending at once, and needs no
    // new event to do so.
    q->setEnabled(true);
    f.clock->advance(1'999);
    EXPECT_TRUE(f.sender.batches.empty());
    f.clock->advance(1);
    EXPECT_EQ(f.sender.batches.size(), 1u);
}

TEST(EventQueue, AFlushDuringAFlushSendsNothing)
{
    Fixture f;
    auto q = f.queue();
    f.sender.waitMs = 1'000;
    q->add(QStringLiteral("e"));
    Pending<bool> first(q->flush());
    // The first flush is still waiting for its send. The second answers false right away instead
    // of queueing behind it; otherwise the same event could go out twice.
    Pending<bool> second(q->flush());
    ASSERT_TRUE(second.done);
    EXPECT_FALSE(*second.value);
    EXPECT_EQ(f.sender.batches.size(), 1u);
    f.clock->advance(1'000);
    ASSERT_TRUE(first.done);
    EXPECT_TRUE(*first.value);
    // Nothing is left by now, so this flush succeeds without calling the sender again.
    Pending<bool> third(q->flush());
    EXPECT_TRUE(*third.value);
    EXPECT_EQ(f.sender.batches.size(), 1u);
}

TEST(EventQueue, LoadsOnlyTheObjectsOfAStoredArray)
{
    Fixture f;
    // The bare 7 is skipped and the two objects after it are kept, so one bad entry does not cost
    // the rest of the outbox.
    JsonFile::writeSync(f.path, Json::parse(R"([7, {"type":"a","at":"x","payload":{}},
        {"type":"b","at":"y","payload":{}}])"));
    auto q = f.queue();
    ASSERT_EQ(q->size(), 2u);
    EXPECT_EQ(q->items()[1]["type"], "b");

    // Valid JSON of the wrong shape: an object at the top gives an empty queue.
    JsonFile::writeSync(f.path, Json{{"not", "a list"}});
    EXPECT_EQ(f.queue()->size(), 0u);
}

TEST(EventQueue, OneEventPerSendWithABatchOfOne)
{
    Fixture f;
    // One delay covers all three events; the batches of one then follow each other within the same
    // flush.
    auto q = f.queue(1, 200);
    q->add(QStringLiteral("reaction"), Json{{"i", 0}});
    q->add(QStringLiteral("reaction"), Json{{"i", 1}});
    q->add(QStringLiteral("reaction"), Json{{"i", 2}});
    f.clock->advance(200);
    EXPECT_EQ(f.sender.sizes(), (std::vector<std::size_t>{1, 1, 1}));
}

TEST(EventQueue, StoredEventsHaveTheirThreeKeysAndTheClockTime)
{
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("o.json"));
    // The time source counts microseconds. Whole milliseconds are written with three digits,
    // anything finer with six.
    const struct
    {
        qint64 us;
        const char* at;
    } times[] = {{1'767'225'600'123'000, "2026-01-01T00:00:00.123Z"},
                 {1'767'225'600'123'456, "2026-01-01T00:00:00.123456Z"}};
    for (const auto& t : times) {
        const qint64 us = t.us;
        EventQueue q(
            path, [](std::vector<Json>) -> QCoro::Task<void> { co_return; },
            EventQueue::Options{100, 2'000, [us]() { return us; }});
        q.setEnabled(false);
        q.add(QStringLiteral("app_started"));
        // Both rounds use the same file, so the second queue begins with the first one's event;
        // the new event is the last item, not the first.
        const Json& e = q.items()[q.size() - 1];
        EXPECT_EQ(e.dump(), Json::parse(std::string(R"({"type":"app_started","at":")") + t.at +
                                        R"(","payload":{}})")
                                .dump());
    }
}

// A batch the send function marks as refused leaves the queue; a retryable
// failure keeps it at the front.
TEST(EventQueue, DropKindRemovesTheBatchAndSendingGoesOn)
{
    Fixture f;
    const int before = logCount(QStringLiteral("refused"));
    // Five events in batches of two. Batch 0 and 1 is refused and removed, and the flush goes on
    // to 2 and 3, which fail but may be retried, so 2, 3 and 4 remain. The flush still answers
    // false.
    f.preload(5);
    auto q = f.queue(2);
    f.sender.fail = [](int call) {
        if (call == 0)
            throw SendFailure(SendFailure::Kind::Drop, "http_422");
        if (call == 1)
            throw SendFailure(SendFailure::Kind::Retry, "http_503");
    };
    Pending<bool> p(q->flush());
    EXPECT_FALSE(*p.value);
    EXPECT_EQ(q->size(), 3u);
    EXPECT_EQ(payloadIndex(q->items()[0]), 2);
    // From here on each send succeeds, and the retry armed by the second failure empties the
    // queue.
    f.sender.fail = nullptr;
    f.clock->advance(EventQueue::kRetryDelayMs);
    EXPECT_EQ(q->size(), 0u);
    EXPECT_GT(logCount(QStringLiteral("refused")), before);
}

// The usage-event send function decides which answers make a batch hopeless.
TEST(EventQueue, UsageEventsDropOnlyBatchesTheServerCallsMalformed)
{
    struct Row
    {
        std::optional<int> status;
        bool drop;
    };
    // A true here deletes events for good, so it is kept to answers about the batch itself. No
    // answer at all, a sign-in problem, a rate limit or a server error can pass, and the events
    // wait.
    const Row rows[] = {{400, true},  {413, true},  {422, true},  {std::nullopt, false},
                        {401, false}, {408, false}, {429, false}, {500, false},
                        {503, false}, {404, false}};
    for (const Row& r : rows) {
        // The -1 in the trace stands for "no answer".
        SCOPED_TRACE(r.status ? *r.status : -1);
        EXPECT_EQ(refusesBatch(r.status), r.drop);
    }
}

// A send that is out while the cap drops its oldest events removes only
// what is left of its own batch when it comes back.
TEST(EventQueue, ABatchComingBackRemovesOnlyItsOwnEvents)
{
    Fixture f;
    f.preload(EventQueue::kMaxEvents);
    auto q = f.queue();
    f.sender.waitMs = 1'000;
    Pending<bool> p(q->flush()); // events 0..99 are out
    // Brings the queue to 5,001, so the cap drops event 0, which is out with the first batch. Of
    // that batch only 1 to 99 are still queued. Removing a full hundred on its return would take
    // event 100 as well, unsent.
    q->add(QStringLiteral("e"), Json{{"i", 5000}});
    f.clock->advance(1'000);
    ASSERT_GE(f.sender.batches.size(), 2u);
    EXPECT_EQ(payloadIndex(f.sender.batches[1][0]), 100) << "event 100 was never sent";

    // The queue goes while that next batch is out: the send still comes
    // back, and the flush ends without touching the queue.
    q.reset();
    f.clock->advance(1'000);
    EXPECT_TRUE(p.done);
    // Ending without its queue counts as not flushed, even though the send itself went through.
    EXPECT_EQ(p.value, false);
}

// ---- origin ---------------------------------------------------------------

const QString kHome = QStringLiteral("https://home.example:443");
const QString kOther = QStringLiteral("https://other.example:443");

TEST(EventQueue, EventsOfOneServerNeverGoToAnother)
{
    // Each case acts on a fresh queue with sending off. Events added while signed in are tied to
    // that server; signing in to a different one drops the tied events and keeps the rest.
    struct Case
    {
        const char* name;
        std::function<void(EventQueue&, Fixture&)> act;
        // Read from the queue the test made, not from a second one opened inside act. After a
        // "restart" it therefore still lists its own events, and the inner checks cover the
        // reopened queue.
        std::vector<int> left; // payload indexes waiting afterwards
        bool dropLogged;
    };
    const std::vector<Case> cases = {
        {"signed in elsewhere drops the first server's events",
         [](EventQueue& q, Fixture& f) {
             q.signedIn(kHome);
             f.fill(q, 3);
             q.signedOut();
             q.signedIn(kOther);
         },
         {},
         true},
        {"the signed-out spell goes to the next sign-in",
         [](EventQueue& q, Fixture&) {
             q.signedIn(kHome);
             q.add(QStringLiteral("e"), Json{{"i", 0}});
             q.signedOut();
             q.add(QStringLiteral("e"), Json{{"i", 1}});
             q.add(QStringLiteral("e"), Json{{"i", 2}});
             // Event 0 is tied to the home server and goes; 1 and 2 were added while signed out
             // and belong to nobody yet.
             q.signedIn(kOther);
         },
         {1, 2},
         true},
        {"signing in again to the same server keeps everything",
         [](EventQueue& q, Fixture& f) {
             q.signedIn(kHome);
             f.fill(q, 2);
             q.signedOut();
             q.add(QStringLiteral("e"), Json{{"i", 2}});
             q.signedIn(kHome);
         },
         {0, 1, 2},
         false},
        {"events older than any sign-in go to the first one",
         [](EventQueue& q, Fixture& f) {
             f.fill(q, 2);
             q.signedIn(kOther);
         },
         {0, 1},
         false},
        {"the tie survives a restart",
         [](EventQueue& q, Fixture& f) {
             q.signedIn(kHome);
             f.fill(q, 2);
             q.signedOut();
             q.add(QStringLiteral("e"), Json{{"i", 2}});
             q.dispose();
             // The new queue has to learn from storage that two of the three events belong to the
             // home server; without that it would hand all three to the other one.
             EventQueue again(f.path, f.sender.fn());
             again.setEnabled(false);
             again.signedIn(kOther);
             EXPECT_EQ(again.size(), 1u);
         },
         {0, 1, 2},
         true},
        {"the tie survives a restart while signed in",
         [](EventQueue& q, Fixture& f) {
             q.signedIn(kHome);
             f.fill(q, 2);
             // Opened while the first queue is still signed in, as after a crash: no signedOut has
             // marked where the tied events end.
             EventQueue again(f.path, f.sender.fn());
             again.setEnabled(false);
             again.signedOut();
             again.add(QStringLiteral("e"), Json{{"i", 2}});
             again.signedIn(kOther);
             ASSERT_EQ(again.size(), 1u);
             EXPECT_EQ(payloadIndex(again.items()[0]), 2);
         },
         {0, 1},
         true},
        {"the cap counts down the tied events",
         [](EventQueue& q, Fixture& f) {
             // 4,999 events of the home server from an earlier run.
             q.signedIn(kHome);
             q.signedOut();
             // Indexes from 100 up keep these apart from events 0 and 1 added below. The file is
             // replaced after q was built, so q stays empty, which is why left is empty.
             f.preload(4'999, 100);
             EventQueue again(f.path, f.sender.fn());
             again.setEnabled(false);
             again.signedIn(kHome);
             again.signedOut();
             // 4,999 + 2 is one over the cap, so 4,998 tied events and 2 free ones remain. If the
             // count of tied events stayed at 4,999, the next sign-in would remove event 0 as
             // well.
             f.fill(again, 2); // the cap drops one tied event
             again.signedIn(kOther);
             ASSERT_EQ(again.size(), 2u);
             EXPECT_EQ(payloadIndex(again.items()[0]), 0);
         },
         {},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Fixture f;
        // Taken fresh for each case, since earlier cases have already logged the same message.
        const int before = logCount(QStringLiteral("another server"));
        auto q = f.queue();
        // Off, so that events disappear from the queue through the sign-in rule and not through a
        // send.
        q->setEnabled(false);
        c.act(*q, f);
        std::vector<int> left;
        for (const auto& e : q->items())
            left.push_back(payloadIndex(e));
        EXPECT_EQ(left, c.left);
        EXPECT_EQ(logCount(QStringLiteral("another server")) > before, c.dropLogged);
        EXPECT_TRUE(f.sender.batches.empty());
    }
}

} // namespace
} // namespace ombla

namespace ombla {
namespace {

// While the app's data is being removed the queue writes nothing, so the
// outbox does not come back after its folder went.
TEST(EventQueue, WritesNothingOnceTheAppsDataIsRemoved)
{
    Fixture f;
    auto q = f.queue();
    q->setEnabled(false);
    // Acts on the whole process, not on this queue alone, so it has to be undone before other
    // tests run.
    appWriters::stopAll();
    q->add(QStringLiteral("e"));
    // Signing in could also write to disk, so both ways are tried before the file is looked for.
    q->signedIn(QStringLiteral("http://a"));
    EXPECT_FALSE(QFile::exists(f.path));
    // The event is still accepted in memory; only the writing stops.
    EXPECT_EQ(q->size(), 1u);
    // The checks above do not leave the test when they fail, so this line is reached and later
    // tests can write again.
    appWriters::resetForTests();
}

} // namespace
} // namespace ombla
