// The watch store against the test server: the merge of a sync, pushes and
// their answers, history spans, and calls that are still out when a save
// or an account switch lands.

#include "account/api_entries.h"
#include "core/json_file.h"
#include "integration/api/server_client_kit.h"
#include "services/watch_store.h"
#include "state/paths_entries.h"
#include "support/wait_until.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

constexpr qint64 kBaseUs = 1'767'225'600'000'000; // 2026-01-01T00:00:00Z

// Offsets are in microseconds from the base, fine enough to tell apart times that would be equal
// in milliseconds.
QString usText(qint64 offsetUs)
{
    return models::writing::utcIsoTextUs(kBaseUs + offsetUs);
}

// The duration is fixed at 100 s, so a position reads as a percentage as well.
Json entry(qint64 id, double position, qint64 offsetUs, bool completed = false)
{
    return Json{{"media_file_id", id},
                {"position_s", position},
                {"duration_s", 100.0},
                {"completed", completed},
                {"updated_at", usText(offsetUs).toStdString()}};
}

// The registry is declared last because its overrides use dir and kit. The clock comes first and
// is there before anything that may schedule work.
struct StoreWorld
{
    ScopedVirtualScheduler clock;
    TestServer server;
    ServerClientKit kit{server};
    QTemporaryDir dir;
    reg::Registry registry{
        {reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
         reg::overrideValue(
             apiProvider, std::shared_ptr<OmblaApi>(std::make_shared<HttpOmblaApi>(kit.client)))}};

    // Looked up on each call, so after an account switch the caller gets the store as the registry
    // holds it then.
    WatchStore& store() { return registry.holder(watchStoreProvider); }
    QString file(const std::optional<QString>& key = std::nullopt) const
    {
        return AppPaths(dir.path()).forAccount(key).watchStateFile();
    }
    // Call this before the store is first used for that account, so that its first load finds the
    // document.
    void writeFile(const Json& doc, const std::optional<QString>& key = std::nullopt)
    {
        JsonFile::writeSync(file(key), doc);
    }
    void switchTo(std::optional<QString> key)
    {
        registry.holder(activeAccountKeyProvider).set(std::move(key));
    }
    // The answer of the next GET /api/watch-state.
    void serverLists(Json items)
    {
        server.next({{"path", "/api/watch-state"},
                     {"method", "GET"},
                     {"body", Json{{"items", std::move(items)}}}});
    }
    void holdPuts(const char* gate)
    {
        // The prefix ends in a slash and the method is PUT, so pushes of single ids are held while
        // the GET of the whole list passes.
        server.next({{"path", "/api/watch-state/"},
                     {"match", "prefix"},
                     {"method", "PUT"},
                     {"gate", gate}});
    }
    void open(const char* gate)
    {
        server.control("POST", QStringLiteral("gate"), {{"gate", gate}});
    }
    // The ids of the PUT requests so far, in order.
    std::vector<qint64> pushed()
    {
        // The id is the last part of the path: /api/watch-state/13 gives 13.
        std::vector<qint64> out;
        for (const Json& r : requests(QStringLiteral("/api/watch-state/*")))
            out.push_back(
                QString::fromStdString(r["path"].get<std::string>()).section('/', -1).toLongLong());
        return out;
    }
    Json requests(const QString& path) { return server.requests(path); }
    // Takes the flag by reference, because it changes while the loop runs. Each round runs due
    // work of the virtual clock and then lets real network events in; either alone could leave a
    // call hanging. The limit uses real time, as the virtual clock does not move here. On a
    // timeout the assertion leaves only this function, and the test goes on.
    void waitFor(const bool& done)
    {
        QElapsedTimer t;
        t.start();
        while (!done) {
            clock->runDue();
            ASSERT_LT(t.elapsed(), 10000) << "the call did not end in time";
            ombla::test::waitForEvents(20);
        }
    }
    void runToEnd(QCoro::Task<void> task)
    {
        Pending<bool> pending(finish(std::move(task)));
        waitFor(pending.done);
    }
    // Turns a void task into one with a value, which Pending can hold. The task is taken by value,
    // so it lives in this coroutine until it ends.
    static QCoro::Task<bool> finish(QCoro::Task<void> task)
    {
        co_await std::move(task);
        co_return true;
    }
};

