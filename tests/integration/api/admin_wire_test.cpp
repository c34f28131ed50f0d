// The administration operations on the wire: one row per operation (and
// per edge that changes the request), each against the test server's
// record of the one request it sent; then the failures of uploads and of
// a caller without admin rights.

#include "integration/api/admin_wire_kit.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>

namespace ombla::test::admin {
namespace {

// Sends administration calls through the real client to one TestServer that the suite shares, then
// checks the server's record of what arrived. Server state is wiped before each test, and again
// inside the loops that count requests, so a record belongs to one call. The client kit and the
// files are members, so gtest builds them anew for each test. Every call goes through outcomeOf,
// which holds either a value or an error, so one failing call does not end a loop by itself.
class AdminWire : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { s_server = new TestServer(); }
    static void TearDownTestSuite()
    {
        delete s_server;
        s_server = nullptr;
    }
    void SetUp() override { s_server->reset(); }

    static TestServer* s_server;
    // Binds to the shared server while the fixture is constructed. gtest does that after
    // SetUpTestSuite, so the pointer is already set here.
    ServerClientKit kit{*s_server};
    Files files;
};
TestServer* AdminWire::s_server = nullptr;

std::vector<Row> allRows()
{
    std::vector<Row> rows;
    // The functions become plain pointers in this list, so every part must keep the same signature
    // or the list no longer compiles.
    for (auto part : {peopleRows, libraryRows, settingsRows, packRows}) {
        auto more = part();
        std::move(more.begin(), more.end(), std::back_inserter(rows));
    }
    return rows;
}

TEST_F(AdminWire, EveryOperationSendsExactlyItsRequest)
{
    const auto rows = allRows();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        s_server->reset();
        // A null answer leaves the server to its own reply. Any other is queued before the call,
        // as it is meant for the request the call sends.
        if (!row.answer.is_null())
            s_server->next(row.answer);
        auto out = outcomeOf(row.call(*kit.api, files));
        // Records the failure and goes on with the next row, so one run shows every broken
        // operation. The skip also keeps out.value from being read when there is none.
        if (out.error) {
            ADD_FAILURE() << out.error->toString().toStdString();
            continue;
        }
        const Json recorded = s_server->requests();
        // Stops the whole test, since the next line reads the first entry. A call that sent a
        // second request would fail here with a size of 2.
        ASSERT_EQ(recorded.size(), 1u) << recorded.dump();
        expectRecorded(recorded[0], row.expect);
        if (row.result)
            row.result(*out.value);
    }
}

TEST_F(AdminWire, TableNamesEachOperationAtLeastOnce)
{
    // 93 operations; a row's name starts with the operation it calls, the
    // path-encoding row excepted.
    std::set<std::string> named;
    for (const Row& row : allRows()) {
        const std::string name = row.name;
        // Without a space find gives npos and the whole name is kept. A row named "adminUsers
        // again" would count as "adminUsers", so several rows of one operation add one name.
        named.insert(name.substr(0, name.find(' ')));
    }
    named.erase("an");
    EXPECT_EQ(named.size(), 93u);
}

// ---- uploads that cannot be read ------------------------------------------------------

struct Unreadable
{
    const char* name;
    std::function<QCoro::Task<Json>(HttpOmblaApi&, const Files&)> call;
};

TEST_F(AdminWire, AnUnreadableFileFailsBeforeAnyRequest)
{
    const std::vector<Unreadable> cases = {
        {"a missing artwork file",
         [](HttpOmblaApi& a, const Files& f) {
             return asJson(a.adminUploadTitleImage(1, QStringLiteral("poster"), f.missing()));
         }},
        {"a folder as a subtitle file",
         [](HttpOmblaApi& a, const Files& f) {
             return asJson(a.adminUploadSubtitle(11, f.dir(), false, QStringLiteral("en")));
         }},
        {"one missing file after good ones",
         [](HttpOmblaApi& a, const Files& f) {
             // The bad file comes last on purpose: two readable ones before it must not get a
             // request started.
             return asJson(a.adminUploadPackItems(QStringLiteral("pk-fun"),
                                                  {f.make("a.mp3"), f.make("b.mp3"), f.missing()}));
         }},
        {"a missing avatar",
         [](HttpOmblaApi& a, const Files& f) {
             return asJson(
                 a.adminCreateAvatarPack(QStringLiteral("Cats"), {f.missing(), f.make("b.png")}));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        s_server->reset();
        auto out = outcomeOf(c.call(*kit.api, files));
        ASSERT_TRUE(out.error);
        // There is no status because no HTTP answer was ever received.
        EXPECT_EQ(out.error->status(), std::nullopt);
        EXPECT_EQ(out.error->code(), "unknown");
        EXPECT_TRUE(s_server->requests().empty());
    }
}

TEST_F(AdminWire, UploadProgressEndsAtTheWholeBody)
{
    // The callback holds its own reference, so the list lives as long as any copy of the callback
    // does.
    auto seen = std::make_shared<std::vector<std::pair<qint64, qint64>>>();
    const QStringList paths{files.make("a.png", QByteArray(300'000, 'a')),
                            files.make("b.png", QByteArray(200'000, 'b'))};
    auto out = outcomeOf(asJson(kit.api->adminCreateAvatarPack(
        QStringLiteral("Big"), paths, [seen](qint64 s, qint64 t) { seen->emplace_back(s, t); })));
    ASSERT_FALSE(out.error) << out.error->toString().toStdString();
    const Json rec = s_server->waitForRequest(QStringLiteral("/api/admin/avatar-packs"));
    ASSERT_FALSE(seen->empty());
    // The size as the server counted it. The files make 300,000 + 200,000 = 500,000 bytes, and the
    // rest of the body comes on top, hence a strict greater-than below.
    const qint64 total = rec["body_size"].get<qint64>();
    EXPECT_GT(total, 500'000);
    EXPECT_EQ(seen->back(), std::make_pair(total, total));
    for (std::size_t i = 1; i < seen->size(); ++i) {
        // Equal neighbours are allowed: a report may repeat the count, but it must never go back.
        EXPECT_LE((*seen)[i - 1].first, (*seen)[i].first);
        EXPECT_EQ((*seen)[i].second, total);
    }
}

// ---- a caller without admin rights ----------------------------------------------------

TEST_F(AdminWire, NonAdminsGetTheServers403)
{
    struct Case
    {
        const char* token;
        std::function<QCoro::Task<Json>(HttpOmblaApi&, const Files&)> call;
    };
    const std::vector<Case> cases = {
        {"tok-sam", [](HttpOmblaApi& a, const Files&) { return asJson(a.adminUsers()); }},
        {"tok-gus", [](HttpOmblaApi& a, const Files&) { return asJson(a.adminDeleteUser(3)); }},
        {"tok-sam",
         [](HttpOmblaApi& a, const Files& f) {
             // The file has to exist. An unreadable one would fail before sending and carry no
             // status instead of the 403.
             return asJson(a.adminUploadPackItems(QStringLiteral("pk-fun"), {f.make("x.mp3")}));
         }},
        {"tok-gus",
         [](HttpOmblaApi& a, const Files&) { return asJson(a.adminDownloadLogs({}, "zip")); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.token);
        // The client was built with the kit, yet the new token counts for the next call, so the
        // client must ask for it on each request and not keep a copy.
        kit.token = QString::fromLatin1(c.token);
        auto out = outcomeOf(c.call(*kit.api, files));
        ASSERT_TRUE(out.error);
        EXPECT_EQ(out.error->status(), 403);
        EXPECT_EQ(out.error->code(), "forbidden");
    }
}

} // namespace
} // namespace ombla::test::admin
