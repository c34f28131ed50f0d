/*
 * Checks copying, renaming and deleting on real files in a temporary folder. A copy writes to the
 * path tempFor() gives and the destination's name appears only when it is complete, so the tests
 * plant, inspect or look for the absence of that temporary file. copyWith() runs one copy to its
 * end and keeps both its progress reports and its exception, so that a failed copy can be examined
 * like a finished one. The rename test across volumes is skipped unless the environment names two
 * of them.
 */
#include "downloads/import_file_ops.h"
#include "support/async_test.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/test_files.h"

#include <sys/stat.h>
#include <unistd.h>

#include <utility>
#include <vector>

using namespace ombla;
using ombla::test::putFile;

// Each file of this folder shares one unity batch: its own namespace.
namespace import_file_ops_test {

namespace {

constexpr qint64 kMiB = 1048576;
constexpr qint64 kGiB = 1024 * kMiB;

// The file's bytes, or "<missing>" when it can't be read.
QByteArray fileOrMissing(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Bytes that differ at every offset, so a copy that starts at the wrong
// place or mixes two files shows.
QByteArray pattern(qint64 size, quint8 seed)
{
    QByteArray out(size, Qt::Uninitialized);
    // With seed 1 the bytes start 1, 132, 7. Multiplying by 131 alone would repeat every 256
    // bytes; i >> 12 shifts the sequence by one per 4096 bytes, so offset 4096 holds 2 where
    // offset 0 holds 1.
    for (qint64 i = 0; i < size; ++i)
        out[i] = char((i * 131 + seed + (i >> 12)) & 0xFF);
    return out;
}

// A sparse file of that length with a few bytes written at the offsets.
void sparseFile(const QString& path, qint64 size,
                const std::vector<std::pair<qint64, QByteArray>>& marks)
{
    // resize() leaves holes that read as zeros, so files of several GiB take little disk space on
    // file systems that support them.
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_TRUE(f.resize(size));
    for (const auto& [offset, bytes] : marks) {
        ASSERT_TRUE(f.seek(offset));
        f.write(bytes);
    }
}

QByteArray bytesAt(const QString& path, qint64 offset, qint64 count)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly) || !f.seek(offset))
        return {};
    return f.read(count);
}

struct Copied
{
    std::vector<std::pair<qint64, qint64>> reports;
    std::exception_ptr error;
};

Copied copyWith(RealImportFileOps& ops, const QString& from, const QString& to)
{
    Copied out;
    try {
        test::run(
            ops.copy(from, to,
                     [&out](qint64 done, qint64 total) { out.reports.emplace_back(done, total); }),
            120000);
    } catch (...) {
        out.error = std::current_exception();
    }
    return out;
}

// `e` must not be null, as rethrowing a null pointer is undefined. Callers may still stream this
// after ASSERT_FALSE(c.error), because gtest evaluates the message only when the assertion fails,
// that is when there is an error.
QString errorMessage(const std::exception_ptr& e)
{
    try {
        std::rethrow_exception(e);
    } catch (const FileOpError& f) {
        return f.message() + " @ " + f.path();
    } catch (const std::exception& x) {
        return QString::fromUtf8(x.what());
    }
}

class ImportCopy : public ::testing::Test
{
protected:
    QTemporaryDir dir;
    QString path(const QString& name) const { return dir.filePath(name); }
};

} // namespace

TEST_F(ImportCopy, CopiesInPiecesAndReportsEachOne)
{
    RealImportFileOps ops(1 * kMiB);
    const QByteArray source = pattern(3 * kMiB + 5, 1);
    putFile(path("src.mkv"), source);
    const QString to = path("Movies/Film (2020)/Film.mkv");

    const Copied c = copyWith(ops, path("src.mkv"), to);
    ASSERT_FALSE(c.error) << errorMessage(c.error).toStdString();
    EXPECT_EQ(fileOrMissing(to), source);
    EXPECT_FALSE(QFile::exists(RealImportFileOps::tempFor(to)));
    const qint64 total = source.size();
    // One report before the first piece, then one per piece. The fourth piece is the 5 bytes left
    // after 3 MiB, so the last step is from 3 MiB to the total.
    const std::vector<std::pair<qint64, qint64>> expected = {
        {0, total}, {kMiB, total}, {2 * kMiB, total}, {3 * kMiB, total}, {total, total}};
    EXPECT_EQ(c.reports, expected);
    EXPECT_EQ(fileOrMissing(path("src.mkv")), source) << "the source is never touched";
}

