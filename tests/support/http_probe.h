#pragma once

// Clients for tests of the app's own HTTP servers, driven from the test's
// event loop (the server under test runs on the same loop): curl as a real
// client, and a raw socket for bytes that a well-behaved client never sends.

#include "support/wait_until.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QStringList>
#include <QTcpSocket>

#include <functional>
#include <map>
#include <optional>

namespace ombla::test {

// One answer as a client saw it: status, headers (names in lower case, the
// last of each name) and the body.
struct HttpAnswer
{
    int status = 0;
    std::map<QByteArray, QByteArray> headers;
    QByteArray body;
    // The whole answer as it came off the wire.
    QByteArray raw;
    std::optional<QByteArray> header(const QByteArray& name) const
    {
        const auto it = headers.find(name.toLower());
        return it == headers.end() ? std::nullopt : std::optional<QByteArray>(it->second);
    }
};

// Splits a raw answer into its parts; status 0 when it has no status line.
inline HttpAnswer parseAnswer(const QByteArray& raw)
{
    HttpAnswer a;
    a.raw = raw;
    const qsizetype end = raw.indexOf("\r\n\r\n");
    if (end < 0)
        return a;
    const QList<QByteArray> lines = raw.left(end).split('\n');
    const QList<QByteArray> status = lines.value(0).trimmed().split(' ');
    if (status.size() < 2 || !status[0].startsWith("HTTP/"))
        return a;
    a.status = status[1].toInt();
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const qsizetype colon = lines[i].indexOf(':');
        if (colon > 0)
            a.headers[lines[i].left(colon).trimmed().toLower()] = lines[i].mid(colon + 1).trimmed();
    }
    a.body = raw.mid(end + 4);
    return a;
}

// curl with the arguments; the answer's head and body from its output
// ("-s -i" added). Status 0 when curl did not finish in time.
inline HttpAnswer curl(const QStringList& args, int timeoutMs = 30000, int* exitCode = nullptr)
{
    QProcess p;
    p.start(QStringLiteral("curl"), QStringList{QStringLiteral("-s"), QStringLiteral("-i")} + args);
    if (!pollUntil([&] { return p.state() == QProcess::NotRunning; }, timeoutMs)) {
        p.kill();
        p.waitForFinished(5000);
        return {};
    }
    if (exitCode)
        *exitCode = p.exitCode();
    return parseAnswer(p.readAllStandardOutput());
}

// A raw TCP client: sends bytes as given and reads until the server closes.
class RawClient
{
public:
    explicit RawClient(quint16 port, const QByteArray& host = "127.0.0.1")
    {
        m_socket.connectToHost(QString::fromLatin1(host), port);
        pollUntil(
            [this] {
                return m_socket.state() == QAbstractSocket::ConnectedState ||
                       m_socket.state() == QAbstractSocket::UnconnectedState;
            },
            5000);
    }
    bool connected() const { return m_socket.state() == QAbstractSocket::ConnectedState; }
    void send(const QByteArray& bytes)
    {
        m_socket.write(bytes);
        m_socket.flush();
    }
    // Everything until the server closes the connection (bounded).
    QByteArray readToClose(int ms = 10000)
    {
        pollUntil(
            [this] {
                m_received += m_socket.readAll();
                return m_socket.state() == QAbstractSocket::UnconnectedState;
            },
            ms);
        m_received += m_socket.readAll();
        return m_received;
    }
    // Whether the server closed the connection within ms.
    bool closedWithin(int ms)
    {
        return pollUntil([this] { return closed(); }, ms);
    }
    bool closed()
    {
        m_received += m_socket.readAll();
        return m_socket.state() == QAbstractSocket::UnconnectedState;
    }
    // Everything received so far.
    QByteArray received()
    {
        m_received += m_socket.readAll();
        return m_received;
    }
    // The body received so far, after the head.
    QByteArray body()
    {
        const QByteArray all = received();
        const qsizetype end = all.indexOf("\r\n\r\n");
        return end < 0 ? QByteArray() : all.mid(end + 4);
    }
    QTcpSocket& socket() { return m_socket; }

private:
    QTcpSocket m_socket;
    QByteArray m_received;
};

} // namespace ombla::test
