// The watch store's local side: the file it reads and writes per account,
// the completed threshold of a save, and the dirty marks. Its exchanges
// with the server are in tests/integration/services.

#include "core/json.h"
#include "core/json_file.h"
#include "core/scheduler.h"
#include "services/watch_store.h"
#include "state/paths_entries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace ombla::test {
namespace {

// Drives a per-account store of playback positions through its local file, with each rig owning a
// virtual clock, a temporary folder and a registry pointed at that folder. Tests either save
// through the store and inspect the JSON on disk, or place raw text on disk and see what the store
// makes of it. Raw files have to be written before the store is first used for that account, since
// that is when it loads. Switching the active key makes the same registry serve another account's
// file.
struct StoreRig
{
    // Members are built in this order and destroyed in reverse: the clock is there before anything
    // can ask for the time, and the folder outlives the registry that uses it.
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    reg::Registry registry{{reg::overrideValue(appPathsProvider, AppPaths(dir.path()))}};

    WatchStore& store() { return registry.holder(watchStoreProvider); }
    // Without a key this is the file of the state with no active account, which is what a new rig
    // starts in.
    QString file(const std::optional<QString>& key = std::nullopt) const
    {
        return AppPaths(dir.path()).forAccount(key).watchStateFile();
    }
    void switchTo(std::optional<QString> key)
    {
        registry.holder(activeAccountKeyProvider).set(std::move(key));
    }
    // Creates missing parent folders first, because opening a file does not. The text is flushed
    // when f goes out of scope, so it can be read as soon as this returns. A failed ASSERT leaves
    // only this helper, and the calling test goes on.
    void writeRaw(const QString& path, const QByteArray& text) const
    {
        QDir().mkpath(QFileInfo(path).path());
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }
};

TEST(WatchStoreSave, CompletedFromNinetyPercentOfAPositiveDuration)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case
    {
        double position;
        double duration;
        bool completed;
    };
    // The limit is inclusive: 90 of 100 is completed, 89.9 is not. A duration of zero never
    // completes, even at position 0, and NaN on either side gives false.
    const Case cases[] = {
        {90, 100, true}, {89.9, 100, false}, {100, 100, true}, {0, 0, false},
        {10, 0, false},  {nan, 100, false},  {90, nan, false},
    };
    StoreRig rig;
    for (const Case& c : cases) {
        // The same id is saved for each row, so the mark has to be worked out afresh each time:
        // 89.9 must clear what 90 has just set.
        rig.store().savePosition(7, c.position, c.duration);
        EXPECT_EQ(rig.store().get(7)->completed, c.completed) << c.position << " of " << c.duration;
    }
}

TEST(WatchStoreSave, WritesTheFileInMapOrderWithTheDirtySet)
{
    StoreRig rig;
    rig.store().savePosition(5, 10, 100);
    rig.clock->advance(1);
    // 95 of 100 marks id 3 as completed, which gives the next save of that id something to clear.
    rig.store().savePosition(3, 95, 100);
    rig.clock->advance(1);
    // A replaced entry keeps its place; a later save below 90 % clears the
    // completed mark.
    rig.store().savePosition(3, 20.5, 100);

    const auto doc = JsonFile::readSync(rig.file());
    ASSERT_TRUE(doc);
    // Id 3 was saved twice but is listed once, and the order is that of the first save, not of the
    // numbers.
    EXPECT_EQ(json::dump((*doc)["dirty"]), "[5,3]");
    ASSERT_EQ((*doc)["items"].size(), 2u);
    // The time is that of the last save: the virtual clock starts at the beginning of 2026 and was
    // advanced twice by 1 ms, hence .002.
    const Json& second = (*doc)["items"][1];
    EXPECT_EQ(json::dump(second),
              R"({"media_file_id":3,"position_s":20.5,"duration_s":100.0,"completed":false,)"
              R"("updated_at":"2026-01-01T00:00:00.002Z"})");
    QFile written(rig.file());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Dumping the parsed document must give back the same bytes, so extra blanks or line breaks in
    // the file would fail here.
    EXPECT_EQ(written.readAll(), json::dump(*doc)) << "the compact JSON form";
    // No temporary copy may stay behind after a finished save; a load can fall back to one.
    EXPECT_FALSE(QFile::exists(rig.file() + QStringLiteral(".tmp")));
    EXPECT_EQ(rig.registry.read(watchStoreProvider).items().at(0).mediaFileId, 5);
}

