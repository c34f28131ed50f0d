// The DNS codec reads what any host on the network may send, so every
// bound is shown with a packet that breaks it, beside a well-formed answer.

#include "travel/dns_codec.h"

#include <gtest/gtest.h>

namespace {

namespace dns = ombla::dns;

// A packet written byte by byte, with the offsets tests point back to.
struct Packet
{
    // Its size is always the offset of the next byte to be written, which is the value compression
    // pointers need.
    QByteArray b;
    void u8(int v) { b += char(v); }
    // High byte first, the order DNS uses on the wire.
    void u16(int v)
    {
        u8(v >> 8);
        u8(v & 0xFF);
    }
    void u32(quint32 v)
    {
        u16(int(v >> 16));
        u16(int(v & 0xFFFF));
    }
    // Writes the fixed 12 bytes. The top bit of 0x8400 marks a response, and the last two counts
    // stay zero. The counts are only claims, so a test can promise more records than it writes.
    void header(int answers, int questions = 0)
    {
        u16(0x1234);
        u16(0x8400);
        u16(questions);
        u16(answers);
        u16(0);
        u16(0);
    }
    // Returns where the name starts, for later pointers. The encoder's result is used unchecked,
    // so n must be a name it accepts.
    int name(const QString& n)
    {
        const int at = int(b.size());
        b += *dns::encodeName(n);
        return at;
    }
    // Writes labels without any length check, unlike encodeName, so that tests can build names
    // that break the limits. The name ends in a pointer if one is given, otherwise in a zero byte.
    void labels(const QByteArrayList& parts, std::optional<int> pointer = std::nullopt)
    {
        for (const QByteArray& p : parts) {
            u8(int(p.size()));
            b += p;
        }
        if (pointer)
            u16(0xC000 | *pointer);
        else
            u8(0);
    }
    void pointer(int to) { u16(0xC000 | to); }
    // Type, class, ttl and the data length, then the caller writes the data.
    int rr(int type, int length)
    {
        u16(type);
        u16(0x8001);
        u32(120);
        // The length is whatever the caller claims; nothing compares it with the data that
        // follows.
        u16(length);
        return int(b.size());
    }
};

TEST(DnsCodec, ReadsAnAnnouncementWithCompressedNames)
{
    Packet p;
    p.header(4);
    const int service = p.name(QStringLiteral("_ombla._tcp.local"));
    // The data is a 2-byte pointer after the label "Blue Box", which takes one length byte and 8
    // characters.
    p.rr(dns::PTR, 2 + 9);
    const int instance = int(p.b.size());
    p.labels({"Blue Box"}, service);
    // This points at a name that itself ends in a pointer to the service, so reading it takes two
    // jumps.
    p.pointer(instance);
    QByteArray txt;
    for (const QByteArray& part : {QByteArray("role=satellite"), QByteArray("box=7")})
        txt += char(part.size()) + part;
    p.rr(dns::TXT, int(txt.size()));
    p.b += txt;
    p.pointer(instance);
    // Priority, weight and port take 6 bytes; the host takes 4 for "box", 6 for "local" and 1 for
    // the closing zero.
    p.rr(dns::SRV, 6 + 11);
    p.u16(0);
    p.u16(0);
    p.u16(8443);
    const int host = int(p.b.size());
    p.labels({"box", "local"});
    p.pointer(host);
    p.rr(dns::A, 4);
    p.u32(0xC0A80814);

    const auto m = dns::decode(p.b);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->id, 0x1234);
    EXPECT_TRUE(m->response);
    ASSERT_EQ(m->records.size(), 4);
    EXPECT_EQ(m->records[0].name, QStringLiteral("_ombla._tcp.local"));
    EXPECT_EQ(m->records[0].target, QStringLiteral("Blue Box._ombla._tcp.local"));
    EXPECT_EQ(m->records[0].klass, 1); // the cache-flush bit is not the class
    EXPECT_EQ(m->records[1].name, QStringLiteral("Blue Box._ombla._tcp.local"));
    EXPECT_EQ(m->records[1].texts, (QList<QByteArray>{"role=satellite", "box=7"}));
    EXPECT_EQ(m->records[2].port, 8443);
    EXPECT_EQ(m->records[2].target, QStringLiteral("box.local"));
    EXPECT_EQ(m->records[3].name, QStringLiteral("box.local"));
    EXPECT_EQ(m->records[3].address, QStringLiteral("192.168.8.20"));
}

