// The playback proxy's own way to the box against a TLS server of the
// test's own in the box's place: what it writes, the framings of the
// answer it reads, a key other than the pinned one, and a player that stops
// reading making the box wait.

#include "api/connection_policy.h"
#include "core/local_http_server.h"
#include "support/async_test.h"
#include "support/wait_until.h"
#include "travel/box_file_fetch.h"
#include "travel/box_link.h"
#include "travel/box_playback.h"

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslKey>
#include <QSslServer>
#include <QSslSocket>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// A byte of the streamed body at an offset; a piece lost, doubled or
// moved shows, as no piece is a multiple of 251 bytes long.
char streamByteAt(qint64 offset)
{
    return char(offset % 251);
}

// One request head per connection, recorded; then the scripted answer and
// a close, or `streamBytes` of pattern written as the connection drains.
class ScriptedBox
{
public:
    QByteArray answer;
    qint64 streamBytes = 0;
    bool closeAfter = true;
    // Request heads as they arrived, and every byte that did.
    QList<QByteArray> heads;
    qint64 bytesIn = 0;
    // Body bytes the box has written; all but the last 64 KiB or so have
    // gone to the system.
    qint64 streamed = 0;

    ScriptedBox()
    {
        const QString key = m_dir.filePath(QStringLiteral("box.key"));
        const QString crt = m_dir.filePath(QStringLiteral("box.crt"));
        QProcess openssl;
        openssl.start(QStringLiteral("openssl"),
                      {QStringLiteral("req"), QStringLiteral("-x509"), QStringLiteral("-newkey"),
                       QStringLiteral("ec"), QStringLiteral("-pkeyopt"),
                       QStringLiteral("ec_paramgen_curve:prime256v1"), QStringLiteral("-nodes"),
                       QStringLiteral("-keyout"), key, QStringLiteral("-out"), crt,
                       QStringLiteral("-days"), QStringLiteral("2"), QStringLiteral("-subj"),
                       QStringLiteral("/CN=scripted box")});
        if (!openssl.waitForFinished(30'000) || openssl.exitCode() != 0)
            return;
        QFile k(key);
        if (!k.open(QIODevice::ReadOnly))
            return;
        const auto certs = QSslCertificate::fromPath(crt);
        if (certs.isEmpty())
            return;
        QSslConfiguration conf = QSslConfiguration::defaultConfiguration();
        conf.setLocalCertificate(certs.first());
        conf.setPrivateKey(QSslKey(&k, QSsl::Ec));
        m_pin = spkiPin(certs.first());
        m_server.setSslConfiguration(conf);
        QObject::connect(&m_server, &QSslServer::pendingConnectionAvailable, &m_server,
                         [this]() { accept(); });
        m_server.listen(QHostAddress(QHostAddress::LocalHost), 0);
    }
    bool ready() const { return m_server.isListening() && !m_pin.isEmpty(); }
    QString url() const
    {
        return QStringLiteral("https://127.0.0.1:%1").arg(m_server.serverPort());
    }
    QString pin() const { return m_pin; }

private:
    void accept()
    {
        while (QTcpSocket* s = m_server.nextPendingConnection()) {
            auto* socket = qobject_cast<QSslSocket*>(s);
            auto head = std::make_shared<QByteArray>();
            QObject::connect(socket, &QSslSocket::readyRead, socket, [this, socket, head]() {
                const QByteArray in = socket->readAll();
                bytesIn += in.size();
                if (head->endsWith("\r\n\r\n"))
                    return;
                *head += in;
                if (!head->endsWith("\r\n\r\n"))
                    return;
                heads << *head;
                socket->write(answer);
                if (streamBytes > 0) {
                    QObject::connect(socket, &QSslSocket::encryptedBytesWritten, socket,
                                     [this, socket]() { stream(socket); });
                    stream(socket);
                } else if (closeAfter) {
                    socket->disconnectFromHost();
                }
            });
            QObject::connect(socket, &QSslSocket::disconnected, socket, &QObject::deleteLater);
        }
    }
    // Tops the socket's queues (the text still to encrypt and what is
    // encrypted) up to a little: the rest of what was written has gone to
    // the system.
    void stream(QSslSocket* socket)
    {
        constexpr qint64 kPiece = 64 * 1024;
        while (streamed < streamBytes &&
               socket->bytesToWrite() + socket->encryptedBytesToWrite() < kPiece) {
            const qint64 n = std::min(kPiece, streamBytes - streamed);
            QByteArray piece(n, Qt::Uninitialized);
            for (qint64 i = 0; i < n; ++i)
                piece[i] = streamByteAt(streamed + i);
            socket->write(piece);
            streamed += n;
        }
        if (streamed == streamBytes && socket->bytesToWrite() == 0 &&
            socket->encryptedBytesToWrite() == 0)
            socket->disconnectFromHost();
    }

    QTemporaryDir m_dir;
    QSslServer m_server;
    QString m_pin;
};

BoxFileFetch::Request boxFileRequest(const ScriptedBox& box, QByteArray method = "GET")
{
    BoxFileFetch::Request r;
    r.baseUrl = box.url();
    r.pin = box.pin();
    r.method = std::move(method);
    r.path = QStringLiteral("/files/7");
    r.headers = {{"authorization", "Bearer box-token"}, {"range", "bytes=0-"}};
    return r;
}

struct FetchOutcome
{
    int status = 0;
    QByteArray body;
    QString failure; // where it failed: "head", "body" or empty
};

QCoro::Task<FetchOutcome> fetchWhole(std::shared_ptr<BoxFileFetch> fetch)
{
    FetchOutcome out;
    try {
        auto heading = fetch->head();
        const BoxFileFetch::Head head = co_await std::move(heading);
        out.status = head.status;
    } catch (const std::runtime_error&) {
        out.failure = QStringLiteral("head");
        co_return out;
    }
    try {
        while (true) {
            auto reading = fetch->next();
            const std::optional<QByteArray> piece = co_await std::move(reading);
            if (!piece)
                break;
            out.body += *piece;
        }
    } catch (const std::runtime_error&) {
        out.failure = QStringLiteral("body");
    }
    co_return out;
}

TEST(BoxFileFetch, ReadsEveryFramingOfTheBoxsAnswer)
{
    struct Row
    {
        const char* name;
        QByteArray method;
        QByteArray answer;
        int status;
        QByteArray body;
        const char* failure;
    };
    const Row rows[] = {
        {"a length", "GET", "HTTP/1.1 206 Partial Content\r\nContent-Length: 5\r\n\r\nhello", 206,
         "hello", ""},
        {"bytes past the length are not the answer's", "GET",
         "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello, world", 200, "hello", ""},
        {"a length cut short", "GET", "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nhello", 200,
         "hello", "body"},
        {"chunks", "GET",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n6;x=1\r\n "
         "world\r\n0\r\nTrailer: t\r\n\r\n",
         200, "hello world", ""},
        {"chunks cut short", "GET", "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhel",
         200, "hel", "body"},
        {"until the close", "GET", "HTTP/1.0 200 OK\r\n\r\nhello", 200, "hello", ""},
        {"after an interim answer", "GET",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 404 Not Found\r\nContent-Length: 2\r\n\r\nno", 404,
         "no", ""},
        {"HEAD takes no body", "HEAD", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", 200, "", ""},
        {"two lengths", "GET", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6\r\n\r\n",
         0, "", "head"},
        {"not HTTP", "GET", "SSH-2.0-box\r\n\r\n", 0, "", "head"},
        {"a close before any answer", "GET", "", 0, "", "head"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ScriptedBox box;
        ASSERT_TRUE(box.ready()) << "openssl made no key";
        box.answer = row.answer;
        const FetchOutcome got =
            run(fetchWhole(BoxFileFetch::start(boxFileRequest(box, row.method))));
        EXPECT_EQ(got.failure, QString::fromLatin1(row.failure));
        EXPECT_EQ(got.status, row.status);
        EXPECT_EQ(got.body, row.body);
        ASSERT_EQ(box.heads.size(), 1);
        EXPECT_EQ(box.heads[0], row.method + " /files/7 HTTP/1.1\r\nHost: " +
                                    QUrl(box.url()).authority().toLatin1() +
                                    "\r\nauthorization: Bearer box-token\r\nrange: bytes=0-\r\n"
                                    "Connection: close\r\n\r\n");
    }
}

TEST(BoxFileFetch, AKeyOtherThanThePinnedOneNeverSeesTheRequest)
{
    ScriptedBox box;
    ASSERT_TRUE(box.ready()) << "openssl made no key";
    box.answer = "HTTP/1.1 200 OK\r\nContent-Length: 0\r\n\r\n";
    for (const QString& pin : {QString(44, QLatin1Char('A')), QString()}) {
        BoxFileFetch::Request r = boxFileRequest(box);
        r.pin = pin;
        EXPECT_EQ(run(fetchWhole(BoxFileFetch::start(std::move(r)))).failure, "head");
    }
    EXPECT_EQ(box.bytesIn, 0) << "the box token never left";
    EXPECT_TRUE(box.heads.isEmpty());

    BoxFileFetch::Request plain = boxFileRequest(box);
    plain.baseUrl.replace(QStringLiteral("https:"), QStringLiteral("http:"));
    EXPECT_THROW(BoxFileFetch::start(std::move(plain)), std::invalid_argument);
    BoxFileFetch::Request split = boxFileRequest(box);
    split.headers.push_back({"range", "bytes=0-\r\nx-injected: 1"});
    EXPECT_THROW(BoxFileFetch::start(std::move(split)), std::invalid_argument);

    BoxFileFetch::Request good = boxFileRequest(box);
    EXPECT_EQ(run(fetchWhole(BoxFileFetch::start(std::move(good)))).status, 200);
}

// A box that takes the connection and never shakes hands: the connect
// timeout fails the head, and a fetch dropped mid-handshake leaves at once,
// its connection closed, though the connection's thread was waiting on it.
TEST(BoxFileFetch, ABoxSilentInTheHandshakeIsLeft)
{
    QTcpServer silent;
    ASSERT_TRUE(silent.listen(QHostAddress(QHostAddress::LocalHost), 0));
    BoxFileFetch::Request r;
    r.baseUrl = QStringLiteral("https://127.0.0.1:%1").arg(silent.serverPort());
    r.pin = QString(44, QLatin1Char('A'));
    r.path = QStringLiteral("/files/7");

    BoxFileFetch::Request timed = r;
    timed.connectMs = 300;
    QElapsedTimer t;
    t.start();
    EXPECT_EQ(run(fetchWhole(BoxFileFetch::start(std::move(timed)))).failure, "head");
    EXPECT_LT(t.elapsed(), 5000);

    auto fetch = BoxFileFetch::start(r);
    QTcpSocket* box = nullptr;
    ASSERT_TRUE(pollUntil([&] {
        while (QTcpSocket* s = silent.nextPendingConnection())
            box = s;
        return box && box->bytesAvailable() > 0; // the client's hello
    }));
    // The box never answers; dropping the fetch ends its thread.
    t.restart();
    fetch.reset();
    EXPECT_LT(t.elapsed(), 1000);
    EXPECT_TRUE(pollUntil(
        [&] {
            box->readAll();
            return box->state() != QAbstractSocket::ConnectedState;
        },
        2000))
        << "the connection was left open";
}

TEST(BoxFileFetch, APlayerThatStopsReadingMakesTheBoxWait)
{
    ScriptedBox box;
    ASSERT_TRUE(box.ready()) << "openssl made no key";
    constexpr qint64 kBody = 80LL << 20;
    box.streamBytes = kBody;
    box.answer = "HTTP/1.1 200 OK\r\nContent-Length: " + QByteArray::number(kBody) + "\r\n\r\n";
    BoxLink link;
    TripPassEntry pass;
    pass.box.tlsSpki = box.pin();
    link.pass = pass;
    link.url = box.url();
    link.reachable = true;
    link.token = QStringLiteral("box-token");
    auto proxy = std::make_shared<BoxPlaybackProxy>([link] { return link; });
    const QUrl address(proxy->urlFor(7));

    // A player that takes the head and a little, then reads nothing.
    QTcpSocket player;
    player.setReadBufferSize(64 * 1024);
    player.connectToHost(QHostAddress(QHostAddress::LocalHost), address.port());
    ASSERT_TRUE(pollUntil([&] { return player.state() == QAbstractSocket::ConnectedState; }));
    player.write("GET " + address.path().toLatin1() + " HTTP/1.1\r\nHost: 127.0.0.1\r\n\r\n");
    QByteArray got;
    ASSERT_TRUE(pollUntil([&] {
        got += player.readAll();
        return got.size() > 1000;
    }));

    // Loopback's buffers, the proxy's and the box's own held about 8 MiB
    // here; a proxy whose connection to the box reads on regardless had
    // taken 48 MiB within 2.5 s under the sanitizers. The wait ends early
    // when that happens.
    constexpr qint64 kHeld = 48LL << 20;
    QElapsedTimer t;
    t.start();
    while (box.streamed < kHeld && t.elapsed() < 3000)
        waitForEvents(20);
    EXPECT_LT(box.streamed, kHeld) << "the box was not made to wait";

    // Reading again takes the rest, in order.
    player.setReadBufferSize(0);
    const qsizetype headEnd = got.indexOf("\r\n\r\n");
    ASSERT_GT(headEnd, 0);
    EXPECT_TRUE(got.startsWith("HTTP/1.1 200 OK\r\n"));
    qint64 offset = 0;
    bool inOrder = true;
    auto check = [&](const QByteArray& bytes) {
        for (char c : bytes)
            inOrder = inOrder && c == streamByteAt(offset++);
    };
    check(got.mid(headEnd + 4));
    ASSERT_TRUE(pollUntil(
        [&] {
            check(player.readAll());
            return offset >= kBody || player.state() != QAbstractSocket::ConnectedState;
        },
        60'000));
    check(player.readAll());
    EXPECT_EQ(offset, kBody);
    EXPECT_TRUE(inOrder);
    EXPECT_TRUE(pollUntil([&] { return proxy->answersUnderWay() == 0; }));
}

} // namespace
} // namespace ombla::test
