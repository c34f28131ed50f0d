// What a ticket stub prints and how the scrapbook lays stubs out: sizes,
// colours with and without a theater theme, faces, names and rating chips,
// the number, the when-line and the picture's file name in local time.

#include "core/json.h"
#include "keepsakes/stub_painter.h"
#include "keepsakes/stub_words.h"
#include "support/scoped_tz.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using keepsakes::Keepsake;
using keepsakes::KeepsakeViews;

// Keys in extra are added to the base object or replace what is there, so a test names just what
// it changes. value() throws if the result can't be read as a keepsake, which fails the test at
// once.
Keepsake stubOf(Json extra)
{
    Json o = {{"id", "n1"},
              {"title", {{"id", 3}, {"name", "Heat"}}},
              {"started_at", "2025-03-08T20:15:00Z"}};
    for (auto& [k, v] : extra.items())
        o[k] = v;
    return Keepsake::fromJson(o).value();
}

// The leading spaces and the surname are deliberate: the stub must print just the trimmed first
// word, "Guest1".
Json people(int n)
{
    Json out = Json::array();
    for (int i = 1; i <= n; ++i)
        out.push_back({{"id", i}, {"display_name", "  Guest" + std::to_string(i) + " Surname"}});
    return out;
}

TEST(StubWords, TitleSizeNumberAndStars)
{
    // The step lies between 22 and 23 characters.
    EXPECT_EQ(keepsakes::stubTitleSize(QString(22, QLatin1Char('x'))), 24);
    EXPECT_EQ(keepsakes::stubTitleSize(QString(23, QLatin1Char('x'))), 20);
    // Padded with zeros to three digits; longer numbers are printed in full.
    EXPECT_EQ(keepsakes::stubNumber(7), "007");
    EXPECT_EQ(keepsakes::stubNumber(1234), "1234");
    EXPECT_EQ(keepsakes::starsText(4), "4");
    EXPECT_EQ(keepsakes::starsText(3.5), "3.5");
}

TEST(StubWords, ColoursWithoutAndWithATheme)
{
    const auto plain = keepsakes::stubColors(stubOf({}));
    EXPECT_EQ(plain.kicker, QColor::fromRgba(0xFF9A6A4A));
    EXPECT_EQ(plain.stripTop, QColor::fromRgba(0xFFFFD08A));
    EXPECT_EQ(plain.stripBottom, QColor::fromRgba(0xFFFF8A3A));
    EXPECT_EQ(plain.stripText, QColor::fromRgba(0xFF0B0809));
    EXPECT_FALSE(plain.theme);
    EXPECT_TRUE(plain.pill.isEmpty());
    // An unknown theme is no theme.
    EXPECT_EQ(keepsakes::stubColors(stubOf({{"theme", "no_such"}})).kicker, plain.kicker);

    // The strip's ends are mixed from the theme's kicker colour. Its red is 163: 163 + 0.12 * 92
    // is 174, and 163 * 0.75 is 122.
    const auto velvet = keepsakes::stubColors(stubOf({{"theme", "velvet"}}));
    EXPECT_EQ(velvet.kicker, QColor::fromRgba(0xFFA3163A));
    EXPECT_EQ(velvet.pill, "Velvet theater");
    EXPECT_EQ(velvet.stripText, QColor::fromRgba(0xFFFFF3E8));
    // 12 % toward white, 25 % toward black: 0xA3 -> 0xAE and 0x7A.
    EXPECT_EQ(velvet.stripTop.red(), 0xAE);
    EXPECT_EQ(velvet.stripBottom.red(), 0x7A);
}

