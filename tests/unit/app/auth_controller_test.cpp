// The sign-in state through its operations, against a scripted server.

#include "auth_fixture.h"

#include <QFile>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// The extras differ from those in meAnswer, games here against seats there, so a test can tell
// which answer the stored user came from.
Json signInAnswer(const char* token, qint64 id = 7)
{
    return Json{{"token", token},
                {"user", userJson(id, "ada")},
                {"permissions", {{"admin", true}}},
                {"features", {{"games", false}}}};
}

Json meAnswer(qint64 id)
{
    return Json{{"user", userJson(id, "ada")},
                {"features", {{"seats", false}}},
                {"capabilities", nullptr},
                {"server", {{"name", "Home"}}}};
}

TEST(AuthSignIn, PublishesUserCachesItRunsListenersAndRefreshes)
{
    AuthKit kit;
    kit.api->answers["login"] = ScriptedApi::value(signInAnswer("tok-1"));
    kit.api->answers["me"] = ScriptedApi::value(meAnswer(7));
    std::vector<std::string> seen;
    // Reads the state at the moment of the call, so seen proves that the token was published
    // before the listeners ran.
    kit.auth().addSignInListener(
        [&]() { seen.push_back(kit.state().token.value_or(QString()).toStdString()); });

    EXPECT_EQ(run(kit.auth().login(QStringLiteral("  ada "), QStringLiteral(" pw "))),
              std::nullopt);

    ASSERT_EQ(kit.api->calls.front().first, "login");
    EXPECT_EQ(kit.api->calls.front().second["username"], "ada");
    EXPECT_EQ(kit.api->calls.front().second["password"], " pw ") << "passwords are never trimmed";
    EXPECT_EQ(seen, std::vector<std::string>{"tok-1"}) << "listeners see the signed-in state";
    EXPECT_EQ(kit.store->token, QStringLiteral("tok-1"));
    const AuthState s = kit.state();
    ASSERT_TRUE(s.user);
    EXPECT_EQ(s.user->id, 7);
    // The user refresh ran after the listeners and merged its extras.
    EXPECT_EQ(kit.api->count("me"), 1);
    EXPECT_EQ(s.user->raw["features"], (Json{{"seats", false}}));
    // A null list in the answer is stored as an empty array, so readers of this key needn't handle
    // null.
    EXPECT_EQ(s.user->raw["capabilities"], Json::array());
    EXPECT_EQ(s.user->raw["server"]["name"], "Home");
    EXPECT_FALSE(s.user->raw.contains("permissions"))
        << "the refresh's user replaces the sign-in's";
    EXPECT_TRUE(kit.registry->read(meAnswerProvider).has_value());
    ASSERT_TRUE(kit.prefs().cachedUser);
    EXPECT_EQ((*kit.prefs().cachedUser)["id"], 7);
}

TEST(AuthSignIn, AnswerWithoutUsableTokenChangesNothing)
{
    // An empty token, a number and no token at all must be refused alike, before anything is
    // stored. The kit is built inside the loop so that its count of writes starts fresh.
    for (const Json& answer :
         {Json{{"token", ""}, {"user", userJson(1, "x")}}, Json{{"token", 5}}, Json::object()}) {
        AuthKit kit;
        kit.api->answers["login"] = ScriptedApi::value(answer);
        EXPECT_EQ(run(kit.auth().login(QStringLiteral("a"), QStringLiteral("b"))),
                  AuthController::kNotUpToDate)
            << answer.dump();
        EXPECT_FALSE(kit.state().signedIn());
        EXPECT_EQ(kit.store->writes, 0);
    }
}

