// How our HTTP clients read an answer off the wire: its head, how its body
// ends, chunked bodies whatever pieces they arrive in, and when the
// connection may carry the next request.
#include "core/http_answer_wire.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

using namespace ombla;
using namespace ombla::wire;

namespace {

// A connection that lets the peer's next bytes in at every read, as a near
// peer's come in once a read opens the receive window.
class Trickle final : public QIODevice
{
public:
    // The first bytes can be read at once; m_at marks the next byte of m_wire that has not come in
    // yet.
    Trickle(QByteArray wire, qsizetype first, qsizetype step)
        : m_wire(std::move(wire)), m_at(first), m_step(step)
    {
        m_in = m_wire.first(first);
        // Without Unbuffered, QIODevice could read ahead into its own buffer, and the steps would
        // no longer follow the reader's own reads.
        open(QIODevice::ReadOnly | QIODevice::Unbuffered);
    }
    // Like a socket, the device has no position to seek to, and its readable amount is what
    // bytesAvailable reports.
    bool isSequential() const override { return true; }
    qint64 bytesAvailable() const override { return m_in.size() + QIODevice::bytesAvailable(); }

protected:
    // Copies what has arrived and only then lets in the next step, so new bytes show up for the
    // following read and not in this one.
    qint64 readData(char* data, qint64 max) override
    {
        const qint64 n = std::min<qint64>(max, m_in.size());
        std::memcpy(data, m_in.constData(), n);
        m_in.remove(0, n);
        m_in += m_wire.mid(m_at, m_step);
        // Kept at the end of the wire, so once everything has come in mid gives nothing more.
        m_at = std::min(m_at + m_step, m_wire.size());
        return n;
    }
    qint64 writeData(const char*, qint64) override { return -1; }

private:
    QByteArray m_wire;
    QByteArray m_in;
    qsizetype m_at;
    qsizetype m_step;
};

TEST(HttpAnswerWire, APieceTakesWhatArrivesWhileItIsRead)
{
    const QByteArray head = "HTTP/1.1 206 Partial Content\r\nContent-Length: 100\r\n\r\n";
    QByteArray body(100, '\0');
    for (int i = 0; i < body.size(); ++i)
        body[i] = char('a' + i % 26);
    // Ten bytes of the body come with the head, then ten at every read;
    // what follows the body is the next answer's.
    Trickle device(head + body + "HTTP/1.1", head.size() + 10, 10);
    AnswerReader reader("GET");
    ASSERT_TRUE(reader.readHead(device));
    // The body comes in ten bytes at a time, so a full 64 shows that a single call goes on reading
    // while bytes keep turning up.
    EXPECT_EQ(reader.readBody(device, 64), body.first(64));
    // Another 64 are asked for but just 36 belong to the body. The reader stops there and leaves
    // the next bytes in the device.
    EXPECT_EQ(reader.readBody(device, 64), body.sliced(64));
    EXPECT_TRUE(reader.bodyDone());
    EXPECT_GT(device.bytesAvailable(), 0);
    // The body is complete, yet bytes nobody asked for are waiting, and that alone rules out
    // another request on this connection.
    EXPECT_FALSE(reader.reusable(device));
}

TEST(HttpAnswerWire, AnswerHeadsAndHowTheirBodiesEnd)
{
    struct Row
    {
        const char* head;
        QByteArray method;
        int status; // 0: not an answer head
        // Empty when the head itself can be read but its lengths cannot be trusted to find the end
        // of the body.
        std::optional<Framing> framing;
        qint64 length;
        // Whether a Content-Length is still among the headers after framing; chunked answers lose
        // theirs.
        bool lengthPassedOn;
    };
    // HEAD, 204 and 304 have no body whatever length they state. Chunked framing needs "chunked"
    // as the last coding, in any case of letters; otherwise the body runs to the close, as it does
    // with no length at all. Equal repeated lengths count as one, while different ones are
    // refused. So is the 19-digit length, although it would fit in 64 bits.
    const Row rows[] = {
        {"HTTP/1.1 206 Partial Content\r\nContent-Length: 5\r\nContent-Range: bytes 0-4/9", "GET",
         206, Framing::Length, 5, true},
        {"HTTP/1.1 200 OK\r\nContent-Length:  5 ", "GET", 200, Framing::Length, 5, true},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5, 5", "GET", 200, Framing::Length, 5, true},
        {"HTTP/1.1 200 OK\r\nContent-Length: 0", "GET", 200, Framing::Length, 0, true},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5", "HEAD", 200, Framing::None, 0, true},
        {"HTTP/1.1 204 No Content", "GET", 204, Framing::None, 0, false},
        {"HTTP/1.1 304 Not Modified\r\nContent-Length: 9", "GET", 304, Framing::None, 0, true},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\nContent-Length: 9", "GET", 200,
         Framing::Chunked, 0, false},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: gzip, Chunked", "GET", 200, Framing::Chunked, 0,
         false},
        {"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked, gzip", "GET", 200, Framing::Close, 0,
         false},
        {"HTTP/1.0 200 OK", "GET", 200, Framing::Close, 0, false},
        {"HTTP/1.1 200", "GET", 200, Framing::Close, 0, false},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5\r\nContent-Length: 6", "GET", 200, std::nullopt, 0,
         true},
        {"HTTP/1.1 200 OK\r\nContent-Length: 5, 6", "GET", 200, std::nullopt, 0, true},
        {"HTTP/1.1 200 OK\r\nContent-Length: -1", "GET", 200, std::nullopt, 0, true},
        {"HTTP/1.1 200 OK\r\nContent-Length: 0x10", "GET", 200, std::nullopt, 0, true},
        {"HTTP/1.1 200 OK\r\nContent-Length: 1234567890123456789", "GET", 200, std::nullopt, 0,
         true},
        {"HTTP/2 200 OK", "GET", 0, std::nullopt, 0, false},
        {"HTTP/1.1 20 OK", "GET", 0, std::nullopt, 0, false},
        {"HTTP/1.1 200OK", "GET", 0, std::nullopt, 0, false},
        {"HTTP/1.1 099 Low", "GET", 0, std::nullopt, 0, false},
        {"ICY 200 OK", "GET", 0, std::nullopt, 0, false},
        {"HTTP/1.1 200 OK\r\n Folded: x", "GET", 0, std::nullopt, 0, false},
        {"HTTP/1.1 200 OK\r\nName : x", "GET", 0, std::nullopt, 0, false},
        {"HTTP/1.1 200 OK\r\nNo colon", "GET", 0, std::nullopt, 0, false},
        {"HTTP/1.1 200 OK\r\nX: a\rb", "GET", 0, std::nullopt, 0, false},
        {"HTTP/1.1 200 OK\r\nX: a\nY: b", "GET", 0, std::nullopt, 0, false},
        {"HTTP/1.1 200 OK\r\n\r\nX: a", "GET", 0, std::nullopt, 0, false},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.head);
        // The head is passed without its closing blank line; a blank line inside it makes it
        // unreadable, as the last row shows.
        std::optional<AnswerHead> head = parseAnswerHead(QByteArrayView(r.head));
        if (r.status == 0) {
            EXPECT_FALSE(head);
            continue;
        }
        ASSERT_TRUE(head);
        EXPECT_EQ(head->status, r.status);
        const auto framing = framingOf(r.method, *head);
        ASSERT_EQ(framing.has_value(), r.framing.has_value());
        // Looked up after framingOf has run, so the check sees the headers as a caller would get
        // them.
        bool hasLength = false;
        for (const auto& [name, value] : head->headers)
            hasLength = hasLength || name.compare("content-length", Qt::CaseInsensitive) == 0;
        EXPECT_EQ(hasLength, r.lengthPassedOn);
        // A refused framing has no kind or length to compare.
        if (!framing)
            continue;
        EXPECT_EQ(framing->framing, *r.framing);
        EXPECT_EQ(framing->length, r.length);
    }

    // Spaces and tabs around a value are dropped, and a header with an empty value is kept.
    const auto head = parseAnswerHead("HTTP/1.1 200 OK\r\nETag:\t\"v1\" \r\nX-Empty:");
    ASSERT_TRUE(head);
    ASSERT_EQ(head->headers.size(), 2u);
    EXPECT_EQ(head->headers[0], HttpHeader("ETag", "\"v1\""));
    EXPECT_EQ(head->headers[1], HttpHeader("X-Empty", ""));
}

