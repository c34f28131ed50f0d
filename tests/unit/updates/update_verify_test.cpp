// Checking a downloaded installer: the checksum text's forms, the key and
// signature encodings, and what a blank key means with and without the
// developer option. Keys are made here, never committed.
#include "updates/update_verify.h"

#include <QCryptographicHash>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <sodium.h>

using namespace ombla;

namespace {

// Makes a fresh libsodium key pair for each object, so two instances give unrelated keys; the
// "other key" case relies on that. The buffers get their full size up front because
// crypto_sign_keypair writes through bare pointers and takes no length.
struct SigningKey
{
    QByteArray publicKey = QByteArray(crypto_sign_PUBLICKEYBYTES, 0);
    QByteArray secretKey = QByteArray(crypto_sign_SECRETKEYBYTES, 0);
    SigningKey()
    {
        // sodium_init returns 1 when the library is already set up, which happens from the second
        // SigningKey on, so the check is for "not negative" and not for zero.
        EXPECT_GE(sodium_init(), 0);
        crypto_sign_keypair(reinterpret_cast<unsigned char*>(publicKey.data()),
                            reinterpret_cast<unsigned char*>(secretKey.data()));
    }
    QString publicText() const { return QString::fromLatin1(publicKey.toBase64()); }
    QByteArray sign(const QByteArray& message) const
    {
        QByteArray sig(crypto_sign_BYTES, 0);
        // The null pointer is the optional output for the signature's length; a detached signature
        // fills the crypto_sign_BYTES allocated above.
        crypto_sign_detached(reinterpret_cast<unsigned char*>(sig.data()), nullptr,
                             reinterpret_cast<const unsigned char*>(message.constData()),
                             message.size(),
                             reinterpret_cast<const unsigned char*>(secretKey.constData()));
        return sig;
    }
};

const UpdatePolicy kShipped{.devUpdates = false};
const UpdatePolicy kDev{.devUpdates = true};

} // namespace

TEST(UpdateVerifyTest, OutcomeTable)
{
    QTemporaryDir dir;
    const QString path = dir.filePath("Setup.exe");
    // 16 bytes repeated 100,000 times make 1.6 MB, so the file's hash is taken over far more than
    // a small read buffer holds.
    const QByteArray body = QByteArray("installer bytes ").repeated(100'000);
    {
        // The inner block closes the file, and so flushes it, before sha256OfFile reads it back.
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(body);
    }
    const QByteArray digest = QCryptographicHash::hash(body, QCryptographicHash::Sha256);
    const QString hex = QString::fromLatin1(digest.toHex());
    ASSERT_EQ(sha256OfFile(path), digest);

    const SigningKey key;
    // What gets signed is the raw 32-byte digest, neither its hex text nor the file's content.
    const QByteArray sig = key.sign(digest);
    const QString sigText = QString::fromLatin1(sig.toBase64());
    // The 64 signature bytes take 88 characters in padded Base64 and 86 without the two equals
    // signs; this form also uses the URL alphabet. Both forms must be accepted.
    const QString sigUrlSafe = QString::fromLatin1(
        sig.toBase64(QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals));
    // The same key signing the whole file is not the signature of the digest.
    const QString sigOfFile = QString::fromLatin1(key.sign(body).toBase64());
    // Valid Base64 that decodes to one byte less than a public key needs, so it has to be turned
    // down for its length.
    const QString shortKey = QString::fromLatin1(key.publicKey.left(31).toBase64());
    const QString otherKey = SigningKey().publicText();

    struct Case
    {
        const char* name;
        QString sha;
        QString publicKey;
        std::optional<QString> signature;
        UpdatePolicy policy;
        VerifyOutcome outcome;
    };
    // Rows start from the correct hex, key and signature and spoil what their name says. An absent
    // or blank signature is missingSignature, while one that is there but can't be decoded, has 63
    // bytes or doesn't match is badSignature. A blank key passes under kDev alone, and the last
    // row shows that even then the checksum is still judged.
    const std::vector<Case> cases = {
        {"signed", hex, key.publicText(), sigText, kShipped, VerifyOutcome::signedOk},
        {"upper case, spaces", "  " + hex.toUpper() + " ", key.publicText(), sigText, kShipped,
         VerifyOutcome::signedOk},
        {"odd length", hex.left(63), key.publicText(), sigText, kShipped, VerifyOutcome::badHash},
        {"a g in it", "g" + hex.mid(1), key.publicText(), sigText, kShipped,
         VerifyOutcome::badHash},
        {"no checksum", "", key.publicText(), sigText, kShipped, VerifyOutcome::badHash},
        {"other checksum", QString(64, u'0'), key.publicText(), sigText, kShipped,
         VerifyOutcome::badHash},
        {"URL-safe unpadded", hex, key.publicText(), sigUrlSafe, kShipped, VerifyOutcome::signedOk},
        {"missing signature", hex, key.publicText(), std::nullopt, kShipped,
         VerifyOutcome::missingSignature},
        {"blank signature", hex, key.publicText(), QStringLiteral("  "), kShipped,
         VerifyOutcome::missingSignature},
        {"garbage signature", hex, key.publicText(), QStringLiteral("*not base64*"), kShipped,
         VerifyOutcome::badSignature},
        {"short signature", hex, key.publicText(), QString::fromLatin1(sig.left(63).toBase64()),
         kShipped, VerifyOutcome::badSignature},
        {"signature of the file", hex, key.publicText(), sigOfFile, kShipped,
         VerifyOutcome::badSignature},
        {"other key", hex, otherKey, sigText, kShipped, VerifyOutcome::badSignature},
        {"31-byte key", hex, shortKey, sigText, kShipped, VerifyOutcome::badSignature},
        {"blank key, shipped build", hex, "", sigText, kShipped, VerifyOutcome::badSignature},
        {"blank key, developer build", hex, " ", std::nullopt, kDev, VerifyOutcome::unsignedOk},
        {"bad checksum beats blank key", hex.left(10), "", std::nullopt, kDev,
         VerifyOutcome::badHash},
    };
    for (const auto& c : cases)
        EXPECT_EQ(verifyReleaseFile(path, c.publicKey, c.sha, c.signature, c.policy), c.outcome)
            << c.name;
}

TEST(UpdateVerifyTest, UnreadableFileThrows)
{
    // A blank checksum gives badHash when the file can be read, as in the table above, so this
    // throw shows that a read error is reported as such and not folded into an outcome.
    EXPECT_THROW(verifyReleaseFile("/nonexistent/Setup.exe", "", "", std::nullopt, kDev),
                 std::system_error);
}