// One local file and one server answer that together hold every row of the
// merge: the times of 11 and 32 are equal, 12 and 13 differ by microseconds.
TEST(WatchStoreServer, SyncMergesByUpdateTimeAndPushesWhatTheServerLacks)
{
    StoreWorld w;
    // Ids 11 and 12 carry a dirty mark. 11 ties with the server and is pushed because of its mark;
    // 32 ties without one and is left alone. 12 is older here by one microsecond, so the server's
    // entry wins and the mark goes without a push. 13 is newer here by one and is pushed though it
    // had no mark. 99 is unknown to the server but clean, and stays without being sent.
    w.writeFile(Json{{"items", Json::array({entry(12, 1, 100), entry(13, 2, 300), entry(11, 3, 200),
                                            entry(32, 4, 200), entry(99, 5, 50)})},
                     {"dirty", Json::array({11, 12})}});
    w.serverLists(Json::array({entry(31, 40, 10), entry(12, 41, 101), entry(13, 42, 299),
                               entry(11, 43, 200), entry(32, 44, 200)}));

    w.runToEnd(w.store().sync());

    // 11 is dirty with an equal time, 13 is newer here; 12 the server had newer.
    EXPECT_EQ(w.pushed(), (std::vector<qint64>{11, 13}));
    const Json puts = w.requests(QStringLiteral("/api/watch-state/*"));
    // The second push is that of 13. The body holds neither id nor time; the id is in the path.
    EXPECT_EQ(json::dump(puts[1]["json"]),
              R"({"position_s":2.0,"duration_s":100.0,"completed":false})");
    const WatchMap map = w.registry.read(watchStoreProvider);
    std::vector<std::pair<qint64, double>> rows;
    for (const auto& e : map.items())
        rows.emplace_back(e.mediaFileId, e.positionS);
    // Local order kept, the server-only entry appended, the local-only kept.
    EXPECT_EQ(rows, (std::vector<std::pair<qint64, double>>{
                        {12, 41}, {13, 2}, {11, 3}, {32, 4}, {99, 5}, {31, 40}}));
    // The server's time is taken over to the microsecond. Rounded to milliseconds, 100 and 101
    // would have been a tie.
    EXPECT_EQ(map.get(12)->updatedAtUs, kBaseUs + 101);
    EXPECT_TRUE(w.store().dirty().isEmpty());
    // The file has to agree with the map in memory, as the next start reads the file.
    const auto saved = JsonFile::readSync(w.file());
    EXPECT_EQ(json::dump((*saved)["dirty"]), "[]");
    EXPECT_EQ((*saved)["items"].size(), 6u);
}

TEST(WatchStoreServer, AnOfflineOrFailingSyncChangesAndPushesNothing)
{
    // A dropped connection, a server error and a client error. The recap falls through on a 4xx,
    // but for a sync all three mean the same: no list to merge with, so nothing may be changed.
    const std::vector<Json> faults = {// Every attempt: Qt sends a request again when the connection
                                      // closes before it read the answer's head.
                                      Json{{"path", "/api/watch-state"},
                                           {"method", "GET"},
                                           {"close_after_bytes", 0},
                                           {"times", 3}},
                                      Json{{"path", "/api/watch-state"},
                                           {"method", "GET"},
                                           {"status", 503},
                                           {"body", {{"error", "x"}}}},
                                      Json{{"path", "/api/watch-state"},
                                           {"method", "GET"},
                                           {"status", 404},
                                           {"body", {{"error", "x"}}}}};
    for (const Json& fault : faults) {
        StoreWorld w;
        // Leaves one unsent entry, so there is something a careless sync could push or unmark.
        w.store().savePosition(11, 30, 100);
        // Raw bytes, so that even a rewrite with a different layout would be noticed.
        const QByteArray before = [&]() {
            QFile f(w.file());
            f.open(QIODevice::ReadOnly);
            return f.readAll();
        }();
        w.server.next(fault);
        w.runToEnd(w.store().sync());
        EXPECT_TRUE(w.pushed().empty()) << json::dump(fault).toStdString();
        EXPECT_EQ(w.store().dirty(), QList<qint64>{11});
        QFile f(w.file());
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), before);
    }
}