TEST(HttpAnswerWire, ChunkedBodiesDecodeInWhateverPiecesTheyCome)
{
    // Sizes are hexadecimal, so "10" announces the 16 bytes that follow. The extension after the
    // semicolon, the space after "6" and the trailer must leave no trace in the output.
    const QByteArray body = "5;name=v\r\nhello\r\n6 \r\n world\r\n10\r\n0123456789abcdef\r\n"
                            "0\r\nTrailer: x\r\n\r\n";
    // A step of 1 cuts inside size lines and between CR and LF; the last step feeds the whole body
    // at once.
    for (qsizetype step = 1; step <= body.size(); ++step) {
        SCOPED_TRACE(step);
        ChunkDecoder decoder;
        QByteArray in;
        QByteArray out;
        for (qsizetype at = 0; at < body.size(); at += step) {
            // Checked before every piece: the decoder must not report the end while part of the
            // trailer is still to come.
            EXPECT_FALSE(decoder.done());
            in += body.mid(at, step);
            // feed takes the bytes it uses out of "in" and appends the decoded data to "out", so
            // whatever it leaves is joined by the next piece.
            decoder.feed(in, out);
        }
        EXPECT_TRUE(decoder.done());
        EXPECT_EQ(out, "hello world0123456789abcdef");
        EXPECT_TRUE(in.isEmpty());
    }

    // The last two rows hold no line end where one is due, so waiting for more would seem right;
    // they must throw because of their size. The sixteen-digit row is refused although its value,
    // 2 to the power of 60, fits in 64 bits.
    const std::pair<const char*, QByteArray> bad[] = {
        {"not hexadecimal", "zz\r\n"},
        {"a sign", "-5\r\nhello\r\n"},
        {"no size", ";x\r\n"},
        {"data running past its size", "5\r\nhelloXX"},
        {"sixteen digits", "1000000000000000\r\n"},
        {"a size line without end", QByteArray(2000, '1')},
        {"a trailer without end", "0\r\n" + QByteArray(20000, 't')},
    };
    for (const auto& [name, bytes] : bad) {
        SCOPED_TRACE(name);
        ChunkDecoder decoder;
        QByteArray in = bytes;
        QByteArray out;
        EXPECT_THROW(decoder.feed(in, out), std::runtime_error);
    }
}

