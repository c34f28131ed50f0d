// Byte-stream range requests on the client's direct path: what goes on the
// wire, the connections it keeps and drops, its failures and time-outs,
// TLS with the normal checks or a pinned key, a configured network proxy,
// and a reader that stops reading making the server wait.

#include "integration/api/server_client_kit.h"
#include "support/wait_until.h"

#include <QElapsedTimer>
#include <QNetworkProxy>
#include <QNetworkProxyFactory>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QTcpServer>
#include <QTcpSocket>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using http::FailureKind;
using http::Request;

// A byte of a scripted body at an offset; a piece lost, doubled or moved
// shows, as no piece is a multiple of 251 bytes long.
char directByteAt(qint64 offset)
{
    return char(offset % 251);
}

QByteArray directBytes(qint64 from, qint64 n)
{
    QByteArray out(n, Qt::Uninitialized);
    for (qint64 i = 0; i < n; ++i)
        out[i] = directByteAt(from + i);
    return out;
}

Request rangeOf(const QString& path, qint64 first, qint64 last)
{
    Request r = Request::get(path);
    r.responseType = http::ResponseType::Stream;
    r.range = std::make_pair(first, std::optional<qint64>(last));
    r.acceptAnyStatus = true;
    return r;
}

struct DirectRead
{
    http::Response response;
    QByteArray body;
    std::optional<FailureKind> failure;
};

QCoro::Task<DirectRead> readWhole(std::shared_ptr<http::HttpClient> client, Request r)
{
    DirectRead out;
    try {
        auto sending = client->send(std::move(r));
        out.response = co_await std::move(sending);
        while (out.response.stream) {
            auto reading = out.response.stream->next();
            const std::optional<QByteArray> piece = co_await std::move(reading);
            if (!piece)
                break;
            out.body += *piece;
        }
    } catch (const http::HttpError& e) {
        out.failure = e.kind();
        if (e.response())
            out.response = *e.response();
    }
    co_return out;
}

// How reading the rest of a stream fails; none when it ends.
QCoro::Task<std::optional<FailureKind>> failureOfRest(std::shared_ptr<http::ByteStream> stream)
{
    try {
        for (;;) {
            auto reading = stream->next();
            if (!(co_await std::move(reading)))
                co_return std::nullopt;
        }
    } catch (const http::HttpError& e) {
        co_return e.kind();
    }
}

// Reads a stream to its end, checking each piece against the pattern.
QCoro::Task<void> checkRest(std::shared_ptr<http::ByteStream> stream, qint64* at, bool* inOrder)
{
    for (;;) {
        auto reading = stream->next();
        const std::optional<QByteArray> piece = co_await std::move(reading);
        if (!piece)
            co_return;
        *inOrder = *inOrder && *piece == directBytes(*at, piece->size());
        *at += piece->size();
    }
}

// Answers range requests on kept-alive connections, with a scripted twist;
// counts connections and requests. Also stands in for an HTTP proxy: it
// records each request's target as it came.
class KeepAlivePeer
{
public:
    enum class Twist {
        None,
        // The first connection is closed as its second request comes: a
        // connection at rest that the peer closed as it was taken.
        CloseOnSecondRequest,
        AnswerConnectionClose,
        AnswerHttp10,
        AnswerChunked,
        // No length: the body ends when the peer closes.
        AnswerUntilClose,
    };
    Twist twist = Twist::None;
    qint64 size = 1 << 20;
    // Off: whole answers at once; on: the body is written as the socket
    // drains, and streamed counts what was handed to the system.
    bool paced = false;
    int connections = 0;
    QList<QByteArray> targets;
    qint64 streamed = 0;

    KeepAlivePeer()
    {
        m_server.listen(QHostAddress::LocalHost);
        QObject::connect(&m_server, &QTcpServer::newConnection, &m_server, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                ++connections;
                s->setParent(&m_server);
                auto seen = std::make_shared<int>(0);
                auto buf = std::make_shared<QByteArray>();
                QObject::connect(s, &QTcpSocket::readyRead, s,
                                 [this, s, seen, buf] { serve(s, *seen, *buf); });
                QObject::connect(s, &QTcpSocket::bytesWritten, s, [this, s] { pace(s); });
            }
        });
    }
    QString base() const
    {
        return QStringLiteral("http://127.0.0.1:%1").arg(m_server.serverPort());
    }
    quint16 port() const { return m_server.serverPort(); }

