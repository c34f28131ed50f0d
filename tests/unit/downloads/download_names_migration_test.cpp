/*
 * Checks a one-time rename of side files from their old suffixes to the current ones, such as
 * ".qvxpart" to ".omblapart", first as a plain name mapping and then as a run over real folders. A
 * run walks the download folder and the folders of jobs stored elsewhere, updates the saved job
 * list and finally writes a marker that turns later runs into no-ops. Each fixture test lays out
 * files, calls migrate() and compares names and bytes on disk. Renames pass through a replaceable
 * function, which lets tests count them, make one fail or slip in a competing file.
 */
#include "downloads/download_names_migration.h"
#include "downloads/import_file_ops.h"
#include "support/async_test.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/test_files.h"

#include <cerrno>

using namespace ombla;
using ombla::test::putFile;

// Each file of this folder shares one unity batch: its own namespace.
namespace names_migration_test {

namespace {

// The file's bytes, or "<missing>" when it can't be read.
QByteArray fileOrMissing(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// Hidden entries are included because a bare ".qvxpart" starts with a dot and would otherwise be
// left out on Unix. The sorted list lets a test compare a whole folder at once, so an unexpected
// extra file fails it too.
QStringList names(const QString& dir)
{
    return QDir(dir).entryList(
        QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System, QDir::Name);
}

// One support folder and one download folder, with a rename seam that
// counts its calls and can be told to fail.
class Migration : public ::testing::Test
{
protected:
    // Must stay the first member: the paths below are built from it in their initializers, and
    // members are initialized in the order they are declared.
    QTemporaryDir tmp;
    QString support = tmp.filePath("support");
    QString downloads = tmp.filePath("Videos/Ombla");
    QString jobList = support + "/downloads/downloads.json";
    QString marker = support + "/download-file-names-v1";
    int renames = 0;
    QString failFor; // a base name whose rename fails

    void SetUp() override
    {
        QDir().mkpath(support);
        QDir().mkpath(downloads);
    }

    // The returned function holds a pointer to this fixture, so it must not outlive the test.
    MigrationFiles files()
    {
        return {[this](const QString& from, const QString& to) {
            // Counted before the failure check, so a rename that is made to fail counts as well.
            ++renames;
            // The empty check is needed because every string ends with the empty string; without
            // it each rename would fail by default.
            if (!failFor.isEmpty() && from.endsWith(failFor))
                throw FileOpError("in use", from, EBUSY);
            renameWithoutReplacing(from, to);
        }};
    }

    void migrate() { test::run(migrateDownloadFileNames(downloads, support, files())); }
};

} // namespace

// A name changes only if it ends in a complete old suffix with something before it.
// "a.qvxpart.qvxpart" therefore loses just its last one and becomes "a.qvxpart.omblapart", while a
// bare ".qvxpart" and the longer ".qvxpartial" get no new name.
TEST(CurrentFileName, OnlyTheLastOccurrenceInTheLastComponent)
{
    struct Case
    {
        const char* text;
        const char* expected; // nullptr: no new name
    } cases[] = {
        {"film.mkv.qvxpart", "film.mkv.omblapart"},
        {"film.mkv.qvxpart.state", "film.mkv.omblapart.state"},
        {"film.mkv.qvxmeta.json", "film.mkv.omblameta.json"},
        {"film.mkv.qvximport", "film.mkv.omblaimport"},
        {"/d/Films/a.mkv.qvxpart", "/d/Films/a.mkv.omblapart"},
        {"C:\\d\\a.mkv.qvxpart.state", "C:\\d\\a.mkv.omblapart.state"},
        {"a.qvxpart.qvxpart", "a.qvxpart.omblapart"},
        {"a.qvxpartial", nullptr},
        {".qvxpart", nullptr},
        {"/d/.qvxpart", nullptr},
        {"/d/a.qvxpart/b.mkv", nullptr}, // not in the last component
        {"film.mkv", nullptr},
        {"a.qvxmeta.jsonx", nullptr},
    };
    // value_or turns a missing result into a readable mismatch. In the other branch got is
    // dereferenced only while a failure message is built, and that happens only when it holds a
    // value.
    for (const auto& c : cases) {
        const auto got = currentFileName(QString::fromUtf8(c.text));
        if (c.expected)
            EXPECT_EQ(got.value_or("<none>"), QString::fromUtf8(c.expected)) << c.text;
        else
            EXPECT_FALSE(got) << c.text << " -> " << got->toStdString();
    }
}

TEST_F(Migration, WithTheMarkerNothingIsTouched)
{
    putFile(marker, "done\n");
    putFile(downloads + "/a.mkv.qvxpart", "p");
    // The list names the old file too, so both the renaming and the rewriting of the list would
    // have work to do if the marker were ignored.
    const QByteArray list = R"({"version":1,"jobs":[{"dest_path":")" +
                            (downloads + "/a.mkv.qvxpart").toUtf8() + R"("}]})";
    putFile(jobList, list);
    migrate();
    EXPECT_EQ(renames, 0);
    EXPECT_EQ(names(downloads), QStringList{"a.mkv.qvxpart"});
    EXPECT_EQ(fileOrMissing(jobList), list);
}

