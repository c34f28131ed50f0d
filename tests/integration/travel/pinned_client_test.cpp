// Pinned TLS against the test server's self-signed listener (a stand-in
// for a box): the right pin opens an untrusted certificate, any other pin
// (or none known) refuses the connection before a request byte, plain
// http with a pin sends nothing, and the app's client applies the pin to
// the route's host and port only, never to a kept-alive connection made
// under another pin.

#include "api/connection_policy.h"
#include "integration/support/test_server.h"
#include "support/async_test.h"
#include "travel/box_client.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

struct Result
{
    std::optional<int> status;
    std::optional<http::FailureKind> failure;
};

// Ranged: a byte-stream read of a range, which takes the client's direct
// path (its own connections) instead of Qt's.
QCoro::Task<Result> fetch(std::shared_ptr<http::HttpClient> client, QString path,
                          bool ranged = false)
{
    Result r;
    try {
        http::Request request = http::Request::get(std::move(path));
        if (ranged) {
            request.range = std::make_pair(qint64(0), std::optional<qint64>(9));
            request.responseType = http::ResponseType::Stream;
        }
        auto sending = client->send(std::move(request));
        const http::Response answer = co_await std::move(sending);
        r.status = answer.status;
        while (answer.stream) {
            auto reading = answer.stream->next();
            if (!(co_await std::move(reading)))
                break;
        }
    } catch (const http::HttpError& e) {
        r.failure = e.kind();
    }
    co_return r;
}

struct TlsPeer
{
    TestServer server{{QStringLiteral("--tls-port"), QStringLiteral("0")}};
    QString https() const { return QStringLiteral("https://127.0.0.1:%1").arg(server.tlsPort()); }
    QString http() const { return server.baseUrl(); }
    // Requests that reached the server since the last reset.
    size_t seen() { return server.requests(QStringLiteral("/api/*")).size(); }
};

