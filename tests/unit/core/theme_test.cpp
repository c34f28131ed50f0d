#include "core/theme.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// Puts the initial palette back whatever a test did to it.
struct PaletteGuard
{
    ~PaletteGuard() { LookPalette::setCurrent(LookPalette::initial()); }
};

TEST(Theme, PageGutterByWindowWidth)
{
    const std::pair<double, double> cases[] = {
        {320, 16}, {599, 16}, {600, 24}, {1000, 40}, {1440, 57.6}, {1600, 64}, {2000, 64},
    };
    for (const auto& [width, gutter] : cases)
        EXPECT_DOUBLE_EQ(pageGutter(width), gutter) << width;
}

TEST(Theme, LookColorReadsItsSlotOfTheCurrentPalette)
{
    PaletteGuard guard;
    EXPECT_EQ(QColor(LookColor(7)).rgba(), 0xFFFFB53Du);
    EXPECT_EQ(QColor(LookColor(0)).rgba(), 0xFF0B0809u);
    for (int outside : {11, 12, 99, -1})
        EXPECT_EQ(QColor(LookColor(outside)).rgba(), 0xFFFF5A36u) << outside;

    const LookColor accent(7);
    LookPalette next = LookPalette::initial();
    next.colours[7] = 0x8066CCFF;
    LookPalette::setCurrent(next);
    // The same colour object reports the new slot colour, channel by channel.
    EXPECT_EQ(accent.a(), 0x80);
    EXPECT_EQ(accent.r(), 0x66);
    EXPECT_EQ(accent.g(), 0xCC);
    EXPECT_EQ(accent.b(), 0xFF);
    EXPECT_EQ(accent.colorSpace(), QColor::Rgb);
    EXPECT_EQ(buildTheme().primary.rgba(), 0x8066CCFFu) << "a fresh theme reads the new palette";
    EXPECT_EQ(buildTheme().error.rgba(), 0xFFFF5A5Fu) << "fixed colours stay";
}

TEST(Theme, MarkFillsABoxOf44By28)
{
    QImage image(44, 28, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    {
        QPainter painter(&image);
        paintMark(painter, QSizeF(44, 28));
    }
    auto alpha = [&](int x, int y) { return qAlpha(image.pixel(x, y)); };
    // Both discs reach the box's left and right edges and its top and bottom.
    EXPECT_GT(alpha(0, 14), 128) << "left disc at the left edge";
    EXPECT_GT(alpha(43, 14), 128) << "right disc at the right edge";
    EXPECT_GT(alpha(14, 0), 128) << "top of the left disc";
    EXPECT_GT(alpha(30, 27), 128) << "bottom of the right disc";
    EXPECT_LT(alpha(0, 0), 32) << "corners stay clear";
    EXPECT_LT(alpha(43, 27), 32);
    // Between the two discs' centres, above the play triangle, lies the
    // light lens of their overlap.
    const QColor lens = QColor::fromRgba(image.pixel(22, 4));
    EXPECT_GT(lens.red(), 240);
    EXPECT_GT(lens.green(), 220);
    // The play triangle sits in the lens, in the deep red.
    const QColor play = QColor::fromRgba(image.pixel(22, 14));
    EXPECT_GT(play.red(), 240);
    EXPECT_LT(play.green(), 120);

    // Twice the height draws the same picture twice as large.
    QImage big(88, 56, QImage::Format_ARGB32_Premultiplied);
    big.fill(Qt::transparent);
    {
        QPainter painter(&big);
        paintMark(painter, QSizeF(88, 56));
    }
    EXPECT_GT(qAlpha(big.pixel(1, 28)), 128);
    EXPECT_GT(qAlpha(big.pixel(86, 28)), 128);
}

} // namespace