TEST_F(Migration, RenamesOldSideFilesInAndBelowTheDownloadFolder)
{
    putFile(downloads + "/a.mkv.qvxpart", "part");
    putFile(downloads + "/a.mkv.qvxpart.state", "state");
    putFile(downloads + "/.qvxpart", "bare");
    putFile(downloads + "/a.qvxpartial", "partial");
    putFile(downloads + "/Movies/Film (2020)/Film.mkv.qvxmeta.json", "{}");
    putFile(downloads + "/Movies/Film (2020)/Film.mkv.qvximport", "i");
    migrate();
    // Names are compared by case, which puts "Movies" before "a.mkv.omblapart". The bare suffix
    // and the ".qvxpartial" file keep their names.
    EXPECT_EQ(names(downloads), (QStringList{".qvxpart", "Movies", "a.mkv.omblapart",
                                             "a.mkv.omblapart.state", "a.qvxpartial"}));
    EXPECT_EQ(fileOrMissing(downloads + "/a.mkv.omblapart.state"), "state");
    EXPECT_EQ(names(downloads + "/Movies/Film (2020)"),
              (QStringList{"Film.mkv.omblaimport", "Film.mkv.omblameta.json"}));
    EXPECT_EQ(fileOrMissing(marker), "done\n");
    EXPECT_FALSE(QFile::exists(jobList)) << "no job list is made when there was none";
}

// With both names present neither file is touched. The marker is still written, so this counts as
// settled, and a later start won't try the old file again.
TEST_F(Migration, AnExistingNewNameWinsAndTheRunStillCounts)
{
    putFile(downloads + "/a.mkv.qvxpart", "old");
    putFile(downloads + "/a.mkv.omblapart", "new");
    migrate();
    EXPECT_EQ(fileOrMissing(downloads + "/a.mkv.qvxpart"), "old");
    EXPECT_EQ(fileOrMissing(downloads + "/a.mkv.omblapart"), "new");
    EXPECT_EQ(fileOrMissing(marker), "done\n");
}

TEST_F(Migration, AFileThatAppearsAtTheTargetDuringTheRunIsKept)
{
    putFile(downloads + "/a.mkv.qvxpart", "old");
    // The competing file is created inside the rename function, after the migration has chosen its
    // target. Only renameWithoutReplacing can protect it at that point; a plain replacing rename
    // would destroy "arrived".
    MigrationFiles racing{[](const QString& from, const QString& to) {
        putFile(to, "arrived"); // another program, between the check and the rename
        renameWithoutReplacing(from, to);
    }};
    test::run(migrateDownloadFileNames(downloads, support, racing));
    EXPECT_EQ(fileOrMissing(downloads + "/a.mkv.omblapart"), "arrived");
    EXPECT_EQ(fileOrMissing(downloads + "/a.mkv.qvxpart"), "old");
    EXPECT_EQ(fileOrMissing(marker), "done\n");
}

