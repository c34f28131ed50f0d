/*
 * Checks signed tickets and reads the byte range a request asks for. A ticket passes through
 * signature, base64url, UTF-8, JSON and last its claims, and the first step that fails ends it
 * with nothing. Range parsing is separate and turns a header into inclusive offsets that lie
 * within the file.
 */
#include "peers/lan_ticket.h"

#include "core/json.h"

#include <QMessageAuthenticationCode>
#include <QRegularExpression>
#include <QStringDecoder>

namespace ombla {

QString LanTicket::_b64(const QByteArray& bytes)
{
    return QString::fromLatin1(
        bytes.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
}

std::optional<QByteArray> LanTicket::_unb64(const QString& text)
{
    QByteArray in = text.toLatin1();
    // toLatin1 loses characters outside Latin-1; converting back shows whether that happened.
    if (QString::fromLatin1(in) != text)
        return std::nullopt;
    // Restores the padding that _b64 leaves off: 6 characters get two '='.
    while (in.size() % 4 != 0)
        in.append('=');
    auto decoded = QByteArray::fromBase64Encoding(in, QByteArray::Base64UrlEncoding |
                                                          QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

bool LanTicket::_equal(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return false;
    char16_t diff = 0;
    // Runs on after a difference, since an early exit would reveal by its time how much matched.
    for (qsizetype i = 0; i < a.size(); ++i)
        diff |= char16_t(a[i].unicode() ^ b[i].unicode());
    return diff == 0;
}

std::optional<LanTicket> LanTicket::verify(const QByteArray& secret, const QString& ticket,
                                           qint64 deviceId, qint64 fileId, qint64 nowMs)
{
    const qsizetype dot = ticket.indexOf(u'.');
    // Refuses a missing dot (-1) as well as an empty payload (0).
    if (dot <= 0)
        return std::nullopt;
    const QString payload = ticket.left(dot);
    const QString signature = ticket.mid(dot + 1);
    const QString expected = _b64(
        QMessageAuthenticationCode::hash(payload.toUtf8(), secret, QCryptographicHash::Sha256));
    if (!_equal(signature, expected))
        return std::nullopt;

    const std::optional<QByteArray> raw = _unb64(payload);
    if (!raw)
        return std::nullopt;
    // Stateless makes a sequence cut off at the end an error instead of a wait for more bytes.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    const QString text = utf8.decode(*raw);
    if (utf8.hasError())
        return std::nullopt;
    const std::optional<Json> body = json::parse(text.toUtf8());
    if (!body || !body->is_object())
        return std::nullopt;
    const auto d = json::toInt(json::member(*body, "d"));
    const auto u = json::toInt(json::member(*body, "u"));
    const auto f = json::toInt(json::member(*body, "f"));
    const auto exp = json::toInt(json::member(*body, "exp"));
    const auto v = json::toInt(json::member(*body, "v"));
    // An empty optional also differs from 1, so a body without v is refused.
    if (!d || !u || !f || !exp || v != 1)
        return std::nullopt;
    // Whole seconds are compared: with exp 100, 99,999 ms still passes and 100,000 ms does not.
    if (*d != deviceId || *f != fileId || nowMs / 1000 >= *exp)
        return std::nullopt;
    return LanTicket{*d, *f, *exp};
}

namespace {

// Callers pass only non-empty groups of ASCII digits, so overflow is the one way the conversion
// fails.
qint64 digits(const QString& group)
{
    bool ok = false;
    const qint64 v = group.toLongLong(&ok);
    if (!ok)
        throw RangeOverflow();
    return v;
}

} // namespace

std::optional<LanRange> parseRange(const std::optional<QByteArray>& header, qint64 length)
{
    if (!header || length <= 0)
        return std::nullopt;
    // ASCII digits only: \d would also take other scripts' digits.
    static const QRegularExpression pattern(QStringLiteral("^bytes=([0-9]*)-([0-9]*)$"));
    const auto m = pattern.match(QString::fromLatin1(header->trimmed()));
    if (!m.hasMatch())
        return std::nullopt;
    const QString first = m.captured(1);
    const QString second = m.captured(2);
    if (first.isEmpty() && second.isEmpty())
        return std::nullopt;
    if (!first.isEmpty()) {
        const qint64 start = digits(first);
        if (start >= length)
            return LanRange::unsatisfiableMarker();
        qint64 end = second.isEmpty() ? length - 1 : digits(second);
        // Clamped before the order check: for 1000 bytes, "200-5000" gives 200 to 999, while
        // "500-400" gives no range.
        if (end >= length)
            end = length - 1;
        if (end < start)
            return std::nullopt;
        return LanRange{start, end};
    }
    const qint64 n = digits(second);
    if (n < 1)
        return std::nullopt;
    // A suffix counts from the end: of 1000 bytes, "-300" gives 700 to 999 and "-5000" the whole
    // file.
    return LanRange{n < length ? length - n : 0, length - 1};
}

} // namespace ombla