TEST(StubWords, FacesNamesAndRatingChips)
{
    KeepsakeViews views;
    // The second argument is the running number; the view prints what it is given and doesn't work
    // it out from the keepsake.
    const QVariantMap alone = views.stub(QVariant::fromValue(stubOf({})), 1);
    EXPECT_EQ(alone["kicker"].toString(), "ADMIT ONE · MOVIE NIGHT");
    EXPECT_TRUE(alone["people"].toList().isEmpty());
    EXPECT_TRUE(alone["names"].toString().isEmpty());
    // The trailing space tells the singular from "SEATS".
    EXPECT_EQ(alone["seats"].toString().left(5), "SEAT ");

    Json ratings = Json::array();
    // Odd ids get 4.0 and even ids 3.5, so the first two chips show a whole and a half rating.
    for (int i = 1; i <= 6; ++i)
        ratings.push_back({{"user", {{"id", i}}}, {"stars", i % 2 ? 4.0 : 3.5}});
    const QVariantMap party =
        views.stub(QVariant::fromValue(stubOf(
                       {{"people", people(7)}, {"ratings", ratings}, {"kind", "watch_party"}})),
                   7);
    EXPECT_EQ(party["kicker"].toString(), "ADMIT SEVEN · WATCH PARTY");
    // Each list has its own limit: of seven people five faces are shown, and two are named with
    // the other five counted.
    EXPECT_EQ(party["people"].toList().size(), 5);
    EXPECT_EQ(party["names"].toString(), "Guest1, Guest2 and 5 others");
    const QVariantList chips = party["ratings"].toList();
    ASSERT_EQ(chips.size(), 4);
    EXPECT_EQ(chips[0].toMap()["stars"].toString(), "4");
    EXPECT_EQ(chips[1].toMap()["stars"].toString(), "3.5");
    // Six ratings less the four chips shown.
    EXPECT_EQ(party["moreRatings"].toString(), "+2");
    EXPECT_EQ(party["number"].toString(), "007");

    const QVariantMap episode = views.stub(
        QVariant::fromValue(
            stubOf({{"episode", {{"season_number", 1}, {"episode_number", 4}, {"name", "Pilot"}}},
                    {"circle", {{"name", "Club"}}}})),
        1);
    EXPECT_EQ(episode["episode"].toString(), "S01E04 · Pilot");
    EXPECT_TRUE(episode["when"].toString().endsWith(" · Club"));
}

TEST(StubWords, WhenLineAndFileNameFollowLocalTime)
{
    {
        const ScopedTz tz("UTC");
        EXPECT_EQ(keepsakes::stubWhen(QDateTime::fromString("2025-03-08T20:15:00Z", Qt::ISODate)),
                  "Sat, Mar 8, 2025 · 8:15 PM");
    }
    struct Case
    {
        const char* zone;
        const char* title;
        const char* when;
        const char* file;
    };
    // All rows start at 23:30 UTC, and POSIX offsets count westward: UTC-01:00 is an hour ahead
    // and already March 9, UTC+05:00 is five hours behind at 18:30. In file names, runs of other
    // characters become one hyphen with none left at the end, so "é" splits the word, and a title
    // with nothing usable becomes "night".
    const Case cases[] = {
        {"UTC", "Amélie (2001)", "Sat, Mar 8, 2025 · 11:30 PM",
         "ombla-stub-am-lie-2001-2025-03-08.png"},
        {"UTC-01:00", "!!!", "Sun, Mar 9, 2025 · 12:30 AM", "ombla-stub-night-2025-03-09.png"},
        {"UTC+05:00", "Heat", "Sat, Mar 8, 2025 · 6:30 PM", "ombla-stub-heat-2025-03-08.png"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.zone);
        const ScopedTz tz(c.zone);
        const Keepsake k = stubOf(
            {{"title", {{"id", 1}, {"name", c.title}}}, {"started_at", "2025-03-08T23:30:00Z"}});
        EXPECT_EQ(keepsakes::stubWhen(k.started), QString::fromUtf8(c.when));
        EXPECT_EQ(keepsakes::stubFileName(k), QString::fromUtf8(c.file));
    }
}

