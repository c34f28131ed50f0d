// The rules behind the title cards, rows, popover, badges and clocks.

#include "api/models/home_models.h"
#include "core/scheduler.h"
#include "downloads/downloads_state.h"
#include "streaming/primary_action.h"
#include "support/scoped_tz.h"
#include "ui/catalog/card_painters.h"
#include "ui/catalog/card_rules.h"
#include "ui/downloads/shade_rules.h"

#include <QUrlQuery>

#include <gtest/gtest.h>

namespace ombla {
namespace {

// Checks the rules that turn models and sizes into what cards, rows, the popover, badges and
// buttons show. The tests share no state: each passes parsed JSON or plain numbers to a function
// and compares the result, mostly in tables whose rows sit on both sides of a limit. Expected
// sizes are written out as numbers or short sums, so a changed constant in a rule shows up as a
// failing row. Only the clock test depends on its surroundings, and it fixes the time zone itself.
models::TitleCard card(const char* json)
{
    return models::TitleCard::fromJson(Json::parse(json));
}

TEST(PosterCaption, SecondLine)
{
    struct Case
    {
        const char* card;
        // Year, season count and rating, in that order; an empty string means the part is not
        // shown.
        PosterCaptionLine line;
    };
    // A rating is rounded to one decimal and keeps it, so 7.46 gives "7.5" and 6 gives "6.0". A
    // rating of 0 counts as none, and a series shows no rating even when it has one, as the 8 in
    // the second row proves.
    const Case cases[] = {
        {R"({"id":1,"name":"A","kind":"movie","year":2019,"rating":7.46})", {"2019", "", "7.5"}},
        {R"({"id":1,"name":"A","kind":"show","year":2019,"season_count":1,"rating":8})",
         {"2019", "1 Season", ""}},
        {R"({"id":1,"name":"A","kind":"show","year":2019,"season_count":3})",
         {"2019", "3 Seasons", ""}},
        {R"({"id":1,"name":"A","kind":"show","year":2019})", {"2019", "", ""}},
        {R"({"id":1,"name":"A","kind":"movie","rating":0})", {"", "", ""}},
        {R"({"id":1,"name":"A","kind":"movie","rating":6})", {"", "", "6.0"}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(posterCaptionLine(card(c.card)), c.line) << c.card;
    // With no kind, year or rating there is nothing to show, and the line as a whole reports
    // itself empty.
    EXPECT_TRUE(posterCaptionLine(card(R"({"id":1,"name":"A"})")).empty());
    EXPECT_EQ(posterTooltip(card(R"({"id":1,"name":"Up","year":2009})")),
              QStringLiteral("Up (2009)"));
    EXPECT_EQ(posterTooltip(card(R"({"id":1,"name":"Up"})")), QStringLiteral("Up"));
}

TEST(ContinueAndScheduleCards, CaptionsAndTargets)
{
    const auto item = [](const char* json) {
        return models::ContinueItem::fromJson(Json::parse(json));
    };
    // With 59 s or 60 s left there is no caption at all, rather than one with a tiny number.
    EXPECT_FALSE(continueCaption(item(R"({"title":{"id":1},"position_s":41,"duration_s":100})")));
    EXPECT_FALSE(continueCaption(item(R"({"title":{"id":1},"position_s":40,"duration_s":100})")));
    // 90 s left is 1.5 minutes, which rounds to 2.
    EXPECT_EQ(continueCaption(item(R"({"title":{"id":1},"position_s":10,"duration_s":100})")),
              QStringLiteral("2m left"));
    // The same 90 s are left as above, but an episode's number and name take the place of the
    // time.
    EXPECT_EQ(continueCaption(item(R"({"title":{"id":1},"position_s":10,"duration_s":100,
        "episode":{"id":4,"season_number":2,"episode_number":5,"name":"Gone"}})")),
              QStringLiteral("S2:E5 Gone"));

    const auto entry = [](const char* json) {
        return models::ScheduleEntry::fromJson(Json::parse(json));
    };
    // Without a linked title the card leads to the general page. With one, the path uses the
    // title's id 8, not the entry's own id 3.
    EXPECT_EQ(scheduleCardTarget(entry(R"({"id":3,"display_name":"New"})")),
              (CardTarget{"/coming-up", false}));
    EXPECT_EQ(scheduleCardTarget(entry(R"({"id":3,"title":{"id":8,"name":"Dark"}})")),
              (CardTarget{"/title/8", true}));
}

TEST(ContentRow, Geometry)
{
    struct Case
    {
        double width;
        RowGeometry g;
    };
    // For 1280 the gutter is 4 %, 51.2, which leaves 1177.6. Three gaps of 8 between four cards
    // leave 1153.6, so a card is 288.4 wide and 162.225 high at 16:9. A page step is four cards
    // with their gaps, 4 × 296.4 = 1185.6. The other rows reach the limits: a gutter of 16 at
    // width 599 and at most 64 when wide, and a title size between 18 and 24.
    const Case cases[] = {
        {1280, {51.2, 4, 288.4, 162.225, 1185.6, 18.285714285714285}},
        {599, {16, 2, 279.5, 157.21875, 575, 18}},
        {600, {24, 4, 132, 74.25, 560, 18}},
        {1350, {54, 5, 242, 136.125, 1250, 19.285714285714285}},
        {1700, {64, 6, 255.33333333333334, 143.625, 1580, 24}},
        {2200, {64, 7, 289.14285714285717, 162.64285714285717, 2080, 24}},
    };
    for (const Case& c : cases) {
        const RowGeometry g = rowGeometry(c.width);
        // Several expected values are repeating decimals, so they are compared within a tolerance;
        // the card count must match exactly.
        EXPECT_NEAR(g.gutter, c.g.gutter, 1e-9) << c.width;
        EXPECT_EQ(g.count, c.g.count) << c.width;
        EXPECT_NEAR(g.cardWidth, c.g.cardWidth, 1e-9) << c.width;
        EXPECT_NEAR(g.stripHeight, c.g.stripHeight, 1e-9) << c.width;
        EXPECT_NEAR(g.pageStep, c.g.pageStep, 1e-9) << c.width;
        EXPECT_NEAR(g.titleSize, c.g.titleSize, 1e-9) << c.width;
    }
    // The third argument is extra height under the picture: 162.225 + 112 = 274.225.
    EXPECT_NEAR(rowGeometry(1280, 16.0 / 9.0, 112).stripHeight, 274.225, 1e-9);
    // A count given by the caller replaces the 4 that this width would get.
    EXPECT_EQ(rowGeometry(1280, 16.0 / 9.0, 0, 3).count, 3);
    // The popover of a 1280 row's card is 1.5 cards wide.
    EXPECT_NEAR(popoverPlacement(QRectF(51.2, 300, 288.4, 162.225), QSizeF(1280, 800)).width, 432.6,
                1e-9);
}

TEST(ContentRow, ArrowsAndPaging)
{
    // Up to 2 px from either end counts as being there: 998 of 1000 is the end, 997.5 is not.
    EXPECT_TRUE(rowAtStart(2));
    EXPECT_FALSE(rowAtStart(2.5));
    EXPECT_TRUE(rowAtEnd(998, 1000));
    EXPECT_FALSE(rowAtEnd(997.5, 1000));
    // A row that fits: both ends hold.
    EXPECT_TRUE(rowAtStart(0) && rowAtEnd(0, 0));
    // A step that fits is taken whole. The next two would overshoot and are held at the ends:
    // 2371.2 + 1185.6 = 3556.8 becomes 3000, and 500 − 1185.6 becomes 0.
    EXPECT_DOUBLE_EQ(rowPageTarget(0, 1185.6, 3000, true), 1185.6);
    EXPECT_DOUBLE_EQ(rowPageTarget(2371.2, 1185.6, 3000, true), 3000);
    EXPECT_DOUBLE_EQ(rowPageTarget(500, 1185.6, 3000, false), 0);
}

TEST(HoverPopover, Placement)
{
    const QSizeF overlay(1280, 800);
    struct Case
    {
        QRectF card;
        PopoverBox box;
    };
    // The popover is 1.5 times the card's 288.4, and its picture is 16:9, so about 243.34 high.
    // The vertical rules below use that picture height, not the height of the whole popover.
    const double w = 432.6, pic = 9 * w / 16;
    // Unlimited, the right card would put the popover at x = 1027.9, where the limit is 831.4, and
    // the left card at −72.1. The bottom card would give y = 651.4 against a limit of 366.7, and
    // the top card −48.6.
    const Case cases[] = {
        // Centred over a card in the middle, 8 px above its centre line.
        {{400, 300, 288.4, 162.225}, {400 + 144.2 - w / 2, 300 + 81.1125 - pic / 2 - 8, w}},
        // Near the right edge: ends 16 px before the overlay's edge.
        {{1100, 300, 288.4, 162.225}, {1280 - w - 16, 300 + 81.1125 - pic / 2 - 8, w}},
        // Near the left edge: 16 px from it.
        {{0, 300, 288.4, 162.225}, {16, 300 + 81.1125 - pic / 2 - 8, w}},
        // Near the bottom: the picture part ends 190 px above the bottom.
        {{400, 700, 288.4, 162.225}, {400 + 144.2 - w / 2, 800 - pic - 190, w}},
        // Near the top: never above 8 px.
        {{400, 0, 288.4, 162.225}, {400 + 144.2 - w / 2, 8, w}},
    };
    for (const Case& c : cases) {
        const PopoverBox b = popoverPlacement(c.card, overlay);
        EXPECT_NEAR(b.x, c.box.x, 1e-9) << c.card.x() << "," << c.card.y();
        EXPECT_NEAR(b.y, c.box.y, 1e-9) << c.card.x() << "," << c.card.y();
        EXPECT_NEAR(b.width, c.box.width, 1e-9);
    }
    // A small card gets the minimum width; a short overlay keeps 8 px.
    EXPECT_DOUBLE_EQ(popoverPlacement(QRectF(400, 100, 100, 56), overlay).width, 320);
    // Here the bottom rule alone would give 300 − 243.34 − 190, about −133, so the 8 px from the
    // top must win over it.
    EXPECT_DOUBLE_EQ(popoverPlacement(QRectF(400, 100, 288.4, 162.225), QSizeF(1280, 300)).y, 8);
}

TEST(PosterGrid, Metrics)
{
    struct Case
    {
        double width, maxCard;
        GridMetrics m;
    };
    // At 1280 with cards of at most 210, five columns would need 246.4 each, so there are six.
    // Five gaps of 12 leave 1220, or 203.33 per card. A row is 1.5 card widths plus 66, which
    // gives 371. A width of 0 still yields one column, so code dividing by the column count has a
    // usable number.
    const Case cases[] = {
        {600, 210, {3, 192, 354}},
        {1000, 210, {5, 190.4, 351.6}},
        {1280, 210, {6, 203.33333333333334, 371}},
        {1280, 200, {7, 172.57142857142858, 324.85714285714289}},
        {1300, 200, {7, 175.42857142857142, 329.14285714285711}},
        {0, 210, {1, 0, 66}},
    };
    for (const Case& c : cases) {
        const GridMetrics m = posterGridMetrics(c.width, c.maxCard);
        EXPECT_EQ(m.columns, c.m.columns) << c.width;
        EXPECT_NEAR(m.cardWidth, c.m.cardWidth, 1e-9) << c.width;
        EXPECT_NEAR(m.rowExtent, c.m.rowExtent, 1e-9) << c.width;
    }
}

TEST(CriticBadges, ScoresColoursAndTooltips)
{
    EXPECT_FALSE(tomatoFresh(59));
    EXPECT_TRUE(tomatoFresh(60));
    struct Mc
    {
        int score;
        const char* key;
        bool dark;
    };
    // The colour key changes between 39 and 40 and again between 60 and 61. Dark text goes with
    // the middle band only, so both functions must keep the same limits.
    const Mc mcs[] = {{39, "metacritic-ffff0000", false},
                      {40, "metacritic-ffffcc33", true},
                      {60, "metacritic-ffffcc33", true},
                      {61, "metacritic-ff66cc33", false}};
    for (const Mc& m : mcs) {
        EXPECT_EQ(metacriticKey(m.score), QString::fromLatin1(m.key)) << m.score;
        EXPECT_EQ(metacriticDarkText(m.score), m.dark) << m.score;
    }
    // Without a vote count the tooltip is the bare name, with no separator left hanging.
    EXPECT_EQ(imdbTooltip(std::nullopt), QStringLiteral("IMDb"));
    EXPECT_EQ(imdbTooltip(1'234'567), QStringLiteral("IMDb · 1.2M votes"));
    // A score keeps its ".0", unlike the compact numbers below, where 1,000 is "1K".
    EXPECT_EQ(CardRules().oneDecimal(7), QStringLiteral("7.0"));
    struct Num
    {
        qint64 value;
        const char* text;
    };
    // Below 10 of a unit one decimal is kept, so 1,250 is "1.3K"; from 10 on there is none.
    // Rounding can carry a value over a limit: 9,960 is 9.96 thousand and becomes "10K", and
    // 999,949 rounds to 1000 thousand, which must read "1M" and not "1000K".
    const Num nums[] = {{0, "0"},
                        {950, "950"},
                        {1'000, "1K"},
                        {1'250, "1.3K"},
                        {9'960, "10K"},
                        {999'949, "1M"},
                        {999'950, "1M"},
                        {12'345'678, "12M"},
                        {250'000'000, "250M"},
                        {3'000'000'000, "3B"}};
    for (const Num& n : nums)
        EXPECT_EQ(compactNumber(n.value), QString::fromLatin1(n.text)) << n.value;
}

TEST(EndsAt, ClockText)
{
    // The start time below is a local time, so the zone is fixed before it is built and stays
    // fixed until the test ends.
    test::ScopedTz tz("UTC");
    const QDateTime at2150(QDate(2026, 1, 1), QTime(21, 50), Qt::LocalTime);
    // Nothing left, or a negative rest, gives an empty text instead of the present time.
    EXPECT_EQ(endsAtClock(0, at2150), QString());
    EXPECT_EQ(endsAtClock(-5, at2150), QString());
    // The rest is in milliseconds: 7,200,000 is two hours, so 21:50 becomes 11:50 PM.
    EXPECT_EQ(endsAtClock(2 * 3600 * 1000, at2150), QStringLiteral("11:50 PM"));
    EXPECT_EQ(endsAtClock(2 * 3600 * 1000, at2150.addSecs(60)), QStringLiteral("11:51 PM"));
}

TEST(Trailer, KeyStaysTheValueOfV)
{
    // Most of these hold characters with a meaning in a URL. Joined in unescaped, "a&list=evil"
    // would add a second parameter and "a#frag" would end the query early.
    const char* keys[] = {"dQw4w9WgXcQ",      "a/b",          "a?b=c",
                          "a&list=evil",      "a#frag",       "a+b c",
                          "//evil.example/x", "@evil.example"};
    for (const char* k : keys) {
        const QString key = QString::fromUtf8(k);
        const QUrl url = trailerUrl(key);
        EXPECT_EQ(url.scheme(), QStringLiteral("https")) << k;
        // Host and path must stay the same whatever the key holds, including keys that begin with
        // "//" or "@".
        EXPECT_EQ(url.host(), QStringLiteral("www.youtube.com")) << k;
        EXPECT_EQ(url.path(), QStringLiteral("/watch")) << k;
        EXPECT_FALSE(url.hasFragment()) << k;
        const QUrlQuery query(url);
        // Exactly one item proves that an "&" in the key was escaped. The value is then read from
        // the encoded query, where skipping two characters drops the "v=".
        ASSERT_EQ(query.queryItems().size(), 1) << k;
        EXPECT_EQ(query.queryItems().first().first, QStringLiteral("v"));
        // Read back the way a browser does: percent-decoded, "+" a plus.
        EXPECT_EQ(QUrl::fromPercentEncoding(url.query(QUrl::FullyEncoded).mid(2).toLatin1()), key)
            << k;
    }
}

TEST(WatchlistToggle, SizesTooltipsAndTheEverybodyLine)
{
    // Neither size follows the button in proportion: from 20 to 60 the stroke grows from 2 to 3.6
    // and the heart from 10 to 15.
    EXPECT_DOUBLE_EQ(toggleStrokeWidth(20), 2);
    EXPECT_DOUBLE_EQ(toggleHeartSize(20), 10);
    EXPECT_DOUBLE_EQ(toggleStrokeWidth(60), 3.6);
    EXPECT_DOUBLE_EQ(toggleHeartSize(60), 15);
    EXPECT_DOUBLE_EQ(toggleStrokeWidth(40), 3);
    EXPECT_EQ(toggleTooltip(true), QStringLiteral("Remove from Our List"));
    EXPECT_EQ(toggleTooltip(false), QStringLiteral("Add to Our List"));

    models::GroupWords couple;
    couple.count = 2;
    couple.tone = models::GroupTone::romantic;
    const QString line = everyoneWantsMessage(couple, QStringLiteral("Up"));
    // Hearts are expected for the romantic pair, with two spaces before the words.
    EXPECT_TRUE(line.startsWith(couple.hearts() + QStringLiteral("  You both want")));
    EXPECT_TRUE(line.endsWith(QStringLiteral("You both want to watch Up!")));
    models::GroupWords three;
    // No tone is set for this group, so only the end of the message is checked, where the count
    // chooses "You three".
    three.count = 3;
    EXPECT_TRUE(everyoneWantsMessage(three, QStringLiteral("Up"))
                    .endsWith(QStringLiteral("You three want to watch Up!")));
}

TEST(PlusCheckPainter, StrokesAtBothEnds)
{
    // The argument is the progress from plus (0) to check (1). Both shapes consist of two strokes,
    // so one can turn into the other without a stroke appearing or vanishing.
    const auto [plusA, plusB] = PlusCheckPainter::segments(0);
    EXPECT_EQ(plusA.from, QPointF(-0.5, 0));
    EXPECT_EQ(plusB.to, QPointF(0, 0.5));
    const auto [checkA, checkB] = PlusCheckPainter::segments(1);
    EXPECT_EQ(checkA.from, QPointF(-0.46, 0.02));
    // The check's two strokes meet at its corner.
    EXPECT_EQ(checkA.to, checkB.from);
    EXPECT_EQ(checkB.to, QPointF(0.48, -0.3));
}

TEST(OfflineShade, Table)
{
    struct Case
    {
        bool online, downloaded, unavailable, allowTag;
        bool shaded;
        const char* tag;
    };
    // Online, a card is shaded only when it is unavailable and not downloaded. Offline, every card
    // without a download is shaded, and being offline decides the tag even when the title is
    // unavailable too. A download is never shaded; offline it is tagged "have" if tags are
    // allowed.
    const Case cases[] = {
        {true, true, false, true, false, ""},
        {true, true, true, true, false, ""},
        {true, false, false, true, false, ""},
        {true, false, true, true, true, "away"},
        {false, false, false, true, true, "online"},
        {false, false, true, true, true, "online"},
        {false, true, false, true, false, "have"},
        {false, true, true, true, false, "have"},
        // A landscape card with a badge: unshaded and untagged.
        {false, true, false, false, false, ""},
    };
    for (const Case& c : cases) {
        const ShadeLook l = offlineShadeLook(c.online, c.downloaded, c.unavailable, c.allowTag);
        EXPECT_EQ(l.shaded, c.shaded) << c.online << c.downloaded << c.unavailable << c.allowTag;
        EXPECT_EQ(l.tag, QString::fromLatin1(c.tag)) << c.online << c.downloaded << c.unavailable;
    }
    // The wording belongs to the tag: "online" asks for a connection, while "away" says the title
    // cannot be had for now.
    EXPECT_EQ(offlineShadeLook(false, false, false, true).text,
              QStringLiteral("Connect to download"));
    EXPECT_EQ(offlineShadeLook(true, false, true, true).text,
              QStringLiteral("Unavailable right now"));
    EXPECT_EQ(offlineShadeLook(false, true, false, true).color, 0xFF6FF0D2u);
}

TEST(OfflineShade, ColourMatrix)
{
    // The argument is the amount of shading, and 0 must leave colours untouched.
    EXPECT_TRUE(shadeMatrix(0).isIdentity());
    // Fully shaded, a pure red keeps 15 % of its colour at half brightness.
    const QVector4D red = shadeMatrix(1).map(QVector4D(1, 0, 0, 1));
    // Worked out, red is (0.18071 + 0.15) × 0.5 = 0.165355 and green 0.090355. The tolerance is
    // wider than in the layout tests because QVector4D holds floats.
    EXPECT_NEAR(red.x(), (0.2126 * 0.85 + 0.15) * 0.5, 1e-6);
    EXPECT_NEAR(red.y(), 0.2126 * 0.85 * 0.5, 1e-6);
    EXPECT_NEAR(red.w(), 1, 1e-6);
    // Grey stays grey, only darker.
    const QVector4D grey = shadeMatrix(1).map(QVector4D(0.6f, 0.6f, 0.6f, 1));
    // 0.6 at half brightness is 0.3 in each channel, which holds only while the weights of the
    // three colours add up to 1.
    EXPECT_NEAR(grey.x(), 0.3, 1e-6);
    EXPECT_NEAR(grey.z(), 0.3, 1e-6);
}

TEST(PrimaryAction, FromTheDownloads)
{
    const auto j = [](qint64 file, qint64 title, DownloadStatus s) {
        DownloadJob job;
        job.id = QStringLiteral("%1").arg(file);
        job.file.mediaFileId = file;
        job.file.titleId = title;
        job.status = s;
        return job;
    };
    DownloadsState s;
    // Title 10 has two files in different states, with the unfinished one first, so the order of
    // the list cannot be what picks the completed one.
    s.jobs = {j(1, 10, DownloadStatus::downloading), j(2, 10, DownloadStatus::completed),
              j(3, 30, DownloadStatus::canceled), j(4, 40, DownloadStatus::paused)};
    const auto act = [&s](qint64 title, std::optional<qint64> file = std::nullopt) {
        // The other inputs are left empty, so the answer rests on the downloads alone.
        return primaryActionFor(PrimaryInputs{s, {}, {}, {}}, title, std::nullopt, file);
    };
    EXPECT_EQ(act(10).kind, PrimaryKind::play);
    // The action carries the job it would play, and that is the completed file 2.
    EXPECT_EQ(act(10).job->file.mediaFileId, 2);
    // The popover's own file: that file's state, not the title's.
    EXPECT_EQ(act(10, 1).kind, PrimaryKind::downloading);
    // A canceled job counts as no download, so the title offers one again, just like title 99,
    // which has no job.
    EXPECT_EQ(act(30).kind, PrimaryKind::download);
    // A paused job still shows as downloading, not as a fresh download.
    EXPECT_EQ(act(40).kind, PrimaryKind::downloading);
    EXPECT_EQ(act(99).kind, PrimaryKind::download);
}

} // namespace
} // namespace ombla
