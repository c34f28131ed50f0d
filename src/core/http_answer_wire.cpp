#include "core/http_answer_wire.h"

#include <QIODevice>

#include <algorithm>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace ombla::wire {

namespace {

constexpr qsizetype kMaxChunkLineBytes = 1024;
constexpr int kMaxTrailerBytes = 16 * 1024;
// "100 Continue" and "103 Early Hints" may come before the answer.
constexpr int kMaxInterimAnswers = 8;
// Hexadecimal digits of a chunk size that always fits in 63 bits.
constexpr qsizetype kMaxChunkSizeDigits = 15;
constexpr qsizetype kMaxLengthDigits = 18;

bool isWireTokenChar(char c)
{
    static constexpr std::string_view kExtra = "!#$%&'*+-.^_`|~";
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
           kExtra.find(c) != std::string_view::npos;
}

bool allDecimal(QByteArrayView bytes)
{
    return !bytes.isEmpty() &&
           std::all_of(bytes.begin(), bytes.end(), [](char c) { return c >= '0' && c <= '9'; });
}

QByteArrayView trimOws(QByteArrayView bytes)
{
    while (!bytes.isEmpty() && (bytes.front() == ' ' || bytes.front() == '\t'))
        bytes = bytes.sliced(1);
    while (!bytes.isEmpty() && (bytes.back() == ' ' || bytes.back() == '\t'))
        bytes.chop(1);
    return bytes;
}

bool isName(const HttpHeader& header, QByteArrayView name)
{
    return QByteArrayView(header.first).compare(name, Qt::CaseInsensitive) == 0;
}

// Whether a header of that name lists the token (comma-separated, any case).
bool listsToken(const HttpHeaders& headers, QByteArrayView name, QByteArrayView token)
{
    for (const HttpHeader& h : headers) {
        if (!isName(h, name))
            continue;
        for (const QByteArray& item : h.second.split(',')) {
            if (trimOws(item).compare(token, Qt::CaseInsensitive) == 0)
                return true;
        }
    }
    return false;
}

} // namespace

bool isToken(QByteArrayView bytes)
{
    return !bytes.isEmpty() && std::all_of(bytes.begin(), bytes.end(), isWireTokenChar);
}

QByteArray requestStart(const QByteArray& method, const QUrl& url)
{
    QByteArray target = url.path(QUrl::FullyEncoded).toLatin1();
    if (target.isEmpty())
        target = "/";
    if (url.hasQuery())
        target += '?' + url.query(QUrl::FullyEncoded).toLatin1();
    QByteArray host = url.host(QUrl::FullyEncoded).toLatin1();
    if (host.contains(':'))
        host = '[' + host + ']';
    if (url.port() != -1)
        host += ':' + QByteArray::number(url.port());
    return method + ' ' + target + " HTTP/1.1\r\nHost: " + host + "\r\n";
}

std::optional<AnswerHead> parseAnswerHead(QByteArrayView head)
{
    AnswerHead out;
    bool first = true;
    while (true) {
        const qsizetype eol = head.indexOf(QByteArrayView("\r\n"));
        const QByteArrayView line = eol < 0 ? head : head.first(eol);
        if (line.contains('\r') || line.contains('\n') || line.contains('\0'))
            return std::nullopt;
        if (first) {
            // "HTTP/1.1 206 Partial Content"; the reason may be empty.
            if (line.size() < 12 || !line.startsWith("HTTP/1.") || !allDecimal(line.sliced(7, 1)) ||
                line[8] != ' ' || !allDecimal(line.sliced(9, 3)) ||
                (line.size() > 12 && line[12] != ' '))
                return std::nullopt;
            out.minorVersion = line[7] - '0';
            out.status = line.sliced(9, 3).toInt();
            if (out.status < 100)
                return std::nullopt;
            first = false;
        } else {
            const qsizetype colon = line.indexOf(':');
            // A folded line, or a name with blanks around it, is read in
            // different ways by different parties: refused.
            if (colon <= 0 || !isToken(line.first(colon)))
                return std::nullopt;
            out.headers.emplace_back(line.first(colon).toByteArray(),
                                     trimOws(line.sliced(colon + 1)).toByteArray());
        }
        if (eol < 0)
            break;
        head = head.sliced(eol + 2);
    }
    return out;
}