TEST_F(ImportCopy, ResumesAnInterruptedCopyOfThreeGibibytes)
{
    // The first GiB was copied before; one byte of it differs from the
    // source where no resume check looks, so only an append keeps it.
    const QString from = path("big.mkv"), to = path("out/big.mkv");
    const QByteArray mark = pattern(4096, 7);
    sparseFile(from, 3 * kGiB,
               {{0, mark}, {kGiB - 4096, mark}, {kGiB + 17, mark}, {3 * kGiB - 4096, mark}});
    QDir().mkpath(path("out"));
    // The "X" lands inside the first mark, where the source has '3' (100 * 131 + 7 = 13107, and
    // 13107 & 0xFF = 51). The last 4096 bytes match the source, so the file still passes as the
    // start of this copy.
    sparseFile(RealImportFileOps::tempFor(to), kGiB, {{0, mark}, {100, "X"}, {kGiB - 4096, mark}});

    RealImportFileOps ops;
    const Copied c = copyWith(ops, from, to);
    ASSERT_FALSE(c.error) << errorMessage(c.error).toStdString();
    ASSERT_FALSE(c.reports.empty());
    EXPECT_EQ(c.reports.front(), std::make_pair(kGiB, 3 * kGiB)) << "1 GiB done at once";
    // The opening report plus one for each piece of the missing 2 GiB. Copying from the start
    // again would give half as many reports more.
    EXPECT_EQ(c.reports.size(), 1u + 2 * kGiB / RealImportFileOps::kChunkBytes);
    EXPECT_EQ(QFileInfo(to).size(), 3 * kGiB);
    EXPECT_EQ(bytesAt(to, 100, 1), "X") << "the first GiB was not copied again";
    EXPECT_EQ(bytesAt(to, kGiB + 17, 4096), mark);
    EXPECT_EQ(bytesAt(to, 3 * kGiB - 4096, 4096), mark);
}

TEST_F(ImportCopy, StartsAgainWhenTheTemporaryFileIsNotOfThisSource)
{
    const QByteArray source = pattern(6 * kMiB, 3);
    // Each temporary file must be thrown away, for its length, its content or its last byte alone.
    // In the third case the source has 0x7F at offset 5 MiB - 1, so the appended 0x01 differs
    // while the length is a plausible 5 MiB.
    struct Case
    {
        const char* name;
        QByteArray temp;
    } cases[] = {
        {"longer than the source", pattern(7 * kMiB, 3)},
        {"another file's start", pattern(5 * kMiB, 9)},
        // Same bytes as the source except in its last window.
        {"differs at its end only", source.left(5 * kMiB - 1) + "\x01"},
    };
    for (const auto& c : cases) {
        const QString to = path(QStringLiteral("dest-%1.mkv").arg(c.name));
        putFile(path("src.mkv"), source);
        putFile(RealImportFileOps::tempFor(to), c.temp);
        RealImportFileOps ops(1 * kMiB);
        const Copied got = copyWith(ops, path("src.mkv"), to);
        ASSERT_FALSE(got.error) << c.name << ": " << errorMessage(got.error).toStdString();
        EXPECT_EQ(got.reports.front().first, 0) << c.name;
        // Compared inside EXPECT_TRUE, so a failure doesn't print megabytes of bytes.
        EXPECT_TRUE(fileOrMissing(to) == source) << c.name;
    }
}

TEST_F(ImportCopy, ASourceThatEndsEarlyFailsAndKeepsTheTemporaryFile)
{
    const QString from = path("src.mkv"), to = path("dest.mkv");
    putFile(from, pattern(8 * kMiB, 5));
    RealImportFileOps ops(1 * kMiB);
    // The source shrinks while the copy runs (a drive pulled, a file cut).
    ops.setPieceHook([from](qint64 done) {
        // Cuts the 8 MiB source to 3 MiB when 2 MiB are copied. The next piece is still whole, and
        // the one after finds no data at 3 MiB, which is why exactly 3 MiB stay in the temporary
        // file.
        if (done == 2 * kMiB)
            ::truncate(QFile::encodeName(from).constData(), 3 * kMiB);
    });
    const Copied c = copyWith(ops, from, to);
    ASSERT_TRUE(c.error);
    EXPECT_EQ(errorMessage(c.error), "Copy ended early @ " + from);
    EXPECT_FALSE(QFile::exists(to)) << "no partial file under the destination's name";
    EXPECT_EQ(QFileInfo(RealImportFileOps::tempFor(to)).size(), 3 * kMiB);
    EXPECT_EQ(fileOrMissing(RealImportFileOps::tempFor(to)), pattern(8 * kMiB, 5).left(3 * kMiB));
}

