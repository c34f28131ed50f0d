#include "travel/mdns_querier.h"

#include "core/scheduler.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

#include <algorithm>
#include <stdexcept>

namespace ombla {

struct MdnsQuerier::Inbox
{
    bool open = false;
    QString name;
    quint16 type = 0;
    int datagrams = 0;
    QList<dns::Record> records;
};

MdnsQuerier::MdnsQuerier(Options options)
    : m_options(std::move(options)), m_inbox(std::make_shared<Inbox>())
{}

MdnsQuerier::~MdnsQuerier()
{
    stop();
}

void MdnsQuerier::start()
{
    stop();
    m_socket = std::make_unique<QUdpSocket>();
    // Address reuse on, port reuse off: a free port of our own.
    if (!m_socket->bind(QHostAddress::AnyIPv4, 0, QAbstractSocket::ShareAddress)) {
        const QString why = m_socket->errorString();
        m_socket.reset();
        throw std::runtime_error("cannot bind the mDNS socket: " + why.toStdString());
    }
    m_socket->setSocketOption(QAbstractSocket::MulticastTtlOption, m_options.multicastTtl);
    QObject::connect(m_socket.get(), &QUdpSocket::readyRead, m_socket.get(), [this]() { drain(); });
}

void MdnsQuerier::stop()
{
    if (m_socket) {
        m_socket->close();
        m_socket.reset();
    }
    m_inbox->open = false;
}

void MdnsQuerier::drain()
{
    Inbox& in = *m_inbox;
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram(9000);
        if (!in.open || ++in.datagrams > kMaxDatagramsPerQuestion)
            continue;
        const auto message = dns::decode(datagram.data());
        if (!message || !message->response)
            continue;
        for (const dns::Record& r : message->records) {
            if (in.records.size() >= kMaxRecordsPerQuestion)
                break;
            if (r.type != in.type || r.name.compare(in.name, Qt::CaseInsensitive) != 0)
                continue;
            // A responder repeats its answer; ttl aside it is the same record.
            const bool seen =
                std::any_of(in.records.begin(), in.records.end(), [&r](const dns::Record& k) {
                    return k.target == r.target && k.port == r.port && k.texts == r.texts &&
                           k.address == r.address;
                });
            if (!seen)
                in.records.append(r);
        }
    }
}

QCoro::Task<QList<dns::Record>> MdnsQuerier::ask(QString name, quint16 type, qint64 windowMs)
{
    if (!m_socket)
        throw std::runtime_error("the mDNS socket is not started");
    const QByteArray query = dns::encodeQuery(m_nextId++, name, type);
    if (query.isEmpty())
        throw std::runtime_error("the name cannot be asked for");
    // A fresh inbox per question: a late answer to an earlier one is kept
    // out by its name and type.
    auto inbox = std::make_shared<Inbox>();
    inbox->open = true;
    inbox->name = name;
    inbox->type = type;
    m_inbox = inbox;
    if (m_socket->writeDatagram(query, m_options.destination, m_options.port) < 0)
        throw std::runtime_error("cannot send the mDNS question: " +
                                 m_socket->errorString().toStdString());
    co_await sleep(windowMs);
    // The socket may have gone with its querier meanwhile; the inbox is ours.
    inbox->open = false;
    co_return inbox->records;
}

} // namespace ombla
