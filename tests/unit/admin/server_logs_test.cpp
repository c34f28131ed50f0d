// The server log view's state on the virtual clock, against a scripted
// server whose answers can be held: the query and its empty keys, one
// request 400 ms after quick typing, answers of superseded loads dropped,
// the live tail (new lines on top, the new cursor, one request at a time,
// answers after "Live" off dropped, the newest 5,000 lines kept), "Load
// older" after a tail, the confirmed level, copying oldest first and the
// download's name and outcomes.
#include "account/api_entries.h"
#include "api/api_exception.h"
#include "api/ombla_api.h"
#include "core/diagnostics_bundle.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "support/scoped_tz.h"
#include "ui/admin/admin_kit.h"
#include "ui/admin/server_logs.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QGuiApplication>
#include <QSignalSpy>

#include <qcoro/qcorosignal.h>

#include <gtest/gtest.h>

#include <deque>

namespace ombla {
namespace server_logs_unit {

// A one-shot latch for an answer held back. Its Q_OBJECT is declared in a source file, which is
// why the generated moc file is included at the very end.
class Gate : public QObject
{
    Q_OBJECT
public:
    // The held answer goes out: a signal's waiter resumes once the event
    // loop turns, so the loop turns here.
    void open()
    {
        // The flag is set before the signal goes out, so a request that looks later finds the gate
        // open and doesn't wait for a signal that has already passed.
        opened = true;
        Q_EMIT released();
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
    }
    bool opened = false;
Q_SIGNALS:
    void released();
};

// One request of the view and what it will get.
struct Call
{
    Json query;
    // A null answer stands for a failed request; adminLogs turns it into the flag below.
    Json answer;
    bool fails = false;
    // A QObject can't be copied or moved, so the gate lives behind a pointer.
    std::unique_ptr<Gate> gate = std::make_unique<Gate>();
};

// The fields are given as b before a on purpose: the copied text sorts them, while the view's
// fields role keeps the order received.
Json line(qint64 seq, const char* msg = "x")
{
    return Json{{"seq", seq},      {"time", "2026-03-02T09:00:00.000Z"},
                {"level", "info"}, {"component", "api"},
                {"msg", msg},      {"fields", {{"b", 2}, {"a", 1}}}};
}

// Newest first, seq from down to to.
Json lines(qint64 from, qint64 to)
{
    // Both ends are included, so lines(20, 11) gives ten entries.
    Json out = Json::array();
    for (qint64 s = from; s >= to; --s)
        out.push_back(line(s));
    return out;
}

// The cursor is passed apart from the items, so a test can send one that doesn't match the newest
// line and see whether the view takes it.
Json page(Json items, qint64 cursor, bool hasMore = false, const char* level = "info")
{
    return Json{{"items", std::move(items)},
                {"cursor", cursor},
                {"has_more", hasMore},
                {"oldest", "2026-03-02T08:00:00.000Z"},
                {"level", level},
                {"components", {"api", "scan"}},
                {"file", false}};
}

class LogsApi final : public HttpOmblaApi
{
public:
    LogsApi() : HttpOmblaApi(nullptr) {}
    // Answers given in order; a request with none waiting gets an empty page.
    std::deque<Json> answers;
    // Read once per request. Clearing it later doesn't release requests already held; their own
    // gates do that.
    bool hold = false;
    // Waiting coroutines keep plain pointers to their calls, so each call has its own allocation
    // and stays in place while the vector grows.
    std::vector<std::unique_ptr<Call>> calls;
    // The level the fake confirms, whatever level was asked for.
    QString level = QStringLiteral("warn");
    QByteArray zip = QByteArrayLiteral("PK\x03\x04zip");
    std::vector<Json> downloads;

