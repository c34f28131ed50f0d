#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <optional>

namespace ombla {

// The pin of a certificate: base64 (with padding) of the SHA-256 of the
// DER bytes of its SubjectPublicKeyInfo, tag and length included. None when
// the bytes do not walk as an X.509 certificate. The bytes are read as they
// stand, never re-encoded, so the pin is what openssl computes for the same
// certificate, whatever the key type.
std::optional<QString> spkiPinOfDer(QByteArrayView der);

namespace der {

struct Header
{
    unsigned char tag = 0;
    qsizetype headerLength = 0;
    qsizetype contentLength = 0;
};

// One DER element header at offset. None for a length of indefinite form
// (0x80), one longer than four bytes, or a header that runs past the end.
std::optional<Header> header(QByteArrayView data, qsizetype offset);

// The SubjectPublicKeyInfo element inside a certificate, as a view into der.
std::optional<QByteArrayView> spkiBytes(QByteArrayView der);

} // namespace der

} // namespace ombla
