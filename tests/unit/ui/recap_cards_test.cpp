// The picture cards of a recap: which cards exist and how they are named,
// what they say, and which artwork they need.

#include "core/json.h"
#include "support/scoped_tz.h"
#include "ui/recap/recap_cards.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using models::Recap;

// These tests check how a year's recap becomes an ordered list of picture cards, and what each
// card holds. JSON text is parsed into a recap, buildRecapCards combines it with badges, a streak
// and a title, and the tests read the stems and content maps of the result. A card without data is
// left out and the following ones move up, so the indexes used below depend on which cards the
// recap in that test produces. The number and date formats and the list of artwork to load are
// checked on their own.
Recap cardRecap(const char* json, qint64 year = 2027)
{
    return Recap::fromJson(Json::parse(json), year);
}

// Stems alone show which cards exist and in what order, without the numbering that file names add.
QStringList stemsOf(const QList<recap::RecapCard>& cards)
{
    QStringList out;
    for (const auto& c : cards)
        out << c.stem;
    return out;
}

// The position passed is zero-based while the number in the name starts at 1, so index 0 with the
// stem "cover" gives "01-cover.png".
QStringList fileNamesOf(const QList<recap::RecapCard>& cards)
{
    QStringList out;
    for (int i = 0; i < cards.size(); ++i)
        out << recap::recapCardFileName(i, cards[i].stem);
    return out;
}

models::User cardUser(qint64 id, const char* name, const char* avatar = nullptr)
{
    models::User u;
    u.id = id;
    u.username = QString::fromUtf8(name);
    // Without an avatar argument the field keeps its default, so a user with no picture can be
    // made too.
    if (avatar)
        u.avatar = QString::fromUtf8(avatar);
    return u;
}

models::CoupleBadge cardBadge(const char* id, const char* earned)
{
    // The id is also used in the name, so badge "a" is called "B a" and can be recognised by its
    // chip text. Both values are filled in by a single arg call, so neither is searched for
    // placeholders itself.
    return models::CoupleBadge::fromJson(
        Json::parse(QStringLiteral(R"({"id":"%1","name":"B %1","emoji":"⭐","earned_at":"%2"})")
                        .arg(QString::fromUtf8(id), QString::fromUtf8(earned))
                        .toStdString()));
}

// Only the best streak is set, as that is the part these tests vary.
models::Streak bestStreak(qint64 weeks)
{
    models::Streak s;
    s.best = weeks;
    return s;
}

// The smallest recap used here: with zero minutes and no titles it brings only the cover and the
// square card, so any further card must come from what a test adds.
const char* kOnePerson = R"({"people":[{"user":{"id":1,"username":"olive"},"minutes_watched":0}]})";

TEST(RecapCards, WhichCardsExistAndTheirFileNames)
{
    const auto minimal = recap::buildRecapCards(cardRecap(kOnePerson), {}, {}, std::nullopt,
                                                QStringLiteral("Our Year"));
    EXPECT_EQ(fileNamesOf(minimal), (QStringList{"01-cover.png", "02-square.png"}));

    // No hours: the titles card comes second and is numbered so.
    const auto noHours = recap::buildRecapCards(
        cardRecap(R"({"people":[{"user":{"id":1,"username":"olive"},"reactions":2,
                      "top_title":{"id":5,"name":"Orbit"}}]})"),
        {}, {}, std::nullopt, QStringLiteral("Our Year"));
    EXPECT_EQ(fileNamesOf(noHours),
              (QStringList{"01-cover.png", "02-titles.png", "03-reactions.png", "04-square.png"}));

    // Two people make a people card, unless the recap is one person's own.
    const char* two = R"({"group":{"solo":%1},"people":[
        {"user":{"id":1,"username":"olive"},"minutes_watched":30},
        {"user":{"id":2,"username":"ada"},"minutes_watched":20}]})";
    // The placeholder becomes a bare JSON true or false. The temporary byte array lives until the
    // end of the full expression, so the pointer stays valid while cardRecap parses it.
    const auto together =
        recap::buildRecapCards(cardRecap(QString::fromUtf8(two).arg("false").toUtf8().constData()),
                               {}, {}, std::nullopt, QStringLiteral("Our Year"));
    EXPECT_EQ(stemsOf(together), (QStringList{"cover", "hours", "people", "square"}));
    // The same two people and 50 minutes still give an hours card; only the people card goes away.
    const auto solo =
        recap::buildRecapCards(cardRecap(QString::fromUtf8(two).arg("true").toUtf8().constData()),
                               {}, {}, std::nullopt, QStringLiteral("Your Year"));
    EXPECT_EQ(stemsOf(solo), (QStringList{"cover", "hours", "square"}));

    // A best streak of exactly 2 weeks alone gives a months card; 1 does not.
    EXPECT_EQ(stemsOf(recap::buildRecapCards(cardRecap(kOnePerson), {}, {}, bestStreak(2),
                                             QStringLiteral("Our Year"))),
              (QStringList{"cover", "months", "square"}));
    EXPECT_EQ(stemsOf(recap::buildRecapCards(cardRecap(kOnePerson), {}, {}, bestStreak(1),
                                             QStringLiteral("Our Year"))),
              (QStringList{"cover", "square"}));
}

