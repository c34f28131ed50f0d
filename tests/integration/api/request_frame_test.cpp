// The request frame, the failure mapping and the readers, case by case
// against the real test server over loopback.

#include "api/ombla_api.h"
#include "integration/api/server_client_kit.h"

#include <gtest/gtest.h>

#include <functional>

namespace ombla::test {
namespace {

using http::Request;

// Each unset field is left unchecked. The status and retryAfterS fields are optionals within
// optionals: an empty outer one skips the check, while an outer one holding an empty inner one
// demands that the failure carries none. That is why the table writes std::optional<int>() there;
// std::nullopt would empty the outer one and turn the check off.
struct Expect
{
    // Setting this also decides the branch in the runner: the case must then fail, and the fields
    // down to hasBody are looked at only in that branch.
    std::optional<QString> code;
    std::optional<std::optional<int>> status;
    std::optional<QString> message;
    std::optional<std::optional<qint64>> retryAfterS;
    // Compares only whether the failure carries a parsed body, not what is in it.
    std::optional<bool> hasBody;
    std::optional<Json> value; // for cases that succeed
};

// One row of the frame table. The runner sets the rules, runs act to a settled outcome, compares
// it with expect and calls more last, if there is one. A row with more but neither a code nor a
// value in expect gets no check from the runner, so more has to judge the outcome itself.
struct Case
{
    const char* name;
    Json rules; // set on the server before the act
    // Must return a finished outcome. It gets the virtual clock so that a time-out can be reached
    // by moving time instead of waiting for it.
    std::function<Outcome<Json>(ServerClientKit&, VirtualScheduler&)> act;
    Expect expect;
    // Further checks: hooks, the server's record.
    std::function<void(ServerClientKit&, VirtualScheduler&, const Outcome<Json>&)> more;
};

Json rule(const char* path, int status, Json body)
{
    return Json{{"path", path}, {"status", status}, {"body", std::move(body)}};
}

// Blocks on the real event loop until the call ends. Only an ApiException becomes the outcome's
// error; another exception type would leave outcomeOf and break off the test.
Outcome<Json> callJson(ServerClientKit& kit, Request request)
{
    return outcomeOf(
        HttpOmblaApi::_call<Json>(kit.client, std::move(request), HttpOmblaApi::_json));
}

Outcome<Json> get(ServerClientKit& kit, const char* path)
{
    return callJson(kit, Request::get(QString::fromLatin1(path)));
}

// Brings typed outcomes into the one form the table compares: a qint64 becomes a number and a
// vector of Json an array. An error passes through as it is, and the value then stays empty.
template <typename T> Outcome<Json> asJson(Outcome<T> o)
{
    Outcome<Json> out;
    out.error = std::move(o.error);
    if (o.value)
        out.value = Json(*o.value);
    return out;
}

// The path has to match the one in the rows' rules. For the items [1, {"id": 5}, "x"] the result
// is [{"id": 5}], and when "items" is itself an object it is an empty array, not a failure.
Outcome<Json> items(ServerClientKit& kit)
{
    return asJson(outcomeOf(HttpOmblaApi::_call<std::vector<Json>>(
        kit.client, Request::get(QStringLiteral("/api/titles")), HttpOmblaApi::_items)));
}

// The reader works on the answer alone, so a plain GET will do. The rows expect 3.0 to read as 3,
// and the text "3" or a bare array to read as 0.
Outcome<Json> deleted(ServerClientKit& kit)
{
    return asJson(outcomeOf(HttpOmblaApi::_call<qint64>(
        kit.client, Request::get(QStringLiteral("/api/titles")), HttpOmblaApi::_deleted)));
}

// Sends the group query to the server and answers with what it received.
Outcome<Json> groupQuerySent(ServerClientKit& kit, std::optional<qint64> circle,
                             std::optional<models::GroupScope> scope)
{
    auto r = Request::get(QStringLiteral("/api/home"));
    r.query = HttpOmblaApi::groupQuery(circle, scope);
    auto o = callJson(kit, r);
    // Without this a failed call would be hidden behind the recorded query; handed back, it fails
    // the row's success check.
    if (o.error)
        return o;
    // The query comes back as an array of name and value pairs, such as [["with","4,9"]], so an
    // extra parameter would fail the comparison as well as a wrong one.
    return Outcome<Json>{kit.server.waitForRequest(QStringLiteral("/api/home"))["query_items"], {}};
}

// Call this after act has finished and before anything else runs the clock. The first pair of
// checks needs counters still at zero, so it suits a fresh kit and one call per case.
void expectHooksQueued(ServerClientKit& kit, VirtualScheduler& clock, int unauthorized,
                       std::size_t tooOld)
{
    // Nothing runs inside the request's own processing...
    EXPECT_EQ(kit.unauthorized, 0);
    EXPECT_TRUE(kit.tooOld.empty());
    // ...only in the work queued after it.
    clock.runDue();
    EXPECT_EQ(kit.unauthorized, unauthorized);
    EXPECT_EQ(kit.tooOld.size(), tooOld);
}

// Built once, on the first call. The lambdas capture nothing and work on the kit and clock passed
// in, so no state leaks between rows. Where the answer gives no usable error, the expected code is
// made from the status, as in http_500 for a null error; an error given as the number 7 becomes
// the text "7".
const std::vector<Case>& frameCases()
{
    static const std::vector<Case> all = {
        {"429 with code, message and retry_after_s 42.9",
         rule("/api/auth/me", 429,
              {{"error", "too_many_attempts"}, {"message", "Slow down."}, {"retry_after_s", 42.9}}),
         [](auto& kit, auto&) { return get(kit, "/api/auth/me"); },
         {.code = "too_many_attempts",
          .status = 429,
          .message = "Slow down.",
          .retryAfterS = 42,
          .hasBody = true},
         [](auto&, auto&, const auto& o) {
             // The body keeps the server's 42.9 untouched, while retryAfterS above is cut to the
             // whole second, 42.
             EXPECT_EQ((*o.error->body())["retry_after_s"], 42.9);
             EXPECT_EQ(o.error->toString(), "ApiException(429 too_many_attempts: Slow down.)");
         }},
        {"500 with error null",
         rule("/api/auth/me", 500, {{"error", nullptr}}),
         [](auto& kit, auto&) { return get(kit, "/api/auth/me"); },
         {.code = "http_500",
          .status = 500,
          .message = ApiException::kServerMessage,
          .retryAfterS = std::optional<qint64>(),
          .hasBody = true}},
        {"error given as the number 7",
         rule("/api/auth/me", 400, {{"error", 7}, {"message", "No."}}),
         [](auto& kit, auto&) { return get(kit, "/api/auth/me"); },
         {.code = "7", .status = 400, .message = "No."}},
        {"502 with an HTML page",
         Json{{"path", "/api/auth/me"},
              {"status", 502},
              {"text", "<html><h1>Bad Gateway</h1></html>"}},
         [](auto& kit, auto&) { return get(kit, "/api/auth/me"); },
         {.code = "http_502",
          .status = 502,
          .message = ApiException::kProblemMessage,
          .hasBody = false}},
        {"cancelled while the server holds the answer",
         Json{{"path", "/api/auth/me"}, {"hold", true}},
         [](auto& kit, auto&) {
             CancelToken cancel;
             auto r = Request::get(QStringLiteral("/api/auth/me"));
             // The request gets a copy of the token, so cancelling the local one below works only
             // because copies share their state.
             r.cancel = cancel;
             Pending<Json> p(HttpOmblaApi::_call<Json>(kit.client, r, HttpOmblaApi::_json));
             // Waits until the server has the request, so that the cancel hits one in flight and
             // not one still unsent.
             kit.server.waitForRequest(QStringLiteral("/api/auth/me"));
             cancel.cancel();
             return settle(p);
         },
         {.code = "network",
          .status = std::optional<int>(),
          .message = ApiException::kNetworkMessage,
          .hasBody = false}},
        {"timed out after the default 30 s of silence",
         Json{{"path", "/api/auth/me"}, {"hold", true}},
         [](auto& kit, VirtualScheduler& clock) {
             Pending<Json> p(HttpOmblaApi::_call<Json>(
                 kit.client, Request::get(QStringLiteral("/api/auth/me")), HttpOmblaApi::_json));
             kit.server.waitForRequest(QStringLiteral("/api/auth/me"));
             // Lets pending network events run before the clock jumps, so they are handled at the
             // starting time and not after it.
             drainEvents();
             // Stops one millisecond short: 29'999 + 1 makes the 30 s. The drain that follows
             // gives a premature failure the chance to show in p.done.
             clock.advance(29'999);
             drainEvents();
             EXPECT_FALSE(p.done) << "failed before its time-out";
             clock.advance(1);
             return settle(p);
         },
         {.code = "network", .status = std::optional<int>(), .hasBody = false}},
        {"serverTimeMs times out after its own 5 s",
         Json{{"path", "/api/time"}, {"hold", true}},
         [](auto& kit, VirtualScheduler& clock) {
             Pending<qint64> p(kit.api->serverTimeMs());
             kit.server.waitForRequest(QStringLiteral("/api/time"));
             drainEvents();
             // The same two steps around a shorter limit: 4'999 + 1 makes 5 s, far below the 30 s
             // default, so this fails if the call falls back to the default.
             clock.advance(4'999);
             drainEvents();
             EXPECT_FALSE(p.done) << "failed before its time-out";
             clock.advance(1);
             return asJson(settle(p));
         },
         {.code = "network", .status = std::optional<int>()}},
        {"a parse function that fails on the wrong shape",
         rule("/api/titles", 200, {{"items", 3}}),
         [](auto& kit, auto&) {
             return asJson(outcomeOf(HttpOmblaApi::_call<qint64>(
                 kit.client, Request::get(QStringLiteral("/api/titles")),
                 [](const Json& body) -> qint64 {
                     // With "items" set to 3 this throws a plain std::runtime_error. The frame has
                     // to turn it into an ApiException with code "unknown" and the same text, and
                     // without a status although the server answered 200.
                     if (!body["items"].is_array())
                         throw std::runtime_error("items is not a list");
                     return 0;
                 })));
         },
         {.code = "unknown", .status = std::optional<int>(), .message = "items is not a list"}},
        {"401 to the sign-in call leaves the sign-in alone",
         rule("/api/auth/login", 401,
              {{"error", "bad_credentials"}, {"message", "Wrong password."}}),
         [](auto& kit, auto&) {
             return callJson(kit, Request::withJson("POST", QStringLiteral("/api/auth/login"),
                                                    {{"username", "olive"}, {"password", "x"}}));
         },
         {.code = "bad_credentials", .status = 401},
         [](auto& kit, auto& clock, const auto&) { expectHooksQueued(kit, clock, 0, 0); }},
        {"401 elsewhere reports to onUnauthorized, queued",
         Json::array(),
         [](auto& kit, auto&) {
             // No rule is set, so the refusal comes from the test server itself. The client asks
             // the kit for its token through a callback, so changing the member before the call is
             // enough.
             kit.token = QStringLiteral("tok-revoked");
             return get(kit, "/api/auth/me");
         },
         {.code = "unauthorized", .status = 401},
         [](auto& kit, auto& clock, const auto&) { expectHooksQueued(kit, clock, 1, 0); }},
        // Another profile's sign-in adopted while a request with the old
        // token was out: its 401 refuses that token, not the new session.
        {"401 to a token replaced before its hook runs reports nothing",
         Json::array(),
         [](auto& kit, auto&) {
             kit.token = QStringLiteral("tok-revoked");
             return get(kit, "/api/auth/me");
         },
         {.code = "unauthorized", .status = 401},
         [](auto& kit, auto& clock, const auto&) {
             // The swap falls between the finished request and the queued hook. The hook must
             // therefore compare tokens when it runs, not when the 401 arrives.
             kit.token = QStringLiteral("tok-olive");
             expectHooksQueued(kit, clock, 0, 0);
         }},
        {"426 with a body that is not an object",
         Json{{"path", "/api/auth/me"}, {"status", 426}, {"text", "Update the app"}},
         [](auto& kit, auto&) { return get(kit, "/api/auth/me"); },
         {.code = "http_426", .status = 426, .hasBody = false},
         [](auto& kit, auto& clock, const auto&) {
             expectHooksQueued(kit, clock, 0, 1);
             // The hook still fires for a text body, but with nothing to hand over.
             EXPECT_EQ(kit.tooOld.at(0), std::nullopt);
         }},
        {"426 with an object hands the object over",
         rule("/api/auth/me", 426, {{"error", "app_too_old"}, {"min_app", "2.0.0"}}),
         [](auto& kit, auto&) { return get(kit, "/api/auth/me"); },
         {.code = "app_too_old", .status = 426},
         [](auto& kit, auto& clock, const auto&) {
             expectHooksQueued(kit, clock, 0, 1);
             EXPECT_EQ((*kit.tooOld.at(0))["min_app"], "2.0.0");
         }},
        {"an empty token sends no authorization",
         Json::array(),
         [](auto& kit, auto&) {
             // This is a present but empty string, not a missing token, and the header must be
             // left out altogether rather than sent empty.
             kit.token = QString();
             return get(kit, "/api/server/info");
         },
         {.code = std::nullopt},
         [](auto& kit, auto&, const auto& o) {
             ASSERT_TRUE(o.value);
             const Json seen = kit.server.waitForRequest(QStringLiteral("/api/server/info"));
             EXPECT_EQ(TestServer::headerCount(seen, QStringLiteral("authorization")), 0);
         }},
        {"_items keeps only the objects",
         rule("/api/titles", 200, {{"items", Json::array({1, {{"id", 5}}, "x"})}}),
         [](auto& kit, auto&) { return items(kit); },
         {.value = Json::array({{{"id", 5}}})}},
        {"_items of an object is empty",
         rule("/api/titles", 200, {{"items", {{"id", 5}}}}),
         [](auto& kit, auto&) { return items(kit); },
         {.value = Json::array()}},
        {"_deleted of 3.0",
         rule("/api/titles", 200, {{"deleted", 3.0}}),
         [](auto& kit, auto&) { return deleted(kit); },
         {.value = 3}},
        {"_deleted of a text",
         rule("/api/titles", 200, {{"deleted", "3"}}),
         [](auto& kit, auto&) { return deleted(kit); },
         {.value = 0}},
        {"_deleted of an array",
         rule("/api/titles", 200, Json::array({3})),
         [](auto& kit, auto&) { return deleted(kit); },
         {.value = 0}},
        {"groupQuery: picked people win over the circle",
         Json::array(),
         [](auto& kit, auto&) {
             models::GroupScope scope;
             scope.withIds = {4, 9};
             scope.circleId = 2;
             // Three choices compete here: the people 4 and 9, circle 2 in the scope and circle 7
             // as the argument. Only the people may reach the server.
             return groupQuerySent(kit, 7, scope);
         },
         {.value = Json::array({Json::array({"with", "4,9"})})}},
        {"groupQuery: the default scope sends the passed circle",
         Json::array(),
         [](auto& kit, auto&) { return groupQuerySent(kit, 5, models::GroupScope{}); },
         {.value = Json::array({Json::array({"circle", "5"})})}},
        {"serverInfo falls back to /api/health on 404",
         rule("/api/server/info", 404, {{"error", "not_found"}}),
         [](auto& kit, auto&) { return outcomeOf(kit.api->serverInfo()); },
         {},
         [](auto& kit, auto&, const auto& o) {
             ASSERT_TRUE(o.value);
             EXPECT_EQ((*o.value)["ok"], true);
             // The time_ms field is what tells the health answer from the server info answer.
             EXPECT_TRUE(o.value->contains("time_ms")) << "not the health answer";
             EXPECT_EQ(kit.server.requests(QStringLiteral("/api/health")).size(), 1u);
         }},
        {"serverInfo after a 500 makes no second request",
         rule("/api/server/info", 500, {{"error", "boom"}}),
         [](auto& kit, auto&) { return outcomeOf(kit.api->serverInfo()); },
         {.code = "boom", .status = 500},
         [](auto& kit, auto&, const auto&) {
             // Only the 404 row expects the fallback; a 500 has to surface as it is, after a
             // single request.
             EXPECT_EQ(kit.server.requests(QStringLiteral("/api/health")).size(), 0u);
             EXPECT_EQ(kit.server.requests(QStringLiteral("/api/server/info")).size(), 1u);
         }},
        {"serverInfo of a body that is not an object",
         Json{{"path", "/api/server/info"}, {"status", 200}, {"text", "hello"}},
         [](auto& kit, auto&) { return outcomeOf(kit.api->serverInfo()); },
         {.code = "not_ombla",
          .status = 200,
          .message = "That address doesn't look like a Ombla server."}},
        {"serverTimeMs with now_ms as text",
         rule("/api/time", 200, {{"now_ms", "1767225600000"}}),
         [](auto& kit, auto&) { return asJson(outcomeOf(kit.api->serverTimeMs())); },
         {.code = "bad_response",
          .status = std::optional<int>(),
          .message = "The server did not return its time."}},
        {"serverTimeMs truncates a real number",
         rule("/api/time", 200, {{"now_ms", 1767225600000.9}}),
         [](auto& kit, auto&) { return asJson(outcomeOf(kit.api->serverTimeMs())); },
         {.value = 1767225600000}},
    };
    return all;
}

TEST(RequestFrame, EdgeCases)
{
    // Declared ahead of the server and the kits, so the virtual clock is in place before a client
    // is built and outlives them all.
    ScopedVirtualScheduler clock;
    TestServer server;
    for (const Case& c : frameCases()) {
        SCOPED_TRACE(c.name);
        // The rows that count requests, such as exactly one to /api/health, hold only if earlier
        // rows leave no record behind.
        server.reset();
        // An array is queued rule by rule, so an empty one queues nothing and leaves the server to
        // its own answers.
        if (c.rules.is_array()) {
            for (const Json& r : c.rules)
                server.next(r);
        } else {
            server.next(c.rules);
        }
        // A new kit for each row brings back the default token and zeroed counters, which the hook
        // checks rely on.
        ServerClientKit kit(server);
        const Outcome<Json> o = c.act(kit, *clock);
        const Expect& e = c.expect;
        if (e.code) {
            // Has to be an ASSERT, since the lines below dereference the error. It ends the whole
            // test, so later rows do not run after such a failure.
            ASSERT_TRUE(o.error) << "succeeded with " << (o.value ? o.value->dump() : "nothing");
            EXPECT_EQ(o.error->code(), *e.code);
            if (e.status) {
                EXPECT_EQ(o.error->status(), *e.status);
            }
            if (e.message) {
                EXPECT_EQ(o.error->message(), *e.message);
            }
            if (e.retryAfterS) {
                EXPECT_EQ(o.error->retryAfterS(), *e.retryAfterS);
            }
            if (e.hasBody) {
                EXPECT_EQ(o.error->body().has_value(), *e.hasBody);
            }
        } else if (!c.more || e.value) {
            // Reached when no code is expected. A row with more and no value skips this check,
            // because more makes its own.
            ASSERT_FALSE(o.error) << o.error->toString().toStdString();
        }
        if (e.value) {
            ASSERT_TRUE(o.value);
            EXPECT_EQ(*o.value, *e.value);
        }
        // Runs while the kit is alive and the queued hooks have not run yet; the hook checks need
        // both.
        if (c.more)
            c.more(kit, *clock, o);
    }
}

// A connection that closes part way through an answer, after its head, is
// a failure every time: the body that did arrive is never taken for the
// answer (Qt at times finishes such a reply without naming an error).
TEST(RequestFrame, AnAnswerCutShortIsAlwaysAConnectionFailure)
{
    // The clock is never advanced here, so the "network" failures come from the cut and not from
    // the request time-out, which gives the same code.
    ScopedVirtualScheduler clock;
    TestServer server;
    // Covers a close right after the head, with 0 bytes of body, and one after 7 bytes.
    for (int cut : {0, 7}) {
        SCOPED_TRACE(cut);
        server.reset();
        // Set once and marked sticky, because the same rule has to serve all the tries below.
        server.next(Json{{"path", "/api/titles"}, {"sticky", true}, {"close_after_bytes", cut}});
        ServerClientKit kit(server);
        // Qt does not end such a reply the same way each time, so a single try could pass by luck.
        for (int i = 0; i < 30; ++i) {
            const Outcome<Json> o = get(kit, "/api/titles");
            // The value can be read in the message because outcomeOf fills either the error or the
            // value.
            ASSERT_TRUE(o.error) << "try " << i << " took " << o.value->dump();
            EXPECT_EQ(o.error->code(), "network") << "try " << i;
            // The head with its status did arrive, yet the failure must not carry it, or it would
            // look like an answer from the server.
            EXPECT_EQ(o.error->status(), std::nullopt) << "try " << i;
        }
    }
}

} // namespace
} // namespace ombla::test
