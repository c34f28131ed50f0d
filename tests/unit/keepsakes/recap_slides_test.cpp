// Which slides a recap's story tells, on which colours, and every word and
// number they show.

#include "core/json.h"
#include "keepsakes/recap_slides.h"
#include "keepsakes/recap_words.h"
#include "support/scoped_tz.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using models::Recap;

// The year is handed over beside the JSON, not read from it. The default of 2028 is the year that
// the expected headings below name.
Recap recapOf(const char* json, qint64 year = 2028)
{
    return Recap::fromJson(Json::parse(json), year);
}

// Keeps the order of the slides, so comparing the whole list checks sequence, missing slides and
// extra ones at once.
QStringList idsOf(const QList<recap::RecapSlide>& slides)
{
    QStringList out;
    for (const auto& s : slides)
        out << s.id;
    return out;
}

// An empty display name stands for a user without one; the wording then falls back to the
// username, as with "ada".
models::User recapUser(qint64 id, const char* username, const char* display = "")
{
    models::User u;
    u.id = id;
    u.username = QString::fromUtf8(username);
    u.displayName = QString::fromUtf8(display);
    return u;
}

// Reactions alone make a recap that is not empty but shows no slide of its
// own, so each condition below can be seen by itself.
constexpr const char* kRecapReactionsOnly =
    R"({"people":[{"user":{"id":1,"username":"olive"},"reactions":3}]})";

// One of everything: every slide but the quiet one.
constexpr const char* kRecapFull = R"({
  "group": {"kind": "circle", "circle_id": 12},
  "people": [
    {"user": {"id": 1, "username": "olive", "display_name": "Olive"}, "minutes_watched": 500,
     "titles_finished": 3, "episodes_finished": 4,
     "top_genres": [{"name": "Drama", "minutes": 300}], "top_title": {"id": 7, "name": "Orbit"},
     "reactions": 40, "top_emoji": "😂",
     "longest_day": {"date": "2028-03-03T22:00:00-05:00", "minutes": 125}},
    {"user": {"id": 2, "username": "ada"}, "minutes_watched": 100,
     "top_genres": [{"name": "Comedy", "minutes": 90}], "reactions": 2}
  ],
  "together": {"sessions": 1, "minutes": 150, "titles": [{"id": 7}, {"id": 8}, {"id": 9}],
               "first": {"title": {"id": 7, "name": "Orbit"}, "date": "2028-02-14T20:00:00Z"}},
  "most_reacted": {"title": {"id": 8, "name": "Lanterns"}, "position_s": 3725.4, "count": 12,
                   "emojis": ["😂", "😱"],
                   "episode": {"id": 3, "season_number": 1, "episode_number": 2, "name": "Pilot"}},
  "months": [{"month": 3, "minutes": 300}, {"month": 7, "minutes": 300}],
  "shared_favorites": [{"id": 7}],
  "downloads": {"count": 1, "bytes": 9400000000}
})";

models::CoupleBadge badgeOf(const char* json)
{
    return models::CoupleBadge::fromJson(Json::parse(json));
}

// Earned on May 1, far enough from both ends of the year that no time zone can move it out of
// 2028.
const QList<models::CoupleBadge> kRecapBadges = {
    badgeOf(R"({"id":"a","earned_at":"2028-05-01T20:00:00Z"})"),
};

TEST(RecapSlides, EmptyGivesTheOpeningAndTheQuietSlideOnly)
{
    // A badge is passed in on purpose: an empty recap gets the quiet slide and no badges slide,
    // even when a badge was earned that year. The outro is missing too.
    const auto slides = recap::buildRecapSlides(recapOf("{}"), kRecapBadges, {});
    EXPECT_EQ(idsOf(slides), (QStringList{"intro", "quiet"}));
    EXPECT_EQ(slides[1].content.value("heading").toString(), QStringLiteral("A quiet 2028 so far"));
}

