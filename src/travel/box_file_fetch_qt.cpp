#include "travel/box_file_fetch.h"

// The connection through QSslSocket on a thread of its own: the form for
// platforms where the fetch does not drive OpenSSL over a socket of its own
// (box_file_fetch.cpp), the same fetch a little slower.
#if !OMBLA_BOX_FETCH_OPENSSL

#include "api/connection_policy.h"
#include "api/http_client.h"

#include <QMetaObject>
#include <QSslCertificate>
#include <QSslSocket>
#include <QThread>
#include <QUrl>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <utility>

namespace ombla {

// ---- the connection's thread ---------------------------------------------------

// The socket and all that touches it, on the fetch's own thread. It reads
// the socket only while what it has passed on and the reader has not taken
// stays under the bound, and reports to the fetch on the event loop by
// posted calls, which a fetch that is gone drops.
class BoxFileFetch::Link final : public QObject
{
public:
    Link(std::weak_ptr<BoxFileFetch> owner, QString pin, QByteArray wire, qint64 bound)
        : m_owner(std::move(owner)), m_pin(std::move(pin)), m_wire(std::move(wire)),
          m_bound(bound)
    {}

    void open(const QString& host, quint16 port)
    {
        m_socket = new QSslSocket(this);
        // The pin is the one check, made in onEncrypted for every
        // certificate, whether or not the platform trusts it.
        m_socket->setPeerVerifyMode(QSslSocket::VerifyNone);
        m_socket->setReadBufferSize(m_bound);
        connect(m_socket, &QSslSocket::encrypted, this, [this]() { onEncrypted(); });
        connect(m_socket, &QSslSocket::readyRead, this, [this]() { queuePull(); });
        connect(m_socket, &QSslSocket::errorOccurred, this, [this]() { onError(); });
        connect(m_socket, &QSslSocket::disconnected, this, [this]() {
            m_remoteClosed = true;
            queuePull();
        });
        m_socket->connectToHostEncrypted(host, port);
    }

    // The reader took n bytes of what was passed on.
    void taken(qint64 n)
    {
        m_handed -= n;
        pull();
    }

    void abort()
    {
        m_stopped = true;
        if (m_socket)
            m_socket->abort();
    }

private:
    void post(std::function<void(BoxFileFetch&)> f) { BoxFileFetch::postTo(m_owner, std::move(f)); }

    void onEncrypted()
    {
        // Before any byte of the request: a key other than the pinned one
        // never sees the box token.
        const QString got = spkiPin(m_socket->peerCertificate());
        if (m_pin.isEmpty() || got.isEmpty() || got != m_pin) {
            stop(QStringLiteral("The box's key is not the pinned one"));
            return;
        }
        m_socket->write(m_wire);
        post([](BoxFileFetch& fetch) { fetch.onEncrypted(); });
        queuePull();
    }

    void onError()
    {
        if (m_socket->error() == QAbstractSocket::RemoteHostClosedError) {
            m_remoteClosed = true;
            queuePull();
            return;
        }
        // What came before the failure goes first: a failure after the
        // last byte does not take the answer back.
        pull(true);
        stop(m_socket->errorString());
    }

    void stop(const QString& why)
    {
        if (m_stopped)
            return;
        m_stopped = true;
        post([why](BoxFileFetch& fetch) { fetch.fail(why); });
        // Not inside the socket's own signal: the abort is posted.
        QMetaObject::invokeMethod(
            this,
            [this]() {
                if (m_socket)
                    m_socket->abort();
            },
            Qt::QueuedConnection);
    }

    void queuePull()
    {
        // The socket reports every 4 KiB it decrypts; it is read once,
        // after the thread's event loop has let it take in all that has
        // come.
        if (m_pullQueued)
            return;
        m_pullQueued = true;
        QMetaObject::invokeMethod(this, [this]() { pull(); }, Qt::QueuedConnection);
    }

    void pull(bool all = false)
    {
        m_pullQueued = false;
        if (m_stopped || !m_socket)
            return;
        const qint64 held = m_socket->bytesAvailable();
        const qint64 n = all ? held : std::min(held, m_bound - m_handed);
        if (n > 0) {
            QByteArray piece = m_socket->read(n);
            m_handed += piece.size();
            post([piece](BoxFileFetch& fetch) mutable { fetch.onArrived(std::move(piece)); });
        }
        if (m_remoteClosed && !m_closeSent && m_socket->bytesAvailable() <= 0) {
            m_closeSent = true;
            post([](BoxFileFetch& fetch) { fetch.onClosed(); });
        }
    }

    std::weak_ptr<BoxFileFetch> m_owner;
    const QString m_pin;
    const QByteArray m_wire;
    const qint64 m_bound;
    QSslSocket* m_socket = nullptr;
    qint64 m_handed = 0; // passed on, not taken yet
    bool m_pullQueued = false;
    bool m_remoteClosed = false;
    bool m_closeSent = false;
    bool m_stopped = false; // failed or aborted: nothing more is read
};

// ---- the exchange --------------------------------------------------------------

BoxFileFetch::BoxFileFetch(Request request)
    : m_request(std::move(request)), m_answer(m_request.method)
{
    m_nothing.open(QIODevice::ReadOnly);
}

BoxFileFetch::~BoxFileFetch()
{
    // The link, and the socket with it, go as the thread ends; what it
    // posted after this is dropped.
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
}

void BoxFileFetch::connectSocket(const QString& host, quint16 port)
{
    m_thread = std::make_unique<QThread>();
    m_thread->setObjectName(QStringLiteral("box fetch"));
    m_link = new Link(weak_from_this(), m_request.pin, m_wire, m_request.bufferBytes);
    m_link->moveToThread(m_thread.get());
    QObject::connect(m_thread.get(), &QThread::finished, m_link, &QObject::deleteLater);
    m_thread->start();
    armConnect();
    QMetaObject::invokeMethod(
        m_link, [link = m_link, host, port]() { link->open(host, port); },
        Qt::QueuedConnection);
}

void BoxFileFetch::onArrived(QByteArray piece)
{
    m_arrived.push_back(std::move(piece));
    wake();
}

void BoxFileFetch::takeArrived()
{
    if (m_arrived.empty())
        return;
    QByteArray piece = std::move(m_arrived.front());
    m_arrived.pop_front();
    const qint64 n = piece.size();
    m_answer.push(std::move(piece));
    QMetaObject::invokeMethod(
        m_link, [link = m_link, n]() { link->taken(n); }, Qt::QueuedConnection);
}

void BoxFileFetch::abortLink()
{
    if (m_link)
        QMetaObject::invokeMethod(
            m_link, [link = m_link]() { link->abort(); }, Qt::QueuedConnection);
}

} // namespace ombla

#endif // !OMBLA_BOX_FETCH_OPENSSL
