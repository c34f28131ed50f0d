// How soon a reader's jump is served: a progressive job of one file from
// nginx at 8 MiB/s a connection, its six workers busy, a reader asking for
// the chunk at 70 % of the file. Measures the time until the engine reports
// 256 KiB readable there, beside the time curl takes for the same 256 KiB
// from the same nginx, started at the same moment. Without a worker of its
// own for the reader's chunk it waits for a busy one to free (near ten
// times curl); the target is at most twice curl.
//
// The reader's position is the start of the chunk at 70 %: chunks are
// fetched whole from their start, so a position inside one waits for the
// bytes before it in that chunk as well.
//
//   bench_focus_vs_curl            1 GiB, 5 rounds
//   bench_focus_vs_curl --smoke    64 MiB, 1 round (ctest bench-smoke)
//   options: --size-mib N, --rounds N, --src DIR (nginx's files), --out DIR

#include "api/server_client.h"
#include "bench_peer.h"
#include "downloads/chunked_transfer.h"
#include "downloads/download_failures.h"
#include "downloads/http_download_engine.h"
#include "event_loop.h"

#include <QStandardPaths>
#include <QTemporaryDir>

#include <qcoro/qcorotask.h>

#include <algorithm>
#include <vector>

namespace {

using namespace ombla;
using bench::fail;
using bench::kMiB;

constexpr qint64 kWanted = 256 * 1024;
constexpr int kWorkers = 6;

struct Round
{
    double engineMs = 0;
    double curlMs = 0;
    double tellMs = 0;
};

// Waits as a stream's reader does: ask, then wait for more data.
QCoro::Task<void> waitReadable(HttpDownloadEngine* e, QString id, qint64 offset, QElapsedTimer* t,
                               double* ms)
{
    while (e->availableFrom(id, offset) < kWanted) {
        if (t->elapsed() > 60'000)
            fail(QStringLiteral("the reader's chunk never came"));
        e->focus(id, offset);
        auto waiting = e->waitForData(id);
        co_await std::move(waiting);
    }
    *ms = double(t->nsecsElapsed()) / 1e6;
}

QCoro::Task<void> disposeThen(HttpDownloadEngine* e, bool* done)
{
    auto d = e->dispose();
    co_await std::move(d);
    *done = true;
}

void spinUntil(const std::function<bool()>& done, int timeoutMs, const char* what)
{
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > timeoutMs)
            fail(QString::fromLatin1(what));
        ombla::bench::waitForEvents(5);
    }
}