TEST(RecapSlides, EachSlideShowsUnderItsOwnCondition)
{
    // An empty expected id means that nothing may stand between the intro and the outro.
    struct Case
    {
        const char* expected;
        const char* json;
    };
    // Where the field under test would not count as content by itself, the row adds one reaction,
    // which keeps the recap from being empty without bringing a slide of its own. The two Drama
    // rows differ only in minutes, 1 against 0, and show where the genres slide begins.
    const Case cases[] = {
        {"", kRecapReactionsOnly},
        {"minutes", R"({"people":[{"user":{"id":1},"minutes_watched":1}]})"},
        // A genre counts only with minutes.
        {"genres",
         R"({"people":[{"user":{"id":1},"reactions":1,"top_genres":[{"name":"Drama","minutes":1}]}]})"},
        {"",
         R"({"people":[{"user":{"id":1},"reactions":1,"top_genres":[{"name":"Drama","minutes":0}]}]})"},
        {"top_titles", R"({"people":[{"user":{"id":1},"reactions":1,"top_title":{"id":4}}]})"},
        {"together", R"({"together":{"sessions":2}})"},
        {"first",
         R"({"people":[{"user":{"id":1},"reactions":1}],"together":{"first":{"title":{"id":4}}}})"},
        {"most_reacted",
         R"({"people":[{"user":{"id":1},"reactions":1}],"most_reacted":{"title":{"id":4}}})"},
        {"emojis", R"({"people":[{"user":{"id":1},"reactions":1,"top_emoji":"🔥"}]})"},
        {"months",
         R"({"people":[{"user":{"id":1},"reactions":1}],"months":[{"month":2,"minutes":1}]})"},
        {"shared", R"({"shared_favorites":[{"id":4}]})"},
        {"downloads", R"({"downloads":{"count":1}})"},
        {"badges", kRecapReactionsOnly},
    };
    for (const Case& c : cases) {
        // Badges are an argument and not part of the JSON, so only this row passes them. The
        // QByteArray makes the comparison one of text; two plain char pointers would be compared
        // by address.
        const bool badges = QByteArray(c.expected) == "badges";
        const auto slides = recap::buildRecapSlides(
            recapOf(c.json), badges ? kRecapBadges : QList<models::CoupleBadge>{}, {});
        QStringList expected{"intro"};
        // Looks at the first character, which is the terminating zero for an empty id.
        if (*c.expected)
            expected << QString::fromLatin1(c.expected);
        expected << "outro";
        EXPECT_EQ(idsOf(slides), expected) << c.json;
    }
}

// Position matters as well as colour: slide i must carry the id and both gradient ends of row i.
TEST(RecapSlides, FullRecapInOrderOnItsColours)
{
    const auto slides = recap::buildRecapSlides(recapOf(kRecapFull), kRecapBadges, {});
    struct Expected
    {
        const char* id;
        QRgb first;
        QRgb last;
    };
    const Expected expected[] = {
        {"intro", 0xFFFF5A36, 0xFF6A2BB8},        {"minutes", 0xFFB3155C, 0xFF5B6CFF},
        {"genres", 0xFF0B6B63, 0xFF3AA0FF},       {"top_titles", 0xFFB8321C, 0xFFFF5A36},
        {"together", 0xFFFF4F9A, 0xFFB8321C},     {"first", 0xFFE07A00, 0xFF5C3A21},
        {"most_reacted", 0xFF6A2BB8, 0xFF1455B8}, {"emojis", 0xFFFFC247, 0xFFE0461B},
        {"months", 0xFF1E8C3A, 0xFF0B6B63},       {"shared", 0xFFB26BFF, 0xFFFF4F8B},
        {"downloads", 0xFF1455B8, 0xFF1FB5A8},    {"badges", 0xFFB8860B, 0xFF6A2BB8},
        {"outro", 0xFFFF5A36, 0xFFFF4F9A},
    };
    // Stops here if the counts differ, since the loop indexes the table with the slides' own
    // range. The cast avoids comparing a signed with an unsigned number.
    ASSERT_EQ(slides.size(), qsizetype(std::size(expected)));
    for (qsizetype i = 0; i < slides.size(); ++i) {
        EXPECT_EQ(slides[i].id, QString::fromLatin1(expected[i].id));
        EXPECT_EQ(slides[i].first.rgba(), expected[i].first) << expected[i].id;
        EXPECT_EQ(slides[i].last.rgba(), expected[i].last) << expected[i].id;
    }
    // The quiet slide cannot appear in a full recap, so its colours come from an empty one, where
    // it follows the intro at index 1.
    const auto quiet = recap::buildRecapSlides(recapOf("{}"), {}, {});
    EXPECT_EQ(quiet[1].first.rgba(), 0xFF2A2F8Fu);
    EXPECT_EQ(quiet[1].last.rgba(), 0xFF1FB5A8u);
}

