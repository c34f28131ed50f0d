// Probing typed addresses against real listeners: the test server's plain
// and secure ports, held answers, 404 fallbacks and answers from something
// that is not our server.
#include "core/server_address.h"
#include "integration/api/server_client_kit.h"
#include "ui/signin/server_probe.h"

#include <QElapsedTimer>
#include <QFile>
#include <QNetworkReply>
#include <QSslCertificate>

using namespace ombla;
using namespace ombla::test;

namespace {

// The test's own trust in the test server's self-signed certificate, on
// this client only: errors are ignored for that exact certificate and no
// other, so the client's ordinary checks stay in force.
void trustCertificate(http::HttpClient& client, const QString& certPath)
{
    QFile f(certPath);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QSslCertificate cert(f.readAll(), QSsl::Pem);
    ASSERT_FALSE(cert.isNull());
    // The certificate is captured by value because the hook runs for replies made after this
    // function has returned.
    client.setReplyHook([cert](QNetworkReply* reply) {
        QObject::connect(reply, &QNetworkReply::sslErrors, reply,
                         [reply, cert](const QList<QSslError>& errors) {
                             QList<QSslError> expected;
                             for (const auto& e : errors) {
                                 if (e.certificate() == cert)
                                     expected << e;
                             }
                             // All or nothing: with two errors, one of them about another
                             // certificate, expected holds 1 of 2, nothing is ignored and the
                             // connection fails as it ordinarily would.
                             if (expected.size() == errors.size())
                                 reply->ignoreSslErrors(errors);
                         });
    });
}

// A test server with a plain and a secure port, and an API client without a token. The server is
// declared first because the kit is built from it.
struct ProbeKit
{
    TestServer server{{QStringLiteral("--tls-port"), QStringLiteral("0")}};
    ServerClientKit kit{server};
    std::shared_ptr<OmblaApi> api;