TEST(WatchStoreServer, PushTakesACompletedAnswerButNeverClearsCompleted)
{
    struct Case
    {
        double position; // of 100 s
        bool answered;
        bool completed;
    };
    // At 50 of 100 the entry is unfinished here, and an answer of completed sets it. At 95 it
    // counts as completed here already, and an answer of false does not take that back. When
    // neither side says so it stays unfinished.
    const Case cases[] = {{50, true, true}, {95, false, true}, {50, false, false}};
    for (const Case& c : cases) {
        StoreWorld w;
        w.store().savePosition(12, c.position, 100);
        const qint64 savedAt = w.store().get(12)->updatedAtUs;
        // Moves time on after the save, so an entry stamped anew when the answer arrives would
        // differ from savedAt.
        w.clock->advance(1000);
        // The position 7 and the far later time are bait: neither may end up in the local entry.
        w.server.next({{"path", "/api/watch-state/12"},
                       {"method", "PUT"},
                       {"body", entry(12, 7, 999'000'000, c.answered)}});
        w.runToEnd(w.store().push(12));
        const auto after = w.store().get(12);
        EXPECT_EQ(after->completed, c.completed) << c.position << " answered " << c.answered;
        // What was sent stays, not the answer's position and time.
        EXPECT_EQ(after->positionS, c.position);
        EXPECT_EQ(after->updatedAtUs, savedAt);
        EXPECT_TRUE(w.store().dirty().isEmpty());
        EXPECT_EQ((*JsonFile::readSync(w.file()))["items"][0]["completed"], c.completed);
    }
}

TEST(WatchStoreServer, ADirtyIdWithoutAnEntryIsNeverSentAndWaitsForTheServer)
{
    StoreWorld w;
    // A mark for 13 with no entry behind it, so there is no position that could be sent.
    w.writeFile(Json{{"items", Json::array()}, {"dirty", Json::array({13})}});
    w.runToEnd(w.store().push(13));
    w.serverLists(Json::array());
    w.runToEnd(w.store().sync());
    EXPECT_TRUE(w.pushed().empty());
    // Neither the push nor a sync with an empty list may drop the mark, since the entry could
    // still arrive from the server.
    EXPECT_EQ(w.store().dirty(), QList<qint64>{13});

    // Once the server lists 13 its entry is taken over and the mark is cleared, without sending
    // the same entry back.
    w.serverLists(Json::array({entry(13, 9, 0)}));
    w.runToEnd(w.store().sync());
    EXPECT_TRUE(w.store().dirty().isEmpty());
    EXPECT_EQ(w.store().get(13)->positionS, 9);
    EXPECT_TRUE(w.pushed().empty());
}

TEST(WatchStoreServer, HistoryIsPostedFromFiveWholeSeconds)
{
    StoreWorld w;
    const QDateTime start = QDateTime::fromMSecsSinceEpoch(kBaseUs / 1000, Qt::UTC);
    // 4900 ms is four whole seconds and too short; 5000 ms is five and is posted. The limit itself
    // is included.
    w.runToEnd(w.store().postHistory(11, start, start.addMSecs(4900), 10, 14.9));
    EXPECT_TRUE(w.requests(QStringLiteral("/api/watch-history")).empty());
    w.runToEnd(w.store().postHistory(11, start, start.addMSecs(5000), 10, 15));
    const Json posted = w.requests(QStringLiteral("/api/watch-history"));
    ASSERT_EQ(posted.size(), 1u);
    // Compared as text, which pins the order of the keys, the times in UTC with milliseconds, and
    // the positions written as decimals.
    EXPECT_EQ(json::dump(posted[0]["json"]),
              R"({"media_file_id":11,"started_at":"2026-01-01T00:00:00.000Z",)"
              R"("ended_at":"2026-01-01T00:00:05.000Z","from_s":10.0,"to_s":15.0})");
    // A failing post is swallowed.
    w.server.next({{"path", "/api/watch-history"}, {"status", 500}, {"body", {{"error", "x"}}}});
    w.runToEnd(w.store().postHistory(11, start, start.addSecs(60), 0, 60));
    EXPECT_TRUE(w.store().dirty().isEmpty()) << "history leaves the positions alone";
}

