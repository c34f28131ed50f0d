/*
 * Checks how videos are found under given paths and how files are fingerprinted by hashes of their
 * first and last bytes. The scan tests lay out sparse files and compare the sorted result. Single
 * fingerprints are compared with sha256sum. The stream tests hash on worker threads while the test
 * thread runs the event loop in spinUntil() and gathers the signals through collect(), so what the
 * two threads share is atomic.
 */
#include "downloads/import_scan.h"
#include "support/async_test.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>

using namespace ombla;

// Each file of this folder shares one unity batch: its own namespace.
namespace import_scan_test {

namespace {

constexpr qint64 kMiB = 1048576;
// 52428800 bytes, or 50 MiB, as the toString() check below spells out.
constexpr qint64 kMin = kImportMinSizeBytes;

void sparse(const QString& path, qint64 size)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    ASSERT_TRUE(f.resize(size));
}

void randomFile(const QString& path, qint64 size)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QByteArray block(kMiB, Qt::Uninitialized);
    // The seed depends on the size alone, so a file of a given size has the same bytes in every
    // run. The xorshift state must not be zero; the constant's top bit is set and a size's isn't,
    // so it can't be.
    quint64 x = 0x9E3779B97F4A7C15ULL ^ quint64(size);
    for (qint64 done = 0; done < size;) {
        auto* w = reinterpret_cast<quint64*>(block.data());
        for (qsizetype i = 0; i < block.size() / 8; ++i) {
            x ^= x << 13;
            x ^= x >> 7;
            x ^= x << 17;
            w[i] = x;
        }
        // The last block is cut to what is left: size 10 writes 10 bytes of one block, and size 0
        // skips the loop and leaves an empty file.
        const qint64 n = std::min<qint64>(block.size(), size - done);
        f.write(block.constData(), n);
        done += n;
    }
}

QStringList pathsOf(const QList<ScannedFile>& files)
{
    QStringList out;
    for (const auto& f : files)
        out << f.path;
    return out;
}

// coreutils as the oracle of the two windows.
QString shell(const QString& script)
{
    QProcess p;
    p.start("bash", {"-c", script});
    p.waitForFinished(60000);
    // sha256sum prints the hash, spaces and a file name; the part before the first space is the
    // hash. A failed start gives an empty string, which fails the comparison.
    return QString::fromLatin1(p.readAllStandardOutput()).section(' ', 0, 0);
}

class Scan : public ::testing::Test
{
protected:
    QTemporaryDir tmp;
    QString at(const QString& rel) const { return tmp.filePath(rel); }
    QList<ScannedFile> scan(const QStringList& given) { return test::run(scanForVideos(given)); }
};

} // namespace

// The limit is inclusive and the extension's case doesn't matter. ".omblapart" excludes a file
// even in the middle of its name, and so does a leading "._", while a file called just ".mkv"
// counts. The order follows the character codes: '.', 'M', 'c', 'e'.
TEST_F(Scan, KeepsLargeEnoughVideosOnly)
{
    sparse(at("in/short.mkv"), kMin - 1);
    sparse(at("in/enough.mkv"), kMin);
    sparse(at("in/Movie.MKV"), kMin);
    sparse(at("in/Movie.mkv.omblapart"), kMin);
    sparse(at("in/Movie.mkv.omblapart.state"), kMin);
    sparse(at("in/Film.omblapart.mkv"), kMin);
    sparse(at("in/._Movie.mkv"), kMin);
    sparse(at("in/Movie.srt"), kMin);
    sparse(at("in/clip.webm"), kMin + 1);
    sparse(at("in/.mkv"), kMin);
    const auto found = scan({at("in")});
    EXPECT_EQ(pathsOf(found), (QStringList{at("in/.mkv"), at("in/Movie.MKV"), at("in/clip.webm"),
                                           at("in/enough.mkv")}));
    EXPECT_EQ(found.last(), (ScannedFile{at("in/enough.mkv"), kMin}));
    EXPECT_EQ(found.last().toString(), "ScannedFile(" + at("in/enough.mkv") + ", 52428800)");
}

