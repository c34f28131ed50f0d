/*
 * Exercises reading and writing JSON files on a real temporary folder, in both the synchronous and
 * the coroutine form. Both forms write a temporary and then replace the target, so the tests look
 * at the folder listing as well as the content. They differ after a failed replace: the
 * synchronous write leaves its temporary under a fixed name that readSync falls back to, while the
 * asynchronous one removes its own. Failures are provoked by putting directories where files are
 * expected.
 */
#include "core/json_file.h"
#include "core/scheduler.h"
#include "support/async_test.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/test_files.h"

#include <optional>
#include <system_error>

using namespace ombla;
using ombla::test::fileBytes;
using ombla::test::putFile;

namespace {

// Hidden entries are listed too, so a leftover temporary with a dot name would also show up.
// Sorting by name makes the result comparable with a fixed list.
QStringList entries(const QString& dir)
{
    return QDir(dir).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden, QDir::Name);
}

// For file and tmp, nullopt means the file isn't created at all, which differs from "", an
// existing but empty file. An expected nullopt means that neither one gave valid JSON.
struct ReadCase
{
    const char* name;
    std::optional<QByteArray> file;
    std::optional<QByteArray> tmp;
    std::optional<Json> expected;
};

class JsonFileTest : public ::testing::Test
{
protected:
    // GoogleTest builds a new fixture for each test, so each test starts with an empty folder that
    // is deleted afterwards.
    QTemporaryDir dir;
    QString path(const char* name = "state.json") const
    {
        return dir.filePath(QString::fromLatin1(name));
    }
};

