// Importing a folder of films through the import controller, from one
// tmpfs volume into a library on another (so every file is copied and the
// copy checked), beside cp copying the same files between the same
// volumes in the same run. The controller's files are matched by the test
// server first; only the import itself is timed. While it runs, a 10 ms
// timer of the event loop records how late it fires (p99): the copies and
// checks run on pool threads, so the interface should stay on time.
//
//   bench_import_vs_cp            20 files of 100 MiB
//   bench_import_vs_cp --smoke    3 files (ctest bench-smoke)
//
// Run under tests/support/two_volumes.sh for two tmpfs mounts of its own;
// without them both sides copy within /dev/shm, and the output says so.
// Exits 1 when the full run's throughput ratio is below 0.7.

#include "event_loop.h"
#include "integration/services/import_world.h"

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

using namespace ombla;
using ombla::bench::Lateness;
using namespace ombla::test;

namespace {

constexpr qint64 kMiB = 1048576;
constexpr qint64 kSize = 100 * kMiB;
constexpr int kFirstId = 7001;

[[noreturn]] void fail(const QString& why)
{
    std::fprintf(stderr, "bench_import_vs_cp: %s\n", qPrintable(why));
    std::exit(1);
}

QString fileName(int i)
{
    return QStringLiteral("Bench Part %1.mkv").arg(i + 1, 2, 10, QChar(u'0'));
}

double cpSeconds(const QStringList& files, const QString& into)
{
    QDir(into).removeRecursively();
    QDir().mkpath(into);
    QElapsedTimer t;
    t.start();
    if (QProcess::execute(QStringLiteral("cp"), QStringList(files) << into) != 0)
        fail(QStringLiteral("cp failed"));
    const double took = double(t.nsecsElapsed()) / 1e9;
    QDir(into).removeRecursively();
    return took;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const bool smoke = app.arguments().contains(QStringLiteral("--smoke")) ||
                       qEnvironmentVariableIsSet("OMBLA_BENCH_SMOKE");
    const int count = smoke ? 3 : 20;

    QString a = qEnvironmentVariable("OMBLA_TEST_VOLUME_A");
    QString b = qEnvironmentVariable("OMBLA_TEST_VOLUME_B");
    const bool twoVolumes = !a.isEmpty() && !b.isEmpty();
    const QString own = QStringLiteral("/dev/shm/ombla-import-vs-cp-%1").arg(app.applicationPid());
    if (!twoVolumes) {
        a = own + QStringLiteral("/a");
        b = own + QStringLiteral("/b");
    }
    const QString sources = a + QStringLiteral("/usb");
    QDir().mkpath(sources);

    // The films of the world: one title's files, each the server's own bytes.
    Json media = Json::array();
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const int id = kFirstId + i;
        media.push_back(Json{{"id", id},
                             {"title_id", 1},
                             {"file_name", fileName(i).toStdString()},
                             {"synthetic", {{"size", kSize}, {"seed", id}}}});
        files << sources + u'/' + fileName(i);
        writeFileOf(files.last(), syntheticBytes(id, 0, kSize));
    }

    int rc = 0;
    try {
        ImportWorld world(b + QStringLiteral("/library"), nullptr, std::nullopt, media);
        ImportController& controller = world.controller();
        controller.setMove(false);
        world.add({sources});
        if (controller.state().toImport() != count)
            fail(QStringLiteral("%1 of %2 files matched")
                     .arg(controller.state().toImport())
                     .arg(count));

        // cp before and after, so a machine that grows busier or quieter
        // meanwhile weighs on both sides alike.
        const double cpBefore = cpSeconds(files, b + QStringLiteral("/cp"));
        Lateness late;
        late.start();
        QElapsedTimer t;
        t.start();
        world.importAll();
        const double ours = double(t.nsecsElapsed()) / 1e9;
        const double p99 = late.stopP99();
        const QString summary = controller.state().summary();
        if (summary != QStringLiteral("Imported %1").arg(count))
            fail(QStringLiteral("the import ended with \"%1\"").arg(summary));
        const double cpAfter = cpSeconds(files, b + QStringLiteral("/cp"));
        const double cp = (cpBefore + cpAfter) / 2;

        const double mib = double(count) * double(kSize) / double(kMiB);
        const double ratio = cp / std::max(ours, 1e-6);
        std::printf("%d files of %lld MiB, %s\n", count, static_cast<long long>(kSize / kMiB),
                    twoVolumes ? "between two tmpfs volumes" : "within /dev/shm (no two volumes)");
        std::printf("cp:     %7.2f s (%.0f MiB/s; %.2f s before, %.2f s after)\n", cp, mib / cp,
                    cpBefore, cpAfter);
        std::printf("import: %7.2f s (%.0f MiB/s, copy and check)\n", ours, mib / ours);
        std::printf("throughput ratio import/cp %.2f (target >= 0.7); event loop late p99 %.1f ms "
                    "(target <= 30)\n",
                    ratio, p99);
        rc = !smoke && ratio < 0.7 ? 1 : 0;
    } catch (const std::exception& e) {
        fail(QString::fromUtf8(e.what()));
    }
    // The library goes once the engine that wrote it is gone.
    QDir(sources).removeRecursively();
    QDir(own).removeRecursively();
    return rc;
}