TEST_F(ImportCopy, TheFinishedCopyReplacesAFileAtTheDestination)
{
    const QString from = path("src.mkv"), to = path("dest.mkv");
    putFile(from, pattern(2 * kMiB, 2));
    putFile(to, "an older file");
    RealImportFileOps ops(1 * kMiB);
    const Copied c = copyWith(ops, from, to);
    ASSERT_FALSE(c.error) << errorMessage(c.error).toStdString();
    EXPECT_EQ(fileOrMissing(to), pattern(2 * kMiB, 2));
}

TEST_F(ImportCopy, AMissingSourceFailsWithItsPath)
{
    RealImportFileOps ops;
    const Copied c = copyWith(ops, path("gone.mkv"), path("dest.mkv"));
    ASSERT_TRUE(c.error);
    EXPECT_TRUE(errorMessage(c.error).endsWith(" @ " + path("gone.mkv")));
    EXPECT_FALSE(QFile::exists(path("dest.mkv")));
}

TEST_F(ImportCopy, RenameOnOneVolumeMovesAndNeverReplaces)
{
    RealImportFileOps ops;
    const QString from = path("a.mkv"), to = path("lib/Film/a.mkv");
    putFile(from, "video");
    struct stat before
    {
    };
    ::stat(QFile::encodeName(from).constData(), &before);
    EXPECT_TRUE(test::run(ops.tryRename(from, to)));
    struct stat after
    {
    };
    ::stat(QFile::encodeName(to).constData(), &after);
    // A rename within one volume keeps the inode, while a copy would get a new one.
    EXPECT_EQ(before.st_ino, after.st_ino) << "a rename, not a copy";
    EXPECT_FALSE(QFile::exists(from));

    // A file that appeared at the target since anyone looked stays; so
    // does the source.
    putFile(from, "second");
    // A taken target is an error and not a `false`: false is the answer for another volume, where
    // a copy is the way to go on.
    EXPECT_THROW(test::run(ops.tryRename(from, to)), FileOpError);
    EXPECT_EQ(fileOrMissing(to), "video");
    EXPECT_EQ(fileOrMissing(from), "second");
}

TEST_F(ImportCopy, DeleteRemovesAFileAndLetsAMissingOneBe)
{
    RealImportFileOps ops;
    putFile(path("x.mkv"), "x");
    test::run(ops.deleteFile(path("x.mkv")));
    EXPECT_FALSE(QFile::exists(path("x.mkv")));
    EXPECT_NO_THROW(test::run(ops.deleteFile(path("x.mkv"))));
}

// Runs under tests/support/two_volumes.sh, which mounts two tmpfs in a user
// and mount namespace of its own and names them in the environment.
TEST(ImportTwoVolumes, RenameAcrossVolumesGivesFalseAndLeavesBothFiles)
{
    const QString a = qEnvironmentVariable("OMBLA_TEST_VOLUME_A");
    const QString b = qEnvironmentVariable("OMBLA_TEST_VOLUME_B");
    if (a.isEmpty() || b.isEmpty())
        GTEST_SKIP() << "no two volumes here (run by two_volumes.sh; refused where user "
                        "namespaces are off)";
    const QString from = a + "/film.mkv", to = b + "/Movies/film.mkv";
    putFile(from, "source bytes");
    RealImportFileOps ops;
    EXPECT_FALSE(test::run(ops.tryRename(from, to)));
    EXPECT_EQ(fileOrMissing(from), "source bytes");
    EXPECT_FALSE(QFile::exists(to));

    // Now the target exists as well, and the answer is still false and not the FileOpError of a
    // taken name on one volume. Neither file may change, since nothing was moved.
    putFile(to, "already there");
    EXPECT_FALSE(test::run(ops.tryRename(from, to)));
    EXPECT_EQ(fileOrMissing(from), "source bytes");
    EXPECT_EQ(fileOrMissing(to), "already there");
}

} // namespace import_file_ops_test