// True once the process sleeps, here: curl blocked reading its request
// from the pipe, its start (loading, linking) behind it.
bool isSleeping(qint64 pid)
{
    QFile f(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QByteArray stat = f.readAll();
    const qsizetype close = stat.lastIndexOf(')');
    return close > 0 && stat.mid(close + 2, 1) == "S";
}

Round runOne(const QString& base, qint64 size, const QString& out)
{
    QDir(out).removeRecursively();
    auto client = createServerClient(
        QStringLiteral("1.4.0; linux"), [base]() { return base; },
        []() { return std::optional<QString>(QStringLiteral("bench")); },
        QStringLiteral("Ombla/1.4.0 (linux)"));
    EngineConfig config{qint64(16) << 20,
                        qint64(4) << 20,
                        kWorkers,
                        1,
                        0,
                        std::chrono::milliseconds(45'000),
                        std::chrono::milliseconds(500),
                        [](int attempt, std::function<double()> random) {
                            return defaultBackoff(attempt, std::move(random));
                        }};
    HttpDownloadEngine engine(
        config, client, nullptr, [out]() { return out + QStringLiteral("/dl"); }, nullptr, nullptr,
        out + QStringLiteral("/state"), [base]() { return base; },
        std::make_shared<ChunkedRunLoop>());
    engine.init();

    // curl is started now and reads what to fetch from its standard input
    // (-K -), so at the jump it is a loaded process that only has to be
    // told: both sides begin at the same moment, and the start of curl's
    // process (several milliseconds of loading and linking on a loaded
    // machine) does not compete with the engine's fetch for the cores.
    QProcess curl;
    curl.setProcessChannelMode(QProcess::SeparateChannels);
    curl.start(QStringLiteral("curl"),
               {QStringLiteral("-sS"), QStringLiteral("--fail"), QStringLiteral("-o"),
                QStringLiteral("/dev/null"), QStringLiteral("-w"), QStringLiteral("%{time_total}"),
                QStringLiteral("-K"), QStringLiteral("-")});
    if (!curl.waitForStarted(10'000))
        fail(QStringLiteral("curl did not start"));

    FileSnapshot file;
    file.mediaFileId = 1;
    file.titleId = 1;
    file.titleName = QStringLiteral("Bench");
    file.fileName = QStringLiteral("bench.bin");
    file.size = size;
    const QString id = engine.enqueue(file, true).id;
    engine.attach(id);

    spinUntil(
        [&]() {
            const auto run = engine.runFor(id);
            return run && run->bitmap && run->workers == kWorkers &&
                   qint64(run->inFlight.size()) == kWorkers;
        },
        30'000, "six workers never got busy");
    spinUntil([&]() { return isSleeping(curl.processId()); }, 10'000,
              "curl never waited for its request");
    const auto run = engine.runFor(id);
    const qint64 chunk = run->bitmap->chunkSize;
    const qint64 offset = run->bitmap->count * 7 / 10 * chunk;
    if (run->bitmap->isDone(offset / chunk) || run->taken.contains(offset / chunk))
        fail(QStringLiteral("the chunk at 70 % was already fetched; use a larger file"));

    Round r;
    r.engineMs = -1;
    QElapsedTimer telling;
    telling.start();
    curl.write(QStringLiteral("url = \"%1/files/1\"\nrange = \"%2-%3\"\n")
                   .arg(base)
                   .arg(offset)
                   .arg(offset + kWanted - 1)
                   .toUtf8());
    curl.closeWriteChannel();
    r.tellMs = double(telling.nsecsElapsed()) / 1e6;
    QElapsedTimer t;
    t.start();
    engine.focus(id, offset);
    detach(waitReadable(&engine, id, offset, &t, &r.engineMs), QStringLiteral("bench"));
    spinUntil([&]() { return r.engineMs >= 0 && curl.state() == QProcess::NotRunning; }, 60'000,
              "the engine or curl never finished");
    if (curl.exitCode() != 0)
        fail(QStringLiteral("curl failed: ") + QString::fromUtf8(curl.readAllStandardError()));
    // curl's own figure starts when it begins its transfer, after reading
    // what to fetch.
    r.curlMs = curl.readAllStandardOutput().trimmed().toDouble() * 1000.0;

    bool disposed = false;
    detach(disposeThen(&engine, &disposed), QStringLiteral("bench"));
    spinUntil([&]() { return disposed; }, 30'000, "the engine did not stop");
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool smoke = args.contains(QStringLiteral("--smoke"));
    qint64 sizeMiB = smoke ? 64 : 1024;
    int rounds = smoke ? 1 : 5;
    QString src = QDir::tempPath();
    QString out = QStringLiteral("/dev/shm");
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--size-mib"))
            sizeMiB = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--rounds"))
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--src"))
            src = args[i + 1];
        else if (args[i] == QLatin1String("--out"))
            out = args[i + 1];
    }
    if (QStandardPaths::findExecutable(QStringLiteral("curl")).isEmpty())
        fail(QStringLiteral("curl is not installed"));

    QTemporaryDir srcDir(src + QStringLiteral("/ombla-bench-XXXXXX"));
    QTemporaryDir outDir(out + QStringLiteral("/ombla-bench-XXXXXX"));
    if (!srcDir.isValid() || !outDir.isValid())
        fail(QStringLiteral("no temporary folders"));
    const QString www = bench::makeWebRoot(srcDir.path());
    bench::makeFile(www + QStringLiteral("/files/1"), sizeMiB * kMiB);
    QFile::setPermissions(www + QStringLiteral("/files/1"), bench::kServedByNginx);
    const QString prefix = srcDir.filePath(QStringLiteral("nginx"));
    QDir().mkpath(prefix);
    bench::Nginx nginx(prefix, www, QStringLiteral("  limit_rate 8m;\n"));
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(nginx.port());

    std::vector<double> ratios;
    for (int r = 0; r < rounds; ++r) {
        const Round round = runOne(base, sizeMiB * kMiB, outDir.path());
        ratios.push_back(round.engineMs / std::max(round.curlMs, 0.001));
        std::printf("round %d: engine %.1f ms, curl %.1f ms, ratio %.2f (curl told in %.2f ms)\n",
                    r + 1, round.engineMs, round.curlMs, ratios.back(), round.tellMs);
    }
    std::sort(ratios.begin(), ratios.end());
    std::printf("focus at 70 %% of %lld MiB, 256 KiB: median ratio engine/curl %.2f, best %.2f "
                "(target <= 2)\n",
                static_cast<long long>(sizeMiB), ratios[ratios.size() / 2], ratios.front());
    return 0;
}
