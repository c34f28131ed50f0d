#include "travel/box_file_fetch.h"

// The connection driving OpenSSL over a POSIX socket of its own (poll and an
// eventfd to wake it); box_file_fetch_qt.cpp holds the form for other
// platforms.
#if OMBLA_BOX_FETCH_OPENSSL

#include "api/connection_policy.h"
#include "api/http_client.h"

#include "api/key_pin.h"

#include <QUrl>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <functional>
#include <stdexcept>
#include <utility>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>

namespace ombla {

// ---- the connection's thread ---------------------------------------------------

// The socket and its TLS session, driven on the fetch's own thread: it
// waits in poll() on the socket and on an eventfd that taken() and abort()
// signal from the event loop. It reads the socket only while what it has
// passed on and the reader has not taken stays under the bound, and
// reports to the fetch on the event loop by posted calls, which a fetch
// that is gone drops.
class BoxFileFetch::Link final
{
public:
    Link(std::weak_ptr<BoxFileFetch> owner, QByteArray host, quint16 port, QString pin,
         QByteArray wire, qint64 bound)
        : m_owner(std::move(owner)), m_host(std::move(host)), m_port(port), m_pin(pin.toLatin1()),
          m_wire(std::move(wire)), m_bound(std::max<qint64>(bound, 1)),
          m_wake(::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK))
    {}
    ~Link()
    {
        if (m_wake >= 0)
            ::close(m_wake);
    }
    Link(const Link&) = delete;
    Link& operator=(const Link&) = delete;

    // The thread's whole work: connect, shake hands, check the key, write
    // the request, then read until the box closes, a failure or abort().
    void run()
    {
        // A write to a connection the box reset raises SIGPIPE on this
        // thread, which would end the app; held pending here, the write
        // fails with EPIPE instead.
        sigset_t pipe;
        sigemptyset(&pipe);
        sigaddset(&pipe, SIGPIPE);
        pthread_sigmask(SIG_BLOCK, &pipe, nullptr);
        pthread_setname_np(pthread_self(), "box fetch");

        if (m_wake < 0) {
            stop(QStringLiteral("No event descriptor: ") + errnoText(errno));
            return;
        }
        Session s;
        if (!connectSocket(s) || !handshake(s) || !checkPin(s) || !writeRequest(s))
            return;
        post([](BoxFileFetch& fetch) { fetch.onEncrypted(); });
        readBody(s);
    }

    // The reader took pieces counted as n bytes.
    void taken(qint64 n)
    {
        m_handed.fetch_sub(n);
        if (m_takeWanted.exchange(false))
            signal();
    }

    void abort()
    {
        m_stopped.store(true);
        signal();
    }

private:
    // A piece is read into memory of half the bound, so the thread fills
    // one while the reader hands on the other. It is passed on full, or
    // as it stands once the reader has taken all before it: a piece each
    // time the socket runs dry made many small ones, each a posted call
    // and a write to the player, which held the event loop back.
    // What OpenSSL reads from the socket at once, a few records: fewer
    // reads of the socket than one per record.
    static constexpr size_t kReadAheadBytes = 64 * 1024;

    struct Session
    {
        int fd = -1;
        SSL_CTX* ctx = nullptr;
        SSL* ssl = nullptr;
        ~Session()
        {
            SSL_free(ssl);
            SSL_CTX_free(ctx);
            if (fd >= 0)
                ::close(fd);
        }
    };

    // The socket is ready, signal() was called, or the wait is over.
    enum class Ready { Yes, Signalled, Stopped, Failed };

    static QString errnoText(int error) { return QString::fromLocal8Bit(std::strerror(error)); }

    // The reason OpenSSL left on this thread's queue, or what the system
    // said.
    static QString tlsText(const char* what, int error)
    {
        QString text = QString::fromLatin1(what);
        if (const unsigned long e = ERR_get_error()) {
            char buffer[256];
            ERR_error_string_n(e, buffer, sizeof buffer);
            text += QStringLiteral(": ") + QString::fromLatin1(buffer);
        } else if (error != 0) {
            text += QStringLiteral(": ") + errnoText(error);
        }
        ERR_clear_error();
        return text;
    }

