#pragma once

// One file served over HTTP with byte ranges, on the caller's own event
// loop: a source for libmpv whose every turn of work shows in that loop.

#include <QByteArray>
#include <QFile>
#include <QHash>
#include <QObject>
#include <QRegularExpression>
#include <QString>
#include <QTcpServer>
#include <QTcpSocket>

#include <algorithm>
#include <utility>

namespace ombla::test {

// Serves one file with byte ranges; with a cut, no answer carries bytes
// past it and the connection closes there.
class RangeServer : public QObject
{
public:
    explicit RangeServer(const QString& path, qint64 cutAt = -1) : m_cut(cutAt)
    {
        QFile f(path);
        if (f.open(QIODevice::ReadOnly))
            m_data = f.readAll();
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            while (QTcpSocket* s = m_server.nextPendingConnection()) {
                s->setParent(this);
                connect(s, &QTcpSocket::readyRead, this, [this, s] { _serve(s); });
                connect(s, &QTcpSocket::bytesWritten, this, [this, s] { _send(s); });
            }
        });
    }
    QString url() const
    {
        return QStringLiteral("http://127.0.0.1:%1/p/token/video.mkv").arg(m_server.serverPort());
    }
    int requests = 0;

private:
    void _serve(QTcpSocket* s)
    {
        QByteArray& buf = m_pending[s];
        buf += s->readAll();
        const qsizetype end = buf.indexOf("\r\n\r\n");
        if (end < 0)
            return;
        const QByteArray head = buf.left(end);
        buf.remove(0, end + 4);
        ++requests;
        qint64 from = 0;
        static const QRegularExpression range(QStringLiteral("[Rr]ange: bytes=(\\d+)-"));
        const auto m = range.match(QString::fromLatin1(head));
        if (m.hasMatch())
            from = m.captured(1).toLongLong();
        const qint64 size = m_data.size();
        if (from >= size) {
            s->write("HTTP/1.1 416 Range Not Satisfiable\r\nContent-Length: 0\r\n\r\n");
            return;
        }
        QByteArray answer =
            QByteArray(m.hasMatch() ? "HTTP/1.1 206 Partial Content\r\n" : "HTTP/1.1 200 OK\r\n") +
            "Accept-Ranges: bytes\r\nContent-Type: video/x-matroska\r\n" +
            "Content-Length: " + QByteArray::number(size - from) + "\r\n";
        if (m.hasMatch())
            answer += "Content-Range: bytes " + QByteArray::number(from) + "-" +
                      QByteArray::number(size - 1) + "/" + QByteArray::number(size) + "\r\n";
        answer += "\r\n";
        const qint64 stop = m_cut >= 0 ? std::min(m_cut, size) : size;
        s->write(answer);
        m_sending[s] = {from, stop};
        _send(s);
    }
    // The body goes out a slice at a time as the socket drains, so the
    // server's own work never holds the loop up for long.
    void _send(QTcpSocket* s)
    {
        auto it = m_sending.find(s);
        if (it == m_sending.end())
            return;
        auto& [at, stop] = *it;
        while (at < stop && s->bytesToWrite() < kSlice) {
            const qint64 n = std::min(kSlice, stop - at);
            s->write(m_data.constData() + at, n);
            at += n;
        }
        if (at >= stop) {
            m_sending.erase(it);
            if (m_cut >= 0)
                s->disconnectFromHost();
        }
    }

    static constexpr qint64 kSlice = 64 * 1024;
    QTcpServer m_server;
    QByteArray m_data;
    qint64 m_cut;
    QHash<QTcpSocket*, QByteArray> m_pending;
    QHash<QTcpSocket*, std::pair<qint64, qint64>> m_sending; // next byte, end
};

} // namespace ombla::test