TEST(AuthSignIn, AnswerWithoutUserForgetsThePreviousAccountsCachedUser)
{
    AuthKit kit(QStringLiteral("tok-old"), userJson(3, "sam"));
    ASSERT_TRUE(kit.state().user);
    // The answer lacks a user, so nothing new overwrites the old cached one and it has to be
    // cleared explicitly.
    kit.api->answers["login"] = ScriptedApi::value(Json{{"token", "tok-new"}});
    EXPECT_EQ(run(kit.auth().login(QStringLiteral("ada"), QStringLiteral("pw"))), std::nullopt);
    EXPECT_FALSE(kit.state().user);
    EXPECT_FALSE(kit.prefs().cachedUser) << "a restart must not show sam for ada's token";
}

TEST(AuthRefreshMe, AnswerOfAnotherAccountIsDropped)
{
    AuthKit kit(QStringLiteral("tok"), userJson(7, "ada"));
    // The answer is for account 8 while 7 is signed in, as can happen when the account changes
    // during a request. Taking it would mix one account's data with the other's token.
    kit.api->answers["me"] = ScriptedApi::value(meAnswer(8));
    const AuthState before = kit.state();
    run(kit.auth().refreshMe());
    EXPECT_EQ(kit.state(), before);
    EXPECT_FALSE(kit.registry->read(meAnswerProvider));
}

TEST(AuthRefreshSession, NewTokenRidesRequestsWithoutRepublishing)
{
    AuthKit kit(QStringLiteral("tok-a"), userJson(7, "ada"));
    kit.api->answers["refreshSession"] = ScriptedApi::value(Json{{"token", "tok-b"}});
    int published = 0;
    auto sub = kit.registry->listen(authProvider, [&](auto&&, auto&&) { ++published; });
    run(kit.auth().refreshSession());
    // Delivers pending notifications, so that a count of 0 means nothing was published rather than
    // not yet delivered.
    kit.registry->flush();
    // bearer() gives the token for requests and can run ahead of the one in the published state,
    // so code that sends requests must not take it from the state.
    EXPECT_EQ(kit.auth().bearer(), QStringLiteral("tok-b"));
    EXPECT_EQ(kit.state().token, QStringLiteral("tok-a"));
    EXPECT_EQ(published, 0);
    EXPECT_EQ(kit.store->token, QStringLiteral("tok-b")) << "a restart uses the new token";
}

TEST(AuthRefreshSession, RenewalForAnAccountThatLeftMeanwhileIsDropped)
{
    // Stands before the kit so that it outlives it, as locals are destroyed in reverse order. The
    // delayed answer arrives when advance() moves the time forward, without a real wait.
    ScopedVirtualScheduler clock;
    AuthKit kit(QStringLiteral("tok-a"), userJson(7, "ada"));
    kit.api->answers["refreshSession"] = ScriptedApi::after(1000, Json{{"token", "tok-b"}});
    // The controller is a parameter, not a capture: captures live in the lambda object, a
    // temporary gone after this statement, while the coroutine may still resume later.
    Pending<bool> renewal([](AuthController& a) -> QCoro::Task<bool> {
        auto t = a.refreshSession();
        co_await std::move(t);
        co_return true;
    }(kit.auth()));
    // A second renewal while the first runs does not ask the server again.
    Pending<bool> second([](AuthController& a) -> QCoro::Task<bool> {
        auto t = a.refreshSession();
        co_await std::move(t);
        co_return true;
    }(kit.auth()));
    EXPECT_EQ(kit.api->count("refreshSession"), 1);
    // Signs out with the answer still on its way. When it lands at 1000 ms, storing tok-b would
    // bring the session back, so the renewal has to notice that the account has left.
    kit.auth().onUnauthorized();
    clock->advance(1000);
    EXPECT_TRUE(renewal.done);
    EXPECT_EQ(kit.auth().bearer(), std::nullopt);
    EXPECT_EQ(kit.store->token, std::nullopt);
}