TEST(RecapSlides, FullRecapWording)
{
    const auto slides = recap::buildRecapSlides(recapOf(kRecapFull), kRecapBadges, {});
    // Finds a slide by id, so these checks don't depend on positions. For a missing slide it
    // returns an empty map, and the expectations then fail on empty texts instead of reading past
    // the list.
    const auto content = [&slides](const char* id) {
        for (const auto& s : slides) {
            if (s.id == QLatin1String(id))
                return s.content;
        }
        return QVariantMap{};
    };
    // Ada has no display name, so her username is used, and the kicker puts both names in
    // capitals.
    EXPECT_EQ(content("intro").value("kicker").toString(), QStringLiteral("OLIVE & ADA"));
    const QVariantMap minutes = content("minutes");
    EXPECT_EQ(minutes.value("kicker").toString(), QStringLiteral("THIS YEAR WE WATCHED"));
    // 500 + 100 minutes make 600, shown as 10 hours.
    EXPECT_EQ(minutes.value("count").toLongLong(), 10);
    // Cards keep the order of the people, Olive first. Her longest day is 22:00 on March 3 at
    // -05:00, which is already March 4 in UTC, so a conversion would print the wrong date; its 125
    // minutes become 2h 5m.
    const QVariantMap olive = minutes.value("cards").toList().at(0).toMap();
    EXPECT_EQ(olive.value("finished").toString(), QStringLiteral("3 titles · 4 episodes"));
    // The day as sent, not moved into the device's zone.
    EXPECT_EQ(olive.value("biggestDay").toString(), QStringLiteral("Biggest day: Mar 3 · 2h 5m"));
    // Ada has no longest day, so her line is empty.
    EXPECT_EQ(minutes.value("cards").toList().at(1).toMap().value("biggestDay").toString(),
              QString());

    // Drama leads with 300 minutes against 90 for Comedy, and each person's own first genre goes
    // into the favourites line.
    const QVariantMap genres = content("genres");
    EXPECT_EQ(genres.value("heading").toString(), QStringLiteral("We kept coming back to Drama"));
    EXPECT_EQ(genres.value("favourites").toString(),
              QStringLiteral("Olive ♥ Drama   ·   ada ♥ Comedy"));
    // The second bar is Comedy; 90 minutes is below the two hours from which times are given in
    // hours.
    EXPECT_EQ(genres.value("bars").toList().at(1).toMap().value("label").toString(),
              QStringLiteral("90 minutes"));
    // One person with a top title is "The #1" even among several people.
    EXPECT_EQ(content("top_titles").value("heading").toString(), QStringLiteral("The #1"));
    const QVariantMap together = content("together");
    EXPECT_EQ(together.value("sessions").toMap().value("label").toString(),
              QStringLiteral("night in"));
    // 150 minutes are 2.5 hours, and the half rounds up to 3.
    EXPECT_EQ(together.value("minutes").toMap().value("value").toLongLong(), 3);
    EXPECT_EQ(together.value("titles").toList().size(), 3);
    EXPECT_EQ(content("first").value("date").toString(), QStringLiteral("February 14"));
    // 3725.4 seconds are 3600 + 2 * 60 + 5, giving 1:02:05 with the fraction dropped.
    EXPECT_EQ(content("most_reacted").value("line").toString(),
              QStringLiteral("S01E02 · Pilot  ·  at 1:02:05"));
    // The count sums the people's reactions, 40 + 2; the 12 of the most reacted moment is not
    // added.
    EXPECT_EQ(content("emojis").value("heading").toString(),
              QStringLiteral("42 reactions, and these said it best"));
    // Two months alike: the earlier one is the busiest.
    const QVariantMap months = content("months");
    EXPECT_EQ(months.value("month").toString(), QStringLiteral("March"));
    // 300 minutes of March alone; July's equal 300 are not added.
    EXPECT_EQ(months.value("line").toString(), QStringLiteral("5 hours of screen time"));
    EXPECT_EQ(content("shared").value("heading").toString(),
              QStringLiteral("We both finished this one"));
    EXPECT_EQ(content("downloads").value("heading").toString(), QStringLiteral("download"));
    EXPECT_EQ(content("badges").value("heading").toString(),
              QStringLiteral("One badge earned together in 2028"));
    const QVariantMap outro = content("outro");
    // The outro looks one year past the recap's own, 2028 + 1.
    EXPECT_EQ(outro.value("heading").toString(), QStringLiteral("Here's to 2029"));
    EXPECT_EQ(outro.value("body").toString(), QStringLiteral("More movie nights, Olive & ada."));
}

