// The catch-up items against the test server: fetched for the default
// group, and again after a people action and a sign-in.

#include "integration/social/social_kit.h"
#include "services/catchup_entries.h"
#include "services/group_scope_entry.h"
#include "services/people_list.h"

namespace ombla::test {
namespace {

const QString kCatchup = QStringLiteral("/api/catchup");

QList<qint64> titleIds(const reg::AsyncValue<QList<models::CatchupItem>>& v)
{
    QList<qint64> out;
    if (v.value) {
        for (const auto& c : *v.value)
            out.push_back(c.title.id);
    }
    return out;
}

TEST(CatchupServer, FetchedAgainAfterAPeopleActionAndASignIn)
{
    SocialWorld w;
    w.server.control("POST", QStringLiteral("catchup"),
                     {{"items",
                       {{{"title_id", 3},
                         {"people", {{{"user_id", 1}, {"last_episode_id", 301}}, {{"user_id", 3}}}},
                         {"behind", 3},
                         {"gap", 1},
                         {"together_next_episode_id", 302}}}}});
    const auto read = [&]() { return w.registry.read(catchupProvider); };
    read();
    ASSERT_TRUE(w.until([&]() { return read().hasValue(); }));
    EXPECT_EQ(titleIds(read()), (QList<qint64>{3}));
    const auto item = read().value->first();
    EXPECT_EQ(item.togetherNext->id, 302);
    EXPECT_EQ(item.behind, 3);
    ASSERT_EQ(w.sent(kCatchup), 1u);
    EXPECT_EQ(w.server.requests(kCatchup)[0]["query"], "") << "the default scope asks no group";

    // A people action fetches again; the server's new list replaces the old.
    w.server.control("POST", QStringLiteral("catchup"), {{"items", Json::array()}});
    w.registry.holder(peopleVersionProvider).bump();
    ASSERT_TRUE(w.until([&]() { return read().hasValue() && read().value->isEmpty(); }));
    EXPECT_EQ(w.sent(kCatchup), 2u);

    // Another account signs in: its own fetch.
    w.signIn("tok-sam", 3, "sam");
    read();
    EXPECT_TRUE(w.until([&]() { return w.sent(kCatchup) == 3u; }));
}

} // namespace
} // namespace ombla::test
