// The TV API's fourteen operations against the test server: the request
// each one sends (method, path, body in key order, which client: its bearer,
// x-ombla-app and user-agent) and what its reader makes of the answer.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "core/json_file.h"
#include "integration/api/server_client_kit.h"
#include "state/app_entries.h"
#include "state/device_entry.h"
#include "state/paths_entries.h"
#include "support/wait_until.h"
#include "tv/tv_api.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// An x-ombla-app value for the calls TvApi makes as a profile. EveryOperation can tell the two
// clients apart only while this differs from kAppHeader.
const QString kProfileApp = QStringLiteral("9.9.9; tv");

// Flattens a pairing for comparison as text. An absent pairedBy becomes an explicit null, not a
// missing key, so a row has to spell out "paired_by": null.
Json showPairing(const RemotePairing& p)
{
    return Json{{"pairing_id", p.pairingId},
                {"device_id", p.deviceId},
                {"name", json::str(p.name)},
                {"online", p.online},
                {"paired_by", p.pairedBy ? Json(json::str(*p.pairedBy)) : Json()}};
}

Json showPairings(const QList<RemotePairing>& list)
{
    // A default Json is null. Starting from an array makes an empty list dump as [], which the
    // "remotes" of the remotePairings row relies on.
    Json out = Json::array();
    for (const auto& p : list)
        out.push_back(showPairing(p));
    return out;
}

// Lets a row turn an operation's typed answer into Json. Both parameters are taken by value, so
// they live in the coroutine's frame; the row's lambda has long returned when the answer arrives,
// and a reference to its temporaries would dangle.
template <typename T, typename F> QCoro::Task<Json> shownBy(QCoro::Task<T> task, F show)
{
    // A failed call throws here, so show never runs and the exception travels on to tvOutcome.
    T value = co_await std::move(task);
    co_return show(value);
}

// Gives an operation without a result a value to compare: "done" appears only if the awaited task
// finished without throwing.
QCoro::Task<Json> doneAsJson(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return Json("done");
}

// Turns a failed call into a plain value, so a row states an expected error in the same field as
// an expected answer. Exceptions other than ApiException are not caught and surface in the test
// itself.
QCoro::Task<Json> tvOutcome(QCoro::Task<Json> task)
{
    try {
        Json v = co_await std::move(task);
        co_return v;
    } catch (const ApiException& e) {
        // An error without an HTTP status shows as 0. An answer of the wrong type gives
        // {"unknown", 0}, a refusal by the server {"unauthorized", 401}.
        co_return Json{{"error", e.code().toStdString()}, {"status", e.status().value_or(0)}};
    }
}

// Which of TvApi's two clients a row expects. In the table, Shared rows carry the app's own token
// and header; Profile rows carry the token handed to the call, or none, and kProfileApp.
enum class Client { Shared, Profile };

// One operation with its expected request and result. The rows fill it by position, so a field
// added or moved here shifts the meaning of each row below.
struct TvApiRow
{
    const char* name;
    // Starts the call on the TvApi built for this row; the loop in EveryOperation runs the
    // returned task to its end.
    std::function<QCoro::Task<Json>(TvApi&)> call;
    // The route's scripted answer; null keeps the server's own.
    Json answer;
    const char* method;
    const char* path;
    // nullopt means that no body may be sent at all. This differs from Json::object(), which
    // expects a body of {}.
    std::optional<Json> body;
    Client client;
    // The bearer the request carried; null: none.
    Json bearer;
    // What tvOutcome yields, compared as dumped text.
    Json result;
};