TEST_F(Scan, SkipsDotAndRecycleFoldersOnlyWhileWalking)
{
    sparse(at("in/.cache/a.mkv"), kMin);
    sparse(at("in/$RECYCLE.BIN/b.mkv"), kMin);
    sparse(at("in/Shows/S01/c.mkv"), kMin);
    EXPECT_EQ(pathsOf(scan({at("in")})), QStringList{at("in/Shows/S01/c.mkv")});
    // The same folders given directly are walked, so the rule applies to what a walk meets and not
    // to what the user chose. '$' (0x24) sorts before '.' (0x2E).
    EXPECT_EQ(pathsOf(scan({at("in/.cache"), at("in/$RECYCLE.BIN")})),
              (QStringList{at("in/$RECYCLE.BIN/b.mkv"), at("in/.cache/a.mkv")}));
}

TEST_F(Scan, FollowsGivenLinksButNotLinksInsideAWalk)
{
    sparse(at("real/film.mkv"), kMin);
    sparse(at("realdir/inner.mkv"), kMin);
    QDir().mkpath(at("in"));
    ASSERT_TRUE(QFile::link(at("real/film.mkv"), at("in/link.mkv")));
    ASSERT_TRUE(QFile::link(at("realdir"), at("in/linkdir")));
    EXPECT_TRUE(scan({at("in")}).isEmpty());
    // The results keep the link's path and not that of its target.
    EXPECT_EQ(pathsOf(scan({at("in/link.mkv"), at("in/linkdir")})),
              (QStringList{at("in/link.mkv"), at("in/linkdir/inner.mkv")}));
}

TEST_F(Scan, OneEntryPerFileSortedByCodeUnits)
{
    sparse(at("in/a.mkv"), kMin);
    sparse(at("in/B.mkv"), kMin);
    // The file is found twice, first as "in/./a.mkv" and then by the walk as "in/a.mkv". It stays
    // one entry with the later spelling, and the missing path is passed over without an error.
    const auto found = scan({at("in/./a.mkv"), at("in"), at("missing")});
    EXPECT_EQ(pathsOf(found), (QStringList{at("in/B.mkv"), at("in/a.mkv")}))
        << "the later find of a file replaces the earlier one";
    EXPECT_EQ(pathsOf(scan({at("in/a.mkv"), at("in/./a.mkv")})), QStringList{at("in/./a.mkv")});
}

TEST(Fingerprint, MatchesCoreutilsAtTheWindowEdges)
{
    QTemporaryDir tmp;
    const qint64 w = kFingerprintBytes;
    // Up to w bytes both windows cover the whole file and the hashes agree. At w + 1 the head
    // lacks the last byte and the tail the first, which catches a window that is off by one.
    for (qint64 size : {qint64(0), qint64(1), w, w + 1, 100 * kMiB}) {
        const QString path = tmp.filePath(QStringLiteral("f%1").arg(size));
        randomFile(path, size);
        const Fingerprint got = test::run(fingerprintFile(path, w));
        const QString head = shell(QStringLiteral("head -c %1 '%2' | sha256sum").arg(w).arg(path));
        const QString tail = shell(QStringLiteral("tail -c %1 '%2' | sha256sum").arg(w).arg(path));
        EXPECT_EQ(got.size, size);
        EXPECT_EQ(got.head, head) << size;
        EXPECT_EQ(got.tail, tail) << size;
        if (size <= w)
            EXPECT_EQ(got.head, got.tail) << size;
    }
    EXPECT_THROW(test::run(fingerprintFile(tmp.filePath("none"), w)), std::exception);
}

namespace {

struct Collected
{
    QList<FingerprintResult> items;
    QStringList errors;
    bool ended = false;
};

// Connected after the stream is built, so the tests rely on signals being delivered later. `out`
// is held by reference and must live as long as the stream can emit.
void collect(FingerprintStream& stream, Collected& out)
{
    QObject::connect(&stream, &FingerprintStream::result,
                     [&out](const FingerprintResult& r) { out.items << r; });
    QObject::connect(&stream, &FingerprintStream::failed,
                     [&out](const QString& e) { out.errors << e; });
    QObject::connect(&stream, &FingerprintStream::ended, [&out]() { out.ended = true; });
}

// Returns silently when the time is up, so callers have to check the condition themselves
// afterwards.
void spinUntil(const std::function<bool()>& done, int ms = 20000)
{
    QElapsedTimer t;
    t.start();
    while (!done() && t.elapsed() < ms)
        ombla::test::waitForEvents(20);
}

} // namespace

