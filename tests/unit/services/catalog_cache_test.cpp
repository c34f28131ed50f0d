/*
 * Pins down the on-disk cache from key to file: how request parameters become a key, how a key
 * becomes a file name, what a read accepts and what a queued write leaves behind. The first three
 * tests are tables of inputs and expected results. The write test goes through the event loop, so
 * it waits for the cache's count of pending writes to reach zero before it looks at the disk.
 */
#include "core/json_file.h"
#include "services/catalog_cache.h"
#include "support/async_test.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "support/test_files.h"
#include "support/wait_until.h"

using namespace ombla;
using ombla::test::putFile;

namespace {

// Pumps events for at most ten seconds, then requires the count to be zero. In GoogleTest a failed
// ASSERT returns from this helper only, so the calling test carries on after the failure is
// recorded.
void waitForWrites(const CatalogCache& cache)
{
    QElapsedTimer t;
    t.start();
    while (cache.pendingWrites() > 0 && t.elapsed() < 10000)
        ombla::test::waitForEvents(20);
    ASSERT_EQ(cache.pendingWrites(), 0);
}

} // namespace

// The rows fix the spelling, since a changed key would miss answers already saved. A missing kind
// becomes "all" and a missing or empty genre leaves an empty slot, hence the double underscore.
// For letters the genre is passed first but written last, and a scope with nothing set shares the
// key of no scope.
TEST(CatalogCache, KeysOfTheCachedRequests)
{
    models::GroupScope circle;
    circle.circleId = 12;
    const struct
    {
        QString key;
        const char* expected;
    } cases[] = {
        {catalogkey::titles(std::nullopt, std::nullopt, "added", "desc", 1, 60),
         "titles_all__added_desc_1_60"},
        {catalogkey::titles(QStringLiteral("movie"), QStringLiteral("Science Fiction"), "added",
                            "desc", 1, 60),
         "titles_movie_Science Fiction_added_desc_1_60"},
        {catalogkey::titles(QStringLiteral("show"), QString(), "name", "asc", 3, 200),
         "titles_show__name_asc_3_200"},
        {catalogkey::title(42), "title_42"},
        {catalogkey::letters(std::nullopt, QStringLiteral("show")), "letters_show_"},
        {catalogkey::letters(QStringLiteral("Drama"), QStringLiteral("movie")),
         "letters_movie_Drama"},
        {catalogkey::home(std::nullopt), "home"},
        {catalogkey::home(models::GroupScope{}), "home"},
        {catalogkey::home(circle), "home_c12"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.key.toStdString(), c.expected);
}

// Replacing characters can make two keys look alike: "Sci/Fi" and "Sci Fi" both become "Sci_Fi".
// The hash suffix keeps them in separate files, while keys that need no replacement get no suffix.
TEST(CatalogCache, FileNamesKeepPlainKeysAndTellReplacedOnesApart)
{
    const struct
    {
        const char* key;
        const char* file;
    } cases[] = {
        {"titles_all__added_desc_1_60", "titles_all__added_desc_1_60.json"},
        {"home_w3-7", "home_w3-7.json"},
        {"library_snapshot", "library_snapshot.json"},
        // The hash is of the key itself, not of its replaced form.
        {"titles_movie_Science Fiction_added_desc_1_60",
         "titles_movie_Science_Fiction_added_desc_1_60-69ccb151.json"},
        {"Sci/Fi", "Sci_Fi-7541c0da.json"},
        {"Sci Fi", "Sci_Fi-23fab21f.json"},
        {"../../x", "______x-" /* prefix only */},
    };
    for (const auto& c : cases) {
        const QString name = CatalogCache::fileName(QString::fromUtf8(c.key));
        // An expected text ending in ".json" is compared whole; any other is taken as the start of
        // the name, as in the "../../x" row, where six replaced characters give six underscores.
        if (QByteArray(c.file).endsWith(".json"))
            EXPECT_EQ(name.toStdString(), c.file) << c.key;
        else
            EXPECT_TRUE(name.startsWith(QString::fromUtf8(c.file))) << name.toStdString();
        // Checked for every row, because a slash in the name would place the file in another
        // folder.
        EXPECT_FALSE(name.contains(QLatin1Char('/'))) << c.key;
    }
    // A non-Latin genre gets one "_" per character and a suffix of its own.
    EXPECT_NE(CatalogCache::fileName(QStringLiteral("titles_all_Äkta_added")),
              CatalogCache::fileName(QStringLiteral("titles_all_Ökta_added")));
}

TEST(CatalogCache, ReadGivesObjectsOnly)
{
    const struct
    {
        const char* name;
        std::optional<QByteArray> file;
        std::optional<QByteArray> tmp;
        std::optional<Json> expected;
    } cases[] = {
        {"missing", {}, {}, {}},
        {"object", QByteArray(R"({"a":1})"), {}, Json{{"a", 1}}},
        {"array", QByteArray("[1,2]"), {}, {}},
        {"not json", QByteArray("{oops"), {}, {}},
        {"leftover temporary", {}, QByteArray(R"({"b":2})"), Json{{"b", 2}}},
    };
    for (const auto& c : cases) {
        // A folder for each row, so a file left by one case can't answer the read of the next.
        QTemporaryDir dir;
        CatalogCache cache(dir.path());
        const QString path = cache.pathFor(QStringLiteral("genres"));
        if (c.file)
            putFile(path, *c.file);
        // Placed beside the real path with ".tmp" appended; with the main file absent, the read is
        // expected to return this content.
        if (c.tmp)
            putFile(path + ".tmp", *c.tmp);
        EXPECT_EQ(cache.read(QStringLiteral("genres")), c.expected) << c.name;
    }
}

TEST(CatalogCache, WriteLaterKeepsTheAnswerAsReceivedAndAFailedWriteIsDropped)
{
    QTemporaryDir dir;
    CatalogCache cache(dir.filePath("catalog-cache")); // made on first write
    // Chosen so that rewriting would show: "z" stands before "a", and 7.0 would differ if it were
    // printed as 7.
    const Json answer = Json::parse(R"({"z":1,"a":7.0,"items":[]})");
    cache.writeLater(QStringLiteral("genres"), answer);
    waitForWrites(cache);
    QFile f(cache.pathFor(QStringLiteral("genres")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray(R"({"z":1,"a":7.0,"items":[]})"));

    // The folder's place is taken by a file: the write fails quietly.
    QTemporaryDir other;
    putFile(other.filePath("catalog-cache"), "x");
    CatalogCache broken(other.filePath("catalog-cache"));
    broken.writeLater(QStringLiteral("genres"), answer);
    // A failed write must also leave the pending count, or this wait would run into its limit and
    // fail.
    waitForWrites(broken);
    EXPECT_EQ(broken.read(QStringLiteral("genres")), std::nullopt);
}
