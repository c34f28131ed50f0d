// The stream proxy driven by curl and raw sockets on loopback, over an
// engine the test scripts: ranges, refusals, growing files, a file put in
// place under a running answer, clients that leave and the stall limit on
// the virtual clock.
#include "unit/streaming/proxy_rig.h"

#include "core/local_http_server.h"
#include "registry/registry.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::test;

namespace {

HttpAnswer proxyGet(const QString& url, const QStringList& extra = {})
{
    return curl(extra + QStringList{url});
}

// The header goes in through -H as plain text, so malformed values such as "Bytes=0-" or "bytes=-"
// still reach the proxy's own parser.
HttpAnswer proxyGetRange(const QString& url, const QByteArray& range)
{
    return proxyGet(url,
                    {QStringLiteral("-H"), QStringLiteral("Range: ") + QString::fromLatin1(range)});
}

// The request as raw bytes, for what curl would tidy up.
HttpAnswer proxyRaw(const StreamProxy& proxy, const QByteArray& head)
{
    // Reads until the proxy closes the connection, so this helper suits only requests whose answer
    // ends by itself. An answer that waits for more data needs a RawClient and pollUntil instead.
    RawClient c(proxy.port());
    c.send(head);
    return parseAnswer(c.readToClose());
}

// The proxy matches this line exactly, port included: the address tests below get 404 for
// localhost, for a missing port and for a longer one. A raw request meant to succeed has to carry
// it.
QByteArray proxyHostLine(const StreamProxy& proxy)
{
    return "Host: 127.0.0.1:" + QByteArray::number(proxy.port()) + "\r\n";
}

// A request line takes the path alone, while urlFor gives a full address with scheme, host and
// port.
QByteArray addressPath(const QString& address)
{
    return QUrl(address).path().toLatin1();
}

} // namespace