    void post(std::function<void(BoxFileFetch&)> f) { BoxFileFetch::postTo(m_owner, std::move(f)); }

    void signal()
    {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(m_wake, &one, sizeof one);
    }

    void stop(const QString& why)
    {
        if (m_stopped.exchange(true))
            return;
        post([why](BoxFileFetch& fetch) { fetch.fail(why); });
    }

    // Waits until the socket is ready for `events`, signal() or abort()
    // is called.
    Ready await(int fd, short events)
    {
        while (true) {
            if (m_stopped.load())
                return Ready::Stopped;
            pollfd fds[2] = {{m_wake, POLLIN, 0}, {fd, events, 0}};
            const int n = ::poll(fds, fd >= 0 ? 2 : 1, -1);
            if (n < 0) {
                if (errno == EINTR)
                    continue;
                stop(QStringLiteral("poll: ") + errnoText(errno));
                return Ready::Failed;
            }
            if (fds[0].revents != 0) {
                std::uint64_t count = 0;
                [[maybe_unused]] const auto r = ::read(m_wake, &count, sizeof count);
                if (m_stopped.load())
                    return Ready::Stopped;
                return Ready::Signalled;
            }
            if (fd >= 0 && fds[1].revents != 0)
                return Ready::Yes;
        }
    }