TEST(RecapSlides, WithoutPeopleTheScreensUsersSpeak)
{
    // Two downloads keep the recap from being empty, so the normal intro and outro appear although
    // it names no people.
    const Recap onlyDownloads = recapOf(R"({"downloads":{"count":2}})");
    // The third argument stands in for the missing people and feeds the intro's names and faces as
    // well as the outro's farewell.
    const auto withUser =
        recap::buildRecapSlides(onlyDownloads, {}, {recapUser(1, "olive", "Olive")});
    EXPECT_EQ(withUser.first().content.value("kicker").toString(), QStringLiteral("OLIVE"));
    EXPECT_EQ(withUser.first().content.value("people").toList().size(), 1);
    EXPECT_EQ(withUser.last().content.value("body").toString(),
              QStringLiteral("More movie nights, Olive."));
    // With neither people nor users, the names fall back to "Us", in capitals here, and no faces
    // are shown.
    const auto nobody = recap::buildRecapSlides(onlyDownloads, {}, {});
    EXPECT_EQ(nobody.first().content.value("kicker").toString(), QStringLiteral("US"));
    EXPECT_TRUE(nobody.first().content.value("people").toList().isEmpty());
}

TEST(RecapSlides, SoloRecapSpeaksOfYou)
{
    // The solo flag switches the wording from "we" to "you". The recap fills just the slides whose
    // phrases are checked below.
    const Recap solo = recapOf(R"({"group":{"kind":"me","solo":true},
        "people":[{"user":{"id":1,"username":"olive"},"minutes_watched":30,
                   "top_genres":[{"name":"Drama","minutes":30}],"top_title":{"id":4}}],
        "months":[{"month":1,"minutes":30}]})");
    const auto slides = recap::buildRecapSlides(solo, kRecapBadges, {});
    // Keyed by id, since a solo recap has fewer slides and their positions differ from the full
    // one. An id without a slide yields an empty map.
    QHash<QString, QVariantMap> by;
    for (const auto& s : slides)
        by[s.id] = s.content;
    EXPECT_EQ(by["minutes"].value("kicker").toString(), QStringLiteral("THIS YEAR YOU WATCHED"));
    EXPECT_EQ(by["genres"].value("kicker").toString(), QStringLiteral("YOUR TOP GENRES"));
    EXPECT_EQ(by["genres"].value("heading").toString(),
              QStringLiteral("You kept coming back to Drama"));
    EXPECT_EQ(by["top_titles"].value("heading").toString(), QStringLiteral("Your #1"));
    EXPECT_EQ(by["months"].value("kicker").toString(), QStringLiteral("YOUR BUSIEST MONTH"));
    EXPECT_EQ(by["badges"].value("kicker").toString(), QStringLiteral("YOUR BADGES"));
}

