/*
 * Drives the preferences store against real files in a temporary directory, first directly and
 * then through the registry entries that wrap it. The load tests put down a main file, a ".tmp"
 * beside it, both or neither, and check what load returns, what it leaves on disk and which bytes
 * it moves aside. The later tests turn to saving: a save that cannot write, and updates published
 * through the notifier. Names of files set aside carry the time of the virtual clock, which stands
 * still here, so they can be spelled out in full.
 */
#include "core/json_file.h"
#include "core/scheduler.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/test_files.h"

#include <optional>

using namespace ombla;
using ombla::test::fileBytes;
using ombla::test::putFile;

namespace {

class PrefsStoreTest : public ::testing::Test
{
protected:
    ScopedVirtualScheduler clock; // 2026-01-01T00:00:00Z for the aside name
    QTemporaryDir dir;
    // Counts the identities handed out, which shows whether a load asked for a new one.
    int made = 0;
    QString path() const { return dir.filePath("prefs.json"); }
    // Each call builds a new store on the same path, so calling it twice plays two program starts.
    // The identity maker counts up before use, so the first identity is "uid-1". It captures the
    // fixture, which must outlive the store.
    PrefsStore store()
    {
        return PrefsStore(path(), [this] { return QStringLiteral("uid-%1").arg(++made); });
    }
    QStringList files() const
    {
        return QDir(dir.path()).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
};

// For file and tmp, nullopt means the file is not created at all, while an empty byte array
// creates one of zero length.
struct LoadCase
{
    const char* name;
    std::optional<QByteArray> file;
    std::optional<QByteArray> tmp;
    QString expectedUid;
    double expectedVolume;
    // The file kept aside, and the bytes it must still hold.
    std::optional<QByteArray> keptAside;
};

TEST_F(PrefsStoreTest, LoadingEveryKindOfFile)
{
    const LoadCase cases[] = {
        {"missing file: defaults and a new identity", std::nullopt, std::nullopt, "uid-1", 100.0,
         std::nullopt},
        {"good file", R"({"device_uid":"d","volume":20.0})", std::nullopt, "d", 20.0, std::nullopt},
        {"good file without identity", R"({"volume":30.0})", std::nullopt, "uid-1", 30.0,
         std::nullopt},
        {"broken file, good temporary", R"({"volu)", R"({"device_uid":"t","volume":40.0})", "t",
         40.0, std::nullopt},
        {"broken file kept aside", R"({"device_uid":"lost","volu)", std::nullopt, "uid-1", 100.0,
         QByteArray(R"({"device_uid":"lost","volu)")},
        {"broken file and broken temporary", "garbage", "{", "uid-1", 100.0, QByteArray("garbage")},
        {"empty file", "", std::nullopt, "uid-1", 100.0, QByteArray("")},
        {"a list is not preferences", "[1,2]", std::nullopt, "uid-1", 100.0, QByteArray("[1,2]")},
        {"only a broken temporary", std::nullopt, "{\"x", "uid-1", 100.0, QByteArray("{\"x")},
        {"wrong types take defaults", R"({"device_uid":"d","volume":"x","max_concurrent":[]})",
         std::nullopt, "d", 100.0, std::nullopt},
    };
    // Every case that sets a file aside yields this same name, because the clock does not move
    // between cases.
    const QString aside = path() + ".broken-20260101T000000Z";
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A file left aside by an earlier case would fail the check that none exists, and would
        // push the next one to a "-2" name.
        for (const QString& f : files())
            QFile::remove(dir.filePath(f));
        made = 0;
        if (c.file)
            putFile(path(), *c.file);
        if (c.tmp)
            putFile(path() + ".tmp", *c.tmp);

        const AppPrefs prefs = store().load();
        EXPECT_EQ(prefs.deviceUid, c.expectedUid);
        EXPECT_EQ(prefs.volume, c.expectedVolume);
        if (c.keptAside) {
            EXPECT_TRUE(QFile::exists(aside)) << files().join(' ').toStdString();
            EXPECT_EQ(fileBytes(aside), *c.keptAside);
        } else {
            EXPECT_FALSE(QFile::exists(aside));
        }
        // Whatever was there, the file now holds what load returned, and a
        // second start reads the same identity without making a new one.
        const auto onDisk = JsonFile::readSync(path());
        ASSERT_TRUE(onDisk && onDisk->is_object());
        EXPECT_EQ(json::toString((*onDisk)["device_uid"]), std::optional<QString>(c.expectedUid));
        // This is 1 where load had to make an identity and 0 where a file supplied one; the second
        // load must not raise it.
        const int madeBefore = made;
        EXPECT_EQ(store().load().deviceUid, c.expectedUid);
        EXPECT_EQ(made, madeBefore);
    }
}

// The first load moves "one" aside and writes a fresh prefs.json, which "two" then overwrites.
// With the same second on the clock, the second file has to take the suffix "-2" instead of
// replacing the first.
TEST_F(PrefsStoreTest, TwoBrokenFilesInOneSecondAreBothKept)
{
    putFile(path(), "one");
    store().load();
    putFile(path(), "two");
    store().load();
    EXPECT_EQ(fileBytes(path() + ".broken-20260101T000000Z"), "one");
    EXPECT_EQ(fileBytes(path() + ".broken-20260101T000000Z-2"), "two");
}

TEST_F(PrefsStoreTest, AFailedSaveIsSilentAndKeepsTheOldFile)
{
    putFile(path(), R"({"device_uid":"d","volume":10.0})");
    // A directory under the temporary's name blocks the write. The final check compares exact
    // bytes, so even rewriting the same values in full form would fail it.
    ASSERT_TRUE(QDir().mkpath(path() + ".tmp")); // the temporary cannot be written
    AppPrefs p = store().load();
    p.volume = 90.0;
    EXPECT_NO_THROW(store().save(p));
    EXPECT_EQ(fileBytes(path()), R"({"device_uid":"d","volume":10.0})");
}

TEST_F(PrefsStoreTest, TheEntryLoadsOnceAndSavesEveryUpdate)
{
    putFile(path(), R"({"device_uid":"d","volume":10.0})");
    reg::Registry r({reg::overrideValue(appPathsProvider, AppPaths(dir.path()))});
    EXPECT_EQ(r.read(prefsStoreProvider).path(), path());
    EXPECT_EQ(r.read(prefsProvider).volume, 10.0);

    // A watcher that reacts to one change with another: the file must end
    // with the last state published, not the one its caller started with.
    auto& notifier = r.holder(prefsProvider);
    auto sub = r.listen(prefsProvider, [&](const std::optional<AppPrefs>&, const AppPrefs& next) {
        // The condition ends the recursion: the nested update publishes 60.0, which does not match
        // again.
        if (next.volume == 50.0)
            notifier.update([](const AppPrefs& p) { return p.copyWith({.volume = 60.0}); });
    });
    notifier.update([](const AppPrefs& p) { return p.copyWith({.volume = 50.0}); });
    EXPECT_EQ(r.read(prefsProvider).volume, 60.0);
    const auto onDisk = JsonFile::readSync(path());
    ASSERT_TRUE(onDisk);
    EXPECT_EQ((*onDisk)["volume"], 60.0);
    EXPECT_EQ((*onDisk)["device_uid"], "d");

    // Every update saves, also one that changes nothing.
    QFile::remove(path());
    // With the file removed, only a save can bring it back, so its existence is proof enough.
    notifier.update([](const AppPrefs& p) { return p; });
    EXPECT_TRUE(QFile::exists(path()));
}

} // namespace