    bool connectSocket(Session& s)
    {
        addrinfo hints{};
        hints.ai_family = AF_UNSPEC;
        hints.ai_socktype = SOCK_STREAM;
        addrinfo* found = nullptr;
        const QByteArray service = QByteArray::number(m_port);
        if (const int e = ::getaddrinfo(m_host.constData(), service.constData(), &hints, &found)) {
            stop(QStringLiteral("Host not found: ") + QString::fromLocal8Bit(gai_strerror(e)));
            return false;
        }
        std::unique_ptr<addrinfo, void (*)(addrinfo*)> addresses(found, ::freeaddrinfo);
        int error = 0;
        for (const addrinfo* a = found; a; a = a->ai_next) {
            const int fd = ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                                    a->ai_protocol);
            if (fd < 0) {
                error = errno;
                continue;
            }
            if (::connect(fd, a->ai_addr, a->ai_addrlen) == 0 || errno == EINPROGRESS) {
                Ready ready = Ready::Signalled;
                while (ready == Ready::Signalled)
                    ready = await(fd, POLLOUT);
                if (ready != Ready::Yes) {
                    ::close(fd);
                    return false;
                }
                socklen_t length = sizeof error;
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &length) != 0)
                    error = errno;
                if (error == 0) {
                    const int on = 1;
                    ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
                    s.fd = fd;
                    return true;
                }
            } else {
                error = errno;
            }
            ::close(fd);
        }
        stop(error == ECONNREFUSED
                 ? QStringLiteral("Connection refused")
                 : QStringLiteral("No connection to the box: ") + errnoText(error));
        return false;
    }

    // What drive() answers when the wait on the socket ended instead.
    static constexpr int kWaitEnded = -1;

    // Runs one SSL call until it is done, waiting on the socket as OpenSSL
    // asks; the SSL error of a call that did not succeed.
    template <class Call> int drive(Session& s, Call call)
    {
        while (true) {
            ERR_clear_error();
            const int r = call();
            if (r > 0)
                return SSL_ERROR_NONE;
            const int e = SSL_get_error(s.ssl, r);
            short events = 0;
            if (e == SSL_ERROR_WANT_READ)
                events = POLLIN;
            else if (e == SSL_ERROR_WANT_WRITE)
                events = POLLOUT;
            else
                return e;
            const Ready ready = await(s.fd, events);
            if (ready != Ready::Yes && ready != Ready::Signalled)
                return kWaitEnded;
        }
    }

    bool handshake(Session& s)
    {
        s.ctx = SSL_CTX_new(TLS_client_method());
        if (!s.ctx) {
            stop(tlsText("No TLS context", 0));
            return false;
        }
        SSL_CTX_set_min_proto_version(s.ctx, TLS1_2_VERSION);
        // The pin is the one check, made in checkPin for every
        // certificate, whether or not the platform trusts it.
        SSL_CTX_set_verify(s.ctx, SSL_VERIFY_NONE, nullptr);
        // A box that closes without close_notify ends the connection as a
        // close does; the answer's framing tells whether it was whole.
        SSL_CTX_set_options(s.ctx, SSL_OP_IGNORE_UNEXPECTED_EOF);
        SSL_CTX_set_read_ahead(s.ctx, 1);
        SSL_CTX_set_default_read_buffer_len(s.ctx, kReadAheadBytes);
        s.ssl = SSL_new(s.ctx);
        if (!s.ssl || SSL_set_fd(s.ssl, s.fd) != 1) {
            stop(tlsText("No TLS session", 0));
            return false;
        }
        // A name goes in the handshake, never an address (RFC 6066, 3).
        in6_addr address;
        if (::inet_pton(AF_INET, m_host.constData(), &address) != 1 &&
            ::inet_pton(AF_INET6, m_host.constData(), &address) != 1)
            SSL_set_tlsext_host_name(s.ssl, m_host.constData());
        const int e = drive(s, [&] { return SSL_connect(s.ssl); });
        if (e == SSL_ERROR_NONE)
            return true;
        if (e != kWaitEnded)
            stop(tlsText("The TLS handshake failed", e == SSL_ERROR_SYSCALL ? errno : 0));
        return false;
    }

    // Before any byte of the request: a key other than the pinned one
    // never sees the box token.
    bool checkPin(Session& s)
    {
        QByteArray got;
        if (X509* cert = SSL_get1_peer_certificate(s.ssl)) {
            const int n = i2d_X509(cert, nullptr);
            if (n > 0) {
                QByteArray der(n, Qt::Uninitialized);
                auto* out = reinterpret_cast<unsigned char*>(der.data());
                if (i2d_X509(cert, &out) == n)
                    got = spkiPinOfDer(der).value_or(QString()).toLatin1();
            }
            X509_free(cert);
        }
        if (m_pin.isEmpty() || got.size() != m_pin.size() ||
            CRYPTO_memcmp(got.constData(), m_pin.constData(), size_t(got.size())) != 0) {
            stop(QStringLiteral("The box's key is not the pinned one"));
            return false;
        }
        return true;
    }

    bool writeRequest(Session& s)
    {
        const int e =
            drive(s, [&] { return SSL_write(s.ssl, m_wire.constData(), int(m_wire.size())); });
        if (e == SSL_ERROR_NONE)
            return true;
        if (e != kWaitEnded)
            stop(tlsText("The request could not be written", e == SSL_ERROR_SYSCALL ? errno : 0));
        return false;
    }

    // Passes on what the piece holds, counted as the memory it took.
    void pass(QByteArray& piece, qint64 filled)
    {
        if (filled <= 0)
            return;
        const qint64 held = piece.size();
        piece.resize(filled);
        m_handed.fetch_add(held);
        post([piece = std::move(piece), held](BoxFileFetch& fetch) mutable {
            fetch.onArrived(std::move(piece), held);
        });
        piece = QByteArray();
    }

    // Waits until `need` bytes are free under the bound.
    bool awaitRoom(qint64 need)
    {
        while (m_bound - m_handed.load() < need) {
            m_takeWanted.store(true);
            if (m_bound - m_handed.load() >= need) {
                m_takeWanted.store(false);
                break;
            }
            if (await(-1, 0) != Ready::Signalled)
                return false;
        }
        return !m_stopped.load();
    }

    void readBody(Session& s)
    {
        const qint64 pieceBytes = std::max<qint64>(m_bound / 2, 1);
        QByteArray piece;
        qint64 filled = 0;
        while (true) {
            if (piece.isEmpty()) {
                if (!awaitRoom(pieceBytes))
                    return;
                piece = QByteArray(pieceBytes, Qt::Uninitialized);
                filled = 0;
            }
            ERR_clear_error();
            size_t n = 0;
            if (SSL_read_ex(s.ssl, piece.data() + filled, size_t(piece.size() - filled), &n) == 1) {
                filled += qint64(n);
                if (filled == piece.size())
                    pass(piece, filled);
                continue;
            }
            const int error = errno;
            const int e = SSL_get_error(s.ssl, 0);
            if (e == SSL_ERROR_WANT_READ || e == SSL_ERROR_WANT_WRITE) {
                // What has come waits for more while the reader has
                // something to hand on, and goes on once it has not:
                // taken() wakes the thread then.
                if (filled > 0) {
                    m_takeWanted.store(true);
                    if (m_handed.load() == 0) {
                        m_takeWanted.store(false);
                        pass(piece, filled);
                    }
                }
                const Ready ready = await(s.fd, e == SSL_ERROR_WANT_READ ? POLLIN : POLLOUT);
                if (ready != Ready::Yes && ready != Ready::Signalled)
                    return;
                continue;
            }
            // What came before the end goes first: a failure after the
            // last byte does not take the answer back.
            pass(piece, filled);
            if (e == SSL_ERROR_ZERO_RETURN ||
                (e == SSL_ERROR_SYSCALL && (error == ECONNRESET || error == 0))) {
                post([](BoxFileFetch& fetch) { fetch.onClosed(); });
                return;
            }
            stop(tlsText("The connection to the box failed", e == SSL_ERROR_SYSCALL ? error : 0));
            return;
        }
    }

    const std::weak_ptr<BoxFileFetch> m_owner;
    const QByteArray m_host;
    const quint16 m_port;
    const QByteArray m_pin;
    const QByteArray m_wire;
    const qint64 m_bound;
    const int m_wake;
    std::atomic<qint64> m_handed{0}; // passed on, not taken yet
    // The thread waits for the reader to take a piece: taken() signals.
    std::atomic<bool> m_takeWanted{false};
    std::atomic<bool> m_stopped{false}; // failed or aborted: nothing more is read
};

