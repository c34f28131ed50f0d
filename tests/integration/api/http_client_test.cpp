// What the client puts on the wire and how it reads answers, checked from
// the test server's record of each request.

#include "integration/api/server_client_kit.h"
#include "support/wait_until.h"

#include <QCryptographicHash>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace ombla::test {
namespace {

using http::Request;

// Tests the HTTP client over real loopback sockets while its time-outs run on a virtual clock.
// Data still needs real time to travel, so the tests first wait until the server or a progress
// callback confirms the request is under way and only then move the clock. Limits are checked from
// both sides: one millisecond short must leave the call open, and the last one must end it. In the
// fixture the clock is declared first, so it is in place before the client exists and outlasts it.
// Connect and send time-outs use a bare socket that never reads.
class HttpClientWire : public ::testing::Test
{
protected:
    ScopedVirtualScheduler clock;
    TestServer server;
    ServerClientKit kit{server};
};

TEST_F(HttpClientWire, HeadersAsSpecified)
{
    run(HttpOmblaApi::_call<Json>(kit.client, Request::get(QStringLiteral("/api/auth/me")),
                                  HttpOmblaApi::_json));
    const Json seen = server.waitForRequest(QStringLiteral("/api/auth/me"));
    const std::vector<std::pair<QString, std::string>> expected = {
        {QStringLiteral("user-agent"), "Ombla/1.4.0 (linux)"},
        {QStringLiteral("x-ombla-app"), "1.4.0; linux"},
        {QStringLiteral("authorization"), "Bearer tok-olive"},
    };
    for (const auto& [name, value] : expected) {
        SCOPED_TRACE(name.toStdString());
        // The count is checked besides the value, because a header sent twice could still show the
        // right value.
        EXPECT_EQ(TestServer::headerCount(seen, name), 1) << seen["headers"].dump();
        EXPECT_EQ(TestServer::header(seen, name), value);
    }
    EXPECT_EQ(TestServer::headerCount(seen, QStringLiteral("cookie")), 0);
}

TEST_F(HttpClientWire, LiveStreamHeadersAndSilenceLimit)
{
    auto stream = run(kit.api->live());
    ASSERT_TRUE(stream);
    const Json seen = server.waitForRequest(QStringLiteral("/api/live"));
    EXPECT_EQ(TestServer::header(seen, QStringLiteral("accept")), "text/event-stream");
    EXPECT_EQ(TestServer::header(seen, QStringLiteral("cache-control")), "no-cache");
    EXPECT_EQ(TestServer::header(seen, QStringLiteral("authorization")), "Bearer tok-olive");

    QByteArray text;
    // An event ends at an empty line and may arrive in several pieces, so pieces are joined until
    // one is complete. The limit of 20 reads keeps a faulty stream from looping forever, and an
    // ended stream adds empty bytes.
    for (int i = 0; i < 20 && !text.contains("\n\n"); ++i)
        text += run(stream->next()).value_or(QByteArray());
    EXPECT_TRUE(text.startsWith("event: hello\n")) << text.toStdString();

    // Up to 45 s of silence is still a connection...
    clock->advance(44'000);
    server.control("POST", QStringLiteral("live"),
                   {{"all", true}, {"event", "ping"}, {"data", {{"n", 1}}}});
    // Drops the hello event, so the search below sees only what came after the silence.
    text.clear();
    for (int i = 0; i < 20 && !text.contains("event: ping"); ++i)
        text += run(stream->next()).value_or(QByteArray());
    EXPECT_TRUE(text.contains("event: ping")) << text.toStdString();

    // ...and 45 s ends it, so an answer that never comes cannot hold the
    // channel.
    clock->advance(45'000);
    // The stream throws the plain HttpError. Opening it goes through the API layer, which is why
    // the next test expects an ApiException.
    EXPECT_THROW(run(stream->next()), http::HttpError);

    // Dropping the stream ends the request; the server sees its client go.
    stream.reset();
    Json open;
    // The server notices the closed connection in its own time, so it is asked up to 100 times,
    // about 20 ms apart.
    for (int i = 0; i < 100; ++i) {
        open = server.control("GET", QStringLiteral("live"));
        if (open["streams"].empty())
            break;
        // A real timer in a nested loop: the virtual clock stands still here, and the client needs
        // the event loop to close its socket.
        QEventLoop loop;
        QTimer::singleShot(20, &loop, &QEventLoop::quit);
        loop.exec();
    }
    EXPECT_TRUE(open["streams"].empty()) << open.dump();
}

TEST_F(HttpClientWire, LiveStreamWithoutAHeadEndsAfterTheSilenceLimit)
{
    server.next({{"path", "/api/live"}, {"hold", true}});
    auto opening = kit.api->live();
    // The task is not awaited yet, but the request is already on its way. Moving the clock before
    // it arrives could test something other than the wait for the head.
    server.waitForRequest(QStringLiteral("/api/live"));
    clock->advance(45'000);
    EXPECT_THROW(run(std::move(opening)), ApiException);
}

TEST_F(HttpClientWire, PathSegmentsQueriesAndBodiesAreEncoded)
{
    // The slash is encoded too, so "a/b c" stays one segment and arrives as "a%2Fb%20c".
    auto r = Request::withJson("POST", QStringLiteral("/api/titles/") + http::pathSegment("a/b c"),
                               Json::parse(R"({"z": 1, "a": 7.0, "m": null})"));
    r.query = {{QStringLiteral("q"), QStringLiteral("a+b c&d=é/")}, {QStringLiteral("n"), "1"}};
    // The path names no route; only what arrived matters here.
    outcomeOf(HttpOmblaApi::_call<Json>(kit.client, r, HttpOmblaApi::_json));
    const Json seen = server.waitForRequest(QStringLiteral("/api/titles/a%2Fb%20c"));
    // A plus must become %2B, since a bare one is commonly read as a space. The space becomes %20,
    // and é becomes its two UTF-8 bytes, %C3%A9.
    EXPECT_EQ(seen["query"], "q=a%2Bb%20c%26d%3D%C3%A9%2F&n=1");
    EXPECT_EQ(seen["query_items"], Json::parse(R"([["q", "a+b c&d=é/"], ["n", "1"]])"));
    EXPECT_EQ(TestServer::header(seen, QStringLiteral("content-type")), "application/json");
    // Compares bytes, not parsed values. Parsing could hide a changed key order, a 7.0 written as
    // 7, or a different layout.
    EXPECT_EQ(
        QByteArray::fromBase64(QByteArray::fromStdString(seen["body_b64"].get<std::string>())),
        QByteArray(R"({"z":1,"a":7.0,"m":null})"));
}

TEST_F(HttpClientWire, MultipartStreamsTheFileWithProgress)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("report.zip"));
    QByteArray content(300 * 1024, '\0');
    // The pattern repeats every 251 bytes, which does not line up with blocks of 1024 (1024 % 251
    // = 20), so lost or swapped blocks change the hash.
    for (int i = 0; i < content.size(); ++i)
        content[i] = char(i * 7 % 251);
    {
        // The inner scope closes the file, so all its bytes are written out before the upload
        // reads it.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(content);
    }

    auto r = Request();
    r.method = "POST";
    r.path = QStringLiteral("/api/logs/reports");
    // The file name holds quotes and a line break. A raw line break would end the header early, so
    // it is dropped, and each quote gets a backslash; the checks below look at both the parsed and
    // the raw form.
    r.form = {http::FormPart::file(QStringLiteral("file"), path,
                                   QStringLiteral("my \"cut\"\r\n.zip"),
                                   QStringLiteral("application/zip")),
              http::FormPart::text(QStringLiteral("note"), QStringLiteral("it froze"))};
    std::vector<std::pair<qint64, qint64>> progress;
    r.onSendProgress = [&progress](qint64 sent, qint64 total) {
        progress.emplace_back(sent, total);
    };
    const auto answer = run(HttpOmblaApi::_call<Json>(kit.client, r, HttpOmblaApi::_json));
    EXPECT_TRUE(answer.contains("id"));

    const Json seen = server.waitForRequest(QStringLiteral("/api/logs/reports"));
    ASSERT_EQ(seen["multipart"].size(), 2u);
    const Json& file = seen["multipart"][0];
    EXPECT_EQ(file["name"], "file");
    EXPECT_EQ(file["filename"], "my \"cut\".zip");
    EXPECT_EQ(file["filename_raw"], "my \\\"cut\\\".zip");
    EXPECT_EQ(file["content_type"], "application/zip");
    EXPECT_EQ(file["size"], content.size());
    EXPECT_EQ(file["sha256"],
              QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex().toStdString());
    EXPECT_EQ(seen["multipart"][1]["value"], "it froze");

    ASSERT_FALSE(progress.empty());
    // The total counts the whole body, with the note and the part headers, so it is larger than
    // the file's 307,200 bytes.
    EXPECT_GT(progress.back().second, content.size());
    EXPECT_EQ(progress.back().first, progress.back().second);

    // A file that cannot be read fails before anything is sent.
    server.control("DELETE", QStringLiteral("requests"));
    // Only the form is replaced; method and path stay, so the unreadable file is the reason for
    // the failure.
    r.form = {http::FormPart::file(QStringLiteral("file"), dir.filePath(QStringLiteral("gone.zip")),
                                   {}, {})};
    const auto missing = outcomeOf(HttpOmblaApi::_call<Json>(kit.client, r, HttpOmblaApi::_json));
    ASSERT_TRUE(missing.error);
    EXPECT_EQ(missing.error->code(), "unknown");
    EXPECT_TRUE(missing.error->message().startsWith(QStringLiteral("Couldn't read")));
    EXPECT_EQ(server.requests().size(), 0u);
}

TEST_F(HttpClientWire, RangeRequests)
{
    auto whole = Request::get(QStringLiteral("/files/12"));
    whole.responseType = http::ResponseType::Bytes;
    const auto all = run(kit.client->send(whole));
    ASSERT_EQ(all.bytes.size(), 300000);

    auto part = whole;
    // Both ends are included: 1000 to 1009 is ten bytes, which is why mid() takes 10 below.
    part.range = std::make_pair(qint64(1000), std::optional<qint64>(1009));
    const auto some = run(kit.client->send(part));
    EXPECT_EQ(some.status, 206);
    EXPECT_EQ(some.header("content-range"), "bytes 1000-1009/300000");
    EXPECT_EQ(some.bytes, all.bytes.mid(1000, 10));

    // With no end the range runs to the end of the file: 300,000 - 299,990 = 10 bytes.
    part.range = std::make_pair(qint64(299990), std::optional<qint64>());
    EXPECT_EQ(run(kit.client->send(part)).bytes, all.bytes.right(10));
}

TEST_F(HttpClientWire, ReceiveTimeOutCountsSilenceSinceTheLastData)
{
    // The server sends the first 1000 bytes and then falls silent with the answer unfinished.
    server.next({{"path", "/files/12"}, {"stall_after_bytes", 1000}});
    auto r = Request::get(QStringLiteral("/files/12"));
    r.responseType = http::ResponseType::Bytes;
    qint64 received = 0;
    r.onReceiveProgress = [&received](qint64 got, qint64) { received = got; };
    // The request and the client are captured by value, so they stay valid while the call is
    // pending. The decoder's result does not matter, since the call is expected to fail.
    Pending<QByteArray> p(
        HttpOmblaApi::_call<QByteArray>([client = kit.client, r]() { return client->send(r); },
                                        [](const Json&) { return QByteArray(); }));
    // The part before the stall arrives in real time; then only the
    // virtual clock moves.
    bool arrived = false;
    // Measures real time, unlike the clock of the fixture, and gives up after ten seconds.
    QElapsedTimer t;
    t.start();
    while (!arrived && t.elapsed() < 10000) {
        ombla::test::waitForEvents(20);
        arrived = received >= 1000;
    }
    ASSERT_TRUE(arrived);
    // No time-out is set on the request, so this is the client's own limit of 30 s: 29,999 ms
    // leave it open and one more ends it.
    clock->advance(29'999);
    drainEvents();
    EXPECT_FALSE(p.done);
    clock->advance(1);
    const auto o = settle(p);
    ASSERT_TRUE(o.error);
    EXPECT_EQ(o.error->code(), "network");
}

} // namespace
} // namespace ombla::test

namespace ombla::test {
namespace {

// A loopback port that takes connections (in the kernel) but never reads.
// Full, it takes none: one waiting connection fills a backlog of zero, and
// the kernel drops every further handshake.
class SilentPort
{
public:
    explicit SilentPort(bool full = false)
    {
        m_fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t len = sizeof addr;
        // The port is still 0 at the bind, so the kernel picks a free one. getsockname then writes
        // it into addr, which the port number and the filler connection both use.
        if (m_fd < 0 || ::bind(m_fd, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            ::listen(m_fd, full ? 0 : 4) != 0 ||
            ::getsockname(m_fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("no loopback socket");
        m_port = ntohs(addr.sin_port);
        if (full) {
            m_filler = ::socket(AF_INET, SOCK_STREAM, 0);
            // Succeeds although nothing calls accept, because the kernel finishes the handshake
            // for a listening socket by itself.
            if (::connect(m_filler, reinterpret_cast<sockaddr*>(&addr), len) != 0)
                throw std::runtime_error("no filler connection");
        }
    }
    ~SilentPort()
    {
        // There is a filler only when the port was made full; otherwise the descriptor is still
        // -1.
        if (m_filler >= 0)
            ::close(m_filler);
        ::close(m_fd);
    }
    int port() const { return m_port; }

private:
    int m_fd = -1;
    int m_filler = -1;
    int m_port = 0;
};

TEST(HttpClientTimeOuts, ServerClientGivesUpConnectingAfter20s)
{
    ScopedVirtualScheduler clock;
    SilentPort port(true);
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(port.port());
    auto client = createServerClient(
        kAppHeader, [base]() { return base; }, []() { return QStringLiteral("tok"); }, kUserAgent);
    Pending<http::Response> p(client->send(Request::get(QStringLiteral("/api/time"))));
    // Lets the connection attempt begin, and its timer start, before the clock moves.
    drainEvents();
    clock->advance(19'999);
    drainEvents();
    EXPECT_FALSE(p.done);
    clock->advance(1);
    // The failure is delivered through the event loop, so it may take some real time after the
    // virtual limit has passed.
    detail::spin(p.done, 10000);
    ASSERT_TRUE(p.error);
    try {
        std::rethrow_exception(p.error);
    } catch (const http::HttpError& e) {
        EXPECT_EQ(e.kind(), http::FailureKind::ConnectionTimeout);
        EXPECT_EQ(http::failureKindName(e.kind()), "connectionTimeout");
    }
}

TEST(HttpClientTimeOuts, HeldAnswerToASmallPostIsAReceiveTimeOut)
{
    ScopedVirtualScheduler clock;
    TestServer server;
    ServerClientKit kit(server);
    server.next({{"path", "/api/events"}, {"hold", true}});
    auto r = Request::withJson("POST", QStringLiteral("/api/events"), {{"events", Json::array()}});
    // Replaces the client's usual limit for this one request.
    r.receiveTimeoutMs = 5'000;
    Pending<http::Response> p(kit.client->send(r));
    server.waitForRequest(QStringLiteral("/api/events"));
    // Lets the client notice that its small body is fully sent, because the receive time-out
    // begins only then.
    drainEvents();
    clock->advance(4'999);
    drainEvents();
    EXPECT_FALSE(p.done);
    clock->advance(1);
    detail::spin(p.done, 10000);
    ASSERT_TRUE(p.error);
    try {
        std::rethrow_exception(p.error);
    } catch (const http::HttpError& e) {
        EXPECT_EQ(e.kind(), http::FailureKind::ReceiveTimeout);
    }
}

TEST(HttpClientTimeOuts, StalledUploadFailsOnTheSendTimeOutNotTheReceiveOne)
{
    ScopedVirtualScheduler clock;
    // Has room for the connection, so connecting succeeds and it is the upload that stalls.
    SilentPort port;
    http::HttpClientOptions o;
    // The send limit is much longer than the receive limit, so the test can tell them apart: a
    // receive timer running during the upload would end the call after 5 s, long before the check
    // at 29,999 ms.
    o.sendTimeoutMs = 30'000;
    o.receiveTimeoutMs = 5'000;
    http::HttpClient client(o);

    auto r = Request();
    r.method = "POST";
    r.path = QStringLiteral("http://127.0.0.1:%1/api/logs/reports").arg(port.port());
    // 32 MiB is meant to be far more than the socket buffers take. A body that fitted into them
    // would count as sent, and nothing would stall.
    r.body = QByteArray(32 * 1024 * 1024, 'x');
    r.headers = {{"content-type", "application/octet-stream"}};
    qint64 sent = 0;
    r.onSendProgress = [&sent](qint64 s, qint64) { sent = s; };
    Pending<http::Response> p(client.send(r));
    QElapsedTimer t;
    t.start();
    // Waits in real time for the first bytes to leave, so the clock moves during the upload and
    // not while still connecting.
    while (sent == 0 && t.elapsed() < 10000)
        ombla::test::waitForEvents(20);
    ASSERT_GT(sent, 0) << "the upload never started";

    // The receive time-out only counts once the upload is over.
    clock->advance(29'999);
    EXPECT_FALSE(p.done);
    clock->advance(1);
    detail::spin(p.done, 10000);
    ASSERT_TRUE(p.error);
    try {
        std::rethrow_exception(p.error);
    } catch (const http::HttpError& e) {
        EXPECT_EQ(e.kind(), http::FailureKind::SendTimeout);
        // The API layer reports this failure under the general code for network trouble; the exact
        // kind is known only below it.
        EXPECT_EQ(ApiException::from(p.error).code(), "network");
    }
}

} // namespace
} // namespace ombla::test
