// The app's small HTTP server against curl and raw sockets on loopback: what
// a handler sees, the answer's framing, flushing by the socket's queue, the
// client-gone notice, and the limits a stray peer meets.
#include "core/local_http_server.h"

#include "core/scheduler.h"
#include "support/http_probe.h"
#include "support/wait_until.h"

#include <gtest/gtest.h>

#include <memory>

using namespace ombla;
using namespace ombla::test;

namespace {

// What the handlers below record, shared with the test.
struct Seen
{
    int requests = 0;
    HttpRequest last;
    bool handlerEnded = false;
    bool sawGone = false;
    int writes = 0;
    qint64 worstQueue = 0;
    bool refusedHeader = false;
};

QCoro::Task<void> echo(Seen* seen, HttpRequest request, std::shared_ptr<HttpResponse> response)
{
    ++seen->requests;
    seen->last = request;
    const QByteArray body = request.method + ' ' + request.path + '?' + request.query + ' ' +
                            request.header("x-probe").value_or("none");
    response->writeHead(200, {{"Content-Type", "text/plain"},
                              {"Content-Length", QByteArray::number(body.size())},
                              {"Connection", "keep-alive"}});
    co_await response->write(body);
    response->end();
    seen->handlerEnded = true;
}

// Streams 1 MiB pieces until the client leaves (or 64 MiB went out).
QCoro::Task<void> stream(Seen* seen, HttpRequest, std::shared_ptr<HttpResponse> response)
{
    response->writeHead(200, {{"Content-Type", "application/octet-stream"}});
    const QByteArray piece(1024 * 1024, 'x');
    for (int i = 0; i < 64 && !response->clientGone(); ++i) {
        co_await response->write(piece);
        ++seen->writes;
        if (!response->clientGone())
            seen->worstQueue = std::max(seen->worstQueue, response->queuedBytes());
    }
    seen->sawGone = response->clientGone();
    seen->handlerEnded = true;
}

QCoro::Task<void> injecting(Seen* seen, HttpRequest, std::shared_ptr<HttpResponse> response)
{
    try {
        response->writeHead(200, {{"X-Name", "a\r\nSet-Cookie: taken=1"}});
    } catch (const std::invalid_argument&) {
        seen->refusedHeader = true;
    }
    co_return;
}

QCoro::Task<void> failing(Seen*, HttpRequest, std::shared_ptr<HttpResponse>)
{
    throw std::runtime_error("handler broke");
    co_return;
}

// Never answers; the test ends the wait by closing the server.
QCoro::Task<void> silent(Seen* seen, HttpRequest, std::shared_ptr<HttpResponse> response)
{
    ++seen->requests;
    while (!response->clientGone())
        co_await ombla::sleep(1000);
    seen->handlerEnded = true;
}

using HandlerFn = QCoro::Task<void> (*)(Seen*, HttpRequest, std::shared_ptr<HttpResponse>);

struct Served
{
    Seen seen;
    std::unique_ptr<LocalHttpServer> server;
    quint16 port = 0;
    QString url(const QString& path = QStringLiteral("/")) const
    {
        return QStringLiteral("http://127.0.0.1:%1%2").arg(port).arg(path);
    }
};

std::unique_ptr<Served> serve(HandlerFn fn, LocalHttpServer::Limits limits = {})
{
    auto s = std::make_unique<Served>();
    Seen* seen = &s->seen;
    s->server = std::make_unique<LocalHttpServer>(
        [seen, fn](HttpRequest r, std::shared_ptr<HttpResponse> resp) {
            return fn(seen, std::move(r), std::move(resp));
        },
        limits);
    s->port = s->server->listen(QHostAddress(QHostAddress::LocalHost), 0);
    return s;
}

} // namespace