// ---- the exchange --------------------------------------------------------------

BoxFileFetch::BoxFileFetch(Request request)
    : m_request(std::move(request)), m_answer(m_request.method)
{
    m_nothing.open(QIODevice::ReadOnly);
}

BoxFileFetch::~BoxFileFetch()
{
    // The socket goes as the thread ends, which abort() wakes from any
    // wait but a name's lookup; what it posted after this is dropped.
    if (m_thread.joinable()) {
        m_link->abort();
        m_thread.join();
    }
}

void BoxFileFetch::connectSocket(const QString& host, quint16 port)
{
    m_link = std::make_unique<Link>(weak_from_this(), host.toUtf8(), port, m_request.pin, m_wire,
                                    m_request.bufferBytes);
    armConnect();
    m_thread = std::thread([link = m_link.get()]() { link->run(); });
}

void BoxFileFetch::onArrived(QByteArray piece, qint64 held)
{
    m_arrived.emplace_back(std::move(piece), held);
    wake();
}

void BoxFileFetch::takeArrived()
{
    if (m_arrived.empty())
        return;
    auto [piece, held] = std::move(m_arrived.front());
    m_arrived.pop_front();
    m_answer.push(std::move(piece));
    m_link->taken(held);
}

void BoxFileFetch::abortLink()
{
    if (m_link)
        m_link->abort();
}

} // namespace ombla

#endif // OMBLA_BOX_FETCH_OPENSSL