std::vector<TvApiRow> tvApiRows()
{
    // Serves setCouch twice, as the scripted answer and as the expected result. The space in the
    // id makes that row also check the escaping of the path.
    const Json session = {{"id", "s 1"}, {"title_id", 5}};
    return {
        {"signIn",
         [](TvApi& a) {
             // The server's own answer is used here, so only the user name is picked out of it.
             // The device object must arrive nested under "device" in the body.
             return shownBy(a.signIn("sam", "sam-pw", Json{{"device_uid", "D#sam"}}),
                            [](const Json& j) { return j["user"]["username"]; });
         },
         nullptr, "POST", "/api/auth/login",
         Json{{"username", "sam"}, {"password", "sam-pw"}, {"device", {{"device_uid", "D#sam"}}}},
         Client::Profile, nullptr, "sam"},
        {"signIn answer that is no object",
         [](TvApi& a) { return a.signIn("sam", "x", Json::object()); }, Json::array({1}), "POST",
         "/api/auth/login",
         Json{{"username", "sam"}, {"password", "x"}, {"device", Json::object()}}, Client::Profile,
         nullptr, Json::object()},
        {"signOut", [](TvApi& a) { return doneAsJson(a.signOut("tok-ada")); }, nullptr, "POST",
         "/api/auth/logout", std::nullopt, Client::Profile, "Bearer tok-ada", "done"},
        {"remoteCommand delivered",
         [](TvApi& a) {
             // The scripted answer is an empty object: without a "delivered" key the command
             // counts as delivered. The next row shows that an explicit false is what turns the
             // result to false.
             return shownBy(a.remoteCommand(42, Json{{"type", "key"}, {"key", "up"}}),
                            [](bool b) { return Json(b); });
         },
         Json::object(), "POST", "/api/remote/42", Json{{"type", "key"}, {"key", "up"}},
         Client::Shared, "Bearer tok-olive", true},
        {"remoteCommand not delivered",
         [](TvApi& a) {
             return shownBy(a.remoteCommand(42, Json::object()), [](bool b) { return Json(b); });
         },
         Json{{"delivered", false}}, "POST", "/api/remote/42", Json::object(), Client::Shared,
         "Bearer tok-olive", false},
        {"remotePairings",
         [](TvApi& a) {
             // The answer mixes good and odd values. A device_id of 7.9 is cut to 7, and paired_by
             // is reduced to its display name. The item 5 is dropped for being no object, while
             // {"online":"true"} stays with defaults: ids 0, the name "Ombla", and offline because
             // a string is not true. A "remotes" that is no list reads as an empty one.
             return shownBy(a.remotePairings(), [](const RemotePairings& p) {
                 return Json{{"tvs", showPairings(p.tvs)}, {"remotes", showPairings(p.remotes)}};
             });
         },
         Json::parse(R"({"tvs":[{"pairing_id":1,"device_id":7.9,"name":"Den","online":true,
                        "paired_by":{"display_name":"Ada"}},5,{"online":"true"}],"remotes":"x"})"),
         "GET", "/api/remote/pairings", std::nullopt, Client::Shared, "Bearer tok-olive",
         Json::parse(R"({"tvs":[
            {"pairing_id":1,"device_id":7,"name":"Den","online":true,"paired_by":"Ada"},
            {"pairing_id":0,"device_id":0,"name":"Ombla","online":false,"paired_by":null}],
            "remotes":[]})")},
        {"remotePairings of the wrong type",
         [](TvApi& a) {
             // Would show null if the reader accepted the answer, so the expected error proves
             // that it threw. A pairing_id of the wrong type fails the whole answer, whereas a
             // missing one became 0 in the row above.
             return shownBy(a.remotePairings(), [](const RemotePairings&) { return Json(); });
         },
         Json::parse(R"({"tvs":[{"pairing_id":"1"}]})"), "GET", "/api/remote/pairings",
         std::nullopt, Client::Shared, "Bearer tok-olive",
         Json{{"error", "unknown"}, {"status", 0}}},
        {"remotePair", [](TvApi& a) { return shownBy(a.remotePair(" ab12"), showPairing); },
         Json::parse(R"({"pairing_id":9,"tv":{"pairing_id":3,"device_id":7,"name":"Den",
                        "online":true}})"),
         "POST", "/api/remote/pair", Json{{"code", " ab12"}}, Client::Shared, "Bearer tok-olive",
         Json{{"pairing_id", 9},
              {"device_id", 7},
              {"name", "Den"},
              {"online", true},
              {"paired_by", nullptr}}},
        {"removePairing", [](TvApi& a) { return doneAsJson(a.removePairing(9)); }, Json::object(),
         "DELETE", "/api/remote/pairings/9", std::nullopt, Client::Shared, "Bearer tok-olive",
         "done"},
        {"remoteCode",
         [](TvApi& a) {
             // The end "soon" cannot be read as a time, so the reader falls back to ten minutes
             // from now, given in local time.
             return shownBy(a.remoteCode(), [](const RemoteCode& c) {
                 // Read from the same Scheduler that ScopedVirtualScheduler controls, not from the
                 // machine's clock, so the remaining time comes out as exactly 600 seconds.
                 const qint64 now = Scheduler::instance().wallMs();
                 return Json{{"code", json::str(c.code)},
                             {"expires_in_s", (c.expiresAt.toMSecsSinceEpoch() - now) / 1000},
                             {"local", c.expiresAt.timeSpec() == Qt::LocalTime}};
             });
         },
         Json{{"code", "ABC123"}, {"expires_at", "soon"}}, "POST", "/api/remote/code", std::nullopt,
         Client::Shared, "Bearer tok-olive",
         Json{{"code", "ABC123"}, {"expires_in_s", 600}, {"local", true}}},
        {"remoteCode with its end",
         [](TvApi& a) {
             // With a readable end the reader keeps it: 300 seconds are left, as the virtual clock
             // stands five minutes before that time. The missing code reads as an empty string,
             // not as an error.
             return shownBy(a.remoteCode(), [](const RemoteCode& c) {
                 const qint64 now = Scheduler::instance().wallMs();
                 return Json{{"code", json::str(c.code)},
                             {"expires_in_s", (c.expiresAt.toMSecsSinceEpoch() - now) / 1000}};
             });
         },
         Json{{"expires_at", "2026-01-01T00:05:00Z"}}, "POST", "/api/remote/code", std::nullopt,
         Client::Shared, "Bearer tok-olive", Json{{"code", ""}, {"expires_in_s", 300}}},
        {"remoteState",
         [](TvApi& a) {
             // The state goes out as the whole body, not wrapped in another key.
             return doneAsJson(a.remoteState(Json{{"v", 1}, {"a", 2}}));
         },
         nullptr, "POST", "/api/remote/state", Json{{"v", 1}, {"a", 2}}, Client::Shared,
         "Bearer tok-olive", "done"},
        {"postCouch",
         [](TvApi& a) {
             // In this initializer {1, 2} becomes a JSON array because its first element is no
             // string; a list of pairs that start with strings would become an object.
             return doneAsJson(a.postCouch(Json{{"people", {1, 2}}}));
         },
         nullptr, "POST", "/api/together/couch", Json{{"people", {1, 2}}}, Client::Shared,
         "Bearer tok-olive", "done"},
        {"postWatchHistoryAs",
         [](TvApi& a) {
             // The token is an argument of the call, so the request must carry tok-sam although
             // the shared client is signed in with tok-olive.
             return doneAsJson(
                 a.postWatchHistoryAs("tok-sam", Json{{"media_file_id", 11}, {"s", 2.0}}));
         },
         nullptr, "POST", "/api/watch-history", Json{{"media_file_id", 11}, {"s", 2.0}},
         Client::Profile, "Bearer tok-sam", "done"},
        {"putWatchStateAs",
         [](TvApi& a) { return doneAsJson(a.putWatchStateAs("tok-sam", 11, 12.5, 100.0, false)); },
         nullptr, "PUT", "/api/watch-state/11",
         Json{{"position_s", 12.5}, {"duration_s", 100.0}, {"completed", false}}, Client::Profile,
         "Bearer tok-sam", "done"},
        {"invitesAs",
         [](TvApi& a) {
             // The item 5 is dropped and a "dates" that is no list reads as empty. The one session
             // left is enough for isEmpty() to be false.
             return shownBy(a.invitesAs("tok-sam"), [](const TvInvites& i) {
                 Json ids = Json::array();
                 for (const auto& s : i.together)
                     ids.push_back(json::str(s.id));
                 return Json{{"together", ids}, {"dates", i.dates.size()}, {"empty", i.isEmpty()}};
             });
         },
         Json::parse(R"({"together":[{"id":"s1"},5],"dates":"x"})"), "GET", "/api/together/invites",
         std::nullopt, Client::Profile, "Bearer tok-sam",
         Json{{"together", {"s1"}}, {"dates", 0}, {"empty", false}}},
        {"setCouch",
         [](TvApi& a) {
             // The id "s 1" has to reach the path as "s%201", or the route would not match. The
             // two user ids are sent under "user_ids".
             return shownBy(a.setCouch("s 1", {2, 3}), [](const models::TogetherSession& s) {
                 return Json{{"id", json::str(s.id)}, {"title_id", s.titleId}};
             });
         },
         session, "PUT", "/api/together/s%201/couch", Json{{"user_ids", {2, 3}}}, Client::Shared,
         "Bearer tok-olive", session},
        {"datesAs",
         [](TvApi& a) {
             // The list is taken from under "items". The entry 5 is skipped and the others keep
             // their order, which gives [1, 2].
             return shownBy(a.datesAs("tok-sam"), [](const QList<models::MovieDate>& d) {
                 Json ids = Json::array();
                 for (const auto& x : d)
                     ids.push_back(x.id);
                 return ids;
             });
         },
         Json{{"items", {{{"id", 1}}, 5, {{"id", 2}}}}}, "GET", "/api/dates", std::nullopt,
         Client::Profile, "Bearer tok-sam", Json{1, 2}},
        {"a profile call with no token sends none",
         [](TvApi& a) { return doneAsJson(a.postWatchHistoryAs("", Json::object())); }, nullptr,
         "POST", "/api/watch-history", Json::object(), Client::Profile, nullptr,
         Json{{"error", "unauthorized"}, {"status", 401}}},
    };
}