private:
    void serve(QTcpSocket* s, int& seen, QByteArray& buf)
    {
        buf += s->readAll();
        for (qsizetype end; (end = buf.indexOf("\r\n\r\n")) >= 0;) {
            const QByteArray head = buf.left(end);
            buf.remove(0, end + 4);
            ++seen;
            targets << head.split(' ').value(1);
            if (twist == Twist::CloseOnSecondRequest && seen == 2 && !m_closedOne) {
                m_closedOne = true;
                s->disconnectFromHost();
                return;
            }
            qint64 first = 0;
            qint64 last = size - 1;
            if (const qsizetype at = head.toLower().indexOf("range: bytes="); at >= 0) {
                const QByteArray spec = head.mid(at + 13).split('\r').first();
                first = spec.split('-').value(0).toLongLong();
                last = std::min(spec.split('-').value(1).toLongLong(), size - 1);
            }
            const qint64 n = last - first + 1;
            QByteArray answer = twist == Twist::AnswerHttp10 ? "HTTP/1.0 206 Partial Content\r\n"
                                                             : "HTTP/1.1 206 Partial Content\r\n";
            if (twist == Twist::AnswerConnectionClose)
                answer += "Connection: close\r\n";
            if (twist == Twist::AnswerChunked)
                answer += "Transfer-Encoding: chunked\r\n";
            else if (twist != Twist::AnswerUntilClose)
                answer += "Content-Length: " + QByteArray::number(n) + "\r\n";
            answer += "Content-Range: bytes " + QByteArray::number(first) + '-' +
                      QByteArray::number(last) + '/' + QByteArray::number(size) + "\r\n\r\n";
            s->write(answer);
            if (twist == Twist::AnswerChunked) {
                // Chunks of 37 bytes with an extension now and then, and a trailer.
                for (qint64 at = first; at <= last; at += 37) {
                    const qint64 k = std::min<qint64>(37, last + 1 - at);
                    s->write(QByteArray::number(k, 16) + (at % 2 ? ";x=y" : "") + "\r\n" +
                             directBytes(at, k) + "\r\n");
                }
                s->write("0\r\nX-Trailer: t\r\n\r\n");
            } else if (paced) {
                m_sending[s] = {first, last + 1};
                pace(s);
            } else {
                s->write(directBytes(first, n));
            }
            if (twist == Twist::AnswerConnectionClose || twist == Twist::AnswerHttp10 ||
                twist == Twist::AnswerUntilClose)
                s->disconnectFromHost();
        }
    }
    void pace(QTcpSocket* s)
    {
        const auto it = m_sending.find(s);
        if (it == m_sending.end())
            return;
        auto& [at, stop] = it->second;
        constexpr qint64 kSlice = 64 * 1024;
        while (at < stop && s->bytesToWrite() < kSlice) {
            const qint64 n = std::min(kSlice, stop - at);
            s->write(directBytes(at, n));
            at += n;
            streamed += n;
        }
        if (at >= stop)
            m_sending.erase(it);
    }

    QTcpServer m_server;
    std::map<QTcpSocket*, std::pair<qint64, qint64>> m_sending;
    bool m_closedOne = false;
};

std::shared_ptr<http::HttpClient> plainClient(const QString& base)
{
    http::HttpClientOptions o;
    o.baseUrl = base;
    o.receiveTimeoutMs = 30'000;
    return std::make_shared<http::HttpClient>(std::move(o));
}

class HttpDirectPath : public ::testing::Test
{
protected:
    ScopedVirtualScheduler clock;
    TestServer server;
    ServerClientKit kit{server};
};

