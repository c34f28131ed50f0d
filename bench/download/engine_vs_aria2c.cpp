// The download engine (in its driver program) beside aria2c, both fetching
// from nginx on loopback into a tmpfs, turn about, best of N. Reports the
// throughput ratio, user+sys CPU per GiB of each, the engine's resident
// memory growth and how late its event loop's 10 ms timer fired (p99).
// A second case serves three files at 8 MiB/s each and runs three jobs at
// once beside aria2c -j3: it would catch runs sharing one connection pool.
//
//   bench_engine_vs_aria2c            2 GiB, 3 rounds; the limited case 3 x 64 MiB
//   bench_engine_vs_aria2c --smoke    64 MiB, 1 round, no limited case (ctest)
//   options: --size-mib N, --rounds N, --out DIR (default /dev/shm),
//            --src DIR (where nginx's files live), --no-limited
//   DOWNLOAD_DRIVER=path picks the driver program (a release build).

#include "bench_peer.h"

#include <QDirIterator>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/resource.h>
#include <sys/time.h>

#include <vector>

namespace {

using ombla::bench::fail;
using ombla::bench::kMiB;

double childCpuSeconds()
{
    rusage u{};
    getrusage(RUSAGE_CHILDREN, &u);
    return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) +
           double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct Round
{
    double seconds = 0;
    double cpu = 0;
    double rssGrowthMiB = 0;
    double lateP99Ms = 0;
};

struct Peer
{
    QString program;
    QStringList args;
};

Round runOne(const Peer& peer, const QString& outDir)
{
    QDir(outDir).removeRecursively();
    QDir().mkpath(outDir);
    QProcess p;
    p.setProcessChannelMode(QProcess::SeparateChannels);
    p.setWorkingDirectory(outDir);
    auto env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
    p.setProcessEnvironment(env);
    const double cpuBefore = childCpuSeconds();
    QElapsedTimer t;
    t.start();
    p.start(peer.program, peer.args);
    if (!p.waitForStarted(10000) || !p.waitForFinished(1'800'000) || p.exitCode() != 0)
        fail(peer.program + QStringLiteral(" failed: ") +
             QString::fromUtf8(p.readAllStandardError()) +
             QString::fromUtf8(p.readAllStandardOutput()));
    Round r;
    r.seconds = double(t.nsecsElapsed()) / 1e9;
    r.cpu = childCpuSeconds() - cpuBefore;
    const QByteArray out = p.readAllStandardOutput();
    const qsizetype m = out.indexOf("MEASURE ");
    if (m >= 0) {
        qint64 start = 0, peak = 0;
        double late = 0;
        std::sscanf(
            out.constData() + m, "MEASURE rss_start_kb=%lld rss_peak_kb=%lld late_p99_ms=%lf",
            reinterpret_cast<long long*>(&start), reinterpret_cast<long long*>(&peak), &late);
        r.rssGrowthMiB = double(peak - start) / 1024.0;
        r.lateP99Ms = late;
    }
    return r;
}

Round best(const std::vector<Round>& v)
{
    return *std::min_element(v.begin(), v.end(),
                             [](const Round& a, const Round& b) { return a.seconds < b.seconds; });
}

QString driverProgram()
{
    const QString env = qEnvironmentVariable("DOWNLOAD_DRIVER");
    return env.isEmpty() ? QStringLiteral(OMBLA_DOWNLOAD_DRIVER) : env;
}

// One case: the engine with `files` against aria2c with the same files.
struct Case
{
    const char* name;
    int port;
    std::vector<std::pair<int, qint64>> files; // id, size
    QStringList aria2Args;
    int maxConcurrent;
    bool cpuTarget;
};

void runCase(const Case& c, int rounds, const QString& outBase, const QString& www)
{
    const QString base = QStringLiteral("http://127.0.0.1:%1").arg(c.port);
    Peer engine{driverProgram(),
                {"--base", base, "--token", "bench", "--state", outBase + "/engine/state", "--root",
                 outBase + "/engine/dl", "--measure", "--max-concurrent",
                 QString::number(c.maxConcurrent)}};
    Peer aria2{QStringLiteral("aria2c"), c.aria2Args};
    aria2.args << "-q"
               << "--allow-overwrite=true"
               << "--auto-file-renaming=false"
               << "--file-allocation=none"
               << "-d" << outBase + "/aria2";
    qint64 total = 0;
    for (const auto& [id, size] : c.files) {
        engine.args << "--file" << QStringLiteral("%1:%2:x").arg(id).arg(size);
        aria2.args << base + QStringLiteral("/files/%1").arg(id);
        total += size;
    }
    std::vector<Round> ours, theirs;
    for (int r = 0; r < rounds; ++r) {
        ours.push_back(runOne(engine, outBase + "/engine"));
        // Check the engine's files before aria2c's round takes the room.
        for (const auto& [id, size] : c.files) {
            QDirIterator it(outBase + "/engine/dl", {QStringLiteral("file-%1.bin").arg(id)},
                            QDir::Files, QDirIterator::Subdirectories);
            if (!it.hasNext() ||
                ombla::bench::sha256Of(it.next()) !=
                    ombla::bench::sha256Of(www + QStringLiteral("/files/%1").arg(id)))
                fail(QStringLiteral("the engine's file %1 differs from the source").arg(id));
        }
        QDir(outBase + "/engine").removeRecursively();
        theirs.push_back(runOne(aria2, outBase + "/aria2"));
        QDir(outBase + "/aria2").removeRecursively();
        std::printf("%s round %d: engine %.3f s (cpu %.2f s), aria2c %.3f s (cpu %.2f s)\n", c.name,
                    r + 1, ours.back().seconds, ours.back().cpu, theirs.back().seconds,
                    theirs.back().cpu);
    }
    const Round o = best(ours);
    const Round a = best(theirs);
    const double gib = double(total) / double(1LL << 30);
    const double ratio = a.seconds / o.seconds;
    std::printf("%s: %.0f MiB, best of %d\n", c.name, double(total) / kMiB, rounds);
    std::printf("  throughput engine/aria2c %.2f (target >= 0.95)\n", ratio);
    // Only the large file has a CPU target: on 192 MiB the start-up of a Qt
    // process weighs as much as the transfer.
    std::printf("  cpu per GiB engine %.2f s, aria2c %.2f s%s\n", o.cpu / gib, a.cpu / gib,
                c.cpuTarget ? " (target engine <= aria2c)" : "");
    std::printf("  engine rss growth %.1f MiB (target <= 32), timer lateness p99 %.1f ms "
                "(target <= 30)\n",
                o.rssGrowthMiB, o.lateP99Ms);
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool smoke = args.contains(QStringLiteral("--smoke"));
    qint64 sizeMiB = smoke ? 64 : 2048;
    int rounds = smoke ? 1 : 3;
    bool limited = !smoke && !args.contains(QStringLiteral("--no-limited"));
    QString out = QStringLiteral("/dev/shm");
    QString src = QDir::tempPath();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--size-mib"))
            sizeMiB = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--rounds"))
            rounds = std::max(1, args[i + 1].toInt());
        else if (args[i] == QLatin1String("--out"))
            out = args[i + 1];
        else if (args[i] == QLatin1String("--src"))
            src = args[i + 1];
    }
    if (QStandardPaths::findExecutable(QStringLiteral("aria2c")).isEmpty())
        fail(QStringLiteral("aria2c is not installed"));

