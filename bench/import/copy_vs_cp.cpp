// The import's copy beside cp, both moving one file from one tmpfs volume
// to another, turn about, best of N; and how late a 10 ms timer of the
// event loop fires (p99) while the copy runs and while 200 files are
// fingerprinted. The copy and the hashing run on pool threads, so the loop
// should stay on time.
//
//   bench_import_copy_vs_cp            2 GiB, 3 rounds, 200 files to hash
//   bench_import_copy_vs_cp --smoke    64 MiB, 1 round, 20 files (ctest)
//
// Run under tests/support/two_volumes.sh for two tmpfs mounts of its own;
// without them both sides copy within /dev/shm, and the output says so.
// Exits 1 when the full run's throughput ratio is below 0.8.

#include "downloads/import_file_ops.h"
#include "downloads/import_scan.h"
#include "event_loop.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <qcoro/qcorotask.h>

using namespace ombla;
using ombla::bench::Lateness;

namespace {

constexpr qint64 kMiB = 1048576;

[[noreturn]] void fail(const QString& why)
{
    std::fprintf(stderr, "bench_import_copy_vs_cp: %s\n", qPrintable(why));
    std::exit(1);
}

void makeFile(const QString& path, qint64 size)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        fail("cannot write " + path);
    QByteArray block(kMiB, Qt::Uninitialized);
    quint64 x = 0x9E3779B97F4A7C15ULL ^ quint64(size) ^ qHash(path);
    for (qint64 done = 0; done < size;) {
        auto* w = reinterpret_cast<quint64*>(block.data());
        for (qsizetype i = 0; i < block.size() / 8; ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            w[i] = x;
        }
        const qint64 n = std::min<qint64>(block.size(), size - done);
        if (f.write(block.constData(), n) != n)
            fail("cannot write " + path);
        done += n;
    }
}

void waitFor(const bool& done)
{
    while (!done)
        ombla::bench::waitForEvents(50);
}

QCoro::Task<void> copyOnce(QString from, QString to, bool* done, QString* error)
{
    RealImportFileOps ops;
    try {
        co_await ops.copy(from, to, [](qint64, qint64) {});
    } catch (const std::exception& e) {
        *error = QString::fromUtf8(e.what());
    }
    *done = true;
}

double seconds(const QElapsedTimer& t)
{
    return t.nsecsElapsed() / 1e9;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool smoke =
        app.arguments().contains("--smoke") || qEnvironmentVariableIsSet("OMBLA_BENCH_SMOKE");
    const qint64 size = (smoke ? 64 : 2048) * kMiB;
    const int rounds = smoke ? 1 : 3;
    const int hashFiles = smoke ? 20 : 200;

    QString a = qEnvironmentVariable("OMBLA_TEST_VOLUME_A");
    QString b = qEnvironmentVariable("OMBLA_TEST_VOLUME_B");
    const bool twoVolumes = !a.isEmpty() && !b.isEmpty();
    QDir shm(QStringLiteral("/dev/shm"));
    const QString own =
        QStringLiteral("ombla-import-bench-%1").arg(QCoreApplication::applicationPid());
    if (!twoVolumes) {
        shm.mkpath(own + "/a");
        shm.mkpath(own + "/b");
        a = shm.filePath(own + "/a");
        b = shm.filePath(own + "/b");
    }
    const QString source = a + "/source.mkv";
    makeFile(source, size);

    double bestCp = 1e9, bestOurs = 1e9, copyLate = 0;
    Lateness late;
    for (int round = 0; round < rounds; ++round) {
        QFile::remove(b + "/cp.mkv");
        QElapsedTimer t;
        t.start();
        if (QProcess::execute("cp", {source, b + "/cp.mkv"}) != 0)
            fail("cp failed");
        bestCp = std::min(bestCp, seconds(t));
        QFile::remove(b + "/cp.mkv");

        QFile::remove(b + "/ours.mkv");
        bool done = false;
        QString error;
        late.start();
        t.restart();
        auto task = copyOnce(source, b + "/ours.mkv", &done, &error);
        waitFor(done);
        const double took = seconds(t);
        const double p99 = late.stopP99();
        if (!error.isEmpty())
            fail("copy failed: " + error);
        if (took < bestOurs) {
            bestOurs = took;
            copyLate = p99;
        }
        QFile::remove(b + "/ours.mkv");
    }
    QFile::remove(source);

    // 200 files of 9 MiB: two distinct 4 MiB windows each.
    QStringList files;
    for (int i = 0; i < hashFiles; ++i) {
        files << QStringLiteral("%1/hash-%2.mkv").arg(a).arg(i);
        makeFile(files.last(), 9 * kMiB);
    }
    auto stream = fingerprintAll(files);
    bool ended = false;
    int hashed = 0;
    QObject::connect(stream.get(), &FingerprintStream::result,
                     [&hashed](const FingerprintResult& r) { hashed += r.fingerprint ? 1 : 0; });
    QObject::connect(stream.get(), &FingerprintStream::ended, [&ended]() { ended = true; });
    QElapsedTimer t;
    t.start();
    late.start();
    waitFor(ended);
    const double hashLate = late.stopP99();
    const double hashTook = seconds(t);
    for (const QString& f : files)
        QFile::remove(f);
    if (!twoVolumes)
        shm.rmpath(own + "/a"), shm.rmpath(own + "/b"), shm.rmpath(own);
    if (hashed != hashFiles)
        fail(QStringLiteral("hashed %1 of %2 files").arg(hashed).arg(hashFiles));

    const double mib = double(size) / kMiB;
    const double ratio = bestCp / bestOurs;
    std::printf("volumes: %s\n", twoVolumes ? "two tmpfs mounts" : "one tmpfs (/dev/shm)");
    std::printf(
        "copy %.0f MiB: cp %.0f MiB/s, import copy %.0f MiB/s, ratio %.2f (target >= 0.8)\n", mib,
        mib / bestCp, mib / bestOurs, ratio);
    std::printf("event-loop lateness p99 during the copy: %.1f ms (target <= 30)\n", copyLate);
    std::printf("fingerprints of %d files in %.2f s; lateness p99 %.1f ms (target <= 30)\n",
                hashFiles, hashTook, hashLate);
    if (!smoke && ratio < 0.8)
        return 1;
    return 0;
}
