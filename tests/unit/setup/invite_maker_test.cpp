// The invite dialog's maker: the sentence of every failure, the link it
// hands out, and that a second press while one invite is made sends nothing.
#include "api/api_exception.h"
#include "core/scheduler.h"
#include "growth/invite_link.h"
#include "ui/setup/invite_maker.h"

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// Wraps the failure as an exception pointer, so it can sit in a case table and be thrown later
// inside the coroutine.
std::exception_ptr api(std::optional<int> status, const char* code, const char* message)
{
    return std::make_exception_ptr(
        ApiException(status, QString::fromUtf8(code), QString::fromUtf8(message)));
}

// Both arguments are taken by value, because the coroutine goes on after its caller has returned.
// A null failure means the answer is delivered.
QCoro::Task<Json> answerLater(Json answer, std::exception_ptr failure)
{
    auto wait = ombla::sleep(10);
    co_await std::move(wait);
    if (failure)
        std::rethrow_exception(failure);
    co_return answer;
}

} // namespace

TEST(InviteMaker, LinkCarriesCodeAndServerThatParseBack)
{
    // This address has its own query, so its & has to be escaped; otherwise y=2 would read as a
    // further parameter of the join link.
    const QString link = inviteDeepLink(QStringLiteral("ABCD-EFGH"),
                                        QStringLiteral("http://box.lan:8080/base?x=1&y=2"));
    EXPECT_TRUE(link.startsWith(QStringLiteral("ombla://join?code=ABCD-EFGH&server=")));
    EXPECT_FALSE(link.mid(link.indexOf(u'&') + 1).contains(u'&')) << "the address is one value";
    const auto parsed = InviteLink::parse(
        inviteDeepLink(QStringLiteral("ABCD-EFGH"), QStringLiteral("http://box.lan:8080")));
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->code, QStringLiteral("ABCD-EFGH"));
    EXPECT_EQ(parsed->server, QStringLiteral("http://box.lan:8080"));
}

TEST(InviteMaker, MakesOneInviteAtATime)
{
    struct Case
    {
        const char* name;
        Json answer;
        std::exception_ptr failure;
        QString code;
        QString link;
        QVariant error;
    };
    // Without a url in the answer, the link is built from the code and the server address, escaped
    // as http%3A%2F%2Fbox%3A8080. A refusal leaves code and link empty and shows the app's own
    // sentence, not the server's "No.".
    const Case cases[] = {
        {"server names no link",
         Json{{"id", 5}, {"code", "ABCD-EFGH"}, {"role", "guest"}},
         nullptr,
         "ABCD-EFGH",
         "ombla://join?code=ABCD-EFGH&server=http%3A%2F%2Fbox%3A8080",
         {}},
        {"server link wins",
         Json{{"id", 5}, {"code", "ABCD-EFGH"}, {"url", "https://box.example/join/ABCD-EFGH"}},
         nullptr,
         "ABCD-EFGH",
         "https://box.example/join/ABCD-EFGH",
         {}},
        {"refused", Json(), api(403, "forbidden", "No."), "", "",
         QStringLiteral("You don't have permission to do that.")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ScopedVirtualScheduler clock;
        std::vector<std::pair<QString, models::Role>> sent;
        InviteMakerSeams seams;
        // Records the request at once and answers 10 ms later, so sent counts requests whether or
        // not they have finished.
        seams.create = [&](QString name, models::Role role) {
            sent.emplace_back(name, role);
            return answerLater(c.answer, c.failure);
        };
        seams.server = [] { return QStringLiteral("http://box:8080"); };
        InviteMaker maker(seams);
        // The name is trimmed before sending, and the text "guest" becomes Role::guest.
        maker.create(QStringLiteral("  Nell "), QStringLiteral("guest"));
        EXPECT_TRUE(maker.busy());
        // Pressed while the first request is still out, so it must be dropped. The checks on
        // sent[0] also show that Nell's request was left as it was.
        maker.create(QStringLiteral("Again"), QStringLiteral("member"));
        // 50 ms is well past the 10 ms answer. Busy must then be off after a failure as well as
        // after a success.
        clock->advance(50);
        ASSERT_EQ(sent.size(), 1u);
        EXPECT_EQ(sent[0].first, QStringLiteral("Nell"));
        EXPECT_EQ(sent[0].second, models::Role::guest);
        EXPECT_FALSE(maker.busy());
        EXPECT_EQ(maker.code(), c.code);
        EXPECT_EQ(maker.link(), c.link);
        EXPECT_EQ(maker.error(), c.error);
    }
}