    QCoro::Task<Json> adminLogs(Json filter) override
    {
        auto call = std::make_unique<Call>();
        call->query = std::move(filter);
        if (!answers.empty()) {
            call->answer = answers.front();
            answers.pop_front();
        } else {
            // Nothing new: a tail keeps its mark as the cursor.
            call->answer = page(Json::array(), call->query.value("after", qint64(0)));
        }
        if (call->answer.is_null())
            call->fails = true;
        if (!hold)
            call->gate->opened = true;
        // The pointer is taken before the call moves into the vector, because the local one is
        // empty afterwards.
        Call* c = call.get();
        calls.push_back(std::move(call));
        return answerOf(c);
    }
    QCoro::Task<QString> adminSetLogLevel(QString) override { return levelOf(level); }
    QCoro::Task<QByteArray> adminDownloadLogs(Json filter, QString format) override
    {
        // The format is stored among the filter's keys so that one record shows everything a
        // download asked for.
        filter["format"] = json::str(format);
        downloads.push_back(filter);
        return bytesOf(zip);
    }

private:
    // An open gate lets this run straight through, so tests can check the view right after a call.
    // Failure and answer are read only after the wait, which lets a test replace the answer of a
    // request that is still out.
    static QCoro::Task<Json> answerOf(Call* c)
    {
        if (!c->gate->opened)
            co_await qCoro(c->gate.get(), &Gate::released);
        if (c->fails)
            throw ApiException(503, QStringLiteral("unavailable"), QStringLiteral("Down."));
        co_return c->answer;
    }
    static QCoro::Task<QString> levelOf(QString l) { co_return l; }
    static QCoro::Task<QByteArray> bytesOf(QByteArray b) { co_return b; }
};

// What the save step was handed, and how it ends: 1 saved, 0 cancelled,
// -1 the write failed.
struct SaveRecord
{
    QString suggested;
    QByteArray bytes;
    int outcome = 1;
};
// Shared with recordSave, which is a plain function and can't carry state. The download test
// resets it before each case.
SaveRecord g_save;

// The name and bytes are stored before the outcome is applied, so they can be checked even when
// the write fails.
QCoro::Task<bool> recordSave(QString name, QByteArray bytes)
{
    g_save.suggested = std::move(name);
    g_save.bytes = std::move(bytes);
    if (g_save.outcome < 0)
        throw std::runtime_error("disk full");
    co_return g_save.outcome > 0;
}

class ServerLogs : public ::testing::Test
{
protected:
    // The registry has to be current before the view makes its first request, since that is where
    // the scripted client is put in place of the real one.
    void SetUp() override
    {
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(api))});
        previous = reg::Registry::current();
        reg::Registry::setCurrent(registry.get());
        logs.setContext(&snacks);
    }
    // This runs before the fixture's members are destroyed, so the current registry never points
    // at one that is already gone.
    void TearDown() override
    {
        diagnostics::setSaveBytesToFile({});
        reg::Registry::setCurrent(previous);
    }
    // Needs at least one request to have been made.
    const Json& lastQuery() const { return api->calls.back()->query; }
    QStringList seqs()
    {
        QStringList out;
        for (const auto& l : logs.lines().lines())
            out << QString::number(l.seq);
        return out;
    }
    QStringList said()
    {
        QStringList out;
        for (const auto& args : spy)
            out << args.at(0).toString();
        return out;
    }
    // Opens the view on a first page of lines 20..11.
    void open()
    {
        api->answers.push_back(page(lines(20, 11), 20, true));
        logs.start();
        ASSERT_TRUE(logs.hasPage());
    }

    // Members are built in this order and destroyed in reverse. The virtual clock comes first, so
    // the view's timers are created and ended while it is in place.
    ScopedVirtualScheduler clock{1'772'442'300'000}; // 2026-03-02T09:05:00Z
    std::shared_ptr<LogsApi> api = std::make_shared<LogsApi>();
    std::unique_ptr<reg::Registry> registry;
    reg::Registry* previous = nullptr;
    AdminSnackHost snacks;
    QSignalSpy spy{&snacks, &AdminSnackHost::message};
    // Declared last, so the view goes away before the snack host, the registry and the clock it
    // works with.
    ServerLogsState logs;
};