TEST(RecapCards, TopTitlesAreDistinctAndAtMostSix)
{
    // The ids arrive as 1, then 1 to 4, then 5 to 7. The repeated 1 is dropped and the limit of
    // six cuts off 7, which leaves 1 to 6 in order of arrival.
    const auto cards =
        recap::buildRecapCards(cardRecap(R"({"people":[{"user":{"id":1,"username":"olive"},
                        "top_title":{"id":1,"name":"One"}}],
                      "together":{"titles":[{"id":1},{"id":2},{"id":3},{"id":4}]},
                      "shared_favorites":[{"id":5},{"id":6},{"id":7}]})"),
                               {}, {}, std::nullopt, QStringLiteral("Our Year"));
    // No minutes were watched, so there is no hours card and the titles card is at index 1.
    const QVariantList titles = cards[1].content.value("titles").toList();
    ASSERT_EQ(titles.size(), 6);
    QList<qint64> ids;
    for (const auto& t : titles)
        ids << t.value<models::TitleCard>().id;
    EXPECT_EQ(ids, (QList<qint64>{1, 2, 3, 4, 5, 6}));
    // The square card comes last and carries just two posters, however many titles there are.
    EXPECT_EQ(cards.last().content.value("posters").toList().size(), 2);
}

TEST(RecapCards, BadgesCountByTheLocalYear)
{
    // Badge times are in UTC but are counted by local year, so the zone is fixed to keep the
    // result independent of the machine. In January New York is five hours behind: badge "d" falls
    // at 23:30 on 31 December 2026 and is left out, as is "c" at 00:30 on 1 January 2028.
    ScopedTz tz("America/New_York");
    // 23:30 UTC on 31 December is still 2027 in New York; 04:30 UTC on
    // 1 January 2028 is too; 05:30 UTC on 1 January 2028 is not.
    const QList<models::CoupleBadge> badges = {
        cardBadge("a", "2027-12-31T23:30:00Z"), cardBadge("b", "2028-01-01T04:30:00Z"),
        cardBadge("c", "2028-01-01T05:30:00Z"), cardBadge("d", "2027-01-01T04:30:00Z")};
    const auto cards = recap::buildRecapCards(cardRecap(kOnePerson), badges, {}, std::nullopt,
                                              QStringLiteral("Our Year"));
    // Badges alone are enough for a months card, even with no streak.
    ASSERT_EQ(stemsOf(cards), (QStringList{"cover", "months", "square"}));
    QStringList chips;
    for (const auto& c : cards[1].content.value("chips").toList())
        chips << c.toMap().value("text").toString();
    EXPECT_EQ(chips, (QStringList{"B a", "B b"}));
}

TEST(RecapCards, StreakChipLeavesRoomForFiveBadges)
{
    // Seven badges is one more than the chips can hold, so both limits are reached: six badges
    // without a streak, or the streak and five badges with one.
    QList<models::CoupleBadge> badges;
    for (const char* id : {"1", "2", "3", "4", "5", "6", "7"})
        badges << cardBadge(id, "2027-06-01T12:00:00Z");
    const auto withStreak = recap::buildRecapCards(cardRecap(kOnePerson), badges, {}, bestStreak(3),
                                                   QStringLiteral("Our Year"));
    const QVariantList chips = withStreak[1].content.value("chips").toList();
    ASSERT_EQ(chips.size(), 6);
    // The streak comes first, so it is never the chip that gets cut.
    EXPECT_EQ(chips[0].toMap().value("text").toString(), QStringLiteral("3-week streak"));
    const auto without = recap::buildRecapCards(cardRecap(kOnePerson), badges, {}, std::nullopt,
                                                QStringLiteral("Our Year"));
    EXPECT_EQ(without[1].content.value("chips").toList().size(), 6);
}

