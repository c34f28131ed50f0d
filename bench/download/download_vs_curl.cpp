// resumableDownload against curl, both fetching one file from nginx on
// loopback in the same run, turn about. Reports the throughput ratio
// (ours / curl, best round of each) and how much the resident memory of
// this process grew while downloading.
//
//   bench_download_vs_curl            2 GiB file, 3 rounds (by hand)
//   bench_download_vs_curl --smoke    32 MiB, 1 round (ctest bench-smoke)
//   options: --size-mib N, --rounds N, --dir PATH (where the files go)

#include "downloads/resumable_download.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <vector>

#include <qcoro/qcorotask.h>

namespace {

using namespace ombla;

constexpr qint64 kMiB = 1048576;

qint64 residentBytes()
{
    QFile f(QStringLiteral("/proc/self/statm"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    const QList<QByteArray> fields = f.readAll().simplified().split(' ');
    return fields.size() > 1 ? fields[1].toLongLong() * 4096 : 0;
}

[[noreturn]] void fail(const QString& why)
{
    std::fprintf(stderr, "bench_download_vs_curl: %s\n", qPrintable(why));
    std::exit(1);
}

// Pseudo-random bytes, so nothing along the way could shrink them.
void makeFile(const QString& path, qint64 size)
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

QByteArray sha256Of(const QString& path)
{
    QFile f(path);
    QCryptographicHash h(QCryptographicHash::Sha256);
    if (!f.open(QIODevice::ReadOnly) || !h.addData(&f))
        return {};
    return h.result().toHex();
}

int freePort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress::LocalHost, 0))
        fail("no free port on 127.0.0.1");
    return probe.serverPort();
}

class Nginx
{
public:
    Nginx(const QString& prefix, const QString& root)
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
                                            "  server {\n"
                                            "    listen 127.0.0.1:%2;\n"
                                            "    root %3;\n"
                                            "  }\n"
                                            "}\n")
                                 .arg(prefix)
                                 .arg(port)
                                 .arg(root);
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
    int m_port = 0;
};

struct Round
{
    double seconds = 0;
    qint64 rssGrowth = 0;
};

QCoro::Task<void> fetch(std::shared_ptr<http::HttpClient> client, QString url, QString target,
                        qint64 size, qint64* peakRss)
{
    auto task = resumableDownload(
        std::move(client), std::move(url), std::move(target), CancelToken(), size,
        [peakRss](qint64, qint64) { *peakRss = std::max(*peakRss, residentBytes()); });
    co_await std::move(task);
}

QCoro::Task<void> capture(QCoro::Task<void> task, std::optional<QString>* error, bool* done)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
    }
    *done = true;
}

Round runOurs(const QString& url, const QString& target, qint64 size)
{
    QFile::remove(target);
    auto client = std::make_shared<http::HttpClient>();
    const qint64 before = residentBytes();
    qint64 peak = before;
    std::optional<QString> error;
    bool done = false;
    QElapsedTimer t;
    t.start();
    auto runner = capture(fetch(client, url, target, size, &peak), &error, &done);
    while (!done)
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    Round r;
    r.seconds = t.nsecsElapsed() / 1e9;
    r.rssGrowth = std::max<qint64>(0, peak - before);
    if (error)
        fail("resumableDownload failed: " + *error);
    return r;
}

Round runCurl(const QString& url, const QString& target)
{
    QFile::remove(target);
    QProcess curl;
    curl.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer t;
    t.start();
    curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--fail"),
                                        QStringLiteral("-o"), target, url});
    if (!curl.waitForStarted(5000) || !curl.waitForFinished(600000) || curl.exitCode() != 0)
        fail(QStringLiteral("curl failed"));
    Round r;
    r.seconds = t.nsecsElapsed() / 1e9;
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool smoke = args.contains(QStringLiteral("--smoke"));
    qint64 sizeMiB = smoke ? 32 : 2048;
    int rounds = smoke ? 1 : 3;
    QString base;
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--size-mib"))
            sizeMiB = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--rounds"))
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--dir"))
            base = args[i + 1];
    }
    const qint64 size = sizeMiB * kMiB;

    QTemporaryDir dir(base.isEmpty() ? QDir::tempPath() + QStringLiteral("/ombla-bench-XXXXXX")
                                     : base + QStringLiteral("/ombla-bench-XXXXXX"));
    if (!dir.isValid())
        fail(QStringLiteral("no temporary folder"));
    // nginx's worker may run as another user: it must be able to read the file.
    QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                          QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                          QFile::ExeGroup);
    const QString www = dir.filePath(QStringLiteral("www"));
    QDir().mkpath(www);
    QFile::setPermissions(www, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                   QFile::ReadOther | QFile::ExeOther | QFile::ReadGroup |
                                   QFile::ExeGroup);
    const QString source = www + QStringLiteral("/data.bin");
    makeFile(source, size);
    QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                      QFile::ReadGroup);
    const QByteArray sourceSha = sha256Of(source);

    Nginx nginx(dir.path(), www);
    const QString url = QStringLiteral("http://127.0.0.1:%1/data.bin").arg(nginx.port());
    const QString ours = dir.filePath(QStringLiteral("ours.bin"));
    const QString theirs = dir.filePath(QStringLiteral("curl.bin"));

    std::vector<Round> oursRounds, curlRounds;
    for (int r = 0; r < rounds; ++r) {
        oursRounds.push_back(runOurs(url, ours, size));
        curlRounds.push_back(runCurl(url, theirs));
        std::printf("round %d: resumableDownload %.3f s, curl %.3f s\n", r + 1,
                    oursRounds.back().seconds, curlRounds.back().seconds);
    }
    if (sha256Of(ours) != sourceSha || sha256Of(theirs) != sourceSha)
        fail(QStringLiteral("a downloaded file differs from the source"));

    auto best = [](const std::vector<Round>& v) {
        return std::min_element(
                   v.begin(), v.end(),
                   [](const Round& a, const Round& b) { return a.seconds < b.seconds; })
            ->seconds;
    };
    qint64 growth = 0;
    for (const auto& r : oursRounds)
        growth = std::max(growth, r.rssGrowth);
    const double mib = double(size) / kMiB;
    const double oursRate = mib / best(oursRounds);
    const double curlRate = mib / best(curlRounds);
    const double ratio = oursRate / curlRate;
    std::printf("file %lld MiB from nginx on 127.0.0.1, best of %d round(s)\n",
                static_cast<long long>(sizeMiB), rounds);
    std::printf("resumableDownload %.0f MiB/s, curl %.0f MiB/s, ratio %.2f (target >= 0.90)\n",
                oursRate, curlRate, ratio);
    std::printf("resident memory growth %.1f MiB (target <= 16)\n", double(growth) / kMiB);
    if (!smoke)
        std::printf("%s\n", ratio >= 0.9 && growth <= 16 * kMiB ? "targets met" : "targets MISSED");
    return 0;
}