std::optional<BodyFraming> framingOf(const QByteArray& method, AnswerHead& head)
{
    if (method == "HEAD" || head.status < 200 || head.status == 204 || head.status == 304)
        return BodyFraming{Framing::None, 0};

    QList<QByteArray> codings;
    bool coded = false;
    for (const HttpHeader& h : head.headers) {
        if (!isName(h, "transfer-encoding"))
            continue;
        coded = true;
        for (const QByteArray& c : h.second.split(','))
            if (const QByteArrayView t = trimOws(c); !t.isEmpty())
                codings << t.toByteArray().toLower();
    }
    if (coded) {
        // A length beside a transfer coding is the coding's to override,
        // and the reader must not see it.
        std::erase_if(head.headers,
                      [](const HttpHeader& h) { return isName(h, "content-length"); });
        const bool chunked = !codings.isEmpty() && codings.back() == "chunked";
        return BodyFraming{chunked ? Framing::Chunked : Framing::Close, 0};
    }

    std::optional<qint64> length;
    for (const HttpHeader& h : head.headers) {
        if (!isName(h, "content-length"))
            continue;
        // "5, 5" is one length said twice; "5, 6" is none.
        for (const QByteArray& item : h.second.split(',')) {
            const QByteArrayView v = trimOws(item);
            if (!allDecimal(v) || v.size() > kMaxLengthDigits)
                return std::nullopt;
            const qint64 n = v.toLongLong();
            if (length && *length != n)
                return std::nullopt;
            length = n;
        }
    }
    if (length)
        return BodyFraming{Framing::Length, *length};
    return BodyFraming{Framing::Close, 0};
}

void ChunkDecoder::feed(QByteArray& in, QByteArray& out, qint64 cap)
{
    qsizetype at = 0;
    auto bad = [](const char* why) { throw std::runtime_error(why); };
    while (at < in.size() && m_state != State::Done) {
        if (m_state == State::Data) {
            if (out.size() >= cap)
                break;
            const qsizetype n = std::min<qint64>({m_left, in.size() - at, cap - out.size()});
            out.append(in.constData() + at, n);
            at += n;
            m_left -= n;
            if (m_left == 0)
                m_state = State::DataEnd;
            continue;
        }
        if (m_state == State::DataEnd) {
            if (in.size() - at < 2)
                break;
            if (in[at] != '\r' || in[at + 1] != '\n')
                bad("A chunk of the answer does not end its line");
            at += 2;
            m_state = State::Size;
            continue;
        }
        const qsizetype eol = in.indexOf("\r\n", at);
        const qsizetype lineBytes = (eol < 0 ? in.size() : eol) - at;
        if (m_state == State::Size) {
            if (lineBytes > kMaxChunkLineBytes)
                bad("A chunk size line of the answer is too long");
            if (eol < 0)
                break;
            QByteArrayView line(in.constData() + at, lineBytes);
            if (const qsizetype semicolon = line.indexOf(';'); semicolon >= 0)
                line = line.first(semicolon);
            line = trimOws(line);
            if (line.isEmpty() || line.size() > kMaxChunkSizeDigits ||
                !std::all_of(line.begin(), line.end(), [](char c) {
                    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') ||
                           (c >= 'A' && c <= 'F');
                }))
                bad("A chunk size of the answer is not a number");
            bool ok = false;
            m_left = line.toLongLong(&ok, 16);
            if (!ok)
                bad("A chunk size of the answer is not a number");
            at = eol + 2;
            m_state = m_left == 0 ? State::Trailer : State::Data;
            continue;
        }
        // The trailer lines, up to a blank one: read past, never passed on.
        if (m_trailerBytes + lineBytes > kMaxTrailerBytes)
            bad("The trailer of the answer is too long");
        if (eol < 0)
            break;
        m_trailerBytes += int(lineBytes) + 2;
        if (lineBytes == 0)
            m_state = State::Done;
        at = eol + 2;
    }
    in.remove(0, at);
}

// ---- AnswerReader ----------------------------------------------------------

std::optional<AnswerHead> AnswerReader::readHead(QIODevice& device)
{
    if (m_headDone)
        throw std::logic_error("the head was read already");
    while (true) {
        const qint64 room = kMaxHeadBytes + 4 - m_in.size();
        if (const qint64 n = std::min(device.bytesAvailable(), room); n > 0) {
            const QByteArray got = device.read(n);
            m_anyRead = m_anyRead || !got.isEmpty();
            m_in += got;
        }
        const qsizetype end = m_in.indexOf("\r\n\r\n");
        if (end < 0) {
            if (m_in.size() > kMaxHeadBytes)
                throw std::runtime_error("The answer's head is too large");
            return std::nullopt;
        }
        std::optional<AnswerHead> parsed = parseAnswerHead(QByteArrayView(m_in).first(end));
        m_in.remove(0, end + 4);
        if (!parsed)
            throw std::runtime_error("The answer is not HTTP");
        if (parsed->status < 200) {
            if (parsed->status == 101 || ++m_interim > kMaxInterimAnswers)
                throw std::runtime_error("The answer is not HTTP");
            continue;
        }
        const std::optional<BodyFraming> framing = framingOf(m_method, *parsed);
        if (!framing)
            throw std::runtime_error("The answer names no one length");
        m_framing = *framing;
        m_left = framing->length;
        m_headDone = true;
        m_http11 = parsed->minorVersion >= 1;
        m_close = listsToken(parsed->headers, "connection", "close");
        m_bodyDone = framing->framing == Framing::None ||
                     (framing->framing == Framing::Length && framing->length == 0);
        return parsed;
    }
}

