#pragma once

#include "travel/dns_codec.h"

#include <QHostAddress>
#include <QList>
#include <QString>

#include <memory>

#include <qcoro/qcorotask.h>

class QUdpSocket;

namespace ombla {

// A one-shot multicast DNS querier: its own IPv4 socket on a port of its
// own, so responders answer it by unicast (RFC 6762, 5.1 and 6.7). The
// destination is the mDNS group unless a test aims it at a responder of
// its own.
class MdnsQuerier
{
public:
    struct Options
    {
        QHostAddress destination{QStringLiteral("224.0.0.251")};
        quint16 port = 5353;
        int multicastTtl = 1;
    };

    explicit MdnsQuerier(Options options);
    ~MdnsQuerier();
    MdnsQuerier(const MdnsQuerier&) = delete;
    MdnsQuerier& operator=(const MdnsQuerier&) = delete;

    // Binds the socket; throws std::runtime_error when it cannot.
    void start();
    void stop();

    // Sends one question and gathers, for windowMs, the records of that
    // name and type found in the answers that arrive, in arrival order
    // (duplicates dropped, at most kMaxRecordsPerQuestion). Throws when the
    // question cannot be sent.
    QCoro::Task<QList<dns::Record>> ask(QString name, quint16 type, qint64 windowMs);

    static constexpr int kMaxRecordsPerQuestion = 64;
    // Datagrams read per question at most; the rest are read and dropped.
    static constexpr int kMaxDatagramsPerQuestion = 512;

private:
    struct Inbox;
    void drain();

    Options m_options;
    std::unique_ptr<QUdpSocket> m_socket;
    std::shared_ptr<Inbox> m_inbox;
    quint16 m_nextId = 1;
};

} // namespace ombla