    QTemporaryDir srcDir(src + QStringLiteral("/ombla-bench-XXXXXX"));
    QTemporaryDir outDir(out + QStringLiteral("/ombla-bench-XXXXXX"));
    if (!srcDir.isValid() || !outDir.isValid())
        fail(QStringLiteral("no temporary folders"));
    const QString www = ombla::bench::makeWebRoot(srcDir.path());
    const qint64 limitedSize = 64 * kMiB;
    ombla::bench::makeFile(www + QStringLiteral("/files/1"), sizeMiB * kMiB);
    for (int id = 2; id <= 4 && limited; ++id)
        ombla::bench::makeFile(www + QStringLiteral("/files/%1").arg(id), limitedSize);

    // A second server of the same files at 8 MiB/s per connection.
    const int limitedPort = limited ? ombla::bench::freePort() : 0;
    const QString extra =
        limited ? QStringLiteral("  server {\n    listen 127.0.0.1:%1;\n    root %2;\n"
                                 "    limit_rate 8m;\n  }\n")
                      .arg(limitedPort)
                      .arg(www)
                : QString();
    ombla::bench::Nginx nginx(srcDir.path(), www, extra);

    runCase(Case{"one file", nginx.port(), {{1, sizeMiB * kMiB}}, {"-x6", "-s6", "-k16M"}, 3, true},
            rounds, outDir.path(), www);
    if (limited) {
        runCase(Case{"three files at 8 MiB/s a connection",
                     limitedPort,
                     {{2, limitedSize}, {3, limitedSize}, {4, limitedSize}},
                     {"-j3", "-x6", "-s6", "-k16M"},
                     3,
                     false},
                rounds, outDir.path(), www);
    }
    return 0;
}