TEST(LocalHttpServer, HandlerSeesTheRequestAndTheAnswerClosesTheConnection)
{
    auto s = serve(echo);
    ASSERT_NE(s->port, 0);
    const HttpAnswer a = curl({QStringLiteral("-H"), QStringLiteral("X-Probe: seen"),
                               s->url(QStringLiteral("/a/b%20c?x=1&y"))});
    EXPECT_EQ(a.status, 200);
    EXPECT_EQ(a.body, "GET /a/b%20c?x=1&y seen");
    // The handler's own Connection header is replaced: every answer closes.
    EXPECT_EQ(a.header("connection"), "close");
    EXPECT_EQ(a.raw.count("Connection:"), 1);
    EXPECT_TRUE(s->seen.last.peer.isLoopback());
    EXPECT_EQ(s->seen.last.localPort, s->port);
    EXPECT_EQ(s->seen.last.header("HOST"), QByteArray("127.0.0.1:") + QByteArray::number(s->port));
    EXPECT_TRUE(pollUntil([&] { return s->server->connectionCount() == 0; }));
}

TEST(LocalHttpServer, HeadSendsTheHeadersOnly)
{
    auto s = serve(echo);
    RawClient c(s->port);
    c.send("HEAD /x HTTP/1.1\r\nHost: h\r\n\r\n");
    const HttpAnswer a = parseAnswer(c.readToClose());
    EXPECT_EQ(a.status, 200);
    // The announced length of the body that a GET would carry, and no body.
    EXPECT_EQ(a.header("content-length"), "13");
    EXPECT_TRUE(a.body.isEmpty());
    EXPECT_TRUE(s->seen.handlerEnded);
}

TEST(LocalHttpServer, WritesWaitForTheSocketQueueToDrain)
{
    auto s = serve(stream);
    RawClient c(s->port);
    c.socket().setReadBufferSize(64 * 1024);
    c.send("GET / HTTP/1.1\r\nHost: h\r\n\r\n");
    // Reading nothing, the client fills the system's buffers; the handler
    // then stays inside one write while more than the watermark is queued.
    int stuckAt = -1;
    ASSERT_TRUE(pollUntil(
        [&] {
            const int before = s->seen.writes;
            for (int i = 0; i < 20; ++i)
                ombla::test::waitForEvents(5);
            if (s->seen.writes == before && before > 0) {
                stuckAt = before;
                return true;
            }
            return false;
        },
        20000));
    EXPECT_LT(stuckAt, 64);
    EXPECT_FALSE(s->seen.handlerEnded);
    // A write resumes only with less than the watermark left in Qt's queue,
    // so an answer holds at most that plus one piece.
    EXPECT_LT(s->seen.worstQueue, HttpResponse::kFlushWatermark);
    // Reading on lets the handler go on.
    qint64 got = 0;
    ASSERT_TRUE(pollUntil(
        [&] {
            got += c.socket().readAll().size();
            return s->seen.writes > stuckAt + 2;
        },
        20000));
    // Leaving ends the handler's loop at its next write.
    c.socket().abort();
    ASSERT_TRUE(pollUntil([&] { return s->seen.handlerEnded; }));
    EXPECT_TRUE(s->seen.sawGone);
    EXPECT_LT(s->seen.writes, 64);
    EXPECT_GT(got, 0);
}

TEST(LocalHttpServer, HeaderValuesWithLineBreaksAreRefused)
{
    auto s = serve(injecting);
    const HttpAnswer a = curl({s->url()});
    EXPECT_TRUE(s->seen.refusedHeader);
    // Nothing of the refused head went out; the server answered for it.
    EXPECT_EQ(a.status, 500);
    EXPECT_FALSE(a.raw.contains("taken"));
}

TEST(LocalHttpServer, AFailingHandlerGets500)
{
    auto s = serve(failing);
    EXPECT_EQ(curl({s->url()}).status, 500);
}

TEST(LocalHttpServer, MalformedHeadsGet400)
{
    const QByteArray cases[] = {
        "GET /\r\n\r\n",                             // no version
        "GET  / HTTP/1.1\r\n\r\n",                   // two spaces
        "GET http://a/ HTTP/1.1\r\n\r\n",            // absolute form
        "GET / SPDY/3\r\n\r\n",                      // not HTTP/1.x
        "GET / HTTP/1.1\r\nNoColon\r\n\r\n",         // header without colon
        "GET / HTTP/1.1\r\nA: b\r\n folded\r\n\r\n", // folded line
        "GET / HTTP/1.1\r\nBad Name: b\r\n\r\n",     // blank in a name
        "GET / HTTP/1.1\r\nA: b\nC: d\r\n\r\n",      // bare line feed
        "G(T / HTTP/1.1\r\n\r\n",                    // not a method token
    };
    auto s = serve(echo);
    for (const QByteArray& head : cases) {
        RawClient c(s->port);
        c.send(head);
        EXPECT_EQ(parseAnswer(c.readToClose()).status, 400) << head.toStdString();
    }
    EXPECT_EQ(s->seen.requests, 0);
}

