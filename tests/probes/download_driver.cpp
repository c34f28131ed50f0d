// One download engine in a process of its own, for the tests that kill it
// and for the benchmarks. It queues the files it is given (a restart finds
// them in its list and goes on), prints "DONE" once every one is
// completed and exits 0; a failed or paused job exits 3 with its sentence.
//
// Usage: download_driver --base URL --token T --state DIR --root DIR
//          [--chunk BYTES] [--connections N] [--max-concurrent N]
//          [--exit-after-placed] [--measure] --file ID:SIZE:ETAG ...
// --exit-after-placed ends the process outright once the first finished
// file has its name and before its job is saved. --measure prints, after
// DONE, the resident memory at the start and its peak, and how late a
// 10 ms timer of the event loop fired (99th percentile), for benchmarks.
#include "../support/wait_until.h"
#include "api/server_client.h"
#include "downloads/chunked_transfer.h"
#include "downloads/download_failures.h"
#include "downloads/http_download_engine.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Turns the command line into one Options value, builds a server client and a download engine from
// it, and drives that engine from the Qt event loop. main() initialises the engine, enqueues the
// files and then lets check() read the job list on each change until it picks an exit code.
// Results go to stdout as flushed lines, so a parent process reading a pipe sees them as they
// happen. Once the loop has ended, the engine is still disposed with events running before main()
// returns the code.
struct Options
{
    QString base, token, state, root;
    qint64 chunk = qint64(16) << 20;
    int connections = 6;
    int maxConcurrent = 3;
    bool exitAfterPlaced = false;
    bool measure = false;
    std::vector<ombla::FileSnapshot> files;
};

// Gives nullopt for an unknown option, a malformed file or a missing required value, and main()
// then prints the usage. An option at the very end reads its value as an empty string: a trailing
// --chunk becomes 0 and is refused by the last check.
std::optional<Options> parse(const QStringList& args)
{
    Options o;
    for (int i = 1; i < args.size(); ++i) {
        const QString& a = args[i];
        const QString v = i + 1 < args.size() ? args[i + 1] : QString();
        if (a == QLatin1String("--exit-after-placed")) {
            o.exitAfterPlaced = true;
            continue;
        }
        if (a == QLatin1String("--measure")) {
            o.measure = true;
            continue;
        }
        // The two flags above continue before this step because they take no value. Here the value
        // is consumed, so the loop's own increment lands on the next option; a still refers to the
        // option's name.
        ++i;
        if (a == QLatin1String("--base"))
            o.base = v;
        else if (a == QLatin1String("--token"))
            o.token = v;
        else if (a == QLatin1String("--state"))
            o.state = v;
        else if (a == QLatin1String("--root"))
            o.root = v;
        else if (a == QLatin1String("--chunk"))
            o.chunk = v.toLongLong();
        else if (a == QLatin1String("--connections"))
            o.connections = v.toInt();
        else if (a == QLatin1String("--max-concurrent"))
            o.maxConcurrent = v.toInt();
        else if (a == QLatin1String("--file")) {
            // 7:1048576:abc gives id 7, size 1048576 and etag abc, with the name file-7.bin.
            // Exactly three parts are required, so an etag holding a colon is refused.
            const QStringList parts = v.split(QLatin1Char(':'));
            if (parts.size() != 3)
                return std::nullopt;
            ombla::FileSnapshot f;
            f.mediaFileId = parts[0].toLongLong();
            f.titleId = f.mediaFileId;
            f.size = parts[1].toLongLong();
            f.etag = parts[2];
            f.fileName = QStringLiteral("file-%1.bin").arg(f.mediaFileId);
            f.titleName = QStringLiteral("File %1").arg(f.mediaFileId);
            o.files.push_back(f);
        } else {
            return std::nullopt;
        }
    }
    if (o.base.isEmpty() || o.state.isEmpty() || o.root.isEmpty() || o.files.empty() ||
        o.chunk <= 0)
        return std::nullopt;
    return o;
}