TEST(ServerLogRules, QueryLeavesEmptyKeysToTheClient)
{
    LogFilters f;
    // An unset level and an empty component list leave their keys out entirely, while the other
    // filters are sent even when empty. The range starts at one hour.
    EXPECT_EQ(logQuery(f).dump(),
              R"({"q":"","since":"1h","user":"","device":"","session":"","path":""})");
    f.level = QStringLiteral("warn");
    f.components = {QStringLiteral("scan"), QStringLiteral("auth")};
    f.since.clear();
    f.search = QStringLiteral("  boom ");
    f.path = QStringLiteral(" /api/together ");
    // Search and path are trimmed, and the components are sorted, so scan and auth go out as
    // "auth,scan" whatever order they were picked in.
    EXPECT_EQ(logQuery(f).dump(),
              R"({"level":"warn","component":"auth,scan","q":"boom","since":"","user":"",)"
              R"("device":"","session":"","path":"/api/together"})");
}

TEST(ServerLogRules, LevelNoteAndCopy)
{
    for (const char* l : {"debug", "info", "warn", "error"})
        EXPECT_EQ(logLevelShown(QString::fromLatin1(l)), QString::fromLatin1(l));
    // A level the view has no name for is shown as info.
    EXPECT_EQ(logLevelShown(QStringLiteral("trace")), u"info");

    models::ServerLogPage p;
    const QDateTime now(QDate(2026, 3, 2), QTime(9, 5), Qt::UTC);
    // With no oldest line known there is nothing to say, so the note is empty. Once the server
    // also keeps a file, the note points to the download instead.
    EXPECT_EQ(logsOldestNote(p, now), u"");
    p.oldest = now.addSecs(-3 * 3600);
    EXPECT_EQ(logsOldestNote(p, now), u"The server keeps lines from 3 h ago on.");
    p.file = true;
    EXPECT_EQ(logsOldestNote(p, now), u"Older lines than 3 h ago are in the download.");

    QList<models::ServerLogEntry> shown;
    // The entries are handed over newest first, c, b, a, and the copied text turns them round.
    // INFO is padded to five characters so that the columns line up.
    for (qint64 s : {3, 2, 1})
        shown << models::ServerLogEntry::fromJson(line(s, s == 3 ? "c" : s == 2 ? "b" : "a"));
    EXPECT_EQ(logsCopyText(shown), "2026-03-02T09:00:00.000Z INFO  [api] a a=1 b=2\n"
                                   "2026-03-02T09:00:00.000Z INFO  [api] b a=1 b=2\n"
                                   "2026-03-02T09:00:00.000Z INFO  [api] c a=1 b=2");
}

TEST_F(ServerLogs, ThreeQuickKeysGiveOneRequest400msLater)
{
    open();
    const size_t before = api->calls.size();
    logs.setText(QStringLiteral("search"), QStringLiteral("b"));
    // Each key restarts the 400 ms wait. The last one comes at 300 ms, so 399 ms later, at 699,
    // nothing has been sent, and the request leaves at 700.
    clock->advance(150);
    logs.setText(QStringLiteral("search"), QStringLiteral("bo"));
    clock->advance(150);
    logs.setText(QStringLiteral("search"), QStringLiteral("boo"));
    clock->advance(399);
    EXPECT_EQ(api->calls.size(), before);
    clock->advance(1);
    ASSERT_EQ(api->calls.size(), before + 1);
    EXPECT_EQ(lastQuery()["q"], "boo");
    EXPECT_EQ(lastQuery()["limit"], 200);
    // Enter loads at once and stops the timer.
    logs.setText(QStringLiteral("user"), QStringLiteral("sam"));
    // The pending timer from the line above must be cancelled here, or the same filters would be
    // asked for a second time within the next 1000 ms.
    logs.reload();
    EXPECT_EQ(api->calls.size(), before + 2);
    clock->advance(1000);
    EXPECT_EQ(api->calls.size(), before + 2);
    // Opening "More filters" changes nothing.
    logs.setMoreOpen(true);
    EXPECT_EQ(api->calls.size(), before + 2);
}

