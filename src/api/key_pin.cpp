/*
 * Walks a DER certificate just far enough to reach its public key element, then hashes that
 * element into the pin. spkiPinOfDer calls spkiBytes, which steps from field to field with header;
 * a failure at any step comes back as an empty optional. The element is a view into the caller's
 * bytes, so those must outlive it.
 */
#include "api/key_pin.h"

#include <QCryptographicHash>

namespace ombla {

namespace der {

std::optional<Header> header(QByteArrayView data, qsizetype offset)
{
    if (offset < 0 || offset + 2 > data.size())
        return std::nullopt;
    Header h;
    h.tag = static_cast<unsigned char>(data[offset]);
    const auto first = static_cast<unsigned char>(data[offset + 1]);
    // Short form: below 0x80 this byte is the content length itself.
    if (first < 0x80) {
        h.headerLength = 2;
        h.contentLength = first;
        return h;
    }
    // Long form: the low seven bits count the length bytes that follow, highest first. The bytes
    // 82 01 0A after the tag mean two length bytes, so a content length of 266 and a header length
    // of 4. Whether the content itself fits in the data is left to the caller.
    const int n = first & 0x7f;
    if (n == 0 || n > 4 || offset + 2 + n > data.size())
        return std::nullopt;
    qint64 length = 0;
    for (int i = 0; i < n; ++i)
        length = (length << 8) | static_cast<unsigned char>(data[offset + 2 + i]);
    h.headerLength = 2 + n;
    h.contentLength = static_cast<qsizetype>(length);
    return h;
}

std::optional<QByteArrayView> spkiBytes(QByteArrayView der)
{
    const auto certificate = header(der, 0);
    if (!certificate || certificate->tag != 0x30)
        return std::nullopt;
    // Only the outer header is passed here, and the next one below: both sequences are entered,
    // not skipped, because the key lies inside them.
    const qsizetype p = certificate->headerLength;
    const auto tbs = header(der, p);
    if (!tbs || tbs->tag != 0x30)
        return std::nullopt;
    qsizetype a = p + tbs->headerLength;
    // Each step checks that the element ends inside the data, so a cut or a
    // lying length stops the walk rather than reading past the end.
    auto skip = [&der, &a](const Header& h) {
        const qint64 next = qint64(a) + h.headerLength + h.contentLength;
        if (next > der.size())
            return false;
        a = static_cast<qsizetype>(next);
        return true;
    };
    auto version = header(der, a);
    if (!version)
        return std::nullopt;
    // The version is optional and carries its own tag. Without it, this element is already the
    // serial number and must stay for the loop, or the walk would end one field too far.
    if (version->tag == 0xA0 && !skip(*version))
        return std::nullopt;
    // serial number, signature algorithm, issuer, validity, subject
    for (int i = 0; i < 5; ++i) {
        const auto h = header(der, a);
        if (!h || !skip(*h))
            return std::nullopt;
    }
    const auto spki = header(der, a);
    if (!spki || spki->tag != 0x30)
        return std::nullopt;
    // The header is counted in, because the pin covers the whole element and not just its content.
    const qint64 length = qint64(spki->headerLength) + spki->contentLength;
    if (a + length > der.size())
        return std::nullopt;
    return der.sliced(a, static_cast<qsizetype>(length));
}

} // namespace der

std::optional<QString> spkiPinOfDer(QByteArrayView der)
{
    const auto spki = der::spkiBytes(der);
    if (!spki)
        return std::nullopt;
    return QString::fromLatin1(
        QCryptographicHash::hash(*spki, QCryptographicHash::Sha256).toBase64());
}

} // namespace ombla