TEST(StubPaperShape, NotchesDashesAndOneShadowPerSize)
{
    const QPainterPath outline = keepsakes::stubOutline(QSizeF(520, 224));
    EXPECT_TRUE(outline.contains(QPointF(260, 112)));
    // Half-round notches at the top and bottom of each perforation.
    for (const QPointF p : {QPointF(151, 4), QPointF(151, 220), QPointF(459, 4), QPointF(459, 220)})
        EXPECT_FALSE(outline.contains(p)) << p.x() << "," << p.y();
    // The notch ends above this point: 4 down is cut out, 12 down is paper again.
    EXPECT_TRUE(outline.contains(QPointF(151, 12)));
    const auto dashes = keepsakes::stubDashes(224);
    ASSERT_FALSE(dashes.isEmpty());
    EXPECT_EQ(dashes.first().first, 14);
    EXPECT_EQ(dashes.first().second, 18);
    EXPECT_LT(dashes.last().first, 224 - 12);
    // Dashes repeat every 9, so one more would start at or past the lower margin of 12; the row is
    // as full as it can be.
    EXPECT_GE(dashes.last().first + 9, 224 - 12);

    // One picture per size and strip, its shadows blurred once per size.
    const int before = keepsakes::stubShadowBuilds();
    const keepsakes::StubPaperSpec amber{QSizeF(520, 224), 48, QColor(0xFFFFD08A),
                                         QColor(0xFFFFB53D), QColor(0xFFFF8A3A)};
    // Differs from amber in the strip's colours alone, so it must reuse the same shadow.
    keepsakes::StubPaperSpec themed = amber;
    themed.stripTop = themed.stripMiddle = themed.stripBottom = QColor(0xFF5A1020);
    const QImage canvas = keepsakes::stubPaperPicture(amber, 1);
    // The margin of 48 is added on each side: 520 + 96 by 224 + 96. Scale 2 doubles both.
    ASSERT_EQ(canvas.size(), QSize(616, 320));
    EXPECT_EQ(keepsakes::stubPaperPicture(amber, 2).size(), QSize(1232, 640));
    const QImage other = keepsakes::stubPaperPicture(themed, 1);
    // Three pictures, at two scales and in two colourings, cost one blur. The counter is shared,
    // so the test compares it with its earlier value, and nothing before this may have drawn the
    // same size.
    EXPECT_EQ(keepsakes::stubShadowBuilds() - before, 1);
    // The shadow lies below the paper, darker under it than beside it.
    EXPECT_GT(qAlpha(canvas.pixel(300, 48 + 224 + 8)), qAlpha(canvas.pixel(300, 48 + 224 + 40)));
    EXPECT_EQ(qAlpha(canvas.pixel(300, 160)), 255);
    EXPECT_EQ(canvas.pixelColor(100, 160).red() > 0xE0, true);
    // The strip takes its colours; the paper beside it does not.
    EXPECT_EQ(canvas.pixelColor(48 + 500, 48 + 112).red(), 0xFF);
    // Picture coordinates are paper coordinates plus the margin of 48; 500 lies right of the
    // perforation at 459, inside the strip.
    EXPECT_EQ(other.pixelColor(48 + 500, 48 + 112).red(), 0x5A);
    EXPECT_EQ(other.pixel(100, 160), canvas.pixel(100, 160));
    // Notches stay clear of paper: only shadow shows through them.
    EXPECT_LT(qAlpha(canvas.pixel(48 + 151, 48 + 2)), 255);
    (void)keepsakes::stubPaperPicture(
        {QSizeF(260, 112), 48, amber.stripTop, amber.stripMiddle, amber.stripBottom}, 1);
    // A new size needs its own shadow, so the count goes up by one.
    EXPECT_EQ(keepsakes::stubShadowBuilds() - before, 2);

    // The paper at the poster's corners, clear inside its rounded box.
    const QRectF poster(14, 14, 124, 196);
    // The picture covers just the poster's box, so its pixel (0, 0) is (14, 14) on the paper and
    // (62, 14 + 48) on the canvas drawn with its margin.
    const QImage corners = keepsakes::stubPosterCorners(QSizeF(520, 224), poster, 5, 1);
    ASSERT_EQ(corners.size(), QSize(124, 196));
    EXPECT_EQ(qAlpha(corners.pixel(0, 0)), 255);
    EXPECT_EQ(corners.pixel(0, 0), canvas.pixel(48 + 14, 48 + 14));
    EXPECT_EQ(qAlpha(corners.pixel(123, 195)), 255);
    EXPECT_EQ(qAlpha(corners.pixel(62, 98)), 0);
    // On the top edge but past the corner radius of 5, so already clear.
    EXPECT_EQ(qAlpha(corners.pixel(6, 0)), 0);

    // The ids the views ask for read back as these pictures.
    keepsakes::StubPaperImages images;
    QSize size;
    EXPECT_EQ(images.requestImage(keepsakes::stubPaperId(amber), &size, {}),
              keepsakes::stubPaperPicture(amber));
    // Ids carry no scale; the provider draws at the default of 2, as the call without a scale
    // above does.
    EXPECT_EQ(size, QSize(1232, 640));
    EXPECT_EQ(
        images.requestImage(keepsakes::stubPosterCornersId(QSizeF(520, 224), poster, 5), &size, {}),
        keepsakes::stubPosterCorners(QSizeF(520, 224), poster, 5));
    // In turn: one of the three colours missing, a width that is no number, a negative height, and
    // an unknown kind. Each must give a null image.
    for (const char* bad : {"paper/520/224/48/ffffd08a/ffffb53d", "paper/x/224/48/0/0/0",
                            "corners/520/224/14/14/124/-5/5", "nothing"})
        EXPECT_TRUE(images.requestImage(QString::fromLatin1(bad), &size, {}).isNull()) << bad;
}

} // namespace
} // namespace ombla::test