TEST_F(ServerLogs, OnlyTheLatestLoadCounts)
{
    open();
    // Held answers let two loads be out at once, so the test can choose which one arrives first.
    api->hold = true;
    api->answers.push_back(page(lines(9, 9), 9));
    logs.chooseRange(QStringLiteral("15m"));
    api->answers.push_back(page(lines(8, 8), 8));
    logs.chooseRange(QString());
    // An empty range still sends its key, with an empty value.
    EXPECT_EQ(lastQuery()["since"], "");
    api->calls.back()->gate->open();
    EXPECT_EQ(seqs(), (QStringList{"8"}));
    api->calls[api->calls.size() - 2]->gate->open();
    EXPECT_EQ(seqs(), (QStringList{"8"})) << "the earlier filter's answer came late";
    EXPECT_FALSE(logs.loading());

    // A failed load keeps the lines and says nothing.
    api->hold = false;
    // A null answer makes the fake throw, and the message of that exception becomes the failure
    // text in the view.
    api->answers.push_back(Json());
    logs.reload();
    EXPECT_EQ(seqs(), (QStringList{"8"}));
    EXPECT_EQ(logs.failureText(), u"Down.");
    EXPECT_TRUE(said().isEmpty());
}

TEST_F(ServerLogs, TheTailPutsNewLinesOnTopAndAsksFromTheNewCursor)
{
    open();
    logs.setLive(true);
    api->answers.push_back(page(lines(23, 21), 23, false, "warn"));
    // The tail ticks every 2000 ms. It asks for lines after the first page's cursor, 20, with a
    // limit of 500 where a page load uses 200.
    clock->advance(2000);
    EXPECT_EQ(lastQuery()["after"], 20);
    EXPECT_EQ(lastQuery()["limit"], 500);
    EXPECT_EQ(seqs().mid(0, 4), (QStringList{"23", "22", "21", "20"}));
    // The tail's answer said there is no more, but a tail speaks only of newer lines, so it must
    // not hide the older ones the first page announced.
    EXPECT_TRUE(logs.hasMore()) << "the tail keeps the page's has_more";
    // The first page came with info, so warn can only have been taken from the tail's answer.
    EXPECT_EQ(logs.serverLevel(), u"warn");
    clock->advance(2000);
    EXPECT_EQ(lastQuery()["after"], 23);

    // One request at a time: ticks while one is out are skipped.
    api->hold = true;
    clock->advance(2000);
    const size_t out = api->calls.size();
    // Three more ticks pass in 6000 ms while the held request is out, and none of them sends
    // another.
    clock->advance(6000);
    EXPECT_EQ(api->calls.size(), out);
    // Turned off while it is out: its answer is dropped.
    api->calls.back()->answer = page(lines(30, 24), 30);
    logs.setLive(false);
    api->calls.back()->gate->open();
    EXPECT_EQ(seqs().first(), u"23");
    EXPECT_EQ(logs.page()->cursor, 23);
    clock->advance(10000);
    EXPECT_EQ(api->calls.size(), out) << "no tail while Live is off";

    // A failing tail says nothing and tries again next tick.
    api->hold = false;
    logs.setLive(true);
    api->answers.push_back(Json());
    clock->advance(2000);
    EXPECT_TRUE(said().isEmpty());
    clock->advance(2000);
    // Two more requests than before: the one that failed and the next tick's.
    EXPECT_EQ(api->calls.size(), out + 2);
}

TEST_F(ServerLogs, LoadOlderAfterATailKeepsTheTailsCursor)
{
    open();
    logs.setLive(true);
    api->answers.push_back(page(lines(22, 21), 22));
    clock->advance(2000);
    api->answers.push_back(page(lines(10, 9), 99, false));
    logs.older();
    // Older lines are asked for before the oldest one held, which is 11 from the first page and
    // not affected by the tail.
    EXPECT_EQ(lastQuery()["before"], 11);
    EXPECT_EQ(lastQuery()["limit"], 200);
    EXPECT_EQ(seqs().first(), u"22");
    EXPECT_EQ(seqs().last(), u"9");
    EXPECT_EQ(logs.page()->cursor, 22);
    // Here the answer's has_more does count, unlike a tail's, because it speaks of the older end.
    EXPECT_FALSE(logs.hasMore());
    clock->advance(2000);
    EXPECT_EQ(lastQuery()["after"], 22);
}