TEST_F(JsonFileTest, ReadFallsBackToTheSynchronousTemporary)
{
    const ReadCase cases[] = {
        {"nothing at all", std::nullopt, std::nullopt, std::nullopt},
        {"broken file, valid tmp", "{\"a\":", "{\"a\":2}", Json{{"a", 2}}},
        {"broken file, no tmp", "{\"a\":", std::nullopt, std::nullopt},
        {"broken file, broken tmp", "nope", "{", std::nullopt},
        {"empty file, valid tmp", "", "[1]", Json::array({1})},
        {"no file, valid tmp", std::nullopt, "{\"b\":true}", Json{{"b", true}}},
        {"valid file wins over tmp", "{\"a\":1}", "{\"a\":2}", Json{{"a", 1}}},
        {"a list is returned unchanged", "[1,\"x\",null]", std::nullopt,
         Json::array({1, "x", nullptr})},
        {"a number is returned unchanged", "7.5", std::nullopt, Json(7.5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one folder, so both files must go first; otherwise a tmp left by an
        // earlier case could satisfy a later one that expects nothing.
        QFile::remove(path());
        QFile::remove(path() + ".tmp");
        if (c.file)
            putFile(path(), *c.file);
        if (c.tmp)
            putFile(path() + ".tmp", *c.tmp);
        EXPECT_EQ(JsonFile::readSync(path()), c.expected);
    }
}

TEST_F(JsonFileTest, WriteSyncCreatesFoldersAndLeavesOnlyTheTarget)
{
    const QString target = dir.filePath("a/b/c/state.json");
    const Json value = {{"z", 1}, {"a", Json::array({1.0, "é"})}};
    // The first pass has to create a/b/c, the second replaces a target that already exists. The
    // flush choice must not change the bytes or the folder listing.
    for (bool flush : {true, false}) {
        SCOPED_TRACE(flush ? "flushed" : "not flushed");
        JsonFile::writeSync(target, value, flush);
        // Compact UTF-8, keys in insertion order, 1.0 kept as a real number.
        EXPECT_EQ(fileBytes(target), QByteArray("{\"z\":1,\"a\":[1.0,\"\xc3\xa9\"]}"));
        EXPECT_EQ(entries(dir.filePath("a/b/c")), QStringList{"state.json"});
        EXPECT_EQ(JsonFile::readSync(target), value);
    }
}

TEST_F(JsonFileTest, FailedSyncWritesKeepTheOldFile)
{
    // A temporary that cannot be written: the old file must stay untouched.
    putFile(path(), "{\"v\":1}");
    // A directory occupies the temporary's name, so opening it for writing fails before the target
    // is touched.
    ASSERT_TRUE(QDir().mkpath(path() + ".tmp"));
    EXPECT_THROW(JsonFile::writeSync(path(), Json{{"v", 2}}), std::system_error);
    EXPECT_EQ(fileBytes(path()), QByteArray("{\"v\":1}"));

    // A target the replace cannot take: the call fails, the target is not
    // deleted, and `<path>.tmp` stays behind as the read fallback.
    const QString blocked = path("blocked.json");
    // The target is a directory with something in it, which a file can't replace by renaming. Here
    // the temporary is written in full and only the last step fails.
    ASSERT_TRUE(QDir().mkpath(blocked + "/inside"));
    EXPECT_THROW(JsonFile::writeSync(blocked, Json{{"v", 3}}), std::system_error);
    EXPECT_TRUE(QDir(blocked + "/inside").exists());
    EXPECT_EQ(fileBytes(blocked + ".tmp"), QByteArray("{\"v\":3}"));
    // The target can't be read as a file, so the value 3 comes from the temporary left by the
    // failed write.
    EXPECT_EQ(JsonFile::readSync(blocked), (Json{{"v", 3}}));
}

TEST_F(JsonFileTest, AsyncWriteReplacesTheTargetAndCleansUp)
{
    const QString target = dir.filePath("nested/state.json");
    // The missing "nested" folder is created by the asynchronous write as well.
    test::run(JsonFile::write(target, Json{{"n", 1}}));
    EXPECT_EQ(fileBytes(target), QByteArray("{\"n\":1}"));
    EXPECT_EQ(entries(dir.filePath("nested")), QStringList{"state.json"});

    const QString blocked = path("blocked.json");
    ASSERT_TRUE(QDir().mkpath(blocked + "/inside"));
    EXPECT_THROW(test::run(JsonFile::write(blocked, Json{{"n", 2}})), std::system_error);
    EXPECT_TRUE(QDir(blocked + "/inside").exists());
    // Its own temporary is gone; nothing it wrote can be mistaken for a fallback.
    EXPECT_EQ(entries(dir.path()), (QStringList{"blocked.json", "nested"}));
}

// Awaits both tasks even when the first one throws, and returns how many failed. Without the
// separate try blocks, a failure of a would leave b unawaited and its result unseen.
QCoro::Task<int> _awaitBoth(QCoro::Task<void> a, QCoro::Task<void> b)
{
    int failures = 0;
    try {
        co_await std::move(a);
    } catch (...) {
        ++failures;
    }
    try {
        co_await std::move(b);
    } catch (...) {
        ++failures;
    }
    co_return failures;
}

TEST_F(JsonFileTest, OverlappingAsyncWritesNeverShareATemporary)
{
    // A frozen clock gives both writes the same microsecond, the case
    // where a name built from the time alone would collide.
    ScopedVirtualScheduler clock;
    const QString target = path();
    for (int round = 0; round < 20; ++round) {
        // QCoro tasks start running when they are called, so both writes are under way before
        // either is awaited.
        auto a = JsonFile::write(target, Json{{"w", "a"}, {"round", round}});
        auto b = JsonFile::write(target, Json{{"w", "b"}, {"round", round}});
        EXPECT_EQ(test::run(_awaitBoth(std::move(a), std::move(b))), 0);
        const auto value = JsonFile::readSync(target);
        ASSERT_TRUE(value);
        // Either write may land last, so only the round is compared, not which of "a" and "b" won.
        // A value from an earlier round would mean that both writes were lost.
        EXPECT_EQ((*value)["round"], round);
        EXPECT_EQ(entries(dir.path()), QStringList{"state.json"});
    }
}

} // namespace
