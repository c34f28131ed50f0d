// The soak of the download engine against kill -9: the driver fetches one
// file from nginx at a limited rate and is killed outright again and again
// at random moments; after every kill each chunk its state file calls done
// is compared with the source, and the finished file's SHA-256 at the end.
//
//   bench_kill_soak            200 kills of a 256 MiB file
//   bench_kill_soak --smoke    5 kills of a 16 MiB file (ctest)
//   options: --kills N, --size-mib N, --seed N; DOWNLOAD_DRIVER=path

#include "bench_peer.h"
#include "core/json.h"
#include "downloads/chunk_bitmap.h"

#include <QDirIterator>
#include <QTemporaryDir>

#include <random>

namespace {

using ombla::bench::fail;
using ombla::bench::kMiB;

// Small chunks, so that even a short run between two kills finishes some.
constexpr qint64 kSoakChunk = 128 * 1024;

QString findOne(const QString& root, const QString& pattern)
{
    QDirIterator it(root, {pattern}, QDir::Files, QDirIterator::Subdirectories);
    return it.hasNext() ? it.next() : QString();
}

std::optional<QByteArray> readFile(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return std::nullopt;
    return f.readAll();
}

// The number of done chunks; a chunk whose bytes differ ends the soak.
qint64 checkDone(const QString& root, QFile& source, qint64 size)
{
    const QString statePath = findOne(root, QStringLiteral("*.omblapart.state"));
    if (statePath.isEmpty())
        return -1;
    std::optional<ombla::Json> state;
    if (auto bytes = readFile(statePath))
        state = ombla::json::parse(*bytes);
    if (!state) {
        if (auto bytes = readFile(statePath + QStringLiteral(".tmp")))
            state = ombla::json::parse(*bytes);
    }
    if (!state)
        fail(QStringLiteral("neither the state file nor its twin reads back: ") + statePath);
    const ombla::ChunkBitmap bits =
        ombla::ChunkBitmap::decode(size, (*state)["chunk_size"].get<qint64>(),
                                   QString::fromStdString((*state)["done"].get<std::string>()));
    QString partPath = statePath;
    partPath.chop(6);
    QFile part(partPath);
    if (!part.open(QIODevice::ReadOnly))
        fail(QStringLiteral("no partial file beside its state"));
    for (qint64 i = 0; i < bits.count; ++i) {
        if (!bits.isDone(i))
            continue;
        part.seek(bits.chunkStart(i));
        source.seek(bits.chunkStart(i));
        if (part.read(bits.chunkLength(i)) != source.read(bits.chunkLength(i)))
            fail(QStringLiteral("chunk %1 is marked done but holds other bytes").arg(i));
    }
    return bits.doneCount;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool smoke = args.contains(QStringLiteral("--smoke"));
    int kills = smoke ? 5 : 200;
    qint64 sizeMiB = smoke ? 16 : 256;
    unsigned seed = std::random_device()();
    for (int i = 1; i + 1 < args.size(); ++i) {
        if (args[i] == QLatin1String("--kills"))
            kills = args[i + 1].toInt();
        else if (args[i] == QLatin1String("--size-mib"))
            sizeMiB = args[i + 1].toLongLong();
        else if (args[i] == QLatin1String("--seed"))
            seed = args[i + 1].toUInt();
    }
    const QString driver = qEnvironmentVariable("DOWNLOAD_DRIVER").isEmpty()
                               ? QStringLiteral(OMBLA_DOWNLOAD_DRIVER)
                               : qEnvironmentVariable("DOWNLOAD_DRIVER");
    QTemporaryDir dir;
    const QString www = ombla::bench::makeWebRoot(dir.path());
    const qint64 size = sizeMiB * kMiB;
    const QString sourcePath = www + QStringLiteral("/files/1");
    ombla::bench::makeFile(sourcePath, size);
    QFile source(sourcePath);
    if (!source.open(QIODevice::ReadOnly))
        fail(QStringLiteral("cannot read the source"));
    // So slow that the file lasts about as long as the kills do: six
    // connections sharing the size over about 0.95 s a kill.
    const int port = ombla::bench::freePort();
    ombla::bench::Nginx nginx(
        dir.path(), www,
        // A small send buffer, or a whole small answer would leave at once,
        // before limit_rate could pace it.
        QStringLiteral("  server {\n    listen 127.0.0.1:%1 sndbuf=16k;\n    root %2;\n"
                       "    limit_rate %3k;\n  }\n")
            .arg(port)
            .arg(www)
            .arg(std::max<qint64>(16, sizeMiB * 1024 * 100 / (95 * std::max(1, kills)) / 6)));
    const QString root = dir.filePath(QStringLiteral("dl"));
    const QStringList driverArgs{"--base",  QStringLiteral("http://127.0.0.1:%1").arg(port),
                                 "--token", "soak",
                                 "--state", dir.filePath(QStringLiteral("state")),
                                 "--root",  root,
                                 "--chunk", QString::number(kSoakChunk),
                                 "--file",  QStringLiteral("1:%1:x").arg(size)};
    std::mt19937 rng(seed);
    std::uniform_int_distribution<int> moment(50, 1500);
    std::printf("seed %u\n", seed);
    int done = 0;
    for (; done < kills; ++done) {
        QProcess p;
        p.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p.start(driver, driverArgs);
        if (!p.waitForStarted(10000))
            fail(QStringLiteral("the driver did not start"));
        if (p.waitForFinished(moment(rng)))
            break; // finished before this kill
        p.kill();
        p.waitForFinished(5000);
        const qint64 chunks = checkDone(root, source, size);
        if (done % 20 == 0)
            std::printf("kill %d: %lld chunks done\n", done + 1, static_cast<long long>(chunks));
    }
    QProcess last;
    last.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    last.start(driver, driverArgs);
    if (!last.waitForFinished(1'800'000) || last.exitCode() != 0)
        fail(QStringLiteral("the last run did not finish the file"));
    const QString dest = findOne(root, QStringLiteral("file-1.bin"));
    if (ombla::bench::sha256Of(dest) != ombla::bench::sha256Of(sourcePath))
        fail(QStringLiteral("the finished file differs from the source"));
    std::printf("%d kills, every done chunk right after each, the finished file right: 0 corrupt "
                "files\n",
                done);
    return 0;
}
