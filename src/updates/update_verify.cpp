/*
 * Checks a downloaded installer in two stages and reduces the result to one VerifyOutcome.
 * verifyReleaseFile hashes the file and compares the digest with the expected hex; only a match
 * goes on to verifyDigestSignature, which checks an Ed25519 signature over the 32 raw digest
 * bytes, not over the file or the hex text. Malformed input becomes an outcome, while a file that
 * cannot be read throws from sha256OfFile.
 */
#include "updates/update_verify.h"

#include <QFile>

#include <sodium.h>

#include <system_error>

namespace ombla {

namespace {

constexpr qint64 kHashChunkBytes = 1 << 20;

// Lower-case hex of even length only; an empty text is an empty digest
// (which then matches nothing).
std::optional<QByteArray> _hexBytes(const QString& text)
{
    const QString t = text.trimmed().toLower();
    if (t.size() % 2 != 0)
        return std::nullopt;
    // QByteArray::fromHex skips characters that are not hex digits, so the text is checked here
    // first; otherwise a damaged checksum could shrink to a shorter, different value.
    for (const QChar c : t) {
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'f')))
            return std::nullopt;
    }
    return QByteArray::fromHex(t.toLatin1());
}

bool _constantTimeEquals(const QByteArray& a, const QByteArray& b)
{
    // A difference in size may return early; equal sizes run through every byte, so the time taken
    // does not show where the first difference lies.
    if (a.size() != b.size())
        return false;
    unsigned char acc = 0;
    for (qsizetype i = 0; i < a.size(); ++i)
        acc |= static_cast<unsigned char>(a[i] ^ b[i]);
    return acc == 0;
}

// Standard or URL-safe alphabet, padding optional.
std::optional<QByteArray> _b64(const QString& text)
{
    QByteArray t = text.trimmed().toLatin1();
    if (t.isEmpty())
        return std::nullopt;
    // Fills up missing padding: a 32-byte key written without it has 43 characters and gets one
    // '='; a 64-byte signature has 86 and gets two.
    while (t.size() % 4 != 0)
        t.append('=');
    t.replace('-', '+').replace('_', '/');
    // Without the abort option, Qt skips characters outside the alphabet; here they make the
    // decoding fail.
    auto decoded = QByteArray::fromBase64Encoding(t, QByteArray::AbortOnBase64DecodingErrors);
    if (!decoded)
        return std::nullopt;
    return *decoded;
}

} // namespace

QString wireName(VerifyOutcome outcome)
{
    switch (outcome) {
    case VerifyOutcome::signedOk:
        return QStringLiteral("signed");
    case VerifyOutcome::unsignedOk:
        return QStringLiteral("unsigned");
    case VerifyOutcome::badHash:
        return QStringLiteral("badHash");
    case VerifyOutcome::missingSignature:
        return QStringLiteral("missingSignature");
    case VerifyOutcome::badSignature:
        return QStringLiteral("badSignature");
    }
    return {};
}

QString description(VerifyOutcome outcome)
{
    switch (outcome) {
    case VerifyOutcome::signedOk:
        return QStringLiteral("Verified and signed");
    case VerifyOutcome::unsignedOk:
        return QStringLiteral("Verified (unsigned build)");
    case VerifyOutcome::badHash:
        return QStringLiteral("The download didn't match its checksum.");
    case VerifyOutcome::missingSignature:
        return QStringLiteral("This update isn't signed, so it wasn't installed.");
    case VerifyOutcome::badSignature:
        return QStringLiteral("This update's signature is wrong, so it wasn't installed.");
    }
    return {};
}

QByteArray sha256OfFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw std::system_error(std::make_error_code(std::errc::io_error),
                                "cannot read " + path.toStdString());
    // sodium_init returns 0 on the first start and 1 when already started, so only a negative
    // value is a failure and repeated calls are fine.
    if (sodium_init() < 0)
        throw std::system_error(std::make_error_code(std::errc::not_supported),
                                "libsodium did not start");
    crypto_hash_sha256_state hash;
    crypto_hash_sha256_init(&hash);
    QByteArray chunk(kHashChunkBytes, Qt::Uninitialized);
    for (;;) {
        const qint64 n = file.read(chunk.data(), chunk.size());
        if (n < 0)
            throw std::system_error(std::make_error_code(std::errc::io_error),
                                    "cannot read " + path.toStdString());
        // 0 is the end of the file; an empty file therefore gives the SHA-256 of no bytes.
        if (n == 0)
            break;
        crypto_hash_sha256_update(&hash, reinterpret_cast<const unsigned char*>(chunk.constData()),
                                  static_cast<unsigned long long>(n));
    }
    QByteArray digest(crypto_hash_sha256_BYTES, Qt::Uninitialized);
    crypto_hash_sha256_final(&hash, reinterpret_cast<unsigned char*>(digest.data()));
    return digest;
}

VerifyOutcome verifyReleaseFile(const QString& path, const QString& publicKey,
                                const QString& sha256Hex, const std::optional<QString>& signature,
                                const UpdatePolicy& policy)
{
    const QByteArray digest = sha256OfFile(path);
    const auto expected = _hexBytes(sha256Hex);
    // A malformed checksum text and a wrong one share badHash, and the signature is not looked at
    // in either case.
    if (!expected || !_constantTimeEquals(*expected, digest))
        return VerifyOutcome::badHash;
    return verifyDigestSignature(digest, publicKey, signature, policy);
}

VerifyOutcome verifyDigestSignature(const QByteArray& digest, const QString& publicKey,
                                    const std::optional<QString>& signature,
                                    const UpdatePolicy& policy)
{
    // Returns before the signature is looked at, so without a key even a file that carries a
    // signature never counts as signed.
    if (publicKey.trimmed().isEmpty())
        return policy.allowsUnsigned() ? VerifyOutcome::unsignedOk : VerifyOutcome::badSignature;
    const auto key = _b64(publicKey);
    if (!key || key->size() != crypto_sign_PUBLICKEYBYTES)
        return VerifyOutcome::badSignature;
    const auto sig = _b64(signature.value_or(QString()));
    if (!sig) {
        // Null or blank means no signature was given; text that does not decode as Base64 is a bad
        // one.
        return !signature || signature->trimmed().isEmpty() ? VerifyOutcome::missingSignature
                                                            : VerifyOutcome::badSignature;
    }
    // crypto_sign_verify_detached takes no length for the signature or the key and reads a fixed
    // 64 and 32 bytes, so both sizes must be checked before the call.
    if (sig->size() != crypto_sign_BYTES)
        return VerifyOutcome::badSignature;
    if (sodium_init() < 0)
        return VerifyOutcome::badSignature;
    const int rc =
        crypto_sign_verify_detached(reinterpret_cast<const unsigned char*>(sig->constData()),
                                    reinterpret_cast<const unsigned char*>(digest.constData()),
                                    static_cast<unsigned long long>(digest.size()),
                                    reinterpret_cast<const unsigned char*>(key->constData()));
    return rc == 0 ? VerifyOutcome::signedOk : VerifyOutcome::badSignature;
}

} // namespace ombla
