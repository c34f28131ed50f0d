// The sign-in token stays with the configured server: probes of another
// address, absolute paths and redirects to another origin never carry it.

#include "integration/api/server_client_kit.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using http::Request;

class TokenOrigin : public ::testing::Test
{
protected:
    ScopedVirtualScheduler clock;
    TestServer home;
    TestServer other;
    ServerClientKit kit{home};

    // Nothing at all reached the other server.
    void expectOtherUntouched()
    {
        EXPECT_EQ(other.requests().size(), 0u) << other.requests().dump();
    }
};

TEST_F(TokenOrigin, ProbeOfAnotherServerGoesWithoutSignIn)
{
    const auto info = outcomeOf(kit.api->serverInfo(other.baseUrl()));
    ASSERT_TRUE(info.value);
    EXPECT_EQ((*info.value)["product"], "Ombla");
    const Json seen = other.waitForRequest(QStringLiteral("/api/server/info"));
    EXPECT_EQ(TestServer::headerCount(seen, QStringLiteral("authorization")), 0);
    // Still the app's own headers: the probe says who is asking.
    EXPECT_EQ(TestServer::header(seen, QStringLiteral("x-ombla-app")), kAppHeader.toStdString());

    // A probed host that answers 401 signs nobody out of the configured one.
    other.next(
        {{"path", "/api/server/info"}, {"status", 401}, {"body", {{"error", "unauthorized"}}}});
    const auto refused = outcomeOf(kit.api->serverInfo(other.baseUrl()));
    ASSERT_TRUE(refused.error);
    EXPECT_EQ(refused.error->status(), 401);
    clock->runDue();
    EXPECT_EQ(kit.unauthorized, 0);
}

TEST_F(TokenOrigin, AbsolutePathsAreRefused)
{
    const QString art = other.baseUrl() + QStringLiteral("/art/poster.jpg");
    for (const QString& path :
         {art, QStringLiteral("//127.0.0.1:%1/art/poster.jpg").arg(other.port())}) {
        SCOPED_TRACE(path.toStdString());
        const auto o = outcomeOf(kit.api->bytes(path));
        ASSERT_TRUE(o.error);
        EXPECT_EQ(o.error->code(), "unknown");
        EXPECT_EQ(o.error->status(), std::nullopt);
    }
    expectOtherUntouched();

    // A client without a token is the one that fetches such addresses.
    http::HttpClient plain;
    auto r = Request::get(art);
    r.responseType = http::ResponseType::Bytes;
    r.acceptAnyStatus = true;
    run(plain.send(r));
    const Json seen = other.waitForRequest(QStringLiteral("/art/poster.jpg"));
    EXPECT_EQ(TestServer::headerCount(seen, QStringLiteral("authorization")), 0);
}

TEST_F(TokenOrigin, RedirectsStayWithinTheOrigin)
{
    // To another port: not followed; the redirect answer fails the call.
    home.next({{"path", "/api/auth/me"},
               {"status", 302},
               {"body", Json::object()},
               {"headers", {{"Location", (other.baseUrl() + "/api/auth/me").toStdString()}}}});
    const auto away = outcomeOf(kit.api->bytes(QStringLiteral("/api/auth/me")));
    ASSERT_TRUE(away.error);
    EXPECT_EQ(away.error->code(), "http_302");
    EXPECT_EQ(away.error->status(), 302);
    expectOtherUntouched();

    // Within the server: followed, with the token.
    home.reset();
    home.next({{"path", "/api/old-me"},
               {"status", 301},
               {"body", Json::object()},
               {"headers", {{"Location", (home.baseUrl() + "/api/auth/me").toStdString()}}}});
    const auto moved = outcomeOf(HttpOmblaApi::_call<Json>(
        kit.client, Request::get(QStringLiteral("/api/old-me")), HttpOmblaApi::_json));
    ASSERT_FALSE(moved.error) << moved.error->toString().toStdString();
    EXPECT_EQ((*moved.value)["user"]["username"], "olive");
    const Json seen = home.waitForRequest(QStringLiteral("/api/auth/me"));
    EXPECT_EQ(TestServer::header(seen, QStringLiteral("authorization")), "Bearer tok-olive");
}

TEST_F(TokenOrigin, ClientsWithoutTokenFollowABoundedNumberOfRedirects)
{
    http::HttpClient plain;
    auto r = Request::get(home.baseUrl() + QStringLiteral("/art/a.jpg"));
    r.acceptAnyStatus = true;

    // Across origins they follow.
    home.next({{"path", "/art/a.jpg"},
               {"status", 302},
               {"body", Json::object()},
               {"headers", {{"Location", (other.baseUrl() + "/api/health").toStdString()}}}});
    const auto across = run(plain.send(r));
    EXPECT_EQ(across.status, 200);
    EXPECT_EQ(across.data["product"], "Ombla");

    // A loop ends at the bound with the last redirect as the answer.
    home.reset();
    home.next({{"path", "/art/a.jpg"},
               {"sticky", true},
               {"status", 302},
               {"body", Json::object()},
               {"headers", {{"Location", (home.baseUrl() + "/art/a.jpg").toStdString()}}}});
    const auto looped = run(plain.send(r));
    EXPECT_EQ(looped.status, 302);
    EXPECT_EQ(home.requests(QStringLiteral("/art/a.jpg")).size(),
              std::size_t(1 + plain.options().maxRedirects));
}

} // namespace
} // namespace ombla::test