TEST(FingerprintAll, AFileGoneSinceTheScanGivesNothingAndTheRestGoOn)
{
    QTemporaryDir tmp;
    randomFile(tmp.filePath("a"), 10);
    randomFile(tmp.filePath("c"), 20);
    auto stream = fingerprintAll({tmp.filePath("a"), tmp.filePath("gone"), tmp.filePath("c")});
    Collected got;
    collect(*stream, got);
    spinUntil([&] { return got.ended; });
    ASSERT_TRUE(got.ended);
    ASSERT_EQ(got.items.size(), 3);
    EXPECT_EQ(got.items[0].path, tmp.filePath("a"));
    EXPECT_EQ(got.items[0].fingerprint->size, 10);
    EXPECT_EQ(got.items[1], (FingerprintResult{tmp.filePath("gone"), std::nullopt}));
    EXPECT_EQ(got.items[2].fingerprint->size, 20);
    EXPECT_TRUE(got.errors.isEmpty());
}

TEST(FingerprintAll, AnEmptyListEndsWithoutAnItem)
{
    auto stream = fingerprintAll({});
    Collected got;
    collect(*stream, got);
    spinUntil([&] { return got.ended; });
    EXPECT_TRUE(got.ended);
    EXPECT_TRUE(got.items.isEmpty());
}

TEST(FingerprintAll, TheFirstResultArrivesWhileTheWorkerGoesOn)
{
    // The second file is held until the first result has reached the event
    // loop: a stream that handed results over only at its end would hang.
    std::atomic<bool> firstSeen{false};
    auto hasher = [&firstSeen](const QString& path, qint64) {
        if (path == "second") {
            // Waits at most 2000 * 5 ms = 10 s, less than the 20 s of spinUntil(). If the first
            // result is held back, the hasher throws, the second item comes without a fingerprint
            // and the test fails instead of hanging.
            for (int i = 0; i < 2000 && !firstSeen; ++i)
                QThread::msleep(5);
            if (!firstSeen)
                throw std::runtime_error("first result never arrived");
        }
        return Fingerprint{path.size(), "h", "t"};
    };
    FingerprintStream stream({"first", "second"}, kFingerprintBytes, hasher,
                             FingerprintStream::poolStarter());
    Collected got;
    collect(stream, got);
    QObject::connect(&stream, &FingerprintStream::result,
                     [&firstSeen](const FingerprintResult&) { firstSeen = true; });
    spinUntil([&] { return got.ended; });
    ASSERT_EQ(got.items.size(), 2);
    EXPECT_TRUE(got.items[1].fingerprint.has_value()) << "the worker waited in vain";
}

TEST(FingerprintAll, AWorkerThatCannotStartGivesAnErrorAndEnds)
{
    // Throws in place of returning a future. The stream has to turn that into a `failed` signal
    // with the exception's text and still send `ended`, or a listener would wait on.
    auto refuse = [](FingerprintStream::Work) -> QFuture<FingerprintResult> {
        throw std::runtime_error("no thread");
    };
    FingerprintStream stream({"a"}, kFingerprintBytes, FingerprintStream::realHasher(), refuse);
    Collected got;
    collect(stream, got);
    spinUntil([&] { return got.ended; });
    EXPECT_TRUE(got.ended);
    EXPECT_EQ(got.errors, QStringList{"no thread"});
    EXPECT_TRUE(got.items.isEmpty());
}

TEST(FingerprintAll, CancellingStopsBeforeTheNextFile)
{
    std::atomic<int> hashed{0};
    std::atomic<bool> release{false};
    auto hasher = [&](const QString& path, qint64) {
        ++hashed;
        for (int i = 0; i < 2000 && !release; ++i)
            QThread::msleep(5);
        return Fingerprint{path.size(), "h", "t"};
    };
    auto stream = std::make_unique<FingerprintStream>(QStringList{"a", "b", "c"}, kFingerprintBytes,
                                                      hasher, FingerprintStream::poolStarter());
    spinUntil([&] { return hashed > 0; });
    // Cancelled while the worker is held inside "a", and released only afterwards; the other way
    // round it could reach "b" before the cancel and the count would depend on timing.
    stream->cancel();
    release = true;
    stream.reset(); // waits for the worker: it must not outlive its stream
    EXPECT_EQ(hashed, 1);
}

} // namespace import_scan_test