TEST(TvApi, EveryOperation)
{
    // Declared first and so destroyed last: the server, the kit and the API all live within its
    // virtual time.
    ScopedVirtualScheduler clock;
    TestServer server;
    for (const TvApiRow& row : tvApiRows()) {
        SCOPED_TRACE(row.name);
        // One server serves all rows. The check for exactly one request further down counts from
        // here, so nothing recorded for the row before may remain.
        server.reset();
        // Json::object() is not null, so such a row does script an answer, namely an empty one.
        // The script has to be queued before the call is made.
        if (!row.answer.is_null())
            server.next(Json{{"path", row.path}, {"method", row.method}, {"body", row.answer}});
        ServerClientKit kit(server);
        // The address is passed as a function, the app header for profile calls as a plain value.
        // A new kit and TvApi for each row keep sign-in state from leaking into the next.
        TvApi api(
            kit.client, [&server]() { return server.baseUrl(); }, kProfileApp);

        EXPECT_EQ(json::dump(run(tvOutcome(row.call(api)))).toStdString(),
                  json::dump(row.result).toStdString());
        // Delivers events still queued after the task has ended, so that a late report of a 401 is
        // counted before the check. The row with the empty token is the one that gets a 401.
        drainEvents();
        EXPECT_EQ(kit.unauthorized, 0) << "a profile's 401 is never the app's";

        // The pattern covers the whole API, so a stray request to another route fails the row too.
        // It is an ASSERT because recorded[0] is read right after.
        const Json recorded = server.requests(QStringLiteral("/api/*"));
        ASSERT_EQ(recorded.size(), 1u) << json::dump(recorded).toStdString();
        const Json& got = recorded[0];
        EXPECT_EQ(got["method"], row.method);
        EXPECT_EQ(got["path"], row.path);
        if (row.body)
            EXPECT_EQ(json::dump(got["json"]).toStdString(), json::dump(*row.body).toStdString());
        else
            EXPECT_EQ(got["body_size"], 0) << "a body was sent";
        // A null bearer stands for a header that is absent. For the empty token this means no
        // header at all, rather than "Bearer " with nothing behind it.
        EXPECT_EQ(TestServer::header(got, "authorization"), row.bearer);
        const bool shared = row.client == Client::Shared;
        EXPECT_EQ(TestServer::header(got, "x-ombla-app"),
                  json::str(shared ? kAppHeader : kProfileApp));
        EXPECT_EQ(TestServer::header(got, "user-agent"), json::str(kUserAgent))
            << "profile calls take the app's user agent";
    }
}

