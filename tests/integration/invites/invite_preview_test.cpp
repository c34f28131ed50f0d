// The invite preview against the test server: what each kind of answer
// gives, the size cap, the silent server, and the waiting invite.

#include "core/app_log.h"
#include "core/scheduler.h"
#include "growth/invite_preview.h"
#include "integration/api/server_client_kit.h"
#include "integration/support/test_server.h"
#include "support/async_test.h"

#include <gtest/gtest.h>

#include <functional>

namespace ombla::test {
namespace {

using Preview = std::optional<InvitePreview>;

// Checks how a preview is read from a real HTTP answer and how a waiting invite is kept. A table
// runs InviteApi::preview against the test server, each row either leaving the route's own answer
// or queueing a rule that changes it, and compares the whole optional result. A second test holds
// the answer back and moves a virtual clock up to the time limit. The last one offers texts to the
// pending invite holder and follows its value, its change count and the log.
QDateTime utc(int y, int m, int d)
{
    return QDateTime(QDate(y, m, d), QTime(0, 0), Qt::UTC);
}

TEST(InvitePreviewWire, EachAnswerGivesAPreviewOrNone)
{
    TestServer server;
    // As many letters as the cap allows bytes, so the braces, key and quotes around them push the
    // body over the limit.
    const QString big = QString(InviteApi::kMaxAnswerBytes, QLatin1Char('x'));
    // A blank inviter or an unreadable date loses only that field, while a list, a web page, an
    // error status or an oversized body loses the whole preview. The server name keeps its spaces:
    // " Den " comes back as " Den ".
    const struct
    {
        const char* name;
        const char* code;
        Json rule; // null: the route's own answer
        Preview expected;
    } cases[] = {
        {"an invite with inviter and expiry", "ABCD-EFGH", nullptr,
         InvitePreview{QStringLiteral("Mara Quill"), QStringLiteral("Test Home"), utc(2030, 1, 1)}},
        {"no inviter, no expiry", "WXYZ-2345", nullptr,
         InvitePreview{std::nullopt, QStringLiteral("Test Home"), std::nullopt}},
        {"unknown code", "ZZZZ-ZZZZ", nullptr, std::nullopt},
        {"blank inviter, unreadable expiry", "ABCD-EFGH",
         Json{{"path", "/join/ABCD-EFGH"},
              {"body", {{"host", "  "}, {"server_name", " Den "}, {"expires_at", "soon"}}}},
         InvitePreview{std::nullopt, QStringLiteral(" Den "), std::nullopt}},
        {"a list", "ABCD-EFGH", Json{{"path", "/join/ABCD-EFGH"}, {"body", Json::array()}},
         std::nullopt},
        {"a web page", "ABCD-EFGH", Json{{"path", "/join/ABCD-EFGH"}, {"text", "<html></html>"}},
         std::nullopt},
        {"a server error", "ABCD-EFGH",
         Json{{"path", "/join/ABCD-EFGH"}, {"status", 500}, {"body", {{"host", "Ada"}}}},
         std::nullopt},
        {"an answer over 1 MiB", "ABCD-EFGH",
         Json{{"path", "/join/ABCD-EFGH"}, {"body", {{"host", json::str(big)}}}}, std::nullopt},
    };
    InviteApi api;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server.reset();
        if (!c.rule.is_null())
            server.next(c.rule);
        const Preview got = run(api.preview(server.baseUrl(), QString::fromLatin1(c.code)));
        EXPECT_EQ(got, c.expected);
    }
    // The last row asks for this code, so its request is on record even after the resets in the
    // loop.
    const Json seen = server.waitForRequest(QStringLiteral("/join/ABCD-EFGH"));
    EXPECT_EQ(TestServer::header(seen, QStringLiteral("Accept")), "application/json");
    EXPECT_EQ(TestServer::header(seen, QStringLiteral("Authorization")), nullptr);
}

TEST(InvitePreviewWire, ASilentServerGivesNoneAfterSixSeconds)
{
    // In place before the request is made, so the preview's time limit is scheduled on this clock
    // and not on real time.
    ScopedVirtualScheduler clock;
    TestServer server;
    server.next({{"path", "/join/ABCD-EFGH"}, {"hold", true}});
    InviteApi api;
    Pending<Preview> p(api.preview(server.baseUrl(), QStringLiteral("ABCD-EFGH")));
    server.waitForRequest(QStringLiteral("/join/ABCD-EFGH"));
    drainEvents();
    // At 5,999 ms the call must still be pending; the 1 ms below makes it 6,000 and ends it.
    clock->advance(5'999);
    drainEvents();
    EXPECT_FALSE(p.done);
    clock->advance(1);
    detail::spin(p.done, 10000);
    ASSERT_FALSE(p.error);
    // Running out of time is an ordinary answer, not an exception: the outer optional is set and
    // the preview inside it is empty.
    ASSERT_TRUE(p.value.has_value());
    EXPECT_EQ(*p.value, std::nullopt);
}

TEST(PendingInvite, OffersOnlyInvitesAndLogsWhetherTheyNameAServer)
{
    reg::Registry registry;
    auto& pending = registry.holder(pendingInviteProvider);
    int changes = 0;
    auto watch =
        registry.listen(pendingInviteProvider, [&](const auto&, const auto&) { ++changes; });

    EXPECT_FALSE(pending.offer(QStringLiteral("hello there")));
    EXPECT_EQ(registry.read(pendingInviteProvider), std::nullopt);
    EXPECT_EQ(changes, 0);

    EXPECT_TRUE(pending.offer(QStringLiteral("abcd efgh")));
    ASSERT_FALSE(appLog().recent().isEmpty());
    const LogRecord bare = appLog().recent().back();
    EXPECT_EQ(bare.component, QStringLiteral("links"));
    // The fallback given to value() is the opposite of the expected result, so a missing field
    // fails the check.
    EXPECT_EQ(bare.fields.value("has_server", true), false);

    // A newer invite replaces the waiting one.
    EXPECT_TRUE(pending.offer(QStringLiteral("ombla://join?code=WXYZ2345&server=http://tv.lan")));
    EXPECT_EQ(appLog().recent().back().fields.value("has_server", false), true);
    // The code is stored in one form: WXYZ2345 gains its dash and becomes WXYZ-2345.
    EXPECT_EQ(registry.read(pendingInviteProvider),
              (InviteLink{QStringLiteral("http://tv.lan"), QStringLiteral("WXYZ-2345")}));
    // The refused text counts nothing and the two accepted ones count one each, so 0 + 1 + 1 = 2.
    EXPECT_EQ(changes, 2);

    pending.clear();
    EXPECT_EQ(registry.read(pendingInviteProvider), std::nullopt);
}

} // namespace
} // namespace ombla::test
