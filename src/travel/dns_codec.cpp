/*
 * Builds one-question DNS queries and turns received packets into records, checking lengths and
 * offsets against the packet's size. decode reads the twelve header bytes, skips the questions and
 * passes one running offset through readRecord for each record, while Reader follows compressed
 * names. A single malformed record discards the whole message, but a type without a parser is kept
 * with its common fields alone.
 */
#include "travel/dns_codec.h"

#include <QHostAddress>

namespace ombla::dns {

namespace {

// Reads big-endian values at absolute offsets, which compression pointers need since they count
// from the packet's start. The numeric and name readers return false at the end of the data; slice
// does not check, so its caller must.
class Reader
{
public:
    explicit Reader(QByteArrayView data) : m_data(data) {}

    bool u8(qsizetype at, quint8& out) const
    {
        if (at < 0 || at >= m_data.size())
            return false;
        out = static_cast<quint8>(m_data[at]);
        return true;
    }
    bool u16(qsizetype at, quint16& out) const
    {
        quint8 a = 0, b = 0;
        if (!u8(at, a) || !u8(at + 1, b))
            return false;
        out = quint16((a << 8) | b);
        return true;
    }
    bool u32(qsizetype at, quint32& out) const
    {
        quint16 a = 0, b = 0;
        if (!u16(at, a) || !u16(at + 2, b))
            return false;
        out = (quint32(a) << 16) | b;
        return true;
    }

    // The name at `at`; `next` is the offset after its in-place part.
    bool name(qsizetype at, QString& out, qsizetype& next) const
    {
        QByteArray text;
        qsizetype pos = at;
        // Each pointer must go strictly before the label that holds it, so
        // the walk can never loop; the jump count bounds it further.
        qsizetype floor = at;
        int jumps = 0;
        qsizetype wire = 1; // the closing zero
        bool jumped = false;
        for (;;) {
            quint8 len = 0;
            if (!u8(pos, len))
                return false;
            // Two set top bits mark a pointer of 14 bits: C0 0C leads to offset 12, the first byte
            // after the header.
            if ((len & 0xC0) == 0xC0) {
                quint8 low = 0;
                if (!u8(pos + 1, low))
                    return false;
                const qsizetype target = ((len & 0x3F) << 8) | low;
                if (target >= floor || ++jumps > kMaxJumps)
                    return false;
                // What follows the name in the packet starts after the first pointer, wherever
                // later jumps lead.
                if (!jumped)
                    next = pos + 2;
                jumped = true;
                floor = target;
                pos = target;
                continue;
            }
            if (len & 0xC0)
                return false; // the reserved label kinds
            if (len == 0) {
                if (!jumped)
                    next = pos + 1;
                break;
            }
            if (len > kMaxLabel || pos + 1 + len > m_data.size())
                return false;
            // Counts the expanded name, so labels reached through pointers also use up the 255
            // bytes.
            wire += 1 + len;
            if (wire > kMaxName)
                return false;
            if (!text.isEmpty())
                text += '.';
            text += m_data.sliced(pos + 1, len).toByteArray();
            pos += 1 + len;
        }
        out = QString::fromUtf8(text);
        return true;
    }

    qsizetype size() const { return m_data.size(); }
    QByteArrayView slice(qsizetype at, qsizetype n) const { return m_data.sliced(at, n); }

private:
    QByteArrayView m_data;
};

bool readRecord(const Reader& r, qsizetype& pos, Record& rec)
{
    qsizetype next = 0;
    if (!r.name(pos, rec.name, next))
        return false;
    quint16 klass = 0, length = 0;
    if (!r.u16(next, rec.type) || !r.u16(next + 2, klass) || !r.u32(next + 4, rec.ttl) ||
        !r.u16(next + 8, length))
        return false;
    rec.klass = klass & 0x7FFF;
    // The fixed part after the name is ten bytes: type 2, class 2, ttl 4, length 2.
    const qsizetype data = next + 10;
    if (data + length > r.size())
        return false;
    // Moves past the data before parsing it, so the next record starts right even for an unknown
    // type, and pos serves the cases below as their limit.
    pos = data + length;
    switch (rec.type) {
    case PTR: {
        qsizetype after = 0;
        // A pointer may lead back out of the data; just the part written in place must end within
        // it.
        return r.name(data, rec.target, after) && after <= pos;
    }
    case SRV: {
        qsizetype after = 0;
        // Priority and weight take four bytes, the port two and a name at least one, hence 7.
        return length >= 7 && r.u16(data + 4, rec.port) && r.name(data + 6, rec.target, after) &&
               after <= pos;
    }
    case TXT: {
        qsizetype at = data;
        while (at < pos) {
            quint8 n = 0;
            if (!r.u8(at, n) || at + 1 + n > pos)
                return false;
            rec.texts.append(r.slice(at + 1, n).toByteArray());
            at += 1 + n;
        }
        return true;
    }
    case A: {
        quint32 v = 0;
        if (length != 4 || !r.u32(data, v))
            return false;
        rec.address = QHostAddress(v).toString();
        return true;
    }
    default:
        return true;
    }
}

} // namespace

// Writes each label after its length, so "_ombla._tcp.local" becomes 7 + 5 + 6 + 1 = 19 bytes.
// Empty labels are skipped, so a trailing dot changes nothing.
std::optional<QByteArray> encodeName(const QString& name)
{
    QByteArray out;
    for (const QString& label : name.split(u'.', Qt::SkipEmptyParts)) {
        const QByteArray bytes = label.toUtf8();
        if (bytes.size() > kMaxLabel)
            return std::nullopt;
        out += char(bytes.size());
        out += bytes;
    }
    out += '\0';
    if (out.size() > kMaxName)
        return std::nullopt;
    return out;
}

// Gives an empty array when the name cannot be encoded, so callers must test for that before
// sending.
QByteArray encodeQuery(quint16 id, const QString& name, quint16 type, bool unicastAnswer)
{
    const auto wire = encodeName(name);
    if (!wire)
        return {};
    QByteArray out;
    auto put16 = [&out](quint16 v) {
        out += char(v >> 8);
        out += char(v & 0xFF);
    };
    put16(id);
    put16(0); // a standard query
    put16(1); // one question
    put16(0);
    put16(0);
    put16(0);
    out += *wire;
    put16(type);
    put16(unicastAnswer ? 0x8001 : 0x0001);
    return out;
}

std::optional<Message> decode(QByteArrayView packet)
{
    const Reader r(packet);
    quint16 id = 0, flags = 0, qd = 0, an = 0, ns = 0, ar = 0;
    if (!r.u16(0, id) || !r.u16(2, flags) || !r.u16(4, qd) || !r.u16(6, an) || !r.u16(8, ns) ||
        !r.u16(10, ar))
        return std::nullopt;
    // Checked before anything is parsed, so the header's counts cannot ask for more than 256
    // entries; questions count too.
    if (qd + an + ns + ar > kMaxRecords)
        return std::nullopt;
    Message m;
    m.id = id;
    m.response = flags & 0x8000;
    qsizetype pos = 12;
    for (int i = 0; i < qd; ++i) {
        QString ignored;
        qsizetype next = 0;
        if (!r.name(pos, ignored, next) || next + 4 > r.size())
            return std::nullopt;
        pos = next + 4;
    }
    for (int i = 0; i < an + ns + ar; ++i) {
        Record rec;
        if (!readRecord(r, pos, rec))
            return std::nullopt;
        m.records.append(std::move(rec));
    }
    return m;
}

} // namespace ombla::dns
