// The device-link rendezvous against the test server's fake TV on
// loopback: every way the TV can answer, or not.

#include "growth/rendezvous.h"
#include "integration/api/server_client_kit.h"
#include "support/wait_until.h"

#include <QElapsedTimer>
#include <QNetworkReply>
#include <QTcpServer>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Each test builds a link from kRid and a loopback port, sends it with sendRendezvous and checks
// either the answer or the sentence of the failure. Tests that need a certain reply choose it with
// setMode first, and the two time-limit tests then put in a virtual clock. The first test also
// expects kRid and kServer back, character for character, in the request body the server recorded.
const QString kRid = QStringLiteral("00112233445566778899aabbccddeeff");
const QString kServer = QStringLiteral("https://home.example");

LinkRendezvous tvOf(TestServer& server)
{
    return {QStringLiteral("127.0.0.1:%1").arg(server.port()), kRid};
}

// Returns once the server has acknowledged the mode, so a rendezvous sent afterwards meets it.
// ASSERT_EQ leaves only this helper: the calling test is marked failed but runs on.
void setMode(TestServer& server, const char* mode)
{
    QNetworkAccessManager manager;
    QNetworkRequest request(QUrl(server.baseUrl() + QStringLiteral("/fake-tv/mode")));
    request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
    QNetworkReply* reply = manager.post(request, json::dump(Json{{"mode", mode}}));
    QElapsedTimer t;
    t.start();
    // An unfinished reply has no status attribute, so after 10 s the check below sees 0 instead of
    // 200.
    while (!reply->isFinished() && t.elapsed() < 10000)
        ombla::test::waitForEvents(10);
    ASSERT_EQ(reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt(), 200);
    reply->deleteLater();
}

// The sentence a rendezvous failed with, or the answer.
std::variant<QString, RendezvousAnswer> outcome(QCoro::Task<RendezvousAnswer> task)
{
    // Only RendezvousFailure becomes a value to compare; another exception passes through and
    // fails the test.
    try {
        return run(std::move(task), 20000);
    } catch (const RendezvousFailure& e) {
        return e.sentence();
    }
}

TEST(Rendezvous, ATvThatTakesItAnswersAFreshSignInCode)
{
    TestServer server;
    const auto got = outcome(sendRendezvous(tvOf(server), kServer));
    ASSERT_TRUE(std::holds_alternative<RendezvousAnswer>(got));
    const auto answer = std::get<RendezvousAnswer>(got);
    EXPECT_EQ(answer.code.size(), 6);
    EXPECT_EQ(answer.name, QStringLiteral("Living room TV"));
    const Json sent = server.requests(QStringLiteral("/ombla-link/v1"))[0];
    EXPECT_EQ(sent["method"], "POST");
    EXPECT_EQ(sent["json"], (Json{{"rid", kRid.toStdString()}, {"server", kServer.toStdString()}}));
    EXPECT_EQ(TestServer::header(sent, QStringLiteral("content-type")),
              "application/json; charset=utf-8");
}

TEST(Rendezvous, EachRefusalEndsInItsSentence)
{
    TestServer server;
    const std::vector<std::pair<const char*, QString>> cases = {
        {"refuse", QStringLiteral("This TV is busy. Try again.")},
        {"no_code", rendezvous::kRefused},
        {"bad_code", rendezvous::kRefused},
        {"not_json", rendezvous::kNoAnswer},
        {"endless", rendezvous::kNoAnswer},
    };
    for (const auto& [mode, sentence] : cases) {
        // One server serves all rows, so each turn replaces the mode of the last. The timer starts
        // after this request and measures the rendezvous alone.
        setMode(server, mode);
        QElapsedTimer t;
        t.start();
        EXPECT_EQ(outcome(sendRendezvous(tvOf(server), kServer)),
                  (std::variant<QString, RendezvousAnswer>(sentence)))
            << mode;
        // The endless answer is cut at the cap, long before any time limit.
        EXPECT_LT(t.elapsed(), 10000) << mode;
    }
}

TEST(Rendezvous, ATvThatIsNotThereCannotBeReached)
{
    quint16 port = 0;
    {
        // Port 0 lets the system pick a free port. The probe closes at the end of this block, so
        // nothing listens there when the link is used.
        QTcpServer probe;
        ASSERT_TRUE(probe.listen(QHostAddress::LocalHost, 0));
        port = probe.serverPort();
    }
    const LinkRendezvous link{QStringLiteral("127.0.0.1:%1").arg(port), kRid};
    EXPECT_EQ(outcome(sendRendezvous(link, kServer)),
              (std::variant<QString, RendezvousAnswer>(rendezvous::kUnreachable)));
}

TEST(Rendezvous, ASilentTvRunsIntoTheAnswerTimeLimit)
{
    TestServer server;
    setMode(server, "silent");
    // In place before the send, so that the time limits of the rendezvous run on the clock the
    // test advances.
    ScopedVirtualScheduler clock;
    Pending<RendezvousAnswer> pending(sendRendezvous(tvOf(server), kServer));
    server.waitForRequest(QStringLiteral("/ombla-link/v1"));
    // One millisecond short of the limit must leave the exchange pending; the next advance lands
    // exactly on it.
    clock->advance(rendezvous::kAnswerTimeoutMs - 1);
    QCoreApplication::processEvents();
    EXPECT_FALSE(pending.done);
    clock->advance(1);
    detail::spin(pending.done, 5000);
    ASSERT_TRUE(pending.error);
    try {
        std::rethrow_exception(pending.error);
    } catch (const RendezvousFailure& e) {
        EXPECT_EQ(e.sentence(), rendezvous::kNoAnswer);
    }
}

TEST(Rendezvous, ATricklingTvRunsIntoTheOverallTimeLimit)
{
    TestServer server;
    setMode(server, "trickle");
    ScopedVirtualScheduler clock;
    Pending<RendezvousAnswer> pending(sendRendezvous(tvOf(server), kServer));
    server.waitForRequest(QStringLiteral("/ombla-link/v1"));
    // A byte arrives every 20 ms, so the silence limit never trips; only
    // the limit on the whole exchange ends it.
    const auto step = [&](qint64 ms) {
        // The virtual clock jumps, then real events run for at least 60 ms, enough for about three
        // bytes to arrive before the next jump.
        clock->advance(ms);
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 60)
            ombla::test::waitForEvents(10);
    };
    // Stops while one step is still to go. With a limit of 3000 ms it would step at 0 and 1000,
    // and the step after the loop would reach 3000.
    for (qint64 at = 0; at + 1000 < rendezvous::kOverallTimeoutMs; at += 1000) {
        step(1000);
        ASSERT_FALSE(pending.done) << "ended early at " << at + 1000 << " ms";
    }
    step(1000);
    detail::spin(pending.done, 5000);
    ASSERT_TRUE(pending.error);
    try {
        std::rethrow_exception(pending.error);
    } catch (const RendezvousFailure& e) {
        EXPECT_EQ(e.sentence(), rendezvous::kNoAnswer);
    }
}

} // namespace
} // namespace ombla::test