TEST(RecapCards, Formats)
{
    EXPECT_EQ(recap::cardCount(1234567), QStringLiteral("1,234,567"));
    EXPECT_EQ(recap::cardCount(999), QStringLiteral("999"));
    // From 60 minutes on, the value is rounded to the nearest hour: 89 / 60 is about 1.48 and
    // gives 1, 90 / 60 is 1.5 and gives 2. The unit follows the rounded number, so 89 minutes is
    // still "hour".
    const struct
    {
        qint64 minutes;
        qint64 hours;
        const char* unit;
    } hours[] = {{59, 59, "minutes"}, {60, 1, "hour"}, {89, 1, "hour"}, {90, 2, "hours"}};
    for (const auto& h : hours) {
        EXPECT_EQ(recap::cardHours(h.minutes), h.hours) << h.minutes;
        EXPECT_EQ(recap::cardHoursUnit(h.minutes), QString::fromUtf8(h.unit)) << h.minutes;
    }
    // Seconds are rounded before they are split, so 59.6 becomes 60 and reads 1:00 rather than
    // 0:60. In the last case, 3725 is 3600 + 120 + 5.
    EXPECT_EQ(recap::cardClock(59.6), QStringLiteral("1:00"));
    EXPECT_EQ(recap::cardClock(3600), QStringLiteral("1:00:00"));
    EXPECT_EQ(recap::cardClock(3725), QStringLiteral("1:02:05"));
    EXPECT_EQ(recap::cardNames({"Ana", "Ben"}), QStringLiteral("Ana & Ben"));
    EXPECT_EQ(recap::cardNames({"Ana", "Ben", "Cy", "Dee"}), QStringLiteral("Ana, Ben, Cy & Dee"));
    EXPECT_EQ(recap::cardMonthDay(QDate(2027, 3, 7)), QStringLiteral("March 7"));
    // The earliest of two equal months is the peak; none for a year of 0.
    EXPECT_EQ(recap::peakMonth({0, 5, 0, 5, 0, 0, 0, 0, 0, 0, 0, 0}), 1);
    // Months are counted from 0, so the 1 expected above is the second entry.
    EXPECT_EQ(recap::peakMonth(QList<qint64>(12, 0)), std::nullopt);
}

TEST(RecapCards, PersonRowsAndThePeopleOnTheCover)
{
    QString people = QStringLiteral(R"({"people":[)");
    // The minutes are out of order on purpose. Sorted from most to least they run 150, 50, 45, 40,
    // 30, 20, 10, and the five rows keep the first five.
    const int minutes[] = {45, 150, 10, 20, 30, 40, 50};
    // Only the second person has a finished title and a genre, so the other rows show that missing
    // facts leave no stray separators.
    for (int i = 0; i < 7; ++i)
        people += QStringLiteral(R"(%1{"user":{"id":%2,"username":"u%2","display_name":"P%2 X"},
                                   "minutes_watched":%3%4})")
                      .arg(i ? "," : "")
                      .arg(i + 1)
                      .arg(minutes[i])
                      .arg(i == 1 ? R"(,"titles_finished":1,"top_genres":[{"name":"Drama"}])" : "");
    people += QStringLiteral("]}");
    const auto cards = recap::buildRecapCards(cardRecap(people.toUtf8().constData()), {}, {},
                                              std::nullopt, QStringLiteral("Our Year"));
    const QVariantMap cover = cards[0].content;
    // The cover limits the avatars to six but still names all seven people, by first name only:
    // "P1 X" becomes "P1".
    EXPECT_EQ(cover.value("avatars").toList().size(), 6);
    EXPECT_EQ(cover.value("names").toString(), QStringLiteral("P1, P2, P3, P4, P5, P6 & P7"));

    const QVariantList rows = cards[2].content.value("rows").toList();
    ASSERT_EQ(cards[2].stem, QStringLiteral("people"));
    ASSERT_EQ(rows.size(), 5);
    // 150 minutes is 2.5 hours, rounded up to 3. Below an hour the row shows minutes instead.
    EXPECT_EQ(rows[0].toMap().value("facts").toString(), QStringLiteral("3 h · 1 title · Drama"));
    EXPECT_EQ(rows[1].toMap().value("facts").toString(), QStringLiteral("50 min"));
    EXPECT_EQ(rows[2].toMap().value("facts").toString(), QStringLiteral("45 min"));
}

TEST(RecapCards, ImagesToWarm)
{
    // The same poster and the same avatar are each given twice but must be listed once. The emoji
    // avatar has no picture to load, so it is left out. Posters come before avatars, each kind
    // with its own size.
    const auto images = recap::recapCardImages(
        cardRecap(R"({"people":[{"user":{"id":1,"username":"olive","avatar":"/art/a.jpg"},
                        "top_title":{"id":1,"name":"One","poster":"/art/p1.jpg"}},
                       {"user":{"id":2,"username":"ada","avatar":"emoji:🦊"}}],
                      "together":{"titles":[{"id":1,"poster":"/art/p1.jpg"}]},
                      "most_reacted":{"title":{"id":9,"poster":"/art/p9.jpg"}}})"),
        {cardUser(1, "olive", "/art/a.jpg"), cardUser(3, "sam", "/art/s.jpg")});
    EXPECT_EQ(
        images,
        (QList<ArtImage>{
            {"/art/p1.jpg", 342}, {"/art/p9.jpg", 342}, {"/art/a.jpg", 185}, {"/art/s.jpg", 185}}));
}

} // namespace
} // namespace ombla::test