TEST_F(HttpDirectPath, RangeStreamsCarryTheClientsHeadersAndExactlyTheirBytes)
{
    auto whole = Request::get(QStringLiteral("/files/12"));
    whole.responseType = http::ResponseType::Bytes;
    const QByteArray all = run(kit.client->send(whole)).bytes;
    ASSERT_EQ(all.size(), 300000);

    const std::pair<qint64, qint64> ranges[] = {{0, 299999}, {1000, 1009}, {299990, 299999}};
    for (const auto& [first, last] : ranges) {
        SCOPED_TRACE(first);
        Request r = rangeOf(QStringLiteral("/files/12"), first, last);
        r.headers = {{"x-ombla-probe", "p1"}};
        const DirectRead got = run(readWhole(kit.client, r));
        ASSERT_FALSE(got.failure);
        EXPECT_EQ(got.response.status, 206);
        EXPECT_EQ(got.response.header("content-range"), "bytes " + QByteArray::number(first) + '-' +
                                                            QByteArray::number(last) + "/300000");
        EXPECT_EQ(got.response.url, QUrl(server.baseUrl() + QStringLiteral("/files/12")));
        EXPECT_EQ(got.body, all.mid(first, last - first + 1));
    }
    const Json seen = server.requests(QStringLiteral("/files/12")).back();
    const std::vector<std::pair<QString, std::string>> expected = {
        {QStringLiteral("user-agent"), "Ombla/1.4.0 (linux)"},
        {QStringLiteral("x-ombla-app"), "1.4.0; linux"},
        {QStringLiteral("authorization"), "Bearer tok-olive"},
        {QStringLiteral("range"), "bytes=299990-299999"},
        {QStringLiteral("x-ombla-probe"), "p1"},
        {QStringLiteral("accept-encoding"), "identity"},
        {QStringLiteral("host"), QStringLiteral("127.0.0.1:%1").arg(server.port()).toStdString()},
    };
    for (const auto& [name, value] : expected) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(TestServer::headerCount(seen, name), 1) << seen["headers"].dump();
        EXPECT_EQ(TestServer::header(seen, name), value);
    }
    EXPECT_EQ(TestServer::headerCount(seen, QStringLiteral("cookie")), 0);
}