TEST(WatchStoreServer, ASaveDuringAHeldPushKeepsTheNewerEntryDirty)
{
    StoreWorld w;
    w.store().savePosition(11, 20, 100);
    // Set before the push starts, so its answer cannot come before the second save.
    w.holdPuts("push");
    Pending<bool> pushing(StoreWorld::finish(w.store().push(11)));
    // The request has to be at the server with position 20 before the next save. Otherwise the
    // push might send 25, and there would be no overlap to test.
    ASSERT_NO_THROW(w.server.waitForRequest(QStringLiteral("/api/watch-state/11")));
    // Gives the second save a later time than the entry already on its way.
    w.clock->advance(5000);
    w.store().savePosition(11, 25, 100);
    w.open("push");
    w.waitFor(pushing.done);

    EXPECT_EQ(w.store().get(11)->positionS, 25);
    // The answer confirms position 20 only. Clearing the mark now would leave 25 unsent, so it may
    // go only if the entry is still the one that was sent.
    EXPECT_EQ(w.store().dirty(), QList<qint64>{11});
    EXPECT_EQ(json::dump((*JsonFile::readSync(w.file()))["dirty"]), "[11]");
}

// A push and a sync still waiting for the server when the account changes
// leave the new account's map, file and marks alone, and the first
// account's entry stays dirty for its next sync.
TEST(WatchStoreServer, CallsStillOutAtAnAccountSwitchWriteNothing)
{
    StoreWorld w;
    w.store().savePosition(11, 20, 100);
    // Two separate gates, so that both calls can be held at once and released after the switch.
    w.holdPuts("push");
    w.server.next({{"path", "/api/watch-state"},
                   {"method", "GET"},
                   {"gate", "sync"},
                   {"body", Json{{"items", Json::array({entry(12, 70, 0)})}}}});
    Pending<bool> pushing(StoreWorld::finish(w.store().push(11)));
    Pending<bool> syncing(StoreWorld::finish(w.store().sync()));
    // Both requests must have arrived before the account changes, or the calls would not be out at
    // the time.
    ASSERT_NO_THROW(w.server.waitForRequest(QStringLiteral("/api/watch-state/11")));
    ASSERT_NO_THROW(w.server.waitForRequest(QStringLiteral("/api/watch-state")));

    const QString other = QStringLiteral("u7");
    w.switchTo(other);
    // Read at once, as the screens watching it do.
    EXPECT_EQ(w.registry.read(watchStoreProvider).size(), 0);
    w.open("push");
    w.open("sync");
    // Both calls must have ended before the checks, as a write could otherwise still follow them.
    w.waitFor(pushing.done);
    w.waitFor(syncing.done);

    EXPECT_EQ(w.registry.read(watchStoreProvider).size(), 0);
    EXPECT_TRUE(w.store().dirty().isEmpty());
    // Not even an empty file may appear for the new account.
    EXPECT_FALSE(QFile::exists(w.file(other)));
    // Back to the first account: its mark for 11 survived although the push was answered, and
    // entry 12 from the late sync answer was not merged here either.
    w.switchTo(std::nullopt);
    EXPECT_EQ(w.store().dirty(), QList<qint64>{11});
    EXPECT_FALSE(w.store().get(12));
}

} // namespace
} // namespace ombla::test