TEST(LocalHttpServer, AHeadPastEightKibIsRefused)
{
    auto s = serve(echo);
    {
        // Without its end in sight: refused once the limit is passed.
        RawClient c(s->port);
        c.send("GET / HTTP/1.1\r\nX-Pad: " + QByteArray(9000, 'a'));
        EXPECT_EQ(parseAnswer(c.readToClose()).status, 431);
    }
    {
        // Complete but too long.
        RawClient c(s->port);
        c.send("GET / HTTP/1.1\r\nX-Pad: " + QByteArray(8200, 'a') + "\r\n\r\n");
        EXPECT_EQ(parseAnswer(c.readToClose()).status, 431);
    }
    {
        // Just within the limit.
        const QByteArray start = "GET / HTTP/1.1\r\nX-Pad: ";
        RawClient c(s->port);
        c.send(start + QByteArray(8192 - start.size() - 4, 'a') + "\r\n\r\n");
        EXPECT_EQ(parseAnswer(c.readToClose()).status, 200);
    }
    EXPECT_EQ(s->seen.requests, 1);
}

TEST(LocalHttpServer, AHeadMustArriveWithinTenSeconds)
{
    ScopedVirtualScheduler clock;
    auto s = serve(silent);
    RawClient slow(s->port);
    slow.send("GET / HTTP/1.1\r\n");
    RawClient prompt(s->port);
    prompt.send("GET / HTTP/1.1\r\nHost: h\r\n\r\n");
    ASSERT_TRUE(
        pollUntil([&] { return s->seen.requests == 1 && s->server->connectionCount() == 2; }));
    clock->advance(9'999);
    EXPECT_FALSE(slow.closedWithin(100));
    clock->advance(1);
    EXPECT_TRUE(slow.closedWithin(5000));
    // A request whose head came in time is not cut by the head limit.
    clock->advance(20'000);
    EXPECT_FALSE(prompt.closedWithin(100));
    s->server->closeAll();
    EXPECT_TRUE(prompt.closedWithin(5000));
    clock->advance(1000);
    EXPECT_TRUE(pollUntil([&] { return s->seen.handlerEnded; }));
}

TEST(LocalHttpServer, AtMostSixteenConnections)
{
    ScopedVirtualScheduler clock;
    auto s = serve(echo);
    std::vector<std::unique_ptr<RawClient>> held;
    for (int i = 0; i < 16; ++i)
        held.push_back(std::make_unique<RawClient>(s->port));
    ASSERT_TRUE(pollUntil([&] { return s->server->connectionCount() == 16; }));
    {
        RawClient extra(s->port);
        extra.send("GET / HTTP/1.1\r\n\r\n");
        EXPECT_EQ(parseAnswer(extra.readToClose()).status, 503);
    }
    held.front()->socket().abort();
    held.erase(held.begin());
    ASSERT_TRUE(pollUntil([&] { return s->server->connectionCount() == 15; }));
    RawClient next(s->port);
    next.send("GET / HTTP/1.1\r\n\r\n");
    EXPECT_EQ(parseAnswer(next.readToClose()).status, 200);
}

TEST(LocalHttpServer, CloseAllCutsOpenAnswersAndStopsListening)
{
    auto s = serve(stream);
    RawClient c(s->port);
    c.send("GET / HTTP/1.1\r\n\r\n");
    ASSERT_TRUE(pollUntil([&] { return s->seen.writes > 0; }));
    s->server->closeAll();
    EXPECT_TRUE(c.closedWithin(5000));
    EXPECT_TRUE(pollUntil([&] { return s->seen.handlerEnded; }));
    EXPECT_TRUE(s->seen.sawGone);
    EXPECT_FALSE(s->server->isListening());
    EXPECT_EQ(s->server->connectionCount(), 0);
    RawClient late(s->port);
    EXPECT_FALSE(late.connected());
}