TEST(RecapSlides, BadgesOfTheYearByLocalTime)
{
    // The last evening of 2028 in New York is already 2029 in UTC; just
    // after midnight in Zagreb is still 2028 in UTC.
    const QList<models::CoupleBadge> badges = {
        badgeOf(R"({"id":"eve","earned_at":"2029-01-01T01:00:00Z"})"),
        badgeOf(R"({"id":"p0","progress":{"current":0,"target":5}})"),
        badgeOf(R"({"id":"p1","progress":{"current":1,"target":5}})"),
        badgeOf(R"({"id":"none"})"),
        badgeOf(R"({"id":"p2","progress":{"current":2,"target":5}})"),
        badgeOf(R"({"id":"p3","progress":{"current":3,"target":5}})"),
        badgeOf(R"({"id":"p4","progress":{"current":4,"target":5}})"),
    };
    // Reduces badges to their ids in order, so that a comparison shows both the choice and the
    // sequence.
    const auto ids = [](const QList<models::CoupleBadge>& list) {
        QStringList out;
        for (const auto& b : list)
            out << b.id;
        return out;
    };
    {
        // The zone holds for this block only. 01:00 UTC on January 1, 2029 is 20:00 on December 31
        // here, so "eve" belongs to 2028.
        ScopedTz zone("America/New_York");
        const auto in2028 = recap::badgesOfYear(badges, 2028);
        EXPECT_EQ(ids(in2028.earned), QStringList{"eve"});
        // Badges with no progress made, p0 and "none", are left out. Four remain, and the list
        // stops at three in the order given, not by how far along they are, so p4 with the most
        // progress is dropped.
        EXPECT_EQ(ids(in2028.underWay), (QStringList{"p1", "p2", "p3"}));
        EXPECT_TRUE(recap::badgesOfYear(badges, 2029).earned.isEmpty());
    }
    {
        ScopedTz zone("Europe/Zagreb");
        EXPECT_TRUE(recap::badgesOfYear(badges, 2028).earned.isEmpty());
        // Nothing earned: nothing under way either, and no badges slide.
        EXPECT_TRUE(recap::badgesOfYear(badges, 2028).underWay.isEmpty());
        // In Zagreb the same instant is 02:00 on January 1, so the badge moves to 2029.
        EXPECT_EQ(recap::badgesOfYear(badges, 2029).earned.size(), 1);
        // The recap is for 2028, in which nothing was earned in this zone, so the badges passed in
        // add no slide.
        const auto slides = recap::buildRecapSlides(recapOf(kRecapReactionsOnly), badges, {});
        EXPECT_EQ(idsOf(slides), (QStringList{"intro", "outro"}));
    }
}

TEST(RecapSlides, TogetherTiltsFollowTheYear)
{
    // Tilts look random but depend on the year alone, so a slide looks the same each time it is
    // built. A shorter list is the start of a longer one, so adding titles doesn't turn those
    // already there.
    const QList<double> tilts = recap::togetherTilts(2028, 6);
    EXPECT_EQ(tilts, recap::togetherTilts(2028, 6));
    EXPECT_EQ(recap::togetherTilts(2028, 3), tilts.mid(0, 3));
    EXPECT_NE(tilts, recap::togetherTilts(2029, 6));
    for (const double t : tilts) {
        // The range is half open: -0.06 may occur, 0.06 may not.
        EXPECT_GE(t, -0.06);
        EXPECT_LT(t, 0.06);
    }
    // Index 4 is the together slide, after intro, minutes, genres and top titles. Leaving out the
    // badges doesn't shift it, because their slide comes later.
    const auto a = recap::buildRecapSlides(recapOf(kRecapFull), {}, {});
    const auto b = recap::buildRecapSlides(recapOf(kRecapFull), {}, {});
    EXPECT_EQ(a[4].content.value("titles"), b[4].content.value("titles"));
}