// A 401 to a call made for another profile fails that call only: the
// active account stays signed in, with its token stored.
TEST(TvApi, AProfilesRefusalLeavesTheActiveAccountSignedIn)
{
    TestServer server;
    QTemporaryDir dir;
    // Written before the registry exists, since its entries take the server address and the
    // remembered user from this file.
    JsonFile::writeSync(AppPaths(dir.path()).prefsFile(),
                        Json{{"server_url", json::str(server.baseUrl())},
                             {"cached_user", {{"id", 1}, {"username", "olive"}}}});
    reg::Registry registry({
        reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
        reg::overrideValue(bootTokenProvider, std::optional<QString>(QStringLiteral("tok-olive"))),
        reg::overrideValue(tokenStoreProvider,
                           std::shared_ptr<TokenStore>(
                               std::make_shared<MemoryTokenStore>(QStringLiteral("tok-olive")))),
    });
    auto api = registry.read(tvApiProvider);
    try {
        // The server does not know tok-gone and refuses it. The active account uses tok-olive, so
        // the two cannot be mixed up in the recorded request.
        run(api->putWatchStateAs("tok-gone", 11, 1, 2, false));
        // Without this line a call that returned normally would skip the catch block and pass
        // unnoticed.
        ADD_FAILURE() << "a refused token must fail the call";
    } catch (const ApiException& e) {
        EXPECT_EQ(e.status(), 401);
    }
    // A sign-out caused by the 401 would need turns of the event loop and registry flushes, each
    // of which can queue work for the other. Looking at once could miss it.
    for (int i = 0; i < 3; ++i) {
        drainEvents();
        registry.flush();
    }
    const AuthState auth = registry.read(authProvider);
    EXPECT_TRUE(auth.signedIn());
    EXPECT_EQ(auth.notice, std::nullopt);
    const Json sent = server.requests(QStringLiteral("/api/watch-state/11"));
    // Exactly one request: the refused call is not repeated, neither with the same token nor with
    // the active account's.
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(TestServer::header(sent[0], "authorization"), "Bearer tok-gone");
    EXPECT_EQ(TestServer::header(sent[0], "x-ombla-app"),
              json::str(appHeaderFor(registry.read(deviceInfoProvider))));
}

