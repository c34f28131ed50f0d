// A clip from an HTTP source served on the test's own event loop: opening,
// an exact seek, the chapter read and disposal never stall the loop, and
// a source that closes before the end is an error, not the end.
#include "media_support.h"
#include "support/async_test.h"
#include "support/qt_print.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTimer>

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::test;
using namespace std::chrono_literals;

namespace {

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
        if (from < stop)
            answer += m_data.mid(from, stop - from);
        s->write(answer);
        if (m_cut >= 0)
            s->disconnectFromHost();
    }

    QTcpServer m_server;
    QByteArray m_data;
    qint64 m_cut;
    QHash<QTcpSocket*, QByteArray> m_pending;
};

// The longest time between two turns of the event loop while it runs.
class LoopGaps
{
public:
    LoopGaps()
    {
        m_clock.start();
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            const qint64 now = m_clock.elapsed();
            m_largest = std::max(m_largest, now - m_last);
            m_last = now;
        });
        m_timer.start();
    }
    qint64 largest() const { return m_largest; }
    void reset()
    {
        m_last = m_clock.elapsed();
        m_largest = 0;
    }

private:
    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_last = 0;
    qint64 m_largest = 0;
};

TEST(MpvHttp, OpenSeekChaptersAndDisposeKeepTheLoopTurning)
{
    RangeServer server(clip("tracks.mkv"));
    // What the machine alone costs the loop (other processes share its
    // cores): the same loop idling for a second.
    LoopGaps gaps;
    waitUntil([] { return false; }, 1000);
    const qint64 idle = gaps.largest();
    gaps.reset();
    auto p = nullPlayer(server.url());
    ASSERT_TRUE(waitUntil([&] { return p->state().duration > 0ms; }));
    run(p->seek(7s));
    ASSERT_TRUE(waitUntil([&] {
        return !p->state().buffering && std::abs(p->state().position.count() - 7000) <= 40;
    }));
    const auto chapters = run(p->chapters());
    EXPECT_EQ(chapters.size(), 3);
    EXPECT_LE(gaps.largest(), 20 + idle)
        << "libmpv is only ever called asynchronously; idle " << idle << " ms";
    QElapsedTimer t;
    t.start();
    p->dispose();
    EXPECT_LE(t.elapsed(), 100);
    p.reset();
    EXPECT_GE(server.requests, 1);
}

TEST(MpvHttp, ASourceThatEndsEarlyIsAnErrorNotTheEnd)
{
    const qint64 size = QFile(clip("tracks.mkv")).size();
    RangeServer server(clip("tracks.mkv"), size / 2);
    auto p = nullPlayer(server.url());
    ASSERT_TRUE(waitUntil([&] { return p->state().duration > 0ms; }));
    run(p->play());
    ASSERT_TRUE(waitUntil([&] { return p->state().error.has_value(); }, 20000));
    EXPECT_EQ(*p->state().error, QString("stream_ended_early"));
    EXPECT_FALSE(p->state().completed);
    EXPECT_LT(p->state().position, 8s) << "the real position stays";
}

} // namespace