TEST(RecapWords, NamesHoursAndTheSlidesPhrases)
{
    // An empty list still gives a word that fits into a sentence.
    EXPECT_EQ(recap::names({}), QStringLiteral("Us"));
    EXPECT_EQ(recap::names({recapUser(1, "ada")}), QStringLiteral("ada"));
    EXPECT_EQ(recap::names({recapUser(1, "olive", "Olive"), recapUser(2, "sam", "Sam"),
                            recapUser(3, "ada")}),
              QStringLiteral("Olive, Sam & ada"));

    // Below 120 the text stays in minutes. From there it is the nearest whole hour: 149 is 2.48
    // and gives 2, while 150 is 2.5 and gives 3.
    const std::pair<qint64, const char*> hours[] = {
        {0, "0 minutes"}, {1, "1 minute"},  {119, "119 minutes"},
        {120, "2 hours"}, {150, "3 hours"}, {149, "2 hours"},
    };
    for (const auto& [minutes, text] : hours)
        EXPECT_EQ(recap::hours(minutes), QString::fromUtf8(text)) << minutes;
    // Halves go away from zero, also at the ends of the range.
    constexpr qint64 top = std::numeric_limits<qint64>::max();    // 60 q + 7
    // The remainders 7 and 8 are below 30, so both ends round to their truncated quotient. Adding
    // 30 before dividing would overflow at these ends.
    constexpr qint64 bottom = std::numeric_limits<qint64>::min(); // -(60 q + 8)
    // Positive and negative values mirror each other: 30 gives 1 and -30 gives -1, while 29 and
    // -29 both give 0. The entries 37 and 38 away from the ends are exact halves next to the
    // limits and must go outwards to the same quotients as the ends themselves.
    const std::pair<qint64, qint64> rounded[] = {
        {30, 1},
        {29, 0},
        {-30, -1},
        {-29, 0},
        {top, top / 60},
        {top - 37, top / 60}, // 60 (q - 1) + 30
        {bottom, bottom / 60},
        {bottom + 38, bottom / 60}, // -(60 (q - 1) + 30)
    };
    for (const auto& [a, q] : rounded)
        EXPECT_EQ(recap::divideRounded(a, 60), q) << a;

    EXPECT_EQ(recap::togetherSessions(1).label, QStringLiteral("night in"));
    EXPECT_EQ(recap::togetherSessions(2).label, QStringLiteral("nights in"));
    EXPECT_EQ(recap::togetherMinutes(119).label, QStringLiteral("minutes"));
    // The value and its label switch units together: 119 is still counted in minutes, 150 becomes
    // 3 with the label for hours.
    EXPECT_EQ(recap::togetherMinutes(150).value, 3);
    EXPECT_EQ(recap::togetherMinutes(150).label, QStringLiteral("hours side by side"));
    EXPECT_EQ(recap::downloadsWord(1), QStringLiteral("download"));
    // Zero takes the plural; just 1 is singular.
    EXPECT_EQ(recap::downloadsWord(0), QStringLiteral("downloads"));
    // Sizes are in units of 2^30 bytes: 9,400,000,000 gives 8.75, shown as 8.8, and the
    // 7,000,000,000 below gives 6.5. The smaller total gets a text without the DVD comparison.
    EXPECT_EQ(recap::downloadsPill(9'400'000'000),
              QStringLiteral("8.8 GB, about 2 DVDs stacked up 📀"));
    EXPECT_EQ(recap::downloadsPill(7'000'000'000),
              QStringLiteral("6.5 GB saved for offline nights"));
    EXPECT_EQ(recap::sharedHeading(1), QStringLiteral("We both finished this one"));
    EXPECT_EQ(recap::sharedHeading(9), QStringLiteral("We both finished all 9 of these"));
    EXPECT_EQ(recap::badgesHeading(1, 2028), QStringLiteral("One badge earned together in 2028"));
    EXPECT_EQ(recap::badgesHeading(4, 2028), QStringLiteral("4 badges earned together in 2028"));
}

TEST(RecapWords, NineSharedFavouritesShowSixUnderTheirCount)
{
    // Shared favourites alone keep the recap from being empty, so their slide follows the intro
    // directly at index 1.
    const Recap nine = recapOf(
        R"({"shared_favorites":[{"id":1},{"id":2},{"id":3},{"id":4},{"id":5},{"id":6},{"id":7},{"id":8},{"id":9}]})");
    const auto slides = recap::buildRecapSlides(nine, {}, {});
    ASSERT_EQ(slides[1].id, QStringLiteral("shared"));
    EXPECT_EQ(slides[1].content.value("heading").toString(),
              QStringLiteral("We both finished all 9 of these"));
    const QVariantList titles = slides[1].content.value("titles").toList();
    // The heading counts all nine, but the picture is capped at six titles. The check also guards
    // first() and last() below, which need a list that isn't empty.
    ASSERT_EQ(titles.size(), 6);
    // Fanned evenly about the middle.
    EXPECT_DOUBLE_EQ(titles.first().toMap().value("tilt").toDouble(), -0.1);
    // Six tilts from -0.1 to 0.1 in even steps lie 0.04 apart.
    EXPECT_DOUBLE_EQ(titles.last().toMap().value("tilt").toDouble(), 0.1);
}

TEST(RecapWords, OutroChips)
{
    struct Case
    {
        const char* json;
        QStringList chips;
    };
    // A chip appears only for something that happened, so the first row has no nights and no
    // reactions. 600 minutes become 10 hours, one session takes the singular, and 1234 is printed
    // without a separator.
    const Case cases[] = {
        {R"({"people":[{"user":{"id":1},"minutes_watched":45}]})", {"45 minutes"}},
        {R"({"people":[{"user":{"id":1},"minutes_watched":600,"reactions":1234}],
             "together":{"sessions":1}})",
         {"10 hours", "1 night together", "1234 reactions"}},
        {R"({"together":{"sessions":3}})", {"3 nights together"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recap::outroChips(recapOf(c.json)), c.chips) << c.json;
}

TEST(RecapWords, TitlesOfEveryGroupKind)
{
    // Builds a group from just the two fields that the title depends on here.
    const auto group = [](const char* kind, bool solo) {
        models::GroupView g;
        g.kind = QString::fromLatin1(kind);
        g.solo = solo;
        return std::optional<models::GroupView>(g);
    };
    const std::optional<QString> none;
    const std::optional<QString> club = QStringLiteral("Movie club");
    struct Case
    {
        std::optional<models::GroupView> group;
        std::optional<QString> label;
        const char* title;
    };
    // Solo is decided before kind and label, so even a labelled circle becomes "Your Year". A
    // circle puts its label after "Our Year", while "with" and "pair" name the other person.
    // Without a group or a label, the title falls back to plain "Our Year".
    const Case cases[] = {
        {std::nullopt, club, "Our Year"},
        {group("me", true), club, "Your Year"},
        {group("circle", true), club, "Your Year"},
        {group("circle", false), club, "Our Year · Movie club"},
        {group("circle", false), none, "Our Year"},
        {group("with", false), QStringLiteral("Ada"), "Your Year with Ada"},
        {group("pair", false), QStringLiteral("Sam"), "Your Year with Sam"},
        {group("with", false), none, "Our Year"},
        {group("server", false), none, "Our Year"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(recap::title(c.group, c.label), QString::fromUtf8(c.title)) << c.title;
}

TEST(RecapWords, BannerLine)
{
    // 29 minutes round to 0 hours and there were no nights, so both parts drop out and the general
    // sentence stands alone.
    EXPECT_EQ(recap::bannerLine(29, 0), QStringLiteral("Your year recap is ready."));
    EXPECT_EQ(recap::bannerLine(30, 0),
              QStringLiteral("1 hours of movies and shows. Your recap is ready."));
    // 12000 / 60 = 200 hours; with both parts present they are joined by a dot, and the ready
    // sentence follows once.
    EXPECT_EQ(
        recap::bannerLine(12000, 7),
        QStringLiteral(
            "200 hours of movies and shows  ·  7 nights watching together. Your recap is ready."));
    // With no hours, the line starts directly with the nights.
    EXPECT_EQ(recap::bannerLine(0, 2),
              QStringLiteral("2 nights watching together. Your recap is ready."));
}

} // namespace
} // namespace ombla::test