TEST_F(ServerLogs, TheViewKeepsTheNewest5000Lines)
{
    api->answers.push_back(page(lines(200, 1), 200, false));
    logs.start();
    logs.setLive(true);
    for (qint64 top = 700; top <= 5700; top += 500) {
        api->answers.push_back(page(lines(top, top - 499), top));
        clock->advance(2000);
    }
    EXPECT_EQ(logs.lines().count(), kMaxLogLines);
    EXPECT_EQ(logs.lines().lines().first().seq, 5700);
    EXPECT_EQ(logs.lines().lines().last().seq, 701);
    // The first page said there was nothing older. Dropping lines has to turn this on again, and
    // the next request then starts before 701.
    EXPECT_TRUE(logs.hasMore()) << "the dropped lines can be fetched again";
    api->answers.push_back(page(lines(700, 501), 5700, true));
    logs.older();
    EXPECT_EQ(lastQuery()["before"], 701);
}

TEST_F(ServerLogs, LevelCopyAndExpandedLines)
{
    open();
    logs.setServerLevel(QStringLiteral("error"));
    // Error was asked for but the fake answers warn, and the view must show the answer, not the
    // request.
    EXPECT_EQ(logs.serverLevel(), u"warn") << "what the server confirmed";
    logs.toggleLine(15);
    const auto at = logs.lines().index(5);
    EXPECT_TRUE(logs.lines().data(at, ServerLogLines::ExpandedRole).toBool());
    // The fields keep the order the server sent, unlike in the copied text, where they are sorted.
    EXPECT_EQ(logs.lines().data(at, ServerLogLines::FieldsRole).toString(), R"({"b":2,"a":1})");
    logs.copyView();
    const QStringList copied = QGuiApplication::clipboard()->text().split(u'\n');
    ASSERT_EQ(copied.size(), 10);
    EXPECT_TRUE(copied.first().contains(u" x ")) << copied.first().toStdString();
    EXPECT_EQ(said(), (QStringList{"Copied 10 lines"}));
    logs.reload();
    EXPECT_FALSE(logs.lines().data(at, ServerLogLines::ExpandedRole).toBool());
}

TEST_F(ServerLogs, DownloadNamesTheFileByLocalTimeAndSaysHowItWent)
{
    // The file name uses local time, so the zone is pinned. The clock's 09:05 UTC then gives
    // 20260302-0905 on every machine.
    test::ScopedTz zone("UTC");
    open();
    // A filter is set first so that the check at the end can tell that the download uses the
    // view's filters.
    logs.toggleComponent(QStringLiteral("scan"));
    struct Case
    {
        const char* name;
        int outcome;
        const char* said;
    };
    // Here a saved file is announced, a cancelled dialog stays silent, and a failed write gives
    // its own sentence.
    const Case cases[] = {
        {"saved", 1, "Logs saved"},
        {"cancelled", 0, nullptr},
        {"the write failed", -1, "Couldn't save the logs. Please try again."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        spy.clear();
        g_save = SaveRecord{};
        g_save.outcome = c.outcome;
        diagnostics::setSaveBytesToFile(recordSave);
        logs.download();
        EXPECT_EQ(g_save.suggested, u"ombla-server-logs-20260302-0905.zip");
        EXPECT_EQ(g_save.bytes, api->zip);
        EXPECT_EQ(said(), c.said ? QStringList{QString::fromUtf8(c.said)} : QStringList{});
    }
    ASSERT_FALSE(api->downloads.empty());
    const Json& q = api->downloads.back();
    EXPECT_EQ(q["component"], "scan");
    EXPECT_EQ(q["format"], "zip");
    // The view's paging limit must stay out of the download, or the file would be cut to one page.
    EXPECT_FALSE(q.contains("limit"));
}

} // namespace server_logs_unit
} // namespace ombla

#include "server_logs_test.moc"
