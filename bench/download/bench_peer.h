#pragma once

// What the download benchmarks share: pseudo-random source files, their
// SHA-256, and nginx started with its own config on a free loopback port.

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QThread>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <vector>

namespace ombla::bench {

constexpr qint64 kMiB = 1048576;

inline qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().simplified().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

[[noreturn]] inline void fail(const QString& why)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(QCoreApplication::applicationName()),
                 qPrintable(why));
    std::exit(1);
}

// The options of a benchmark over one file: --smoke (or OMBLA_BENCH_SMOKE=1),
// --size-mib N, --rounds N and --dir PATH, where its files go.
struct FileBenchArgs
{
    bool smoke = false;
    qint64 sizeMiB = 0;
    int rounds = 1;
    QString dir;
    // A temporary folder's pattern under dir, or the system's.
    QString tempPattern() const
    {
        return (dir.isEmpty() ? QDir::tempPath() : dir) + QStringLiteral("/ombla-bench-XXXXXX");
    }
};

inline FileBenchArgs fileBenchArgs(const QStringList& args, qint64 smokeMiB, qint64 fullMiB)
{
    FileBenchArgs a;
    a.smoke = args.contains(QStringLiteral("--smoke")) ||
              qEnvironmentVariableIntValue("OMBLA_BENCH_SMOKE") == 1;
    a.sizeMiB = a.smoke ? smokeMiB : fullMiB;
    a.rounds = a.smoke ? 1 : 3;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--size-mib"))
            a.sizeMiB = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--rounds"))
            a.rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--dir"))
            a.dir = args[i + 1];
    }
    return a;
}

// One timed run of a peer, with how much the resident memory grew meanwhile.
struct Round
{
    double seconds = 0;
    qint64 rssGrowth = 0;
};

// Runs the event loop (the app's servers run on it) as the app's own loop
// runs, until done, sampling the resident memory every 20 ms. A loop of
// processEvents calls would hold each posted resumption of an answer back
// to its next call and measure that instead.
inline void pump(const std::function<bool()>& done, qint64* peakRss, qint64 limitMs)
{
    if (done())
        return;
    QEventLoop loop;
    QTimer check;
    QElapsedTimer t;
    t.start();
    bool late = false;
    QObject::connect(&check, &QTimer::timeout, &loop, [&] {
        if (peakRss)
            *peakRss = std::max(*peakRss, residentBytes());
        late = t.elapsed() > limitMs;
        if (late || done())
            loop.quit();
    });
    check.start(20);
    loop.exec();
    if (late)
        fail(QStringLiteral("timed out"));
}

// `clients` curls at once with the options, each fetching the whole file
// of `size` bytes to target; the time until the last one is done. Fails
// the benchmark when one gets anything else.
inline Round runCurls(const QString& url, const QString& target, int clients, qint64 size,
                      const QStringList& options = {})
{
    std::vector<std::unique_ptr<QProcess>> curls;
    const qint64 before = residentBytes();
    qint64 peak = before;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < clients; ++i) {
        auto p = std::make_unique<QProcess>();
        p->start(QStringLiteral("curl"),
                 QStringList{QStringLiteral("-sS"), QStringLiteral("--fail"), QStringLiteral("-o"),
                             target, QStringLiteral("-w"), QStringLiteral("%{size_download}")} +
                     options + QStringList{url});
        curls.push_back(std::move(p));
    }
    pump(
        [&] {
            return std::all_of(curls.begin(), curls.end(),
                               [](const auto& p) { return p->state() == QProcess::NotRunning; });
        },
        &peak, 900'000);
    Round r;
    r.seconds = t.nsecsElapsed() / 1e9;
    r.rssGrowth = std::max<qint64>(0, peak - before);
    for (const auto& p : curls) {
        const QByteArray got = p->readAllStandardOutput();
        if (p->exitCode() != 0 || got.toLongLong() != size)
            fail(QStringLiteral("curl got %1 of %2 bytes from %3: %4")
                     .arg(QString::fromLatin1(got))
                     .arg(size)
                     .arg(url, QString::fromLocal8Bit(p->readAllStandardError())));
    }
    return r;
}

// Permissions that let nginx's worker, another user, enter a folder and
// read a file.
inline constexpr QFile::Permissions kServedByNginx =
    QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther |
    QFile::ReadGroup | QFile::ExeGroup;