TEST(PinnedClient, AcceptsOnlyThePinnedKey)
{
    TlsPeer peer;
    if (peer.server.tlsPort() <= 0)
        GTEST_SKIP() << "the test server has no TLS listener (openssl missing)";
    const QString pin = peer.server.tlsSpki();
    ASSERT_EQ(pin.size(), 44);
    const QString other = QStringLiteral("AoRdpTyo+z7DAsXy6nIjJONwZvJYe/wmsvSnO3fUDVY=");

    struct Row
    {
        const char* name;
        std::optional<QString> pin;
        bool viaHttp;
        bool accepted;
        bool pinReported;
    };
    const Row rows[] = {
        {"right pin, self-signed", pin, false, true, true},
        {"no pin: any certificate", std::nullopt, false, true, true},
        {"another pin", other, false, false, true},
        {"empty pin: none", QString(), false, false, true},
        {"plain http with a pin", pin, true, false, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        peer.server.reset();
        std::vector<QString> reported;
        BoxClientOptions o;
        o.pin = row.pin;
        o.headers = {{"authorization", "Bearer box-token"}};
        o.onSeen = [&reported](const QString& p) { reported.push_back(p); };
        auto client = boxClient(row.viaHttp ? peer.http() : peer.https(), o);
        const Result r = run(fetch(client, QStringLiteral("/api/health")));
        if (row.accepted) {
            EXPECT_EQ(r.status, 200);
            EXPECT_EQ(peer.seen(), 1u);
        } else {
            EXPECT_EQ(r.failure, http::FailureKind::BadCertificate);
            // Refused before the request (and its token) went out.
            EXPECT_EQ(peer.seen(), 0u);
        }
        if (row.pinReported) {
            ASSERT_EQ(reported.size(), 1u);
            EXPECT_EQ(reported[0], pin);
        } else {
            EXPECT_TRUE(reported.empty());
        }
    }
}

// The app's client: a reply hook for the route and a request hook that
// drops pooled connections when the route changes.
struct RoutedClient
{
    std::optional<RoutePin> route;
    std::shared_ptr<http::HttpClient> client = std::make_shared<http::HttpClient>();
    RoutedClient()
    {
        auto read = [this]() { return route; };
        client->setReplyHook(tripAwareAdapter(read));
        client->setDirectKeyRule(tripAwareKeyRule(read));
        client->setUrlGate(tripAwareGate(read));
        client->addInterceptor(routeChangeReset(client, read));
    }
};

TEST(TripAwareAdapter, PinsTheRouteOnlyAndNeverReusesAnOldPin)
{
    TlsPeer peer;
    if (peer.server.tlsPort() <= 0)
        GTEST_SKIP() << "the test server has no TLS listener (openssl missing)";
    const QString pin = peer.server.tlsSpki();
    const QString health = peer.https() + QStringLiteral("/api/health");
    // Through Qt's client, then the direct path of range reads.
    for (const bool ranged : {false, true}) {
        SCOPED_TRACE(ranged ? "range reads" : "whole answers");
        RoutedClient app;
        const auto get = [&](const QString& url) { return run(fetch(app.client, url, ranged)); };

        // No route: the self-signed listener is untrusted like any other host.
        EXPECT_EQ(get(health).failure, http::FailureKind::BadCertificate);

        // Routed elsewhere on the same host: another port keeps normal checks.
        app.route = RoutePin{pin, QStringLiteral("https://127.0.0.1:1")};
        EXPECT_EQ(get(health).failure, http::FailureKind::BadCertificate);

        // Routed to it with its pin: accepted, twice over one kept-alive connection.
        peer.server.reset();
        app.route = RoutePin{pin, peer.https()};
        EXPECT_EQ(get(health).status, 200);
        EXPECT_EQ(get(health).status, 200);
        EXPECT_EQ(peer.seen(), 2u);

        // The pin changes: the connection made under the old one carries
        // nothing more.
        app.route =
            RoutePin{QStringLiteral("AoRdpTyo+z7DAsXy6nIjJONwZvJYe/wmsvSnO3fUDVY="), peer.https()};
        EXPECT_EQ(get(health).failure, http::FailureKind::BadCertificate);
        EXPECT_EQ(peer.seen(), 2u);

        // Plain http to the box's host and port is refused unsent.
        app.route = RoutePin{pin, QStringLiteral("https://127.0.0.1:%1").arg(peer.server.port())};
        peer.server.reset();
        EXPECT_EQ(get(peer.http() + QStringLiteral("/api/health")).failure,
                  http::FailureKind::BadCertificate);
        EXPECT_EQ(peer.seen(), 0u);
    }
}

// The box role's own keys: the pin openssl prints opens the box for every
// kind of certificate a box may have; after the box moves to a new key the
// old pin reaches nothing, and while routed the home server's listener
// (another self-signed key) stays refused.
TEST(PinnedClient, BoxRoleKeysAndAKeySwitch)
{
    for (const char* kind : {"ec", "rsa", "v1"}) {
        SCOPED_TRACE(kind);
        TestServer box({QStringLiteral("--role"), QStringLiteral("box"),
                        QStringLiteral("--box-key"), QString::fromLatin1(kind)});
        const QString https = QStringLiteral("https://127.0.0.1:%1").arg(box.port());
        const QString pin = box.tlsSpki();
        ASSERT_EQ(pin.size(), 44);
        BoxClientOptions o;
        o.pin = pin;
        o.headers = {{"authorization", "Bearer box-token"}};
        EXPECT_EQ(run(fetch(boxClient(https, o), QStringLiteral("/api/health"))).status, 200);
        if (std::string_view(kind) != "ec")
            continue;

        box.control("POST", QStringLiteral("box/key"), Json::object());
        EXPECT_EQ(run(fetch(boxClient(https, o), QStringLiteral("/api/health"))).failure,
                  http::FailureKind::BadCertificate);
        // Only the first health check was recorded, under the first key.
        const Json seen = box.requests(QStringLiteral("/api/*"));
        ASSERT_EQ(seen.size(), 1u) << "nothing reached the box under its new key";
        EXPECT_EQ(seen[0]["listener"], "box-key1");

        TlsPeer home;
        if (home.server.tlsPort() <= 0)
            continue;
        RoutedClient app;
        app.route = RoutePin{pin, https};
        EXPECT_EQ(run(fetch(app.client, home.https() + QStringLiteral("/api/health"))).failure,
                  http::FailureKind::BadCertificate);
        EXPECT_EQ(home.seen(), 0u);
    }
}

} // namespace
} // namespace ombla::test
