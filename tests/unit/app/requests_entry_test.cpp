// The media requests entry: fetched once, again for each new sign-in, and
// not again when only the user record changes.

#include "services/requests_entry.h"

#include "auth_fixture.h"
#include "state/paths_entries.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Answers requests() with a list that names how many fetches there were.
class RequestsApi final : public HttpOmblaApi
{
public:
    RequestsApi() : HttpOmblaApi(nullptr) {}
    int fetches = 0;
    QCoro::Task<QList<models::MediaRequest>> requests() override
    {
        ++fetches;
        return answer(fetches);
    }
    QCoro::Task<Json> me() override { return user(userJson(3, "gus")); }
    QCoro::Task<void> logout() override { return nothing(); }

private:
    static QCoro::Task<QList<models::MediaRequest>> answer(int n)
    {
        co_return QList<models::MediaRequest>{models::MediaRequest::fromJson(Json{{"id", n}})};
    }
    static QCoro::Task<Json> user(Json j) { co_return j; }
    static QCoro::Task<void> nothing() { co_return; }
};

qint64 firstId(reg::Registry& r)
{
    auto value = r.future(requestsProvider);
    const auto list = run(std::move(value));
    return list.isEmpty() ? -1 : list.first().id;
}

TEST(RequestsEntry, FetchedOnceThenAgainForEachNewSignIn)
{
    QTemporaryDir dir;
    auto store = std::make_shared<FlakyTokenStore>();
    store->token = QStringLiteral("tok-a");
    auto api = std::make_shared<RequestsApi>();
    reg::Registry r(std::vector<reg::Override>{
        reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
        reg::overrideValue(bootTokenProvider, std::optional<QString>(QStringLiteral("tok-a"))),
        reg::overrideValue(tokenStoreProvider, std::shared_ptr<TokenStore>(store)),
        reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(api)),
    });

    EXPECT_EQ(firstId(r), 1);
    EXPECT_EQ(firstId(r), 1);
    EXPECT_EQ(api->fetches, 1);

    // A new user record with the same token fetches nothing.
    r.holder(authProvider).setUser(models::User::fromJson(userJson(2, "sam-renamed")));
    ASSERT_TRUE(r.read(authProvider).user);
    EXPECT_EQ(r.read(authProvider).user->username, "sam-renamed");
    EXPECT_EQ(firstId(r), 1);
    EXPECT_EQ(api->fetches, 1);

    // Another account's token does.
    run(r.holder(authProvider).adopt(QStringLiteral("tok-b"), userJson(3, "gus")));
    EXPECT_EQ(firstId(r), 2);
    EXPECT_EQ(api->fetches, 2);
}

} // namespace
} // namespace ombla::test