TEST(HttpAnswerWire, OneAnswerReadFromAConnectionAndWhetherItsConnectionCarriesOn)
{
    struct Row
    {
        const char* name;
        QByteArray method;
        QByteArray wire;
        int status;
        QByteArray body;
        bool endsAtClose; // the body ends only when the peer closes
        bool reusable;
    };
    // The first four connections can go on, the interim answer being skipped on the way to the
    // real one. The others cannot: HTTP/1.0, a "close" among the Connection options, bytes beyond
    // the end of the body, or a body that ends with the connection itself.
    const Row rows[] = {
        {"a length", "GET", "HTTP/1.1 206 Partial Content\r\nContent-Length: 5\r\n\r\nhello", 206,
         "hello", false, true},
        {"chunks", "GET",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n5\r\nhello\r\n2\r\n!!\r\n0\r\n\r\n",
         200, "hello!!", false, true},
        {"an interim answer first", "GET",
         "HTTP/1.1 100 Continue\r\n\r\nHTTP/1.1 200 OK\r\nContent-Length: 2\r\n\r\nhi", 200, "hi",
         false, true},
        {"a head answer", "HEAD", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\n", 200, "", false,
         true},
        {"HTTP/1.0", "GET", "HTTP/1.0 200 OK\r\nContent-Length: 5\r\n\r\nhello", 200, "hello",
         false, false},
        {"asked to close", "GET",
         "HTTP/1.1 200 OK\r\nConnection: keep-alive, Close\r\nContent-Length: 5\r\n\r\nhello", 200,
         "hello", false, false},
        {"bytes past the length", "GET", "HTTP/1.1 200 OK\r\nContent-Length: 5\r\n\r\nhello!!", 200,
         "hello", false, false},
        {"bytes past the last chunk", "GET",
         "HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n2\r\nhi\r\n0\r\n\r\nHTTP", 200, "hi",
         false, false},
        {"framed by the close", "GET", "HTTP/1.1 200 OK\r\n\r\nhello", 200, "hello", true, false},
    };
    for (const Row& r : rows) {
        // Every way the bytes can be cut into pieces as they arrive.
        for (qsizetype step = 1; step <= r.wire.size(); ++step) {
            SCOPED_TRACE(std::string(r.name) + ", pieces of " + std::to_string(step));
            QByteArray arrived;
            // The buffer reads from "arrived" itself, so bytes appended to it later become
            // readable without reopening the device.
            QBuffer device(&arrived);
            device.open(QIODevice::ReadOnly);
            AnswerReader reader(r.method);
            std::optional<AnswerHead> head;
            QByteArray body;
            for (qsizetype at = 0; at < r.wire.size(); at += step) {
                arrived += r.wire.mid(at, step);
                // readHead gives nothing until the head is complete and is then asked again with
                // more bytes. Once it has answered, what follows belongs to the body.
                if (!head)
                    head = reader.readHead(device);
                if (head) {
                    // A limit of 3 is less than "hello", so a body also has to survive being
                    // handed out over several calls.
                    const QByteArray piece = reader.readBody(device, 3);
                    EXPECT_LE(piece.size(), 3);
                    body += piece;
                }
            }
            ASSERT_TRUE(head);
            EXPECT_EQ(head->status, r.status);
            // The loop above takes at most 3 bytes per arrival, so some may be left over. With
            // everything arrived, an empty piece means there is nothing more to take.
            for (QByteArray piece; !(piece = reader.readBody(device, 3)).isEmpty();)
                body += piece;
            EXPECT_EQ(body, r.body);
            // When the close ends the body, the reader cannot tell by itself that the last byte
            // has come, so bodyDone stays false.
            EXPECT_EQ(reader.bodyDone(), !r.endsAtClose);
            if (r.endsAtClose)
                EXPECT_TRUE(reader.endsAtClose());
            // Asked after the body is drained, so that bytes still in the device are surplus and
            // not part of this answer.
            EXPECT_EQ(reader.reusable(device), r.reusable);
        }
    }

    // A length ends the body however much more the peer sends; until then
    // a close cuts it short.
    QByteArray arrived = "HTTP/1.1 200 OK\r\nContent-Length: 9\r\n\r\nhello";
    QBuffer device(&arrived);
    device.open(QIODevice::ReadOnly);
    AnswerReader cut("GET");
    ASSERT_TRUE(cut.readHead(device));
    // Asking for 64 gives the 5 bytes that are there, without waiting for the other 4 of the
    // stated length.
    EXPECT_EQ(cut.readBody(device, 64), "hello");
    EXPECT_FALSE(cut.endsAtClose());
    EXPECT_FALSE(cut.bodyDone());

    // The oversized head has no blank line, so its 70 KiB must make it fail instead of waiting for
    // the end. The two lengths form a readable head, but readHead settles the framing as well and
    // throws there.
    const std::pair<const char*, QByteArray> bad[] = {
        {"not HTTP", "SSH-2.0-peer\r\n\r\n"},
        {"a head too large", "HTTP/1.1 200 OK\r\nX: " + QByteArray(70 * 1024, 'x')},
        {"two lengths", "HTTP/1.1 200 OK\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n"},
        {"a switch of protocols", "HTTP/1.1 101 Switching Protocols\r\n\r\n"},
    };
    for (const auto& [name, bytes] : bad) {
        SCOPED_TRACE(name);
        QByteArray wire = bytes;
        QBuffer from(&wire);
        from.open(QIODevice::ReadOnly);
        AnswerReader reader("GET");
        EXPECT_THROW(reader.readHead(from), std::runtime_error);
    }
}

} // namespace
