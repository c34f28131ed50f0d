// Tickets as the home server signs them and the range header as peers send
// it: every refusal a forged, stale or misdirected ticket must meet, and the
// byte ranges the share answers on a small file.
#include "peers/lan_ticket.h"

#include "core/json.h"

#include <QMessageAuthenticationCode>

#include <gtest/gtest.h>

using namespace ombla;

namespace {

const QByteArray kSecret = QByteArray::fromHex("00112233445566778899aabbccddeeff0102030405060708");
constexpr qint64 kNowMs = 1'800'000'000'500; // half a second into 1800000000
constexpr qint64 kNowS = 1'800'000'000;

// Uses the URL alphabet, with - and _ in place of + and /. Padding is left out unless asked for,
// so that tests can also build the padded forms.
QByteArray b64(const QByteArray& bytes, bool padded = false)
{
    QByteArray::Base64Options opts = QByteArray::Base64UrlEncoding;
    if (!padded)
        opts |= QByteArray::OmitTrailingEquals;
    return bytes.toBase64(opts);
}

// A ticket over the payload text exactly as given, signed with the key.
QString mint(const QByteArray& payloadText, const QByteArray& key = kSecret, bool padSig = false)
{
    const QByteArray payload = b64(payloadText);
    // The MAC covers the base64 text of the payload, not the JSON bytes under it. The ticket is
    // that text, a dot, and the MAC in base64.
    const QByteArray mac =
        QMessageAuthenticationCode::hash(payload, key, QCryptographicHash::Sha256);
    return QString::fromLatin1(payload + '.' + b64(mac, padSig));
}

// The last fields come from extra, so a row can leave out or change v and u while the rest stays
// valid.
QByteArray body(qint64 d, qint64 f, qint64 exp, const char* extra = R"("v":1,"u":3)")
{
    return QStringLiteral(R"({"d":%1,"f":%2,"exp":%3,%4})")
        .arg(d)
        .arg(f)
        .arg(exp)
        .arg(QString::fromLatin1(extra))
        .toUtf8();
}

TEST(LanTicket, VerifiesOnlyTheSignedDeviceFileAndTime)
{
    struct Row
    {
        const char* name;
        QString ticket;
        qint64 device;
        qint64 file;
        bool valid;
    };
    const QString good = mint(body(4, 8, kNowS + 1));
    const QString goodTail = good.mid(good.indexOf('.'));
    // The expiry must lie after the current time: at 1800000000.5 s a ticket with exp 1800000000
    // is refused and one with 1800000001 passes. Fractions are cut, not rounded, so v 1.9 reads as
    // 1 and d 4.5 as 4. An exp of 1e300 does not fit 64 bits and is refused.
    const Row rows[] = {
        {"valid a second before expiry", good, 4, 8, true},
        {"expires this second", mint(body(4, 8, kNowS)), 4, 8, false},
        {"file 8 asked for 9", good, 4, 9, false},
        {"another device", good, 5, 8, false},
        {"padded signature", mint(body(4, 8, kNowS + 1), kSecret, true), 4, 8, false},
        {"another key", mint(body(4, 8, kNowS + 1), QByteArray("other")), 4, 8, false},
        {"no u", mint(body(4, 8, kNowS + 1, R"("v":1)")), 4, 8, false},
        {"v 2", mint(body(4, 8, kNowS + 1, R"("v":2,"u":3)")), 4, 8, false},
        {"u as text", mint(body(4, 8, kNowS + 1, R"("v":1,"u":"3")")), 4, 8, false},
        {"fractions are cut", mint(R"({"v":1.9,"u":3,"d":4.5,"f":8.2,"exp":1800000001.7})"), 4, 8,
         true},
        {"exp out of range", mint(R"({"v":1,"u":3,"d":4,"f":8,"exp":1e300})"), 4, 8, false},
        {"not an object", mint("[1,2]"), 4, 8, false},
        {"not JSON", mint("{\"v\":1,"), 4, 8, false},
        {"not UTF-8", mint("{\"v\":1,\"u\":3,\"d\":4,\"f\":8,\"exp\":1800000001,\"x\":\"\xff\"}"),
         4, 8, false},
        {"no dot", good.left(good.indexOf('.')), 4, 8, false},
        {"dot first", goodTail, 4, 8, false},
        {"empty", QString(), 4, 8, false},
        {"payload tampered", QStringLiteral("A") + good.mid(1), 4, 8, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const auto t = LanTicket::verify(kSecret, row.ticket, row.device, row.file, kNowMs);
        EXPECT_EQ(t.has_value(), row.valid);
        // The row with fractions passes through here too, so its exp of 1800000001.7 must come out
        // as 1800000001.
        if (t && row.valid)
            EXPECT_EQ(*t, (LanTicket{4, 8, kNowS + 1}));
    }
}

TEST(LanTicket, SignsThePayloadAsWrittenNotItsDecodedForm)
{
    // The same JSON written padded and unpadded: each is signed as written,
    // so a signature made over one text does not carry to the other.
    QByteArray json = body(4, 8, kNowS + 60);
    // A length that base64 pads.
    if (json.size() % 3 == 0)
        json.append(' ');
    const QByteArray padded = b64(json, true);
    ASSERT_TRUE(padded.endsWith('='));
    const QByteArray mac =
        QMessageAuthenticationCode::hash(padded, kSecret, QCryptographicHash::Sha256);
    const QString asWritten = QString::fromLatin1(padded + '.' + b64(mac));
    // Padding is accepted in the payload, but not in the signature, as the row "padded signature"
    // above shows.
    EXPECT_TRUE(LanTicket::verify(kSecret, asWritten, 4, 8, kNowMs));
    const QString moved = QString::fromLatin1(b64(json) + '.' + b64(mac));
    EXPECT_FALSE(LanTicket::verify(kSecret, moved, 4, 8, kNowMs));

    // A key longer than a hash block is hashed first, as HMAC prescribes.
    const QByteArray longKey(100, 'k');
    // SHA-256 works on blocks of 64 bytes, so a key of 100 bytes takes the path where it is hashed
    // first.
    EXPECT_TRUE(LanTicket::verify(longKey, mint(json, longKey), 4, 8, kNowMs));
}

TEST(LanTicket, Base64urlIsStrict)
{
    // The characters _, - and 8 stand for 63, 62 and 60. Their 18 bits give the bytes ff and ef,
    // with two zero bits left over.
    EXPECT_EQ(LanTicket::_unb64(QStringLiteral("_-8")), QByteArray("\xff\xef", 2));
    EXPECT_EQ(LanTicket::_unb64(QStringLiteral("YQ")), QByteArray("a"));
    EXPECT_EQ(LanTicket::_unb64(QStringLiteral("YQ==")), QByteArray("a"));
    // In turn: the standard alphabet, a space, data after padding, a lone character whose 6 bits
    // cannot fill a byte, and a letter outside ASCII.
    for (const char* bad : {"/+8", "Y Q", "YQ=a", "Y", "é"})
        EXPECT_FALSE(LanTicket::_unb64(QString::fromUtf8(bad))) << bad;
    EXPECT_TRUE(LanTicket::_equal(QStringLiteral("abc"), QStringLiteral("abc")));
    EXPECT_FALSE(LanTicket::_equal(QStringLiteral("abc"), QStringLiteral("abd")));
    EXPECT_FALSE(LanTicket::_equal(QStringLiteral("abc"), QStringLiteral("abc=")));
}

// Both ends of a range are inclusive, so 1000 bytes run from 0 to 999. An end beyond the file is
// cut to 999, and a suffix longer than the file starts at 0. A start at or beyond the length gives
// the unsatisfiable marker, which is distinct from no range at all. Blanks are allowed only around
// the whole header.
TEST(LanRange, ReadsOneBytesRange)
{
    struct Row
    {
        const char* header;
        qint64 length;
        std::optional<LanRange> want;
    };
    const auto R = [](qint64 a, qint64 b) { return std::optional<LanRange>(LanRange{a, b}); };
    const std::optional<LanRange> none;
    const auto past = std::optional<LanRange>(LanRange::unsatisfiableMarker());
    const Row rows[] = {
        {"bytes=0-", 1000, R(0, 999)},
        {"bytes=500-2000", 1000, R(500, 999)},
        {"bytes=-200", 1000, R(800, 999)},
        {"bytes=-5000", 1000, R(0, 999)},
        {"bytes=1000-", 1000, past},
        {"bytes=999-999", 1000, R(999, 999)},
        {"bytes=600-500", 1000, none},
        {"bytes=-0", 1000, none},
        {"bytes=-", 1000, none},
        {"bytes=0-99,200-299", 1000, none},
        {"  bytes=10-19\t", 1000, R(10, 19)},
        {"Bytes=0-", 1000, none},
        {"bytes= 0-9", 1000, none},
        {"bytes=0 -9", 1000, none},
        {"items=0-9", 1000, none},
        {"bytes=0-", 0, none},
        {"bytes=-1", 0, none},
        {"bytes=99999999999999999999-", 0, none},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.header);
        EXPECT_EQ(parseRange(QByteArray(row.header), row.length), row.want);
    }
    EXPECT_EQ(parseRange(std::nullopt, 1000), none);
}

// Twenty nines exceed the largest qint64, about 9.2e18, in each of the three positions. With
// length 0 the first of these headers gives no range instead of throwing, as the last row above
// shows.
TEST(LanRange, ANumberTooLongFailsTheAnswerInsteadOfWrapping)
{
    for (const char* h : {"bytes=99999999999999999999-", "bytes=0-99999999999999999999",
                          "bytes=-99999999999999999999"})
        EXPECT_THROW(parseRange(QByteArray(h), 1000), RangeOverflow) << h;
}

} // namespace
