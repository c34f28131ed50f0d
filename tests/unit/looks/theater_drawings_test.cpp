// The theater themes and the drawings of a session, checked on rendered
// pictures: what must be there (or must not) is sampled by pixel.

#include "core/seeded_random.h"
#include "looks/session_rings.h"
#include "looks/theater_painters.h"
#include "looks/theater_theme.h"

#include <QImage>
#include <QPainter>

#include <cmath>
#include <functional>
#include <numbers>

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// The picture starts fully transparent, so alpha 0 at a pixel means that nothing visible was drawn
// there. The painter is ended before the image is returned, because an image should not be copied
// or handed on while a painter is still active on it.
QImage draw(QSize size, const std::function<void(QPainter&)>& fn)
{
    QImage image(size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    fn(p);
    p.end();
    return image;
}

// Runs of pixels along row y that pass a test.
int runsAlong(const QImage& image, int y, const std::function<bool(QRgb)>& is)
{
    // A run is counted at its first passing pixel: no, yes, yes, no, yes gives 2. Since inside
    // starts false, a run touching the left edge counts too.
    int runs = 0;
    bool inside = false;
    for (int x = 0; x < image.width(); ++x) {
        const bool now = is(image.pixel(x, y));
        if (now && !inside)
            ++runs;
        inside = now;
    }
    return runs;
}

// Dereferences the lookup without a check, so the id must be one in the table. The reference stays
// valid after the call because it names the table's own object, not a copy.
const TheaterTheme& themeOf(const char* id)
{
    return *theaterTheme(QString::fromLatin1(id));
}

TEST(TheaterTheme, LooksUpExactIdsOnly)
{
    struct Case
    {
        const char* name;
        std::optional<QString> id;
        const char* expected; // nullptr: none
    } cases[] = {
        {"exact id", QStringLiteral("velvet"), "velvet"},
        {"case differs", QStringLiteral("Velvet"), nullptr},
        {"empty", QString(), nullptr},
        {"missing", std::nullopt, nullptr},
        {"last of the table", QStringLiteral("cozy"), "cozy"},
        {"the name is not the id", QStringLiteral("Drive-in"), nullptr},
    };
    for (const auto& c : cases) {
        const TheaterTheme* t = theaterTheme(c.id);
        if (!c.expected)
            EXPECT_EQ(t, nullptr) << c.name;
        else
            ASSERT_NE(t, nullptr) << c.name;
        // A failed EXPECT_EQ above does not leave the test, so both pointers are checked again
        // before the strings are compared.
        if (t && c.expected)
            EXPECT_STREQ(t->id, c.expected) << c.name;
    }
    // ASSERT rather than EXPECT: front() on an empty table would be undefined.
    ASSERT_EQ(theaterThemes().size(), 5u);
    EXPECT_STREQ(theaterThemes().front().id, "velvet");
    EXPECT_EQ(theaterTheme(QStringLiteral("velvet")), &theaterThemes().front())
        << "a theme is the table's own object";
}

// No session and a session without a theme both give nullptr. The sessions are kept in named
// variables because sessionTheme takes a pointer.
TEST(TheaterTheme, SessionThemeReadsTheRawText)
{
    EXPECT_EQ(sessionTheme(nullptr), nullptr);
    auto session = [](const char* raw) {
        return models::TogetherSession::fromJson(Json::parse(raw));
    };
    const auto without = session(R"({"id":"s1","status":"lobby"})");
    EXPECT_EQ(sessionTheme(&without), nullptr);
    const auto starlit = session(R"({"id":"s1","status":"lobby","theme":"starlight"})");
    ASSERT_NE(sessionTheme(&starlit), nullptr);
    EXPECT_STREQ(sessionTheme(&starlit)->name, "Starlight");
    EXPECT_TRUE(sessionTheme(&starlit)->stars);
}

TEST(SeededRandom, SameSeedSameSequenceWithinUnitRange)
{
    SeededRandom a(7), b(7), c(8);
    bool differs = false;
    for (int i = 0; i < 1000; ++i) {
        const double x = a.nextDouble();
        EXPECT_EQ(x, b.nextDouble());
        // All three generators advance once per turn, so draws of the same index are compared. One
        // difference in 1000 is enough, as two seeds may still agree on a single draw.
        differs |= x != c.nextDouble();
        ASSERT_GE(x, 0.0);
        ASSERT_LT(x, 1.0);
    }
    EXPECT_TRUE(differs);
    // Fixed output: the generator is the same on every platform.
    EXPECT_EQ(SeededRandom(0).nextU64(), 0xE220A8397B1DCDAFull);
}

TEST(CurtainPainter, DrapesAppearOnlyPastHalfAPixelAndMeetWhenClosed)
{
    const QSize size(1000, 600);
    const auto& velvet = themeOf("velvet");
    const QImage open =
        draw(size, [&](QPainter& p) { CurtainPainter::paint(p, size, velvet, 0.001, 0, 0); });
    // x = 0.5: no drape at all, only the valance at the top.
    for (int y : {300, 500})
        for (int x : {0, 1, 2, 998, 999})
            EXPECT_EQ(qAlpha(open.pixel(x, y)), 0) << x << "," << y;

    // Fully closed, each drape covers half of the 1000 px. The samples at 497 and 502 lie on
    // either side of the middle, so a gap between the drapes would show there as transparent.
    const QImage shut =
        draw(size, [&](QPainter& p) { CurtainPainter::paint(p, size, velvet, 1, 0, 0); });
    for (int y : {200, 300, 500})
        for (int x : {10, 497, 502, 990})
            EXPECT_EQ(qAlpha(shut.pixel(x, y)), 255) << x << "," << y;
}

// Both limits are strict: a width of exactly 30 or a tie of exactly 0.05 gives no tie-back.
TEST(CurtainPainter, TieBackOnlyOnWideEnoughDrapesTiedPastFivePercent)
{
    EXPECT_FALSE(CurtainPainter::hasTieBack(30, 1));
    EXPECT_TRUE(CurtainPainter::hasTieBack(30.5, 1));
    EXPECT_FALSE(CurtainPainter::hasTieBack(400, 0.05));
    EXPECT_TRUE(CurtainPainter::hasTieBack(400, 0.06));

    const auto& velvet = themeOf("velvet");
    // The knob sits at (d − 4, 0.62 H): gold when tied back, drape when not.
    auto knob = [&](QSize size, qreal closed, qreal tie) {
        // x is the drape's width before tying and d its width once drawn in. For 1000 px, closed 1
        // and tie 1, x = 500 and d = 0.55 * 500 = 275, so the pixel read is (271, 372).
        const qreal x = size.width() / 2.0 * closed;
        const qreal d = (1 - 0.45 * tie) * x;
        const QImage image = draw(
            size, [&](QPainter& p) { CurtainPainter::paint(p, size, velvet, closed, 0, tie); });
        return image.pixel(int(d - 4), int(0.62 * size.height()));
    };
    auto gold = [](QRgb c) { return qGreen(c) > 120 && qRed(c) > 180; };
    EXPECT_TRUE(gold(knob({1000, 600}, 1, 1)));
    EXPECT_FALSE(gold(knob({1000, 600}, 1, 0.05)));
    // The width limit applies to x, not to d: here x = 40 passes although the tied drape is only
    // 22 px wide. With a picture 60 px wide x is exactly 30, which fails.
    EXPECT_TRUE(gold(knob({80, 600}, 1, 1))) << "a 40 px drape is tied";
    EXPECT_FALSE(gold(knob({60, 600}, 1, 1))) << "a 30 px drape is not";
}

// The scallop count does not simply follow the width: halving 1000 to 500 takes it from 7 to 6
// only. The count is checked twice, as the function reports it and as the runs actually drawn.
TEST(CurtainPainter, ValanceScallopsAndMarqueeBulbs)
{
    struct Case
    {
        int width;
        int scallops;
    } cases[] = {{1000, 7}, {500, 6}, {2100, 15}};
    for (const auto& c : cases) {
        EXPECT_EQ(CurtainPainter::scallopCount(c.width), c.scallops) << c.width;
        // The height is 1000 for every width, so h stays 100 and row 92 crosses the scallops at
        // the same level in each case.
        const QSize size(c.width, 1000);
        const QImage image = draw(
            size, [&](QPainter& p) { CurtainPainter::paint(p, size, themeOf("velvet"), 0, 0, 0); });
        // h = 100: each scallop hangs down to y = h at its middle, so a
        // row just above that crosses every scallop once.
        const int runs =
            runsAlong(image, 92, [](QRgb px) { return qAlpha(px) == 255 && qRed(px) > 100; });
        EXPECT_EQ(runs, c.scallops) << c.width;
    }

    EXPECT_EQ(CurtainPainter::bulbCount(1000), 21);
    const QSize size(1000, 1000);
    auto bulbs = [&](const char* id) {
        const QImage image =
            draw(size, [&](QPainter& p) { CurtainPainter::paint(p, size, themeOf(id), 0, 0, 0); });
        // Only nearly white pixels count as a bulb. Velvet giving 0 on the same row shows that the
        // valance itself does not pass this test.
        return runsAlong(image, 42, [](QRgb px) {
            return qRed(px) > 230 && qGreen(px) > 220 && qBlue(px) > 190;
        });
    };
    EXPECT_EQ(bulbs("drive_in"), 21);
    EXPECT_EQ(bulbs("velvet"), 0);
}

// At lift 0 the pixel at y = 60 lies inside the valance, which is 100 px high here. Raised by 120
// px, its lower edge is at -20, above the picture.
TEST(CurtainPainter, LiftRaisesTheValance)
{
    const QSize size(1000, 1000);
    auto at = [&](qreal lift) {
        const QImage image = draw(size, [&](QPainter& p) {
            CurtainPainter::paint(p, size, themeOf("velvet"), 0, lift, 0);
        });
        return qAlpha(image.pixel(500, 60));
    };
    EXPECT_EQ(at(0), 255);
    EXPECT_EQ(at(1), 0) << "raised by 120 px, nothing is left at y = 60";
}

TEST(StarsPainter, CountIsCappedAndTheSameSeedDrawsTheSameStars)
{
    // 300 by 200 gives 6 stars, and half of that at factor 0.5. An area a hundred times larger
    // stops at 400 instead of growing in proportion.
    EXPECT_EQ(StarsPainter::starCount({3000, 2000}, 1), 400);
    EXPECT_EQ(StarsPainter::starCount({300, 200}, 1), 6);
    EXPECT_EQ(StarsPainter::starCount({300, 200}, 0.5), 3);
    EXPECT_EQ(StarsPainter::starCount({300, 200}, -1), 0);
    // NaN fails every ordered comparison and has no defined conversion to an integer, so it needs
    // an outcome of its own: no stars, as for a negative factor.
    EXPECT_EQ(StarsPainter::starCount({300, 200}, std::nan("")), 0);

    const QSize size(600, 400);
    auto stars = [&](int seed) {
        return draw(size, [&](QPainter& p) { StarsPainter::paint(p, size, seed, 1); });
    };
    const QImage a = stars(7), b = stars(7), c = stars(8);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
    // Two blank pictures would also be equal, so the pixels with a mark are counted as well.
    int lit = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            lit += qAlpha(a.pixel(x, y)) > 0;
    EXPECT_GT(lit, 20) << "26 stars leave a mark";
}

TEST(PlushSeatPainter, GlowLayerOnlyWithGlow)
{
    const QSize size(100, 100);
    auto corner = [&](qreal glow) {
        const QImage image = draw(size, [&](QPainter& p) {
            PlushSeatPainter::paint(p, size, defaultSeatPalette(), glow);
        });
        // Inside the glow's box, outside the back, cushion and arms.
        return image.pixel(12, 7);
    };
    EXPECT_EQ(qAlpha(corner(0)), 0);
    EXPECT_GT(qAlpha(corner(1)), 0);
    const QImage seat = draw(
        size, [&](QPainter& p) { PlushSeatPainter::paint(p, size, themeOf("drive_in").seats, 0); });
    // With glow 0 nothing tints the seat, so a pixel of the arm can be compared exactly with the
    // palette's colour.
    EXPECT_EQ(seat.pixel(5, 90), QColor::fromRgba(themeOf("drive_in").seats.arm).rgba());
}

constexpr double kPi = std::numbers::pi;

// Each arc starts 0.9 rad behind the one before. As t goes from 0 to 1 every start moves by -3π,
// which is one and a half turns, whatever the arc.
TEST(SessionRings, SwirlArcsStartWhereTheyShould)
{
    EXPECT_DOUBLE_EQ(SwirlPainter::startAngle(0, 0), 0);
    EXPECT_DOUBLE_EQ(SwirlPainter::startAngle(1, 0), -0.9);
    EXPECT_DOUBLE_EQ(SwirlPainter::startAngle(2, 0), -1.8);
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(SwirlPainter::startAngle(i, 1) - SwirlPainter::startAngle(i, 0), -3 * kPi,
                    1e-12);
    // t = 0: the inner arc's head is on the right of the centre (angle 0)
    // and the arc sweeps clockwise through six o'clock.
    const QSize size(200, 200);
    // The samples lie 56 px from the centre, on the inner arc. With y growing downwards, clockwise
    // from angle 0 passes six o'clock at 90° and ends at 216°, short of twelve o'clock at 270°.
    const QImage image = draw(size, [&](QPainter& p) { SwirlPainter::paint(p, size, 0); });
    EXPECT_GT(qAlpha(image.pixel(100 + 56, 100)), 0);
    EXPECT_GT(qAlpha(image.pixel(100, 100 + 56)), 0);
    EXPECT_EQ(qAlpha(image.pixel(100, 100 - 56)), 0) << "twelve o'clock is outside 216°";
}

TEST(SessionRings, TimerRingDrawsTrackAndProgress)
{
    const QSize size(100, 100);
    // r = 42: the arc starts at twelve o'clock and runs clockwise.
    auto ring = [&](qreal f) {
        return draw(size, [&](QPainter& p) { TimerRing::paint(p, size, f); });
    };
    auto yellow = [](QRgb c) { return qRed(c) > 200 && qGreen(c) > 150 && qBlue(c) < 80; };
    const QImage none = ring(0), full = ring(1), quarter = ring(0.25);
    EXPECT_FALSE(yellow(none.pixel(50, 8)));
    EXPECT_GT(qAlpha(none.pixel(50, 8)), 0) << "the track";
    // The four points are exactly 42 px from the centre, at twelve, three, six and nine o'clock.
    for (QPoint pt : {QPoint(50, 8), QPoint(92, 50), QPoint(50, 92), QPoint(8, 50)})
        EXPECT_TRUE(yellow(full.pixel(pt))) << pt.x() << "," << pt.y();
    // (80, 20) is 30 px right of and 30 px above the centre, about 42.4 px away, so it is on the
    // ring halfway through the first quarter. (20, 80) is the point opposite, which a quarter must
    // leave as track.
    EXPECT_TRUE(yellow(quarter.pixel(80, 20)));
    EXPECT_FALSE(yellow(quarter.pixel(20, 80)));
}

// Progress outside 0 to 1 is clamped before it is eased, so 1.7 draws the full ring and -0.2 only
// the track and the head.
TEST(SessionRings, CountdownRingClampsAndEases)
{
    EXPECT_EQ(RingPainter::eased(1.7), 1);
    EXPECT_EQ(RingPainter::eased(-0.2), 0);
    EXPECT_NEAR(RingPainter::eased(0.5), 0.5, 1e-6);
    EXPECT_LT(RingPainter::eased(0.25), 0.25) << "slow at the start";
    const QSize size(100, 100);
    // A full turn ends where it began, so both clamped ends put the head at the same point, 44 px
    // above the centre.
    for (qreal progress : {1.7, -0.2}) {
        const QPointF head = RingPainter::headAt(size, progress);
        EXPECT_NEAR(head.x(), 50, 1e-9) << progress;
        EXPECT_NEAR(head.y(), 6, 1e-9) << progress;
    }
    const auto* velvet = theaterTheme(QStringLiteral("velvet"));
    const QImage full = draw(size, [&](QPainter& p) { RingPainter::paint(p, size, 1.7, velvet); });
    const QImage track =
        draw(size, [&](QPainter& p) { RingPainter::paint(p, size, -0.2, velvet); });
    // Six o'clock: the arc's gold on the full ring, the faint track otherwise.
    EXPECT_GT(qGreen(full.pixel(50, 94)), 120);
    EXPECT_LT(qAlpha(track.pixel(50, 94)), 80);
    EXPECT_EQ(track.pixel(50, 6), qRgba(255, 255, 255, 255)) << "the head at twelve o'clock";
}

TEST(SessionRings, PresenceDotHaloAndColour)
{
    const QSize size(40, 40);
    const QColor ring(10, 10, 10);
    const QImage off =
        draw(size, [&](QPainter& p) { DotPainter::paint(p, QSizeF(20, 20), false, 0, ring); });
    EXPECT_EQ(off.pixel(10, 10), DotPainter::kOffline);
    EXPECT_EQ(qAlpha(off.pixel(10, 1)), 255) << "the ring";
    // A 20 px dot in a 40 px picture: the halo would reach beyond the dot.
    auto onAt = [&](qreal pulse) {
        return draw(size, [&](QPainter& p) {
            // The shift puts the centre of the dot at (20, 20), with a radius of 10. The pixel
            // (20, 7) read below is 13 px above it: outside the dot, but within the halo at pulse
            // 0.5.
            p.translate(10, 10);
            DotPainter::paint(p, QSizeF(20, 20), true, pulse, ring);
        });
    };
    const QImage calm = onAt(0), pulsed = onAt(1), half = onAt(0.5);
    EXPECT_EQ(calm.pixel(20, 20), DotPainter::kOnline);
    EXPECT_EQ(qAlpha(calm.pixel(20, 0)), 0) << "no halo outside the dot at pulse 0";
    EXPECT_EQ(qAlpha(pulsed.pixel(20, 2)), 0) << "pulse 1: the halo is fully transparent";
    EXPECT_GT(qAlpha(half.pixel(20, 7)), 0) << "pulse 0.5: a halo of 14.5 px";
    EXPECT_EQ(qAlpha(off.pixel(10, 10)), 255);
}

// Setting the value already held sends no signal, and a new curtain already holds closed = 1. NaN
// is unequal even to itself, so the second NaN counts again: 0.5, NaN and NaN make 3, and the
// first "cozy" makes 4.
TEST(DrawingItems, RedrawOnlyOnRealChangesButAlwaysOnNaN)
{
    CurtainPainter curtain;
    int changes = 0;
    QObject::connect(&curtain, &CurtainPainter::changed, [&] { ++changes; });
    curtain.setClosed(1);
    EXPECT_EQ(changes, 0);
    curtain.setClosed(0.5);
    curtain.setClosed(std::nan(""));
    curtain.setClosed(std::nan(""));
    EXPECT_EQ(changes, 3);
    curtain.setThemeId(QStringLiteral("cozy"));
    curtain.setThemeId(QStringLiteral("cozy"));
    EXPECT_EQ(changes, 4);
}

} // namespace