TEST(WatchStoreLoad, ReadsEntryByEntryAndKeepsDirtyIdsWithoutEntries)
{
    StoreRig rig;
    // Numbers may come as strings, and an item that is not an object is skipped without losing the
    // rest.
    rig.writeRaw(rig.file(), R"({"items":[
        {"media_file_id":"4","position_s":"12.5","duration_s":60,"completed":1},
        "not an entry",
        {"media_file_id":9,"position_s":1,"duration_s":2,"completed":true,
         "updated_at":"2026-02-01T00:00:00.000001Z"},
        {"media_file_id":4,"position_s":30,"duration_s":60}],
      "dirty":[9,"x",12.7,9]})");

    const WatchMap map = rig.registry.read(watchStoreProvider);
    ASSERT_EQ(map.size(), 2);
    // The later item of id 4 wins, in the first one's place.
    EXPECT_EQ(map.items()[0].mediaFileId, 4);
    EXPECT_EQ(map.items()[0].positionS, 30);
    // The later item names no completed value and ends up false, so it replaces the earlier one
    // whole and is not merged with it.
    EXPECT_FALSE(map.items()[0].completed);
    EXPECT_EQ(map.items()[0].updatedAtUs, 0) << "no time reads as the start of 1970";
    EXPECT_TRUE(map.items()[1].completed);
    // The last three digits of the microsecond count survive: .000001 s is 1 µs, which
    // milliseconds alone would lose.
    EXPECT_EQ(map.items()[1].updatedAtUs % 1000, 1);
    // From 9, "x", 12.7 and 9 the text is dropped, 12.7 is cut to 12 and the second 9 is merged.
    // Id 12 stays although no item has it.
    EXPECT_EQ(rig.store().dirty(), (QList<qint64>{9, 12}));
}

TEST(WatchStoreLoad, FallsBackToTheTemporaryCopyAndToAnEmptyStore)
{
    StoreRig rig;
    // The main file is absent and only the temporary copy exists, so these values can come from
    // nowhere else.
    rig.writeRaw(rig.file() + QStringLiteral(".tmp"),
                 R"({"items":[{"media_file_id":2,"position_s":40,"duration_s":50}],"dirty":[2]})");
    EXPECT_EQ(rig.store().get(2)->positionS, 40);
    EXPECT_EQ(rig.store().dirty(), QList<qint64>{2});

    StoreRig broken;
    // Text that does not parse, with no temporary copy beside it, gives an empty store, and the
    // next save replaces the bad file.
    broken.writeRaw(broken.file(), "{not json");
    EXPECT_EQ(broken.registry.read(watchStoreProvider).size(), 0);
    EXPECT_FALSE(broken.store().get(2));
    broken.store().savePosition(2, 1, 10);
    EXPECT_EQ((*JsonFile::readSync(broken.file()))["items"].size(), 1u) << "a fresh file";
}

TEST(WatchStoreAccounts, EachAccountHasItsOwnPositionsAndDirtyMarks)
{
    StoreRig rig;
    rig.store().savePosition(1, 10, 100);
    rig.switchTo(QStringLiteral("u2"));
    // No flush or event pass comes between the switch and this read, so the store must follow the
    // new key immediately.
    EXPECT_FALSE(rig.store().get(1)) << "the other account's positions show at once";
    EXPECT_TRUE(rig.store().dirty().isEmpty());
    rig.store().savePosition(2, 20, 100);
    EXPECT_TRUE(QFile::exists(rig.file(QStringLiteral("u2"))));

    // Going back and forth shows that both sets of positions and dirty marks come back unmixed.
    rig.switchTo(std::nullopt);
    EXPECT_EQ(rig.store().get(1)->positionS, 10);
    EXPECT_FALSE(rig.store().get(2));
    EXPECT_EQ(rig.store().dirty(), QList<qint64>{1});
    rig.switchTo(QStringLiteral("u2"));
    EXPECT_EQ(rig.store().get(2)->positionS, 20);
    EXPECT_EQ(rig.store().dirty(), QList<qint64>{2});
}

TEST(WatchStoreSave, AFolderThatCannotBeWrittenLeavesTheMapInMemory)
{
    StoreRig rig;
    // A plain file where the account folder should be.
    rig.writeRaw(QDir(rig.dir.path()).filePath(QStringLiteral("profiles")), "x");
    rig.switchTo(QStringLiteral("u3"));
    rig.store().savePosition(8, 5, 10);
    EXPECT_EQ(rig.store().get(8)->positionS, 5);
    EXPECT_EQ(rig.store().dirty(), QList<qint64>{8});
}

} // namespace
} // namespace ombla::test