TEST_F(HttpDirectPath, FailuresAndTimeOutsAsTheClientNamesThem)
{
    // Cut mid-body: the stream fails, it does not end as if whole.
    server.next({{"path", "/files/12"}, {"close_after_bytes", 5000}});
    DirectRead cut = run(readWhole(kit.client, rangeOf(QStringLiteral("/files/12"), 0, 99999)));
    EXPECT_EQ(cut.failure, FailureKind::ConnectionError);
    EXPECT_EQ(cut.body.size(), 5000);

    // An answer not accepted fails with its status and its decoded body.
    Request missing = rangeOf(QStringLiteral("/files/999999"), 0, 9);
    missing.acceptAnyStatus = false;
    const DirectRead notFound = run(readWhole(kit.client, missing));
    EXPECT_EQ(notFound.failure, FailureKind::BadResponse);
    EXPECT_EQ(notFound.response.status, 404);
    // Accepted, it is the answer, its body a stream.
    missing.acceptAnyStatus = true;
    EXPECT_EQ(run(readWhole(kit.client, missing)).response.status, 404);

    // A redirect is followed, within the client's origin.
    server.next({{"path", "/files/13"},
                 {"times", 2},
                 {"status", 302},
                 {"headers", {{"Location", "/files/12"}}},
                 {"text", ""}});
    const DirectRead moved = run(readWhole(kit.client, rangeOf(QStringLiteral("/files/13"), 0, 9)));
    ASSERT_FALSE(moved.failure);
    EXPECT_EQ(moved.response.status, 206);
    EXPECT_EQ(moved.response.url.path(), QStringLiteral("/files/12"));
    EXPECT_EQ(moved.body.size(), 10);

    // Silence counts from the last piece, on the client's receive time-out:
    // the clock moves once the pieces before the silence are taken.
    server.next({{"path", "/files/12"}, {"stall_after_bytes", 1000}});
    Request stalled = rangeOf(QStringLiteral("/files/12"), 0, 99999);
    stalled.receiveTimeoutMs = 5'000;
    const http::Response head = run(kit.client->send(stalled));
    ASSERT_TRUE(head.stream);
    for (qint64 got = 0; got < 1000;) {
        const std::optional<QByteArray> piece = run(head.stream->next());
        ASSERT_TRUE(piece);
        got += piece->size();
    }
    Pending<std::optional<FailureKind>> silent(failureOfRest(head.stream));
    drainEvents();
    clock->advance(4'999);
    drainEvents();
    EXPECT_FALSE(silent.done);
    clock->advance(1);
    detail::spin(silent.done, 10'000);
    EXPECT_EQ(*silent.value, FailureKind::ReceiveTimeout);

    // The cancel token ends a stream in the middle.
    server.next({{"path", "/files/12"}, {"stall_after_bytes", 1000}});
    CancelToken token;
    Request held = rangeOf(QStringLiteral("/files/12"), 0, 99999);
    held.cancel = token;
    Pending<DirectRead> cancelled(readWhole(kit.client, held));
    waitForEvents(300);
    EXPECT_FALSE(cancelled.done);
    token.cancel();
    detail::spin(cancelled.done, 10'000);
    EXPECT_EQ(cancelled.value->failure, FailureKind::Cancelled);
}

TEST(HttpDirectConnections, KeptAliveUntilTheAnswerOrTheClientSaysOtherwise)
{
    using Twist = KeepAlivePeer::Twist;
    struct Row
    {
        const char* name;
        Twist twist;
        bool clearBetween;
        int connections; // after three requests one after another
    };
    const Row rows[] = {
        {"kept alive", Twist::None, false, 1},
        {"connections cleared", Twist::None, true, 3},
        {"a connection at rest closed by the peer", Twist::CloseOnSecondRequest, false, 2},
        {"the answer asks to close", Twist::AnswerConnectionClose, false, 3},
        {"an HTTP/1.0 answer", Twist::AnswerHttp10, false, 3},
        {"a chunked answer", Twist::AnswerChunked, false, 1},
        {"an answer that ends at the close", Twist::AnswerUntilClose, false, 3},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KeepAlivePeer peer;
        peer.twist = row.twist;
        auto client = plainClient(peer.base());
        for (int i = 0; i < 3; ++i) {
            const qint64 first = 1000 * i;
            const DirectRead got =
                run(readWhole(client, rangeOf(QStringLiteral("/f"), first, first + 99)));
            ASSERT_FALSE(got.failure) << i;
            EXPECT_EQ(got.body, directBytes(first, 100)) << i;
            if (row.clearBetween)
                client->clearConnections();
            waitForEvents(20);
        }
        EXPECT_EQ(peer.connections, row.connections);
    }
}

TEST(HttpDirectConnections, AReaderThatStopsMakesTheServerWait)
{
    KeepAlivePeer peer;
    peer.paced = true;
    peer.size = 80LL << 20;
    auto client = plainClient(peer.base());
    const http::Response answer =
        run(client->send(rangeOf(QStringLiteral("/f"), 0, peer.size - 1)));
    ASSERT_EQ(answer.status, 206);
    const std::optional<QByteArray> first = run(answer.stream->next());
    ASSERT_TRUE(first);

    // Loopback's buffers and the client's own held about 8 MiB in the
    // box's case; a client that reads on regardless takes it all at once.
    constexpr qint64 kHeld = 48LL << 20;
    QElapsedTimer t;
    t.start();
    while (peer.streamed < kHeld && t.elapsed() < 3000)
        waitForEvents(20);
    EXPECT_LT(peer.streamed, kHeld) << "the server was not made to wait";

    QByteArray body = *first;
    bool inOrder = body == directBytes(0, body.size());
    qint64 offset = body.size();
    body.clear();
    run(checkRest(answer.stream, &offset, &inOrder), 60'000);
    EXPECT_EQ(offset, peer.size);
    EXPECT_TRUE(inOrder);
}

// A connection opened ahead goes to rest and the next range read takes
// it; one is opened per origin at a time, and none where the direct path
// would not carry the read.
TEST(HttpDirectConnections, AConnectionOpenedAheadIsTakenByTheNextRead)
{
    {
        KeepAlivePeer peer;
        auto client = plainClient(peer.base());
        const QUrl file(peer.base() + QStringLiteral("/f"));
        client->preconnect(file);
        client->preconnect(file);
        ASSERT_TRUE(waitUntil([&]() { return peer.connections == 1; }));
        waitForEvents(20);
        client->preconnect(file); // one is at rest already
        const DirectRead got = run(readWhole(client, rangeOf(QStringLiteral("/f"), 0, 99)));
        ASSERT_FALSE(got.failure);
        EXPECT_EQ(got.body, directBytes(0, 100));
        waitForEvents(20);
        EXPECT_EQ(peer.connections, 1) << "the read opened a connection of its own";
        EXPECT_EQ(peer.targets.size(), 1);

        // Cleared connections take the one opened ahead along.
        client->clearConnections();
        client->preconnect(file);
        client->clearConnections();
        waitForEvents(50);
        const int before = peer.connections;
        ASSERT_FALSE(run(readWhole(client, rangeOf(QStringLiteral("/f"), 0, 9))).failure);
        EXPECT_EQ(peer.connections, before + 1);
    }
    struct Row
    {
        const char* name;
        const char* scheme;
        bool gated;
    };
    const Row rows[] = {
        {"https: its key is checked by the request that uses it", "https", false},
        {"an address the gate refuses", "http", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        KeepAlivePeer peer;
        auto client = plainClient(peer.base());
        if (row.gated)
            client->setUrlGate([](const QUrl&) { return std::optional(QStringLiteral("no")); });
        client->preconnect(
            QUrl(QStringLiteral("%1://127.0.0.1:%2/f").arg(row.scheme).arg(peer.port())));
        waitForEvents(100);
        EXPECT_EQ(peer.connections, 0);
    }
}

// The process's proxy settings, put back when the test ends.
class ProxyScope
{
public:
    ProxyScope()
        : m_proxy(QNetworkProxy::applicationProxy()),
          m_system(QNetworkProxyFactory::usesSystemConfiguration())
    {}
    ~ProxyScope()
    {
        QNetworkProxy::setApplicationProxy(m_proxy);
        QNetworkProxyFactory::setUseSystemConfiguration(m_system);
    }

private:
    QNetworkProxy m_proxy;
    bool m_system;
};

TEST(HttpDirectConnections, AConfiguredProxyCarriesTheRequest)
{
    KeepAlivePeer origin;
    KeepAlivePeer proxy;
    ProxyScope scope;
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), proxy.port()));
    // Qt asks no proxy for a loopback address: the origin goes by a name
    // that only the proxy is asked to reach (.invalid never resolves).
    const QString base = QStringLiteral("http://origin.invalid:%1").arg(origin.port());
    auto client = plainClient(base);
    const DirectRead got = run(readWhole(client, rangeOf(QStringLiteral("/f"), 0, 99)));
    ASSERT_FALSE(got.failure);
    EXPECT_EQ(got.body, directBytes(0, 100));
    ASSERT_EQ(proxy.targets.size(), 1);
    EXPECT_EQ(proxy.targets[0], (base + QStringLiteral("/f")).toLatin1());
    EXPECT_EQ(origin.connections, 0);
}

// The test server's TLS listener: its self-signed certificate fails the
// normal checks until the test trusts it; a pinned key is checked alone.
class HttpDirectTls : public ::testing::Test
{
protected:
    TestServer server{{QStringLiteral("--tls-port"), QStringLiteral("0")}};
    QString base() const { return QStringLiteral("https://127.0.0.1:%1").arg(server.tlsPort()); }
    int recorded() { return int(server.requests(QStringLiteral("/files/12")).size()); }
};

TEST_F(HttpDirectTls, NormalChecksOrAPinnedKey)
{
    ASSERT_GT(server.tlsPort(), 0);
    auto client = plainClient(base());
    Request r = rangeOf(QStringLiteral("/files/12"), 0, 9);
    r.headers = {{"authorization", "Bearer tok-olive"}};
    EXPECT_EQ(run(readWhole(client, r)).failure, FailureKind::BadCertificate);

    {
        const QSslConfiguration before = QSslConfiguration::defaultConfiguration();
        QSslConfiguration trusting = before;
        trusting.addCaCertificates(QSslCertificate::fromPath(server.tlsCertPath()));
        QSslConfiguration::setDefaultConfiguration(trusting);
        const DirectRead trusted = run(readWhole(plainClient(base()), r));
        QSslConfiguration::setDefaultConfiguration(before);
        EXPECT_FALSE(trusted.failure);
        EXPECT_EQ(trusted.body.size(), 10);
    }
    EXPECT_EQ(recorded(), 1);

    const QString pin = server.tlsSpki();
    ASSERT_FALSE(pin.isEmpty());
    auto pinned = plainClient(base());
    pinned->setDirectKeyRule([pin](const QUrl&) { return std::optional<QString>(pin); });
    const DirectRead ok = run(readWhole(pinned, r));
    EXPECT_FALSE(ok.failure);
    EXPECT_EQ(ok.body.size(), 10);
    EXPECT_EQ(recorded(), 2);

    // Another key never sees the request.
    for (const QString& wrong : {QStringLiteral("AAAA"), QString()}) {
        auto other = plainClient(base());
        other->setDirectKeyRule([wrong](const QUrl&) { return std::optional<QString>(wrong); });
        EXPECT_EQ(run(readWhole(other, r)).failure, FailureKind::BadCertificate);
    }
    EXPECT_EQ(recorded(), 2);
}

} // namespace
} // namespace ombla::test
