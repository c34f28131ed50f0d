/*
 * Checks the search for title cards in saved JSON, both over a folder on disk and over a document
 * handed straight to the walker. CacheFolder writes its files while it is constructed, and
 * searchCacheFolder then reads them by path, so the fixture has to outlive the call. Results from
 * the folder are compared as sorted names, which leaves the order of the files out of the test.
 * The order of finding within one document is checked separately through OfflineCardSearch.
 */
#include "services/offline_search.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace ombla;

namespace {

// ASSERT_TRUE needs a function that returns void, and on failure it leaves this helper only: the
// caller goes on with its next file. The QFile destructor closes the file, so the bytes are on
// disk when the call returns.
void putSearchFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate)) << path.toStdString();
    f.write(bytes);
}

std::vector<std::string> sortedNames(const QList<models::TitleCard>& cards)
{
    std::vector<std::string> out;
    for (const auto& c : cards)
        out.push_back(c.name.toStdString());
    std::sort(out.begin(), out.end());
    return out;
}

// A cache folder with the kinds of saved answers that hold cards.
struct CacheFolder
{
    QTemporaryDir dir;
    CacheFolder()
    {
        putSearchFile(dir.filePath("titles_all__added_desc_1_60.json"),
                R"({"items":[{"id":1,"kind":"movie","name":"Alien","year":1979},
                             {"id":2,"kind":"show","name":"Bluey","year":2018}],"total":2})");
        // A title page: the card and the cards it nests.
        putSearchFile(dir.filePath("title_3.json"),
                R"({"id":3,"kind":"movie","name":"Heat","year":1995,
                    "similar":[{"id":4,"kind":"movie","name":"Aliens","year":1986}],
                    "seasons":[{"id":9,"kind":"season","name":"Alien season"}]})");
        // The first item wraps its card in "title", so the search has to look below the row items.
        // The second has its id as text, "6", and no expected list below contains it.
        putSearchFile(
            dir.filePath("home.json"),
            R"({"rows":[{"id":"new","items":[{"title":{"id":5,"kind":"show","name":"Alien Worlds"}},
                                                 {"id":"6","kind":"movie","name":"Alien text id"}]}]})");
        putSearchFile(dir.filePath("library_snapshot.json"),
                R"({"saved_at":"2026-01-01T00:00:00.000Z",
                    "items":[{"id":7,"kind":"movie","name":"Stalker","year":1979},
                             {"id":8,"kind":"movie","name":"Zed"},
                             {"id":8,"kind":"movie","name":"Alien twin"}]})");
        // Not read: sub-folders, other extensions, a broken file.
        QDir(dir.path()).mkdir("reactions");
        // QFile does not create missing parent folders, so the mkdir has to come first.
        putSearchFile(dir.filePath("reactions/r.json"), R"({"id":10,"kind":"movie","name":"Alien R"})");
        putSearchFile(dir.filePath("genres.json.tmp"), R"({"id":11,"kind":"movie","name":"Alien T"})");
        putSearchFile(dir.filePath("broken.json"), R"({"id":12,"kind":"movie","name":"Alien B")");
    }
};

} // namespace

// Case and outer blanks of the query are ignored, and part of a name is enough: "  ALIEN \t" finds
// "Aliens". A year has to match whole, so "1979" finds two cards and "197" none. The empty query
// gives all seven cards, which also shows what is no card: the entry of kind "season" is missing.
TEST(OfflineSearch, FindsCardsInEverySavedAnswer)
{
    CacheFolder folder;
    const struct
    {
        const char* query;
        std::vector<std::string> expected;
    } cases[] = {
        {"  ALIEN \t", {"Alien", "Alien Worlds", "Aliens"}},
        {"1979", {"Alien", "Stalker"}},
        {"197", {}},
        {"heat", {"Heat"}},
        // The first card of an id wins, even when a later one would match.
        {"twin", {}},
        {"", {"Alien", "Alien Worlds", "Aliens", "Bluey", "Heat", "Stalker", "Zed"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sortedNames(searchCacheFolder(folder.dir.path(), c.query)), c.expected)
            << c.query;
}

// An outer card comes before the one nested in it, and the nested one before the next array
// element, hence 1, 2, 3.
TEST(OfflineSearch, KeepsTheOrderOfFirstFinding)
{
    OfflineCardSearch search(QStringLiteral("a"));
    search.walk(Json::parse(R"([{"id":1,"kind":"movie","name":"Outer A",
                                 "inner":{"id":2,"kind":"show","name":"Inner A"}},
                                {"id":3,"kind":"movie","name":"Next A"},
                                {"id":2,"kind":"movie","name":"Again A"}])"));
    std::vector<qint64> ids;
    for (const auto& c : search.results())
        ids.push_back(c.id);
    EXPECT_EQ(ids, (std::vector<qint64>{1, 2, 3}));
    // Id 2 occurs twice with different kinds; "show" proves that the nested card was kept and the
    // later movie dropped.
    EXPECT_EQ(search.results()[1].kind.toStdString(), "show");
}

TEST(OfflineSearch, MissingFolderGivesNothing)
{
    QTemporaryDir dir;
    EXPECT_TRUE(searchCacheFolder(dir.filePath("nope"), QString()).isEmpty());
}