TEST(DnsCodec, RejectsPacketsBeyondItsBounds)
{
    // The rest of the record is well formed and has no data, so a refusal can only come from the
    // name.
    const auto oneRecord = [](const std::function<void(Packet&)>& nameOf) {
        Packet p;
        p.header(1);
        nameOf(p);
        p.rr(99, 0);
        return p.b;
    };
    // The chain sits in the data of a first record; the second record's
    // name enters it at its far end.
    const auto chain = [](int jumps) {
        Packet p;
        p.header(2);
        p.name(QStringLiteral("x"));
        // The name "a" takes 3 bytes and each pointer 2. The second record's own pointer adds one
        // more jump, so chain(n) costs n + 1 jumps to read.
        const int length = 3 + 2 * jumps;
        p.rr(99, length);
        int last = p.name(QStringLiteral("a"));
        for (int i = 0; i < jumps; ++i) {
            const int at = int(p.b.size());
            p.pointer(last);
            last = at;
        }
        p.pointer(last);
        p.rr(99, 0);
        return p.b;
    };
    // Exactly kMaxJumps jumps, which must still decode; this shows that the longer chain below
    // fails by its length and not its form.
    ASSERT_TRUE(dns::decode(chain(dns::kMaxJumps - 1)).has_value());

    Packet longRdata;
    longRdata.header(1);
    longRdata.name(QStringLiteral("x"));
    // Claims 40 bytes of data, but only the 4 written next exist.
    longRdata.rr(dns::A, 40);
    longRdata.u32(1);

    Packet claimsTwo;
    claimsTwo.header(2);
    claimsTwo.name(QStringLiteral("x"));
    claimsTwo.rr(99, 0);

    // In the row with a label past the end, the label claims 5 bytes and 2 follow. Its literal is
    // split so that "ab" is not read as part of the hex escape, and the size is given because the
    // bytes contain zeros.
    const std::pair<const char*, QByteArray> rows[] = {
        {"forward pointer", oneRecord([](Packet& p) { p.pointer(int(p.b.size()) + 2); })},
        {"pointer to itself", oneRecord([](Packet& p) { p.pointer(int(p.b.size())); })},
        {"label of 64", oneRecord([](Packet& p) { p.labels({QByteArray(64, 'a')}); })},
        {"name over 255", oneRecord([](Packet& p) {
             // Each label is within its limit of 63, but with length bytes the four already take
             // 256.
             p.labels({QByteArray(63, 'a'), QByteArray(63, 'b'), QByteArray(63, 'c'),
                       QByteArray(63, 'd')});
         })},
        {"label past the end", QByteArray("\x12\x34\x84\0\0\0\0\x01\0\0\0\0\x05"
                                          "ab",
                                          15)},
        {"too many jumps", chain(dns::kMaxJumps + 1)},
        {"record data past the end", longRdata.b},
        {"fewer records than counted", claimsTwo.b},
        {"short header", QByteArray("\x12\x34\x84", 3)},
        {"reserved label kind", oneRecord([](Packet& p) { p.u8(0x40); })},
    };
    for (const auto& [name, packet] : rows) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(dns::decode(packet).has_value());
    }
}

TEST(DnsCodec, WritesOneQuestion)
{
    const QByteArray q = dns::encodeQuery(7, QStringLiteral("_ombla._tcp.local"), dns::PTR, true);
    const auto m = dns::decode(q);
    ASSERT_TRUE(m.has_value());
    EXPECT_EQ(m->id, 7);
    EXPECT_FALSE(m->response);
    EXPECT_TRUE(m->records.isEmpty());
    // The question starts after the 12-byte header; its name takes 7 + 5 + 6 bytes and a closing
    // zero, 19 in all.
    EXPECT_EQ(q.mid(12, 19), QByteArray("\x06_ombla\x04_tcp\x05local\0", 19));
    // Type 12 is PTR. The class is 1 with its top bit set, which in a multicast DNS question asks
    // for a unicast answer.
    EXPECT_EQ(q.right(4), QByteArray("\x00\x0c\x80\x01", 4));
    EXPECT_FALSE(dns::encodeName(QString(64, u'a')).has_value());
}

} // namespace
