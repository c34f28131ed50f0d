#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace ombla::dns {

enum Type : quint16 { A = 1, PTR = 12, TXT = 16, SRV = 33 };

struct Record
{
    QString name;
    quint16 type = 0;
    quint16 klass = 0; // without the cache-flush bit
    quint32 ttl = 0;
    // By type: PTR and SRV targets, SRV port, TXT strings, A address text.
    QString target;
    quint16 port = 0;
    QList<QByteArray> texts;
    QString address;
    bool operator==(const Record&) const = default;
};

struct Message
{
    quint16 id = 0;
    bool response = false;
    // Answers, authority and additional records, in packet order.
    QList<Record> records;
};

// Limits on what a peer may send; a packet beyond them is rejected whole.
inline constexpr int kMaxLabel = 63;
inline constexpr int kMaxName = 255;
inline constexpr int kMaxJumps = 16;
inline constexpr int kMaxRecords = 256;

// One question for `name` ("_ombla._tcp.local"), class IN; the top bit of
// the class asks for a unicast answer.
QByteArray encodeQuery(quint16 id, const QString& name, quint16 type, bool unicastAnswer = false);

// The records of a packet; none for a packet that breaks any bound: a label
// over 63 bytes, a name over 255, a compression pointer that does not point
// backwards or more than kMaxJumps of them, or any length past the end.
std::optional<Message> decode(QByteArrayView packet);

// The DNS wire form of a name (labels and the closing zero); none for a
// name whose labels or total length break the bounds.
std::optional<QByteArray> encodeName(const QString& name);

} // namespace ombla::dns