// The remote's pairings follow the server's support and the token: none and
// no request while unsupported; the last value stays through a failure.
TEST(TvApi, PairingsEntryFollowsSupportAndKeepsItsLastValue)
{
    TestServer server;
    QTemporaryDir dir;
    // Holds no cached user, and no boot token is overridden either: this test signs in through
    // adopt() below.
    JsonFile::writeSync(AppPaths(dir.path()).prefsFile(),
                        Json{{"server_url", json::str(server.baseUrl())}});
    reg::Registry registry({
        reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
        reg::overrideValue(tokenStoreProvider,
                           std::shared_ptr<TokenStore>(std::make_shared<MemoryTokenStore>())),
    });
    // Withdraws all capabilities before the sign-in, so that the first refreshMe() already finds a
    // server without the remote.
    server.control("POST", QStringLiteral("config"), Json{{"capabilities", Json::array()}});
    auto& auth = registry.holder(authProvider);
    // The order matters: adopt() puts the token in place, and refreshMe() then asks the server
    // with it. The test calls refreshMe() again after it changes the capabilities.
    run(auth.adopt(QStringLiteral("tok-olive"), Json{{"id", 1}, {"username", "olive"}}));
    run(auth.refreshMe());
    // Bounded in time, not in turns: a loaded machine takes many turns.
    const auto settle = [&]() {
        QElapsedTimer since;
        since.start();
        // Reading the entry is also what sets it going. This test has no virtual scheduler, so the
        // limit is 15 s of real time; after that the entry is returned as it stands, perhaps still
        // loading.
        while (registry.read(remotePairingsProvider).isLoading() && since.elapsed() < 15000) {
            drainEvents();
            registry.flush();
            ombla::test::waitForEvents(20);
        }
        return registry.read(remotePairingsProvider);
    };
    EXPECT_TRUE(remotePairingsOf(settle()).tvs.isEmpty());
    EXPECT_EQ(server.requests(QStringLiteral("/api/remote/pairings")).size(), 0u)
        << "no request while the server does not offer the remote";

    // Queued before the capability is switched on, because the entry may send its request as soon
    // as refreshMe() learns of it. The nested braces make "tvs" a list holding one object.
    server.next(Json{{"path", "/api/remote/pairings"},
                     {"body", {{"tvs", {{{"pairing_id", 4}, {"device_id", 8}}}}}}});
    server.control("POST", QStringLiteral("config"), Json{{"capabilities", {"remote.v1"}}});
    run(auth.refreshMe());
    auto v = settle();
    ASSERT_EQ(remotePairingsOf(v).tvs.size(), 1);
    EXPECT_EQ(remotePairingsOf(v).tvs[0].pairingId, 4);

    // Scripts a single failure. The invalidate() after it is needed to make the entry ask again,
    // as neither the support nor the token has changed.
    server.next(Json{{"path", "/api/remote/pairings"}, {"status", 500}, {"body", Json::object()}});
    registry.invalidate(remotePairingsProvider);
    v = settle();
    // The entry carries the error and the earlier value together; the reader of the pairings must
    // still find the one TV.
    EXPECT_TRUE(v.hasError());
    EXPECT_EQ(remotePairingsOf(v).tvs.size(), 1) << "the last value still counts";
}

} // namespace
} // namespace ombla::test