QByteArray AnswerReader::readPiece(QIODevice& device, qint64 held, qint64 room)
{
    // All that is held, and nothing from the device: the held bytes are the
    // piece as they are.
    if (held == m_in.size() && (room <= 0 || device.bytesAvailable() <= 0))
        return std::exchange(m_in, QByteArray());
    // The reader has let go of the last piece by the time it asks for the
    // next, so the same memory takes it: a fresh block of this size would
    // be new pages from the system, each faulted in and cleared, for every
    // piece.
    if (!m_piece.isDetached())
        m_piece = QByteArray();
    m_piece.resize(held);
    std::copy_n(m_in.constData(), held, m_piece.data());
    m_in.remove(0, held);
    // Read on while the device has more and the piece has room. A read of
    // a socket opens its receive window, and on a near peer the next bytes
    // are in before the read returns: one piece then takes what would have
    // been several, each with its own write and wake-up downstream.
    while (m_piece.size() < held + room) {
        const qint64 n = std::min(device.bytesAvailable(), held + room - m_piece.size());
        if (n <= 0)
            break;
        const qint64 at = m_piece.size();
        if (m_piece.capacity() < at + n)
            m_piece.reserve(held + room);
        m_piece.resize(at + n);
        const qint64 got = device.read(m_piece.data() + at, n);
        m_piece.resize(at + std::max<qint64>(got, 0));
        if (got < n)
            break;
    }
    return m_piece;
}

QByteArray AnswerReader::readBody(QIODevice& device, qint64 cap)
{
    if (!m_headDone)
        throw std::logic_error("the body before its head");
    if (m_bodyDone)
        return {};
    cap = std::max<qint64>(cap, 1);
    QByteArray piece;
    switch (m_framing.framing) {
    case Framing::None:
        m_bodyDone = true;
        return {};
    case Framing::Length:
    case Framing::Close: {
        const bool bounded = m_framing.framing == Framing::Length;
        const qint64 limit = bounded ? std::min(cap, m_left) : cap;
        // What came with the head first, then what the device holds, in
        // one piece. Bytes past the length the peer named are not the
        // answer's (and keep the connection from carrying another request).
        const qint64 held = std::min<qint64>(limit, m_in.size());
        const qint64 room = held < m_in.size() ? 0 : limit - held;
        if (held > 0 || (room > 0 && device.bytesAvailable() > 0))
            piece = readPiece(device, held, room);
        if (bounded) {
            m_left -= piece.size();
            if (m_left == 0)
                m_bodyDone = true;
        }
        return piece;
    }
    case Framing::Chunked:
        // What has come may be all framing (a size line, a chunk's end):
        // read on until it gives data, or nothing more has come.
        for (;;) {
            // Bounded: what is held here is a piece ahead at most, or the
            // longest line the coding may have.
            const qint64 room = std::max<qint64>(cap, kMaxTrailerBytes + 2) - m_in.size();
            const qint64 n = std::min(device.bytesAvailable(), room);
            if (n > 0)
                m_in += device.read(n);
            m_chunks.feed(m_in, piece, cap);
            if (m_chunks.done()) {
                m_bodyDone = true;
                break;
            }
            if (!piece.isEmpty() || n <= 0)
                break;
        }
        return piece;
    }
    return piece;
}

bool AnswerReader::endsAtClose()
{
    if (m_headDone && !m_bodyDone && m_framing.framing == Framing::Close && m_in.isEmpty())
        m_bodyDone = true;
    return m_bodyDone;
}

bool AnswerReader::reusable(const QIODevice& device) const
{
    return m_bodyDone && m_http11 && !m_close && m_framing.framing != Framing::Close &&
           m_in.isEmpty() && device.bytesAvailable() == 0;
}

} // namespace ombla::wire
