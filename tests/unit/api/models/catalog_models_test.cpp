/*
 * Checks the catalog readers: title cards, critic scores, pages of cards and letter indexes. They
 * read tolerantly, so a number may come as text and an unusable value gives a default or no value
 * instead of an error. Cards are also read through Paged and hold critic scores, so a change in
 * one reader can show up in the tests of another. The date test depends on a time zone that it
 * sets for its own scope.
 */
#include "api/models/catalog_models.h"

#include "model_test_util.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;

namespace {

TEST(TitleCardModel, ReadsTolerantlyWithDefaults)
{
    struct IdCase
    {
        const char* json;
        qint64 id;
    };
    // Numbers lose their fraction, so 12.9 gives 12. Text is trimmed but must then be a whole
    // number, which is why "12.5" gives 0 and not 12.
    const IdCase ids[] = {
        {R"({"id":12.9})", 12},  {R"({"id":"12"})", 12}, {R"({"id":" 12 "})", 12},
        {R"({"id":"12.5"})", 0}, {R"({"id":true})", 0},
    };
    for (const auto& c : ids)
        EXPECT_EQ(TitleCard::fromJson(js(c.json)).id, c.id) << c.json;

    EXPECT_EQ(TitleCard::fromJson(js(R"({"rating":"7.5"})")).rating, 7.5);
    EXPECT_EQ(TitleCard::fromJson(js(R"({"rating":""})")).rating, std::nullopt);
    EXPECT_EQ(TitleCard::fromJson(js(R"({"rating":8})")).rating, 8.0);
    // An empty text means no poster, but the check does not trim: a single space is kept as a
    // value.
    EXPECT_EQ(TitleCard::fromJson(js(R"({"poster":""})")).poster, std::nullopt);
    EXPECT_EQ(TitleCard::fromJson(js(R"({"poster":" "})")).poster, QString(" "));

    const TitleCard bare = TitleCard::fromJson(js("{}"));
    EXPECT_EQ(bare.kind, "movie");
    EXPECT_FALSE(bare.isShow());
    EXPECT_EQ(bare.availability, "available");
    EXPECT_FALSE(TitleCard::fromJson(js(R"({"kind":5})")).isShow()) << "a number makes a film";
    // Kinds compare by exact case, so "Show" is not a show.
    EXPECT_FALSE(TitleCard::fromJson(js(R"({"kind":"Show"})")).isShow());
    EXPECT_TRUE(TitleCard::fromJson(js(R"({"kind":"show"})")).isShow());
    EXPECT_TRUE(TitleCard::fromJson(js(R"({"availability":"unavailable_on_server"})"))
                    .unavailableOnServer());

    // Elements that are not text are filtered out one by one, while a lone string in place of the
    // list is not wrapped into one.
    EXPECT_EQ(TitleCard::fromJson(js(R"({"genres":["Drama",3,null,"War"]})")).genres,
              QStringList({"Drama", "War"}));
    EXPECT_TRUE(TitleCard::fromJson(js(R"({"genres":"Drama"})")).genres.isEmpty());

    const Json object = js(R"({"id":1,"extra":{"k":[1,2]},"name":"Up"})");
    EXPECT_EQ(TitleCard::fromJson(object).raw, object) << "raw keeps keys the card ignores";
}

TEST(TitleCardModel, AddedDateLocalUtcOrNone)
{
    // Both dates below depend on the local zone, so it is fixed here. A date alone means local
    // midnight, while a time with Z is converted: New York is five hours behind UTC in January.
    ombla::test::ScopedTimeZone zone("America/New_York");
    EXPECT_EQ(TitleCard::fromJson(js(R"({"added_at":"2024-01-10"})")).addedAt,
              QDateTime(QDate(2024, 1, 10), QTime(0, 0), Qt::LocalTime));
    EXPECT_EQ(TitleCard::fromJson(js(R"({"added_at":"2024-01-10T05:00:00Z"})")).addedAt,
              QDateTime(QDate(2024, 1, 10), QTime(0, 0), Qt::LocalTime))
        << "05:00Z is New York midnight";
    EXPECT_EQ(TitleCard::fromJson(js(R"({"added_at":"recently"})")).addedAt, std::nullopt);
}

TEST(CriticScoresModel, NoneWithoutAScore)
{
    EXPECT_EQ(CriticScores::fromJson(js(R"({"imdb":{"votes":900}})")), std::nullopt)
        << "votes alone are not a score";
    EXPECT_EQ(CriticScores::fromJson(js(R"([{"imdb":{"rating":8}}])")), std::nullopt);
    EXPECT_EQ(CriticScores::fromJson(js(R"("8.1")")), std::nullopt);

    // One usable score is enough for a result. The 7 under imdb is not an object and leaves that
    // rating unset without spoiling the metacritic score, which is read from text.
    const auto meta = CriticScores::fromJson(js(R"({"metacritic":{"score":"71"},"imdb":7})"));
    ASSERT_TRUE(meta);
    EXPECT_EQ(meta->metacritic, 71);
    EXPECT_EQ(meta->imdbRating, std::nullopt);
    EXPECT_EQ(meta->rottenTomatoes, std::nullopt);

    const auto all = CriticScores::fromJson(
        js(R"({"imdb":{"rating":8.1,"votes":"1200"},"rotten_tomatoes":{"score":93}})"));
    ASSERT_TRUE(all);
    EXPECT_EQ(all->imdbRating, 8.1);
    EXPECT_EQ(all->imdbVotes, 1200);
    EXPECT_EQ(all->rottenTomatoes, 93);
    // The card must give the same result as the reader called directly on the nested object.
    EXPECT_EQ(TitleCard::fromJson(js(R"({"critic_scores":{"imdb":{"rating":6}}})")).criticScores,
              CriticScores::fromJson(js(R"({"imdb":{"rating":6}})")));
}

TEST(PagedModel, SkipsNonObjectsAndDefaults)
{
    // total is taken from the answer and not counted from the items: it stays 0 here although one
    // card was read.
    const auto page =
        Paged<TitleCard>::fromJson(js(R"({"items":[{"id":4},5,"six"]})"), PageSource::saved);
    ASSERT_EQ(page.items.size(), 1);
    EXPECT_EQ(page.items[0].id, 4);
    EXPECT_EQ(page.total, 0);
    EXPECT_EQ(page.page, 1);
    EXPECT_EQ(page.pageSize, 50) << "a read page without page_size reports 50";
    EXPECT_EQ(page.source, PageSource::saved);

    const auto full = Paged<TitleCard>::fromJson(
        js(R"({"items":[],"total":"130","page":3,"page_size":60})"), PageSource::server);
    EXPECT_EQ(full.total, 130);
    EXPECT_EQ(full.page, 3);
    EXPECT_EQ(full.pageSize, 60);
}

TEST(LetterIndexModel, LetterIsPrintedText)
{
    // The letter is printed whatever its type, so 5 becomes "5", and null falls back to "#". The
    // count 2.7 is cut to 2.
    const auto five = LetterIndex::fromJson(js(R"({"letter":5,"index":"3","count":2.7})"));
    EXPECT_EQ(five.letter, "5");
    EXPECT_EQ(five.index, 3);
    EXPECT_EQ(five.count, 2);
    const auto none = LetterIndex::fromJson(js(R"({"letter":null})"));
    EXPECT_EQ(none.letter, "#");
    EXPECT_EQ(none.index, 0);
    EXPECT_EQ(LetterIndex::fromJson(js(R"({"letter":"B"})")).letter, "B");
}

} // namespace