// `<dir>/www/files` made and opened to nginx's worker, with dir itself;
// returns the `www` root to serve.
inline QString makeWebRoot(const QString& dir)
{
    QFile::setPermissions(dir, kServedByNginx);
    const QString www = dir + QStringLiteral("/www");
    QDir().mkpath(www + QStringLiteral("/files"));
    QFile::setPermissions(www, kServedByNginx);
    QFile::setPermissions(www + QStringLiteral("/files"), kServedByNginx);
    return www;
}

// Pseudo-random bytes, so nothing along the way could shrink them.
inline void makeFile(const QString& path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail("cannot write " + path);
    QByteArray block(kMiB, Qt::Uninitialized);
    quint64 x = 0x9E3779B97F4A7C15ULL;
    for (qint64 done = 0; done < size;) {
        auto* words = reinterpret_cast<quint64*>(block.data());
        for (qsizetype i = 0; i < block.size() / 8; ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            words[i] = x;
        }
        const qint64 n = std::min<qint64>(block.size(), size - done);
        if (f.write(block.constData(), n) != n)
            fail("cannot write " + path);
        done += n;
    }
}

inline QByteArray sha256Of(const QString& path)
{
    QFile f(path);
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !h.addData(&f))
        return {};
    return h.result().toHex();
}

inline int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        fail("no free port on 127.0.0.1");
    return probe.serverPort();
}

class Nginx
{
public:
    // extraHttp goes into the http block (a second server with limit_rate).
    Nginx(const QString& prefix, const QString& root, QString extraHttp = {})
        : m_extra(std::move(extraHttp))
    {
        for (int tries = 0; tries < 5 && m_port == 0; ++tries) {
            const int port = freePort();
            writeConfig(prefix, root, port);
            m_process.setProcessChannelMode(QProcess::ForwardedChannels);
            m_process.start(QStringLiteral("nginx"),
                            {QStringLiteral("-p"), prefix, QStringLiteral("-c"),
                             prefix + QStringLiteral("/nginx.conf"), QStringLiteral("-e"),
                             prefix + QStringLiteral("/error.log")});
            if (!m_process.waitForStarted(5000))
                fail(QStringLiteral("nginx did not start (is nginx-light installed?)"));
            if (waitUntilListening(port))
                m_port = port;
            else
                stop();
        }
        if (m_port == 0)
            fail(QStringLiteral("nginx did not come up; see ") + prefix + "/error.log");
    }
    ~Nginx() { stop(); }
    int port() const { return m_port; }

private:
    void writeConfig(const QString& prefix, const QString& root, int port)
    {
        QFile f(prefix + QStringLiteral("/nginx.conf"));
        if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
            fail("cannot write the nginx config");
        const QString conf = QStringLiteral("daemon off;\n"
                                            "worker_processes 1;\n"
                                            "pid %1/nginx.pid;\n"
                                            "error_log %1/error.log warn;\n"
                                            "events { worker_connections 64; }\n"
                                            "http {\n"
                                            "  access_log off;\n"
                                            "  sendfile on;\n"
                                            "  tcp_nopush on;\n"
                                            "  default_type application/octet-stream;\n"
                                            "  client_body_temp_path %1/body;\n"
                                            "  proxy_temp_path %1/proxy;\n"
                                            "  fastcgi_temp_path %1/fastcgi;\n"
                                            "  uwsgi_temp_path %1/uwsgi;\n"
                                            "  scgi_temp_path %1/scgi;\n"
                                            "%4"
                                            "  server {\n"
                                            "    listen 127.0.0.1:%2;\n"
                                            "    root %3;\n"
                                            "  }\n"
                                            "}\n")
                                 .arg(prefix)
                                 .arg(port)
                                 .arg(root)
                                 .arg(m_extra);
        f.write(conf.toUtf8());
    }
    bool waitUntilListening(int port)
    {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < 5000 && m_process.state() == QProcess::Running) {
            QTcpSocket s;
            s.connectToHost(QHostAddress::LocalHost, port);
            if (s.waitForConnected(200))
                return true;
            QThread::msleep(50);
        }
        return false;
    }
    void stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.terminate();
        if (!m_process.waitForFinished(5000)) {
            m_process.kill();
            m_process.waitForFinished(2000);
        }
    }

    QProcess m_process;
    QString m_extra;
    int m_port = 0;
};

} // namespace ombla::bench