// Both ends of a ByteRange are inclusive. The last byte is clamped to size - 1, so 100-99999 over
// 1000 bytes becomes 100 to 999, and a suffix counts back from the end: -500 starts at 1000 - 500
// = 500, and -2000 stops at 0. The first byte is not clamped, so 2000- comes back as 2000 to 999
// and it is left to the answer to refuse it.
TEST(StreamProxyRange, ParsesOneTrimmedCaseSensitiveRange)
{
    struct Case
    {
        // nullopt stands for a request without the header. It parses to nullopt just as a
        // malformed value does, so the caller has to tell the two apart itself: the first is
        // answered with 200 and the whole file, the second with 416.
        std::optional<QByteArray> header;
        std::optional<ByteRange> want;
    };
    const qint64 size = 1000;
    const Case cases[] = {
        {std::nullopt, std::nullopt},
        {"bytes=0-", ByteRange{0, 999}},
        {"bytes=-500", ByteRange{500, 999}},
        {"bytes=-2000", ByteRange{0, 999}},
        {"bytes=100-99999", ByteRange{100, 999}},
        {"bytes=100-199", ByteRange{100, 199}},
        {"bytes=2000-", ByteRange{2000, 999}},
        {" \tbytes=10-19 ", ByteRange{10, 19}},
        // Returned as it is; the answer refuses it.
        {"bytes=500-100", ByteRange{500, 100}},
        {"bytes=-0", std::nullopt},
        {"bytes=-", std::nullopt},
        {"Bytes=0-", std::nullopt},
        {"bytes =0-", std::nullopt},
        {"bytes=0-1,5-6", std::nullopt},
        {"bytes=0-1-", std::nullopt},
        {"bytes=+1-", std::nullopt},
        {"bytes=0x1-", std::nullopt},
        {"bytes= 1-2", std::nullopt},
        {"items=0-", std::nullopt},
        {"", std::nullopt},
        {"bytes=9223372036854775807-", ByteRange{9223372036854775807LL, 999}},
        // Past 64 bits the number does not parse.
        {"bytes=9223372036854775808-", std::nullopt},
        {"bytes=0-99999999999999999999", std::nullopt},
        {"bytes=-99999999999999999999", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(StreamProxy::parseRange(c.header, size), c.want)
            << c.header.value_or("<none>").toStdString();
}

// The extension is matched without regard to case, as a.MP4 shows. An unlisted extension and a
// missing one both fall back to the general binary type.
TEST(StreamProxyRange, ContentTypeByExtension)
{
    const std::pair<const char*, const char*> cases[] = {
        {"a.mkv", "video/x-matroska"},
        {"a.MP4", "video/mp4"},
        {"a.m4v", "video/mp4"},
        {"a.mov", "video/quicktime"},
        {"a.webm", "video/webm"},
        {"a.avi", "video/x-msvideo"},
        {"a.ts", "video/mp2t"},
        {"a.srt", "application/octet-stream"},
        {"noext", "application/octet-stream"},
    };
    for (const auto& [name, type] : cases)
        EXPECT_EQ(StreamProxy::contentTypeFor(QString::fromLatin1(name)), type) << name;
}

TEST(StreamProxy, AnswersTheRangesOfAThousandByteFile)
{
    ProxyRig rig;
    const QByteArray bytes = pattern(1000);
    // complete returns the engine's entry by reference, so the etag is set on the job the proxy
    // will be given. The quotes are part of the stored value and go out unchanged.
    rig.complete(QStringLiteral("j"), QStringLiteral("Film.mkv"), bytes).job.file.etag =
        QStringLiteral("\"v1\"");
    const QString url = rig.urlFor(QStringLiteral("j"));
    // The address carries the port, two separate runs of 32 lower-case hex digits and a fixed
    // name. Of the job's own name only the extension shows, so "Film" must not appear.
    ASSERT_TRUE(QRegularExpression(QStringLiteral("^http://127\\.0\\.0\\.1:%1/[0-9a-f]{32}/"
                                                  "[0-9a-f]{32}/video\\.mkv$")
                                       .arg(rig.proxy->port()))
                    .match(url)
                    .hasMatch())
        << url.toStdString();

    const HttpAnswer whole = proxyGet(url);
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.header("content-length"), "1000");
    // Only a partial answer or a refused range names a range; a plain 200 must leave the header
    // out.
    EXPECT_FALSE(whole.header("content-range"));
    EXPECT_EQ(whole.body, bytes);
    EXPECT_EQ(whole.header("accept-ranges"), "bytes");
    EXPECT_EQ(whole.header("content-type"), "video/x-matroska");
    EXPECT_EQ(whole.header("cache-control"), "no-store");
    EXPECT_EQ(whole.header("etag"), "\"v1\"");

    struct Case
    {
        QByteArray range;
        int status;
        QByteArray contentRange;
        // Inclusive bounds of the expected body. The defaults make its length -1 - 0 + 1 = 0, so
        // the 416 rows, which leave them out, expect an empty body and a Content-Length of 0.
        qint64 first = 0, last = -1;
    };
    // The last two rows use 2^64, which would wrap to 0 in 64-bit arithmetic. A parser that
    // wrapped would answer them as 0- and 0-0 with a 206, so the 416 shows that overflow is
    // refused.
    const Case cases[] = {
        {"bytes=0-", 206, "bytes 0-999/1000", 0, 999},
        {"bytes=-500", 206, "bytes 500-999/1000", 500, 999},
        {"bytes=-2000", 206, "bytes 0-999/1000", 0, 999},
        {"bytes=100-99999", 206, "bytes 100-999/1000", 100, 999},
        {"bytes=999-999", 206, "bytes 999-999/1000", 999, 999},
        {"bytes=2000-", 416, "bytes */1000"},
        {"bytes=1000-", 416, "bytes */1000"},
        {"bytes=-0", 416, "bytes */1000"},
        {"Bytes=0-", 416, "bytes */1000"},
        {"bytes=0-1,5-6", 416, "bytes */1000"},
        {"bytes=-", 416, "bytes */1000"},
        {"bytes=500-100", 416, "bytes */1000"},
        {"bytes=18446744073709551616-", 416, "bytes */1000"},
        {"bytes=0-18446744073709551616", 416, "bytes */1000"},
    };
    for (const auto& c : cases) {
        const HttpAnswer a = proxyGetRange(url, c.range);
        EXPECT_EQ(a.status, c.status) << c.range.toStdString();
        EXPECT_EQ(a.header("content-range"), c.contentRange) << c.range.toStdString();
        // For bytes=100-99999 this is mid(100, 999 - 100 + 1), that is 900 bytes, and the
        // announced length has to agree with it.
        const QByteArray want = bytes.mid(c.first, c.last - c.first + 1);
        EXPECT_EQ(a.body, want) << c.range.toStdString();
        EXPECT_EQ(a.header("content-length"), QByteArray::number(want.size()))
            << c.range.toStdString();
    }
    // Blanks around the value, as a raw client may send them.
    const HttpAnswer spaced =
        proxyRaw(*rig.proxy, "GET " + addressPath(url) + " HTTP/1.1\r\n" +
                                 proxyHostLine(*rig.proxy) + "Range:   bytes=10-19  \r\n\r\n");
    EXPECT_EQ(spaced.status, 206);
    EXPECT_EQ(spaced.body, bytes.mid(10, 10));
}

// Sent over a raw socket so that stray body bytes after the headers would show up in the parsed
// answer. The length is still the one a GET would have: 1000 - 100 = 900 for the ranged request.
TEST(StreamProxy, HeadGivesTheHeadersAndNoBody)
{
    ProxyRig rig;
    rig.complete(QStringLiteral("j"), QStringLiteral("Film.mp4"), pattern(1000));
    const QString url = rig.urlFor(QStringLiteral("j"));
    const QByteArray path = addressPath(url);
    const HttpAnswer ranged =
        proxyRaw(*rig.proxy, "HEAD " + path + " HTTP/1.1\r\n" + proxyHostLine(*rig.proxy) +
                                 "Range: bytes=100-\r\n\r\n");
    EXPECT_EQ(ranged.status, 206);
    EXPECT_EQ(ranged.header("content-range"), "bytes 100-999/1000");
    EXPECT_EQ(ranged.header("content-length"), "900");
    EXPECT_EQ(ranged.header("content-type"), "video/mp4");
    EXPECT_TRUE(ranged.body.isEmpty());
    const HttpAnswer whole =
        proxyRaw(*rig.proxy, "HEAD " + path + " HTTP/1.1\r\n" + proxyHostLine(*rig.proxy) + "\r\n");
    EXPECT_EQ(whole.status, 200);
    EXPECT_EQ(whole.header("content-length"), "1000");
    EXPECT_TRUE(whole.body.isEmpty());
}

TEST(StreamProxy, AnEmptyFileAndANameWithoutExtension)
{
    ProxyRig rig;
    rig.complete(QStringLiteral("e"), QStringLiteral("Film.mkv"), QByteArray());
    rig.complete(QStringLiteral("n"), QStringLiteral("Film"), pattern(10));
    const HttpAnswer empty = proxyGet(rig.urlFor(QStringLiteral("e")));
    EXPECT_EQ(empty.status, 200);
    EXPECT_EQ(empty.header("content-length"), "0");
    EXPECT_TRUE(empty.body.isEmpty());
    // An empty file has no byte 0, so even the widest range cannot be met and gets 416, while the
    // same file without a Range header is a normal 200 of length 0.
    EXPECT_EQ(proxyGetRange(rig.urlFor(QStringLiteral("e")), "bytes=0-").status, 416);

    // Without an extension the last segment is just "video", with no trailing dot, and the type
    // falls back to the general one.
    const QString bare = rig.urlFor(QStringLiteral("n"));
    EXPECT_TRUE(bare.endsWith(QStringLiteral("/video"))) << bare.toStdString();
    const HttpAnswer a = proxyGet(bare);
    EXPECT_EQ(a.header("content-type"), "application/octet-stream");
    EXPECT_EQ(a.body, pattern(10));
}

TEST(StreamProxy, AnswersOnlyTheAddressesItHandedOut)
{
    ProxyRig rig;
    rig.complete(QStringLiteral("j"), QStringLiteral("Film.mkv"), pattern(1000));
    rig.complete(QStringLiteral("gone"), QStringLiteral("Gone.mkv"), pattern(10));
    const QString url = rig.urlFor(QStringLiteral("j"));
    const QString goneUrl = rig.urlFor(QStringLiteral("gone"));
    // The address was handed out while the job existed, so the proxy still knows its token. The
    // 404 expected below therefore has to come from asking the engine again at request time.
    rig.engine->entries.erase(QStringLiteral("gone"));
    // The path starts with a slash; skipping empty parts drops the blank before it, so index 0 is
    // the prefix and index 1 the token.
    const QStringList parts = QUrl(url).path().split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QString prefix = parts[0], token = parts[1];
    // As long as a real prefix or token and made of valid hex digits, so a refusal rests on the
    // value and not on its shape.
    const QString otherHex = QString(32, QLatin1Char('a'));

    // Prefix and token are enough; the last segment only names the file.
    EXPECT_EQ(proxyGet(rig.withPath(url, QStringLiteral("/%1/%2").arg(prefix, token))).status, 200);
    EXPECT_EQ(
        proxyGet(rig.withPath(url, QStringLiteral("/%1/%2/other.avi").arg(prefix, token))).status,
        200);
    // Each entry breaks one thing: the prefix, the token, the letter case, the number of segments,
    // a doubled slash, or the job behind the address. All get the same bare 404, so the answer
    // does not tell which part was wrong.
    const QString refused[] = {
        rig.withPath(url, QStringLiteral("/%1/%2/video.mkv").arg(otherHex, token)),
        rig.withPath(url, QStringLiteral("/%1/%2/video.mkv").arg(prefix, otherHex)),
        rig.withPath(url, QStringLiteral("/%1/%2/video.mkv").arg(prefix.toUpper(), token)),
        rig.withPath(url, QStringLiteral("/%1").arg(prefix)),
        rig.withPath(url, QStringLiteral("//%1/%2").arg(prefix, token)),
        rig.withPath(url, QStringLiteral("/")),
        goneUrl, // the engine no longer has the job
    };
    for (const QString& u : refused) {
        const HttpAnswer a = proxyGet(u);
        EXPECT_EQ(a.status, 404) << u.toStdString();
        EXPECT_TRUE(a.body.isEmpty());
    }
    // curl's -X sends the method word as given. The last of the three shows that methods are
    // compared case-sensitively: "get" is not GET.
    EXPECT_EQ(proxyGet(url, {QStringLiteral("-X"), QStringLiteral("POST")}).status, 404);
    EXPECT_EQ(proxyGet(url, {QStringLiteral("-X"), QStringLiteral("PUT")}).status, 404);
    EXPECT_EQ(proxyGet(url, {QStringLiteral("-X"), QStringLiteral("get")}).status, 404);

    // Named by another host (a rebinding page in a browser) or by none.
    const QByteArray path = addressPath(url);
    const QByteArray port = QByteArray::number(rig.proxy->port());
    // The fourth entry appends a digit to the right port, so a comparison that only looked at the
    // start of the value would let it through. The empty string sends no Host line at all.
    const QByteArray hosts[] = {"Host: localhost:" + port + "\r\n", "Host: 127.0.0.1\r\n",
                                "Host: evil.example:" + port + "\r\n",
                                "Host: 127.0.0.1:" + port + "0\r\n", ""};
    for (const QByteArray& host : hosts)
        EXPECT_EQ(proxyRaw(*rig.proxy, "GET " + path + " HTTP/1.1\r\n" + host + "\r\n").status, 404)
            << host.toStdString();
    // The same raw request with the expected Host line succeeds, which pins the refusals above on
    // that line alone.
    EXPECT_EQ(
        proxyRaw(*rig.proxy, "GET " + path + " HTTP/1.1\r\n" + proxyHostLine(*rig.proxy) + "\r\n")
            .status,
        200);

    // A released address is answered no more.
    rig.proxy->release(url);
    EXPECT_EQ(proxyGet(url).status, 404);
}

// An etag with a control character, a space or a non-ASCII letter is dropped whole instead of
// being cleaned up, and the answer is still a 200. The case with CR LF matters most: sent as it
// is, it would end the header line and start a second header.
TEST(StreamProxy, AnEtagGoesOutOnlyAsVisibleAscii)
{
    const std::pair<QString, std::optional<QByteArray>> cases[] = {
        {QStringLiteral("\"abc-1\""), QByteArray("\"abc-1\"")},
        {QStringLiteral("W/\"x\""), QByteArray("W/\"x\"")},
        {QString(), std::nullopt},
        {QStringLiteral("\"a\r\nSet-Cookie: x=1\""), std::nullopt},
        {QStringLiteral("\"a b\""), std::nullopt},
        {QStringLiteral("\"caf\u00e9\""), std::nullopt},
        {QStringLiteral("\"a\tb\""), std::nullopt},
    };
    ProxyRig rig;
    int i = 0;
    for (const auto& [etag, want] : cases) {
        // A new id for each case gives it its own job, file and address within the one rig.
        const QString id = QString::number(i++);
        rig.complete(id, id + QStringLiteral(".mkv"), pattern(5)).job.file.etag = etag;
        const HttpAnswer a = proxyGet(rig.urlFor(id));
        EXPECT_EQ(a.status, 200) << etag.toStdString();
        EXPECT_EQ(a.header("etag"), want) << etag.toStdString();
        EXPECT_FALSE(a.raw.contains("Set-Cookie"));
    }
}

// Each urlFor call attaches to the job once, even for a job that already has an address, and each
// release undoes one. The count goes to 2, then to 1 after a is released, and close brings it to 0
// by letting go of b.
TEST(StreamProxy, EachAddressCountsOneAttachmentUntilReleased)
{
    ProxyRig rig;
    auto& e = rig.complete(QStringLiteral("j"), QStringLiteral("Film.mkv"), pattern(10));
    const QString a = rig.urlFor(QStringLiteral("j"));
    const QString b = rig.urlFor(QStringLiteral("j"));
    EXPECT_NE(a, b);
    EXPECT_EQ(e.attached, 2);
    rig.proxy->release(a);
    // A second release of the same address must not detach again, or it would take away the
    // attachment that belongs to b. Unknown addresses and plain text are ignored in the same way.
    rig.proxy->release(a);
    rig.proxy->release(QStringLiteral("http://127.0.0.1:1/x/y/video.mkv"));
    rig.proxy->release(QStringLiteral("not an address"));
    EXPECT_EQ(e.attached, 1);
    EXPECT_EQ(proxyGet(a).status, 404);
    EXPECT_EQ(proxyGet(b).status, 200);

    // Taken before close, so that the late client can try the very port the proxy used to listen
    // on.
    const quint16 port = rig.proxy->port();
    run(rig.proxy->close());
    EXPECT_EQ(e.attached, 0);
    RawClient late(port);
    EXPECT_FALSE(late.connected());
    // A closed proxy refuses to hand out addresses that nothing would answer.
    EXPECT_THROW(rig.urlFor(QStringLiteral("j")), std::logic_error);
}

TEST(StreamProxy, ReadsInStepsOfAtMost256KibAndPointsTheEngineAtEach)
{
    ProxyRig rig;
    const QByteArray bytes = pattern(1024 * 1024 + 5, 7);
    rig.complete(QStringLiteral("j"), QStringLiteral("Film.mkv"), bytes);
    const QString url = rig.urlFor(QStringLiteral("j"));
    // Starting at 3 shows that steps are counted from the start of the range and not aligned to
    // the file. The file has 1048581 bytes, which leaves 1048578 to send: four full steps of
    // 262144 and a last one of 2 bytes.
    const HttpAnswer a = proxyGetRange(url, "bytes=3-");
    EXPECT_EQ(a.body, bytes.mid(3));
    const qint64 k = StreamProxy::kChunkBytes;
    // The whole vector is compared, so the engine must be pointed at each step's first byte
    // exactly once and in order.
    EXPECT_EQ(rig.engine->focused,
              (std::vector<qint64>{3, 3 + k, 3 + 2 * k, 3 + 3 * k, 3 + 4 * k}));
}

TEST(StreamProxy, AGrowingFileIsServedAsItArrivesAndFromTheFinalFileOnceInPlace)
{
    ProxyRig rig;
    const QByteArray bytes = pattern(1000, 3);
    // The partial file holds only the first 400 bytes; past them it is
    // still zeros, which a reader must never send.
    QByteArray partial = bytes.left(400) + QByteArray(600, '\0');
    writeFile(rig.path(QStringLiteral("Film.mkv.omblapart")), partial);
    // Starts without a path and with 0 bytes. The test keeps the reference and changes the entry
    // while the answer runs, calling wake after each change so that the waiting answer looks
    // again.
    auto& e =
        rig.engine->add(QStringLiteral("j"), QStringLiteral("Film.mkv"), 1000, std::nullopt, 0);
    const QString url = rig.urlFor(QStringLiteral("j"));

    // A raw client is used because the answer has to be looked at while it is still incomplete.
    RawClient c(rig.proxy->port());
    c.send("GET " + addressPath(url) + " HTTP/1.1\r\n" + proxyHostLine(*rig.proxy) + "\r\n");
    const auto bodyBytes = [&]() { return c.body(); };
    // Nothing on disk yet: the head goes out, the body waits.
    ASSERT_TRUE(pollUntil([&] { return c.received().contains("\r\n\r\n"); }));
    EXPECT_TRUE(bodyBytes().isEmpty());
    // The full length is announced before a single byte is there, so an answer that ends early can
    // be recognised by its missing bytes.
    EXPECT_EQ(parseAnswer(c.received()).header("content-length"), "1000");
    // Bytes but no file yet: still waiting.
    e.have = 100;
    rig.engine->wake();
    // A second wait means the answer went round its loop and back to waiting, rather than failing
    // for lack of a path.
    ASSERT_TRUE(pollUntil([&] { return rig.engine->waits >= 2; }));
    EXPECT_TRUE(bodyBytes().isEmpty());

    e.path = rig.path(QStringLiteral("Film.mkv.omblapart"));
    e.have = 400;
    rig.engine->wake();
    // The file on disk is already 1000 bytes long, so stopping at 400 shows that the limit is the
    // engine's count and not the file's size.
    ASSERT_TRUE(pollUntil([&] { return bodyBytes().size() == 400; }));
    // The file stays open while the answer waits, which is why a change of path has to be noticed
    // and the old handle dropped.
    EXPECT_EQ(openCount(*e.path), 1);

    // The download finishes: the whole file is at its final name now.
    writeFile(rig.path(QStringLiteral("Film.mkv")), bytes);
    // The partial file is left where it is, still zeros past byte 400. The body can only match if
    // the remaining 600 bytes are read from the new path.
    e.path = rig.path(QStringLiteral("Film.mkv"));
    e.have = 1000;
    e.job.status = DownloadStatus::completed;
    rig.engine->wake();
    ASSERT_TRUE(c.closedWithin(10000));
    EXPECT_EQ(bodyBytes(), bytes);
    // Neither handle may outlive the answer: the partial file's goes with the switch, the final
    // file's with the end.
    EXPECT_EQ(openCount(rig.path(QStringLiteral("Film.mkv.omblapart"))), 0);
    EXPECT_EQ(openCount(rig.path(QStringLiteral("Film.mkv"))), 0);
}

TEST(StreamProxy, AClientThatLeavesEndsTheReadAtTheNextStep)
{
    ProxyRig rig;
    const QByteArray bytes = pattern(1000);
    writeFile(rig.path(QStringLiteral("Film.mkv.omblapart")), bytes);
    rig.engine->add(QStringLiteral("j"), QStringLiteral("Film.mkv"), 1000,
                    rig.path(QStringLiteral("Film.mkv.omblapart")), 600);
    const QString url = rig.urlFor(QStringLiteral("j"));
    // Held by pointer so that reset can drop the connection in the middle of the test, while the
    // answer still has 400 bytes to wait for.
    auto c = std::make_unique<RawClient>(rig.proxy->port());
    c->send("GET " + addressPath(url) + " HTTP/1.1\r\n" + proxyHostLine(*rig.proxy) + "\r\n");
    ASSERT_TRUE(pollUntil([&] { return c->body() == bytes.left(600); }));
    const QString file = rig.path(QStringLiteral("Film.mkv.omblapart"));
    EXPECT_EQ(openCount(file), 1);
    const int waitsBefore = rig.engine->waits;
    c.reset();
    // The answer is waiting for data; its next step finds the client gone.
    ASSERT_TRUE(pollUntil([&] { return openCount(file) == 0; }, 5000));
    // Allows for one more wait that begins before the loss is noticed; further rounds would mean
    // the answer goes on for nobody.
    EXPECT_LE(rig.engine->waits, waitsBefore + 1);
}

TEST(StreamProxy, TheAnswerEndsShortWhenTheJobIsCanceledOrFailsUnattended)
{
    // Each case changes the job under an answer that has sent its 100 readable bytes and is
    // waiting. Cancelling or removing the job ends the answer even while attached; a failure ends
    // it only once no attachment is left.
    struct Case
    {
        const char* name;
        DownloadStatus status;
        bool removed;
        bool keepAttached;
        bool ends;
    };
    const Case cases[] = {
        {"canceled", DownloadStatus::canceled, false, true, true},
        {"removed", DownloadStatus::downloading, true, true, true},
        {"failed, released", DownloadStatus::failed, false, false, true},
        {"failed, still attached", DownloadStatus::failed, false, true, false},
    };
    for (const Case& k : cases) {
        ProxyRig rig;
        writeFile(rig.path(QStringLiteral("f")), pattern(1000));
        auto& e = rig.engine->add(QStringLiteral("j"), QStringLiteral("Film.mkv"), 1000,
                                  rig.path(QStringLiteral("f")), 100);
        const QString url = rig.urlFor(QStringLiteral("j"));
        RawClient c(rig.proxy->port());
        c.send("GET " + addressPath(url) + " HTTP/1.1\r\n" + proxyHostLine(*rig.proxy) + "\r\n");
        // The first wait shows that the readable bytes are used up, so the change below meets a
        // waiting answer and not one still reading.
        ASSERT_TRUE(pollUntil([&] { return rig.engine->waits >= 1; })) << k.name;
        e.job.status = k.status;
        if (!k.keepAttached)
            e.attached = 0;
        // Comes after the writes through e, which refers to the entry removed here and must not be
        // used from then on.
        if (k.removed)
            rig.engine->entries.erase(QStringLiteral("j"));
        // Counted just before the wake, so that only rounds made after the change count towards
        // the two expected of an answer that lives on.
        const int before = rig.engine->waits;
        rig.engine->wake();
        // Either the answer ends, or it goes round its wait twice more.
        ASSERT_TRUE(pollUntil([&] { return c.closed() || rig.engine->waits >= before + 2; }))
            << k.name;
        EXPECT_EQ(c.closed(), k.ends) << k.name;
        // An ended answer is cut at the 100 bytes it had, short of the 1000 announced, and nothing
        // is filled in.
        if (k.ends)
            EXPECT_EQ(parseAnswer(c.readToClose()).body, pattern(100)) << k.name;
    }
}

TEST(StreamProxyEntry, ANewEngineGivesANewProxyAndTheOldOneIsClosed)
{
    auto first = std::make_shared<ScriptedEngine>();
    auto second = std::make_shared<ScriptedEngine>();
    std::shared_ptr<DownloadEngine> current = first;
    QTemporaryDir dir;
    writeFile(dir.filePath(QStringLiteral("f")), pattern(10));
    first->add(QStringLiteral("j"), QStringLiteral("Film.mkv"), 10,
               dir.filePath(QStringLiteral("f")), 10, DownloadStatus::completed);
    {
        // The override reads current through a reference each time the engine provider is built,
        // so assigning current has no effect until that provider is invalidated. The registry
        // lives in its own block so that its end can be checked after it.
        reg::Registry registry({reg::overrideWith(
            engineProvider, std::function<std::shared_ptr<DownloadEngine>(reg::Ref&)>(
                                [&current](reg::Ref&) { return current; }))});
        const auto old = registry.read(streamProxyProvider);
        EXPECT_EQ(old->engine(), first);
        // A repeated read gives the same proxy, so addresses handed out earlier go on working.
        EXPECT_EQ(registry.read(streamProxyProvider), old);
        const QString url = run(old->urlFor(first->entries.at(QStringLiteral("j")).job));
        EXPECT_EQ(proxyGet(url).status, 200);

        // The order matters: swap the engine first, then invalidate, then read. Invalidating first
        // could rebuild the proxy over the old engine.
        current = second;
        registry.invalidate(engineProvider);
        const auto next = registry.read(streamProxyProvider);
        EXPECT_NE(next, old);
        EXPECT_EQ(next->engine(), second);
        // Nobody released the address and old is still in use below, so the count can only drop
        // because the replaced proxy was closed.
        EXPECT_EQ(first->entries.at(QStringLiteral("j")).attached, 0);
        // Status 0 means that no HTTP answer came at all, unlike the 404 a running proxy gives to
        // an address it does not know.
        EXPECT_EQ(proxyGet(url).status, 0) << "the old server is gone";
        // A new prefix for each proxy keeps an address of the old one from matching at the new
        // one.
        EXPECT_NE(next->prefix(), old->prefix());

        second->add(QStringLiteral("k"), QStringLiteral("Film.mkv"), 10,
                    dir.filePath(QStringLiteral("f")), 10, DownloadStatus::completed);
        // The address is not released on purpose: the attachment has to be there still when the
        // registry goes, so that the check after the block has something to see undone.
        run(next->urlFor(second->entries.at(QStringLiteral("k")).job));
        EXPECT_EQ(second->entries.at(QStringLiteral("k")).attached, 1);
    }
    // The registry's end closes the proxy too.
    EXPECT_EQ(second->entries.at(QStringLiteral("k")).attached, 0);
}