// Finds the line starting with key, which must include the colon, and takes its first number:
// "VmRSS:   10240 kB" gives 10240. An unreadable file or an absent key gives 0.
qint64 statusKb(const char* key)
{
    QFile f(QStringLiteral("/proc/self/status"));
    if (!f.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : f.readAll().split('\n')) {
        if (line.startsWith(key))
            return line.mid(qsizetype(std::strlen(key))).trimmed().split(' ').value(0).toLongLong();
    }
    return 0;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const auto options = parse(app.arguments());
    if (!options) {
        std::fprintf(stderr, "usage: download_driver --base URL --token T --state DIR --root DIR "
                             "[--chunk N] [--connections N] [--max-concurrent N] "
                             "[--exit-after-placed] --file ID:SIZE:ETAG ...\n");
        return 64;
    }
    const Options o = *options;
    auto client = ombla::createServerClient(
        QStringLiteral("1.4.0; linux"), [o]() { return o.base; },
        [o]() { return std::optional<QString>(o.token); }, QStringLiteral("Ombla/1.4.0 (linux)"));
    auto loop = std::make_shared<ombla::ChunkedRunLoop>();
    // _Exit runs no destructors or exit handlers, so nothing in this process can tidy up or save
    // on the way out, much as with a kill.
    if (o.exitAfterPlaced)
        loop->afterPlaced = [](const ombla::DownloadJob&) { std::_Exit(9); };
    // The second value never exceeds the chunk size: the default 16 MiB chunk gives 4 MiB, a 1 MiB
    // chunk gives 1 MiB.
    ombla::EngineConfig config{o.chunk,
                               std::min<qint64>(o.chunk, qint64(4) << 20),
                               o.connections,
                               o.maxConcurrent,
                               0,
                               std::chrono::milliseconds(45'000),
                               std::chrono::milliseconds(500),
                               [](int attempt, std::function<double()> random) {
                                   return ombla::defaultBackoff(attempt, std::move(random));
                               }};
    ombla::HttpDownloadEngine engine(
        config, client, nullptr, [o]() { return o.root; }, nullptr,
        [](const QString& name, const ombla::Json& fields) {
            std::printf("EVENT %s %s\n", qPrintable(name), ombla::json::dump(fields).constData());
            std::fflush(stdout);
        },
        o.state, [o]() { return o.base; }, loop);
    engine.init();
    const qint64 rssStartKb = statusKb("VmRSS:");
    std::vector<qint64> lateUs;
    QElapsedTimer sinceTick;
    QTimer tick;
    if (o.measure) {
        tick.setTimerType(Qt::PreciseTimer);
        QObject::connect(&tick, &QTimer::timeout, [&]() {
            // Microseconds beyond the 10 ms interval: a tick after 12.5 ms records 2500, an early
            // one 0. The clock restarts at each tick, so one delay isn't counted again in the
            // next.
            lateUs.push_back(std::max<qint64>(0, sinceTick.nsecsElapsed() / 1000 - 10'000));
            sinceTick.restart();
        });
        sinceTick.start();
        tick.start(10);
    }
    for (const auto& f : o.files)
        engine.enqueue(f);

    // A single failed or paused job ends the run at once, even while others are still going. An
    // empty job list would count as done, so the files must be enqueued before the first call.
    auto check = [&engine, &lateUs, rssStartKb]() {
        bool all = true;
        for (const auto& j : engine.jobs()) {
            if (j.status == ombla::DownloadStatus::failed ||
                j.status == ombla::DownloadStatus::paused) {
                std::printf("STOPPED %s\n", qPrintable(j.lastError.value_or(QString())));
                std::fflush(stdout);
                QCoreApplication::exit(3);
                return;
            }
            all = all && j.status == ombla::DownloadStatus::completed;
        }
        if (all) {
            std::printf("DONE\n");
            if (!lateUs.empty()) {
                std::vector<qint64> sorted = lateUs;
                std::sort(sorted.begin(), sorted.end());
                // With 200 samples the index is 198, with one it is 0, so it stays inside the
                // non-empty list.
                std::printf("MEASURE rss_start_kb=%lld rss_peak_kb=%lld late_p99_ms=%.1f\n",
                            static_cast<long long>(rssStartKb),
                            static_cast<long long>(statusKb("VmHWM:")),
                            double(sorted[sorted.size() * 99 / 100]) / 1000.0);
            }
            std::fflush(stdout);
            QCoreApplication::exit(0);
        }
    };
    auto listening = engine.listenChanges([&](bool) { check(); });
    // Covers jobs that were already settled before the listener was attached and may bring no
    // further change. It is queued because exit() has no effect until exec() is running.
    QTimer::singleShot(0, &app, check);
    const int rc = app.exec();
    listening.reset();
    bool disposed = false;
    // The engine and the flag are passed as parameters, which the coroutine frame copies. Captures
    // would live in the temporary lambda, gone at the end of this statement while the coroutine
    // may still be suspended.
    ombla::detach(
        [](ombla::HttpDownloadEngine* e, bool* flag) -> QCoro::Task<void> {
            auto d = e->dispose();
            co_await std::move(d);
            *flag = true;
        }(&engine, &disposed),
        QStringLiteral("driver"));
    // Both engine and disposed are locals the coroutine points to, so main() must not return
    // before the flag is set. exec() is over, so this loop has to keep events moving.
    while (!disposed)
        ombla::test::waitForEvents(50);
    return rc;
}
