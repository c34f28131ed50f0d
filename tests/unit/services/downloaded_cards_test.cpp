// The Downloaded filter's cards and letters, made from the local jobs.

#include "services/downloaded_cards.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Builds finished download jobs and catalog cards by hand and checks how they merge into one
// sorted, filtered list of title cards, then how a list of cards turns into a letter index. Both
// functions under test are called directly with plain values, so no engine or registry is involved
// and the cases share no state.
DownloadJob completedJob(qint64 titleId, const char* kind, const char* name,
                         std::optional<int> season = std::nullopt)
{
    DownloadJob j;
    j.status = DownloadStatus::completed;
    j.file.titleId = titleId;
    // Gives each season of a title its own file id: title 1 yields 101 and 102 for seasons 1 and
    // 2, so they count as two files of one title.
    j.file.mediaFileId = titleId * 100 + season.value_or(0);
    j.file.kind = QString::fromLatin1(kind);
    j.file.titleName = QString::fromLatin1(name);
    j.file.year = 2001;
    j.file.poster = QStringLiteral("/p%1.jpg").arg(titleId);
    j.file.seasonNumber = season;
    return j;
}

models::TitleCard catalogCard(qint64 id, const char* kind, const char* name,
                              QStringList genres = {})
{
    models::TitleCard c;
    c.id = id;
    c.kind = QString::fromLatin1(kind);
    c.name = QString::fromLatin1(name);
    c.genres = std::move(genres);
    // Marks the card's origin, since a card made from a download has an empty overview.
    c.overview = QStringLiteral("from the catalog");
    return c;
}

std::vector<qint64> ids(const QList<models::TitleCard>& cards)
{
    std::vector<qint64> out;
    for (const auto& c : cards)
        out.push_back(c.id);
    return out;
}

TEST(DownloadedCards, OneCardPerTitleOfTheKindFromTheCatalogOrTheDownload)
{
    // Title 1 has two jobs and no catalog card, while title 3 is in both, so the one list covers
    // merging and both sources.
    const std::vector<DownloadJob> jobs{
        completedJob(1, "show", "Zeta", 1), completedJob(1, "show", "Zeta", 2),
        completedJob(2, "movie", "Alpha"), completedJob(3, "show", "Beta", 1)};
    const QList<models::TitleCard> catalog{catalogCard(3, "show", "Beta", {"Drama"})};

    // Two episodes of one series: one card; without a snapshot it is made
    // from the download.
    const auto shows = downloadedCards(jobs, std::nullopt, "show", "asc", std::nullopt, "name");
    // Sorted by name, not by job order: Beta (3) comes before Zeta (1).
    ASSERT_EQ(ids(shows), (std::vector<qint64>{3, 1}));
    EXPECT_EQ(shows[1].name, QStringLiteral("Zeta"));
    EXPECT_EQ(shows[1].availability, QStringLiteral("available"));
    EXPECT_EQ(shows[1].poster, QStringLiteral("/p1.jpg"));
    EXPECT_TRUE(shows[1].genres.isEmpty());
    EXPECT_TRUE(shows[1].overview.isEmpty());

    // With the snapshot, its card; a genre keeps only cards that have it,
    // so the card made from a download drops out.
    const auto withCatalog = downloadedCards(jobs, std::nullopt, "show", "asc", catalog, "name");
    EXPECT_EQ(withCatalog[0].overview, QStringLiteral("from the catalog"));
    // The genre matches whatever its case: "drama" finds "Drama".
    EXPECT_EQ(ids(downloadedCards(jobs, QStringLiteral("drama"), "show", "asc", catalog, "name")),
              std::vector<qint64>{3});
    // A default-constructed genre filters nothing, just like nullopt, so Zeta stays although it
    // has no genres.
    EXPECT_EQ(ids(downloadedCards(jobs, QString(), "show", "desc", catalog, "name")),
              (std::vector<qint64>{1, 3}));

    // Films leave every episode out.
    EXPECT_EQ(ids(downloadedCards(jobs, std::nullopt, "movie", "asc", catalog, "name")),
              std::vector<qint64>{2});
}

TEST(DownloadedCards, LettersCountEveryCardOfALetterAndSharpSHasItsOwn)
{
    struct Row
    {
        const char* name;
        QStringList names;
        // Each tuple is the letter, the index of its first card and the number of cards under it.
        std::vector<std::tuple<QString, qint64, qint64>> letters;
    };
    const std::vector<Row> rows{
        {"digits first",
         {"300", "Alien", "Arrival", "Brave"},
         {{"#", 0, 1}, {"A", 1, 2}, {"B", 3, 1}}},
        {"sharp s", {"straße", "ßuper"}, {{"S", 0, 1}, {"SS", 1, 1}}},
        {"# before A and after Z counts both",
         {"9 Songs", "Amélie", "Zoo", "Élan", ""},
         {{"#", 0, 3}, {"A", 1, 1}, {"Z", 2, 1}}},
        {"lower case", {"alien", "Arrival"}, {{"A", 0, 2}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Cards go in exactly as listed, and the indexes refer to that order. In the third row
        // "Élan" stands after "Zoo" yet adds to the # entry that "9 Songs" opened, whose index
        // stays 0. In the second, "ßuper" is filed under SS, apart from the S of "straße".
        QList<models::TitleCard> cards;
        for (const QString& n : row.names) {
            models::TitleCard c;
            c.name = n;
            cards.push_back(c);
        }
        std::vector<std::tuple<QString, qint64, qint64>> got;
        for (const auto& l : localLetters(cards))
            got.emplace_back(l.letter, l.index, l.count);
        EXPECT_EQ(got, row.letters);
    }
}

} // namespace
} // namespace ombla::test
