#pragma once

// The client's side of HTTP/1.1 on the wire (RFC 9112): an answer's head,
// how its body ends, chunked bodies, and a reader of one answer from a
// connection's bytes. Shared by every client that speaks HTTP over a
// socket of its own.

#include "core/local_http_server.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QUrl>

#include <limits>
#include <optional>
#include <utility>

class QIODevice;

namespace ombla::wire {

struct AnswerHead
{
    int status = 0;
    // The 1 of "HTTP/1.1"; 0 for an HTTP/1.0 answer.
    int minorVersion = 1;
    // As the peer sent them, but for the body's framing: a length sent
    // beside a chunked body is dropped (framingOf).
    HttpHeaders headers;
};

// An answer head up to and without its blank line; none when it does not
// read as one.
std::optional<AnswerHead> parseAnswerHead(QByteArrayView head);

// How the body of an answer ends (RFC 9112, 6.3).
enum class Framing { None, Length, Chunked, Close };

struct BodyFraming
{
    Framing framing = Framing::None;
    qint64 length = 0; // Framing::Length
};

// How the body of that answer to that method ends; none when the head's
// framing is contradictory (two lengths, a length that isn't digits).
std::optional<BodyFraming> framingOf(const QByteArray& method, AnswerHead& head);

// Whether the bytes are a token (RFC 9110): a method or a header name.
bool isToken(QByteArrayView bytes);

// A request's first line and its Host line, each ending in CRLF, for an
// address already checked: the path and query as the address encodes them
// ("/" for none), an IPv6 host in brackets, the port when the address has
// one.
QByteArray requestStart(const QByteArray& method, const QUrl& url);

// A chunked body, decoded as it arrives.
class ChunkDecoder
{
public:
    // Moves what `in` holds of the body's data to `out`, up to `cap` bytes
    // in `out`, leaving in `in` only data past the cap or the start of a
    // line not yet whole. Throws std::runtime_error for a body that isn't
    // chunked coding.
    void feed(QByteArray& in, QByteArray& out, qint64 cap = std::numeric_limits<qint64>::max());
    bool done() const { return m_state == State::Done; }
    // The next bytes fed are data (not framing).
    bool inData() const { return m_state == State::Data; }

private:
    enum class State { Size, Data, DataEnd, Trailer, Done };
    State m_state = State::Size;
    qint64 m_left = 0;
    int m_trailerBytes = 0;
};

// One answer read from a connection as its bytes arrive: the head, through
// a buffer of our own (searched for its end, never read a byte at a time),
// then the body in pieces of whatever has come. Reads from the device only
// as much as it is asked for, so a reader that stops lets the connection's
// buffers fill and the peer wait.
class AnswerReader
{
public:
    // An answer head larger than this is refused.
    static constexpr qsizetype kMaxHeadBytes = 64 * 1024;

    explicit AnswerReader(QByteArray method) : m_method(std::move(method)) {}

    // Takes what the device holds towards the head; the head once it is
    // whole, interim (1xx) answers skipped. Throws std::runtime_error for
    // bytes that are not an HTTP/1.x answer, a head that is too large, and
    // a head whose framing is contradictory.
    std::optional<AnswerHead> readHead(QIODevice& device);
    bool headDone() const { return m_headDone; }
    // A byte of the answer has come (through readHead or push).
    bool anyRead() const { return m_anyRead; }
    const BodyFraming& framing() const { return m_framing; }
    // Bytes of the body that came with the head or past a piece's cap and
    // wait to be read; the start of a chunked body's line needs more.
    bool hasBufferedBody() const
    {
        return !m_in.isEmpty() && !m_bodyDone &&
               (m_framing.framing != Framing::Chunked || m_chunks.inData());
    }

    // Bytes the caller read from the device itself, ahead of what it holds.
    void push(QByteArrayView bytes)
    {
        m_anyRead = m_anyRead || !bytes.isEmpty();
        m_in.append(bytes);
    }
    // The same, taking the bytes' memory when nothing is held: a body handed
    // over in pieces then goes on as those pieces, never copied here.
    void push(QByteArray&& bytes)
    {
        m_anyRead = m_anyRead || !bytes.isEmpty();
        if (m_in.isEmpty())
            m_in = std::move(bytes);
        else
            m_in.append(bytes);
    }

    // The next piece of the body from what came with the head and what the
    // device holds, at most `cap` bytes; empty when none has arrived. Throws std::runtime_error
    // for a chunked body that isn't.
    QByteArray readBody(QIODevice& device, qint64 cap);
    bool bodyDone() const { return m_bodyDone; }
    // The peer closed and every byte it sent was read: true when that ends
    // the body (framed by the close), which is then done.
    bool endsAtClose();
    // After the whole body: the connection may carry another request. An
    // HTTP/1.1 answer without "Connection: close", framed by its length or
    // by chunks, and nothing came past its end.
    bool reusable(const QIODevice& device) const;

private:
    // The first `held` bytes of m_in, then what the device holds, up to
    // `room` bytes, in the memory of the last piece.
    QByteArray readPiece(QIODevice& device, qint64 held, qint64 room);

    QByteArray m_method;
    QByteArray m_in; // read from the device, not yet handed on
    QByteArray m_piece;
    bool m_headDone = false;
    bool m_anyRead = false;
    bool m_bodyDone = false;
    bool m_close = false; // the answer said "Connection: close"
    bool m_http11 = true;
    int m_interim = 0;
    BodyFraming m_framing;
    qint64 m_left = 0; // Framing::Length: bytes still to come
    ChunkDecoder m_chunks;
};

} // namespace ombla::wire
