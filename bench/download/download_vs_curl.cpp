// resumableDownload against curl, both fetching one file from nginx on
// loopback in the same run, turn about. Reports the throughput ratio
// (ours / curl, best round of each) and how much the resident memory of
// this process grew while downloading.
//
//   bench_download_vs_curl            2 GiB file, 3 rounds (by hand)
//   bench_download_vs_curl --smoke    32 MiB, 1 round (ctest bench-smoke)
//   options: --size-mib N, --rounds N, --dir PATH (where the files go)

#include "bench_peer.h"
#include "downloads/resumable_download.h"
#include "event_loop.h"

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

using bench::fail;
using bench::kMiB;
using bench::makeFile;
using bench::Nginx;
using bench::residentBytes;
using bench::sha256Of;

// The memory growth is filled in for our side only: curl runs in a process of its own, and its
// rounds keep 0.
struct Round
{
    double seconds = 0;
    qint64 rssGrowth = 0;
};

// The client and the strings are taken by value, so they live in the coroutine while it is
// suspended. peakRss is a bare pointer and must outlive the task. Memory is sampled whenever the
// download reports progress, so a peak between two reports isn't seen.
QCoro::Task<void> fetch(std::shared_ptr<http::HttpClient> client, QString url, QString target,
                        qint64 size, qint64* peakRss)
{
    auto task = resumableDownload(
        std::move(client), std::move(url), std::move(target), CancelToken(), size,
        [peakRss](qint64, qint64) { *peakRss = std::max(*peakRss, residentBytes()); });
    co_await std::move(task);
}

// Turns a std::exception into text that runOurs can read after its loop. done is set last, after
// success or a caught error, so error is already filled in when the loop sees it.
QCoro::Task<void> capture(QCoro::Task<void> task, std::optional<QString>* error, bool* done)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
    }
    *done = true;
}

// Times one download in this process. Each round gets a new client, created before the first
// memory reading and before the clock starts, so neither figure includes making it.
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
    // A QCoro task starts running as soon as it is called, so the download begins here, inside the
    // timed part. The locals passed by address stay valid because the loop below waits for done.
    auto runner = capture(fetch(client, url, target, size, &peak), &error, &done);
    while (!done)
        ombla::bench::waitForEvents(50);
    Round r;
    r.seconds = t.nsecsElapsed() / 1e9;
    // Growth is measured from this round's own start: 40 MiB before and a peak of 52 MiB give 12
    // MiB.
    r.rssGrowth = std::max<qint64>(0, peak - before);
    if (error)
        fail("resumableDownload failed: " + *error);
    return r;
}

// Times curl from the start of its process to its exit, so its start-up is included. Its messages
// go straight to this program's output.
Round runCurl(const QString& url, const QString& target)
{
    QFile::remove(target);
    QProcess curl;
    curl.setProcessChannelMode(QProcess::ForwardedChannels);
    QElapsedTimer t;
    t.start();
    curl.start(QStringLiteral("curl"), {QStringLiteral("-sS"), QStringLiteral("--fail"),
                                        QStringLiteral("-o"), target, url});
    // The checks run in order: up to 5 s to start, up to 10 minutes to finish, and only then the
    // exit code. With --fail an HTTP error gives a nonzero code, so an error page can't pass as a
    // fast download.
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
    const bench::FileBenchArgs args = bench::fileBenchArgs(app.arguments(), 32, 2048);
    const bool smoke = args.smoke;
    const qint64 sizeMiB = args.sizeMiB;
    const int rounds = args.rounds;
    // 32 MiB becomes 33554432 bytes, the size that resumableDownload is told to expect.
    const qint64 size = sizeMiB * kMiB;

    QTemporaryDir dir(args.tempPattern());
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
    // The file needs only the read bits; the execute bits above are what let another user enter
    // the folders.
    QFile::setPermissions(source, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther |
                                      QFile::ReadGroup);
    const QByteArray sourceSha = sha256Of(source);

    // Declared after dir, so it is destroyed first: nginx stops before its folder is removed.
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
    // Every round replaces both files, so this compares the downloads of the last round. Hashing
    // here keeps that work out of the timed rounds.
    if (sha256Of(ours) != sourceSha || sha256Of(theirs) != sourceSha)
        fail(QStringLiteral("a downloaded file differs from the source"));

    // Needs at least one round to dereference the result; fileBenchArgs never gives fewer than 1.
    auto best = [](const std::vector<Round>& v) {
        return std::min_element(
                   v.begin(), v.end(),
                   [](const Round& a, const Round& b) { return a.seconds < b.seconds; })
            ->seconds;
    };
    // The worst round counts for memory, unlike speed, because the target is a ceiling.
    qint64 growth = 0;
    for (const auto& r : oursRounds)
        growth = std::max(growth, r.rssGrowth);
    const double mib = double(size) / kMiB;
    const double oursRate = mib / best(oursRounds);
    const double curlRate = mib / best(curlRounds);
    // The size cancels out, leaving curl's best time over ours: for 2048 MiB, 1.6 s is 1280 MiB/s
    // and curl's 1.5 s about 1365 MiB/s, a ratio of 0.94.
    const double ratio = oursRate / curlRate;
    std::printf("file %lld MiB from nginx on 127.0.0.1, best of %d round(s)\n",
                static_cast<long long>(sizeMiB), rounds);
    std::printf("resumableDownload %.0f MiB/s, curl %.0f MiB/s, ratio %.2f (target >= 0.90)\n",
                oursRate, curlRate, ratio);
    std::printf("resident memory growth %.1f MiB (target <= 16)\n", double(growth) / kMiB);
    // A smoke run prints its figures without a verdict. Missed targets still exit with 0; a
    // nonzero exit comes from fail, as on a broken transfer or differing bytes.
    if (!smoke)
        std::printf("%s\n", ratio >= 0.9 && growth <= 16 * kMiB ? "targets met" : "targets MISSED");
    return 0;
}
