// The pin is taken from the certificate's own DER bytes, so it must agree
// with openssl for every key type and certificate version a box may have,
// and a damaged certificate must give no pin at all rather than a pin of
// whatever bytes the walk happened to land on.

#include "api/connection_policy.h"
#include "api/key_pin.h"

#include <QFile>
#include <QSslCertificate>

#include <gtest/gtest.h>

namespace {

// Made with openssl req -x509 (version 3) and openssl x509 -req (version
// 1); the pins are openssl x509 -pubkey | openssl pkey -pubin -outform der
// | openssl dgst -sha256 -binary | base64.
struct Fixture
{
    const char* file;
    const char* pin;
};
constexpr Fixture kFixtures[] = {
    {"ec-v1.der", "QAY6+dp17RdlnGa3JTuxpDoUQMfeWrN39JY2I5juvFk="},
    {"ec-v3.der", "QAY6+dp17RdlnGa3JTuxpDoUQMfeWrN39JY2I5juvFk="},
    {"rsa-v1.der", "sx/DKfD/C+WiyhHUqhMPqmZuH7MUMRZOurEIOBsRHqo="},
    {"rsa-v3.der", "sx/DKfD/C+WiyhHUqhMPqmZuH7MUMRZOurEIOBsRHqo="},
};

QByteArray fixture(const char* name)
{
    QFile f(qEnvironmentVariable("OMBLA_SOURCE_DIR") + QStringLiteral("/tests/fixtures/pins/") +
            QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    return f.readAll();
}

TEST(DerPin, MatchesOpensslForEveryVersionAndKeyType)
{
    for (const auto& row : kFixtures) {
        SCOPED_TRACE(row.file);
        const QByteArray der = fixture(row.file);
        ASSERT_FALSE(der.isEmpty()) << "fixture missing; is OMBLA_SOURCE_DIR set?";
        const auto pin = ombla::spkiPinOfDer(der);
        ASSERT_TRUE(pin.has_value());
        EXPECT_EQ(pin->toStdString(), row.pin);
        EXPECT_EQ(pin->size(), 44);
        EXPECT_TRUE(pin->endsWith(u'='));
        // The certificate form the TLS checks see gives the same pin.
        const QSslCertificate cert(der, QSsl::Der);
        EXPECT_EQ(ombla::spkiPin(cert).toStdString(), row.pin);
    }
}

TEST(DerPin, DamagedCertificatesGiveNoPin)
{
    const QByteArray good = fixture("ec-v3.der");
    ASSERT_FALSE(good.isEmpty());

    QByteArray indefinite = good;
    indefinite[1] = char(0x80);
    QByteArray tooLong = good;
    tooLong[1] = char(0x85);
    // The subject is the second CN=box.local; cut inside its text.
    const qsizetype subject = good.indexOf("box.local", good.indexOf("box.local") + 1);
    ASSERT_GT(subject, 0);
    const QByteArray cut = good.left(subject + 4);
    QByteArray notSequence = good;
    notSequence[0] = char(0x31);

    const std::pair<const char*, QByteArray> rows[] = {
        {"length 0x80", indefinite}, {"length 0x85", tooLong},
        {"cut in subject", cut},     {"not a sequence", notSequence},
        {"empty", QByteArray()},     {"one byte", QByteArray("\x30", 1)},
    };
    for (const auto& [name, der] : rows) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(ombla::spkiPinOfDer(der).has_value());
    }
    EXPECT_TRUE(ombla::spkiPin(QSslCertificate(cut, QSsl::Der)).isEmpty());
}

TEST(DerPin, HeaderReadsShortAndLongLengths)
{
    struct Row
    {
        QByteArray bytes;
        std::optional<std::pair<qsizetype, qsizetype>> headerAndContent;
    };
    const Row rows[] = {
        {QByteArray::fromHex("3005"), std::pair<qsizetype, qsizetype>{2, 5}},
        {QByteArray::fromHex("3081c8"), std::pair<qsizetype, qsizetype>{3, 0xc8}},
        {QByteArray::fromHex("308201ff"), std::pair<qsizetype, qsizetype>{4, 0x1ff}},
        {QByteArray::fromHex("308401000000"), std::pair<qsizetype, qsizetype>{6, 0x1000000}},
        {QByteArray::fromHex("3080"), std::nullopt},
        {QByteArray::fromHex("30850000000001"), std::nullopt},
        {QByteArray::fromHex("308201"), std::nullopt}, // length bytes past the end
        {QByteArray::fromHex("30"), std::nullopt},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.bytes.toHex().toStdString());
        const auto h = ombla::der::header(row.bytes, 0);
        ASSERT_EQ(h.has_value(), row.headerAndContent.has_value());
        if (h) {
            EXPECT_EQ(h->tag, 0x30);
            EXPECT_EQ(h->headerLength, row.headerAndContent->first);
            EXPECT_EQ(h->contentLength, row.headerAndContent->second);
        }
    }
}

} // namespace
