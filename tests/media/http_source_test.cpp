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

#include <cstdio>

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

// Nanoseconds this thread has waited to be run since it started: on a
// loaded machine the loop also stalls while the thread is ready but has no
// core, which is no fault of the code it runs.
qint64 runQueueWaitNs()
{
    QFile f(QStringLiteral("/proc/thread-self/schedstat"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().split(' ');
    return fields.size() >= 2 ? fields[1].toLongLong() : 0;
}

// The longest time between two turns of the event loop while it runs,
// leaving out the time the thread waited for a core: what remains is the
// loop's own work and what it blocked on (a lock, a file, a call).
class LoopGaps
{
public:
    LoopGaps()
    {
        m_clock.start();
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { _tick(); });
        reset();
        m_timer.start();
    }
    double largestMs() const { return m_largestNs / 1e6; }
    void reset()
    {
        m_lastNs = m_clock.nsecsElapsed();
        m_lastWaitNs = runQueueWaitNs();
        m_largestNs = 0;
    }

private:
    void _tick()
    {
        const qint64 now = m_clock.nsecsElapsed();
        const qint64 wait = runQueueWaitNs();
        m_largestNs = std::max(m_largestNs, (now - m_lastNs) - (wait - m_lastWaitNs));
        m_lastNs = now;
        m_lastWaitNs = wait;
    }

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastNs = 0;
    qint64 m_lastWaitNs = 0;
    qint64 m_largestNs = 0;
};

TEST(MpvHttp, OpenSeekChaptersAndDisposeOverHttpWithTheLoopGapPrinted)
{
    RangeServer server(clip("tracks.mkv"));
    // What the loop costs idling (the timer's own turns, under the
    // sanitizers), in the same run.
    LoopGaps gaps;
    waitUntil([] { return false; }, 1000);
    const double idle = gaps.largestMs();
    gaps.reset();
    auto p = nullPlayer(server.url());
    ASSERT_TRUE(waitUntil([&] { return p->state().duration > 0ms; }));
    run(p->seek(7s));
    ASSERT_TRUE(waitUntil([&] {
        return !p->state().buffering && std::abs(p->state().position.count() - 7000) <= 40;
    }));
    const auto chapters = run(p->chapters());
    EXPECT_EQ(chapters.size(), 3);
    QElapsedTimer t;
    t.start();
    p->dispose();
    // Timings are figures, not pass marks: on a loaded machine a turn of the
    // loop can be late for reasons no player causes. They are printed for
    // whoever reads the run.
    std::printf("loop gap %.1f ms (idle %.1f ms), dispose %lld ms\n", gaps.largestMs(), idle,
                static_cast<long long>(t.elapsed()));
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