TEST(AuthUnauthorized, SignsOutWithTheNoticeOnceAndKeepsTheCachedUser)
{
    ScopedVirtualScheduler clock;
    AuthKit kit(QStringLiteral("tok"), userJson(7, "ada"));
    int published = 0;
    auto sub = kit.registry->listen(authProvider, [&](auto&&, auto&&) { ++published; });
    kit.auth().onUnauthorized();
    kit.auth().onUnauthorized();
    clock->runDue();
    kit.registry->flush();
    const AuthState s = kit.state();
    EXPECT_FALSE(s.signedIn());
    EXPECT_EQ(s.notice, AuthController::kSignInAgain);
    EXPECT_EQ(published, 1) << "a second 401 while signed out does nothing";
    EXPECT_EQ(kit.store->token, std::nullopt);
    // Unlike logout(), a rejected token keeps the cached user; the stored token is removed in both
    // cases.
    EXPECT_TRUE(kit.prefs().cachedUser);
}

TEST(AuthLogout, UnreachableServerSignsOutLocallyWithinFiveSeconds)
{
    ScopedVirtualScheduler clock;
    AuthKit kit(QStringLiteral("tok"), userJson(7, "ada"));
    // The server would answer after 60 seconds, far past the limit, so sign-out has to finish
    // without it. The checks at 4999 and 5000 ms pin the exact moment.
    kit.api->answers["logout"] = ScriptedApi::after(60'000, Json::object());
    Pending<bool> out([](AuthController& a) -> QCoro::Task<bool> {
        auto t = a.logout();
        co_await std::move(t);
        co_return true;
    }(kit.auth()));
    clock->advance(4999);
    EXPECT_FALSE(out.done);
    EXPECT_TRUE(kit.state().signedIn());
    clock->advance(1);
    EXPECT_TRUE(out.done);
    EXPECT_FALSE(kit.state().signedIn());
    // There is no notice here, unlike after a 401, because the user asked for this sign-out.
    EXPECT_FALSE(kit.state().notice);
    EXPECT_EQ(kit.store->token, std::nullopt);
    EXPECT_FALSE(kit.prefs().cachedUser);
    clock->advance(60'000); // the late answer changes nothing
    EXPECT_FALSE(kit.state().signedIn());
}

TEST(AuthAdopt, PassesThroughBusyAndRunsListenersAgain)
{
    AuthKit kit(QStringLiteral("tok-u7"), userJson(7, "ada"));
    std::vector<std::pair<bool, bool>> states; // (signed in, busy)
    auto sub = kit.registry->listen(authProvider, [&](auto&&, const AuthState& s) {
        states.emplace_back(s.signedIn(), s.busy);
    });
    int listened = 0;
    kit.auth().addSignInListener([&]() { ++listened; });
    run(kit.auth().adopt(QStringLiteral("tok-u7"), userJson(7, "ada")));
    // Even for the same token and account, adopt() first publishes a signed-out busy state and
    // then the signed-in one, so watchers see a full change of session.
    EXPECT_EQ(states, (std::vector<std::pair<bool, bool>>{{false, true}, {true, false}}));
    EXPECT_EQ(listened, 1);
    EXPECT_EQ(kit.store->token, QStringLiteral("tok-u7"));
}

TEST(AuthBearer, NoneWhileSignedOut)
{
    AuthKit kit;
    EXPECT_EQ(kit.auth().bearer(), std::nullopt);
}

TEST(AuthDevice, RecordKeysInOrderWithTheProfilesOwnId)
{
    AuthKit kit;
    const QString own = kit.prefs().deviceUid;
    // A given id fills device_uid, while group_uid keeps the profile's own id; without an argument
    // device_uid is the own id as well.
    const Json d = kit.auth().deviceJson(QStringLiteral("D#alice"));
    std::vector<std::string> keys;
    for (const auto& [k, v] : d.items())
        keys.push_back(k);
    EXPECT_EQ(keys, (std::vector<std::string>{"device_uid", "name", "platform", "os_version",
                                              "app_version", "group_uid"}));
    EXPECT_EQ(d["device_uid"], "D#alice");
    EXPECT_EQ(d["group_uid"], json::str(own));
    EXPECT_EQ(kit.auth().deviceJson()["device_uid"], json::str(own));
}

} // namespace
} // namespace ombla::test