// A job's folder outside the download folder is handled without its subfolders: "b.mkv.qvxpart" is
// renamed, but the file in "Deeper" stays. The download folder itself is searched at every depth.
TEST_F(Migration, AJobElsewhereGetsItsOwnFolderAndTheListItsNewPath)
{
    const QString elsewhere = tmp.filePath("External/Films");
    putFile(elsewhere + "/b.mkv.qvxpart", "b");
    putFile(elsewhere + "/Deeper/c.mkv.qvxpart", "c");
    // Server texts that look like paths choose no folder and are kept.
    const QString art = tmp.filePath("Art");
    putFile(art + "/d.mkv.qvxpart", "d");
    // The poster value ends in an old suffix as well, so a blanket text replacement would show up.
    // Key "z" stands before "a" on purpose: a writer that sorts its keys would change the bytes.
    const QByteArray list = R"({"version":1,"jobs":[{"id":"j1","dest_path":")" +
                            (elsewhere + "/b.mkv.qvxpart").toUtf8() + R"(","file":{"poster":")" +
                            (art + "/d.mkv.qvxpart").toUtf8() +
                            R"(","still":"/abc.jpg"},"z":1,"a":2}]})";
    putFile(jobList, list);
    migrate();

    EXPECT_EQ(names(elsewhere), (QStringList{"Deeper", "b.mkv.omblapart"}));
    EXPECT_EQ(names(elsewhere + "/Deeper"), QStringList{"c.mkv.qvxpart"});
    EXPECT_EQ(names(art), QStringList{"d.mkv.qvxpart"});
    QByteArray expected = list;
    // Only the path in the job's own folder is replaced in the expected bytes; the poster path
    // under "Art" keeps its old suffix.
    expected.replace(elsewhere.toUtf8() + "/b.mkv.qvxpart",
                     elsewhere.toUtf8() + "/b.mkv.omblapart");
    EXPECT_EQ(fileOrMissing(jobList), expected) << "only dest_path changed, keys kept in order";
    EXPECT_EQ(fileOrMissing(marker), "done\n");
}

TEST_F(Migration, AJobListWithoutOldNamesIsNotRewritten)
{
    // The uneven spacing and line break make any parse and rewrite visible, even one that keeps
    // the same values.
    const QByteArray list = "{ \"version\": 1,\n  \"jobs\": [ { \"dest_path\": \"" +
                            (downloads + "/a.mkv").toUtf8() + "\" } ] }\n";
    putFile(jobList, list);
    putFile(downloads + "/a.mkv.qvxpart", "p");
    migrate();
    EXPECT_EQ(fileOrMissing(jobList), list) << "same bytes: never written";
    EXPECT_TRUE(QFile::exists(downloads + "/a.mkv.omblapart"));
}

TEST_F(Migration, ALinkedFolderIsNotFollowed)
{
    const QString outside = tmp.filePath("Outside");
    putFile(outside + "/e.mkv.qvxpart", "e");
    // Asserted because without the link the outside folder couldn't be reached, and the test would
    // pass without checking anything.
    ASSERT_TRUE(QFile::link(outside, downloads + "/Linked"));
    migrate();
    EXPECT_EQ(names(outside), QStringList{"e.mkv.qvxpart"});
}

// The first run renames b, leaves a and writes no marker. With the failure lifted, the second run
// finds just a to do and then writes the marker, so a repeat over a half-finished folder must
// work.
TEST_F(Migration, AFailedRenameLeavesNoMarkerAndTheNextStartTriesAgain)
{
    putFile(downloads + "/a.mkv.qvxpart", "a");
    putFile(downloads + "/b.mkv.qvxpart", "b");
    failFor = "a.mkv.qvxpart";
    migrate();
    EXPECT_FALSE(QFile::exists(marker));
    EXPECT_TRUE(QFile::exists(downloads + "/a.mkv.qvxpart"));
    EXPECT_TRUE(QFile::exists(downloads + "/b.mkv.omblapart")) << "the others go on";

    failFor.clear();
    migrate();
    EXPECT_EQ(names(downloads), (QStringList{"a.mkv.omblapart", "b.mkv.omblapart"}));
    EXPECT_EQ(fileOrMissing(marker), "done\n");
}

// A broken list isn't treated as a failed run: its bytes stay, the download folder is still
// migrated, and the marker is written, so it isn't read again for this purpose.
TEST_F(Migration, AnUnreadableJobListIsPassedOver)
{
    putFile(jobList, "{ not json");
    putFile(downloads + "/a.mkv.qvxpart", "a");
    migrate();
    EXPECT_TRUE(QFile::exists(downloads + "/a.mkv.omblapart"));
    EXPECT_EQ(fileOrMissing(jobList), "{ not json");
    EXPECT_EQ(fileOrMissing(marker), "done\n");
}

} // namespace names_migration_test