    ProbeKit()
    {
        kit.token.reset();
        api = std::shared_ptr<OmblaApi>(std::make_shared<HttpOmblaApi>(kit.client));
        // Without a secure listener the port is not positive and there is no certificate to read,
        // so the trust is set up only when there is one.
        if (server.tlsPort() > 0)
            trustCertificate(*kit.client, server.tlsCertPath());
    }
    QString http() const { return QStringLiteral("http://127.0.0.1:%1").arg(server.port()); }
    QString https() const { return QStringLiteral("https://127.0.0.1:%1").arg(server.tlsPort()); }
};

// The outcome of one race as plain data: either won holds the winning address and its facts, or
// errors holds what the failed probes threw.
struct Raced
{
    std::optional<std::pair<QString, ServerFacts>> won;
    std::vector<std::exception_ptr> errors;
    qint64 elapsedMs = 0;
};

Raced race(std::shared_ptr<OmblaApi> api, QStringList candidates)
{
    // The function holds its own share of the API, so the client lives as long as the function
    // does.
    std::function<QCoro::Task<ServerFacts>(QString)> probe = [api](QString url) {
        return fetchServerFacts(api, std::move(url));
    };
    QElapsedTimer t;
    t.start();
    Raced out;
    try {
        // A race that nobody wins throws ProbeFailure, which is turned into data here. Any other
        // exception leaves this function and fails the test.
        out.won = run(probeFirst<ServerFacts>(candidates, probe), 20000);
    } catch (const ProbeFailure& f) {
        out.errors = f.errors();
    }
    out.elapsedMs = t.elapsed();
    return out;
}

// An exception_ptr can't be looked into directly, so it is thrown again and sorted by type.
// Anything but an ApiException has no status to give.
std::optional<int> statusOf(const std::exception_ptr& e)
{
    try {
        std::rethrow_exception(e);
    } catch (const ApiException& a) {
        return a.status();
    } catch (...) {
        return std::nullopt;
    }
}

TEST(ServerProbe, TypedPortTriesSecureThenPlain)
{
    ProbeKit k;
    if (k.server.tlsPort() <= 0)
        GTEST_SKIP() << "openssl is missing: the test server has no secure listener";
    struct Case
    {
        const char* name;
        int port;
        QString wantScheme;
    };
    const Case cases[] = {
        {"nothing secure there: plain answers", k.server.port(), QStringLiteral("http")},
        {"secure answers: it wins", k.server.tlsPort(), QStringLiteral("https")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // An address with a port but no scheme gives two candidates. On the plain port the secure
        // probe fails and http wins; on the secure port https wins.
        const QStringList candidates = serverCandidates(QStringLiteral("127.0.0.1:%1").arg(c.port));
        ASSERT_EQ(candidates.size(), 2);
        const auto r = race(k.api, candidates);
        // The text after the check is built only when the check fails, so making a ProbeFailure
        // from an empty list on success is not a concern.
        ASSERT_TRUE(r.won) << ProbeFailure(r.errors).toString().toStdString();
        EXPECT_EQ(r.won->first, c.wantScheme + QStringLiteral("://127.0.0.1:%1").arg(c.port));
        EXPECT_EQ(r.won->second.info.name, QStringLiteral("Test Home"));
    }
}

TEST(ServerProbe, EarlierCandidateAnsweringLateStillWins)
{
    ProbeKit late;
    ProbeKit quick;
    // The delay must be long enough for the quick server to answer first by a wide margin;
    // otherwise the test would not show that order beats speed.
    late.server.next({{"path", "/api/server/info"}, {"delay_ms", 1500}});
    // One client asks both servers, since the probe goes by the address it is given.
    const auto r = race(late.api, {late.http(), quick.http()});
    ASSERT_TRUE(r.won);
    EXPECT_EQ(r.won->first, late.http());
    // Set 100 ms under the delay to leave room for timer differences. A race that took the quick
    // answer at once would end far below it.
    EXPECT_GE(r.elapsedMs, 1400);
    // Both were asked at once, not one after the other.
    EXPECT_EQ(quick.server.requests(QStringLiteral("/api/server/info")).size(), 1u);
}

TEST(ServerProbe, AnswersThatAreNotOurServer)
{
    struct Case
    {
        const char* name;
        Json rules;
        std::optional<QString> wantName; // a winner, else every probe failed with status 200
    };
    const std::string big(2 * 1024 * 1024, 'x');
    // After the 404 the expected name is Ombla, not the Test Home that the info answer gives,
    // which shows that the facts came by the other way.
    const Case cases[] = {
        {"info 404, then health",
         Json::array(
             {{{"path", "/api/server/info"}, {"status", 404}, {"body", {{"error", "not_found"}}}}}),
         QStringLiteral("Ombla")},
        {"an object of another product",
         Json::array(
             {{{"path", "/api/server/info"}, {"status", 200}, {"body", {{"product", "Other"}}}}}),
         std::nullopt},
        {"a web page",
         Json::array(
             {{{"path", "/api/server/info"}, {"status", 200}, {"text", "<html>hi</html>"}}}),
         std::nullopt},
        {"an answer past the size cap",
         Json::array({{{"path", "/api/server/info"}, {"status", 200}, {"text", big}}}),
         std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ProbeKit k;
        k.server.next({{"rules", c.rules}});
        const auto r = race(k.api, {k.http()});
        if (c.wantName) {
            ASSERT_TRUE(r.won);
            EXPECT_EQ(r.won->second.info.name, *c.wantName);
        } else {
            ASSERT_FALSE(r.won);
            ASSERT_EQ(r.errors.size(), 1u);
            // The refused answer keeps its status. That is what separates "something answered, but
            // not our server" from an address where nothing answers, which has no status in the
            // next test.
            EXPECT_EQ(statusOf(r.errors[0]), 200);
        }
    }
}

TEST(ServerProbe, SilentListenerFailsWithoutStatusWithinTheLimit)
{
    ProbeKit k;
    k.server.next({{"path", "/api/server/info"}, {"hold", true}, {"sticky", true}});
    const auto r = race(k.api, {k.http()});
    ASSERT_FALSE(r.won);
    ASSERT_EQ(r.errors.size(), 1u);
    EXPECT_EQ(statusOf(r.errors[0]), std::nullopt);
    // Leaves 2 s of slack over the 4 s limit of a probe.
    EXPECT_LT(r.elapsedMs, 6000);
    k.server.reset();
}

} // namespace
