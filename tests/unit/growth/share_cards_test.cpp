// The words of the two share pictures, the Windows bitmap of a picture and
// the QR codes the invite card carries.
#include "growth/qr_image.h"
#include "growth/share_cards.h"

#include <QtEndian>

#include <gtest/gtest.h>

using namespace ombla;
using namespace std::chrono_literals;

namespace {

// Sets only the names and leaves the share's other fields at their defaults, so the table below
// varies one input at a time.
QString sessionHeadline(QStringList people)
{
    SessionShare s;
    s.people = std::move(people);
    return s.headline();
}

} // namespace

// Blank names are dropped before the counting starts. Up to three names are written out; from four
// on, the first two are named and the rest counted. In the last row six entries hold one blank,
// which leaves five names, so 5 - 2 gives "3 others".
TEST(SessionShareWords, HeadlineJoinsTheNamesThatAreNotBlank)
{
    const struct
    {
        QStringList people;
        const char* headline;
    } cases[] = {
        {{}, "Movie night"},
        {{"  ", ""}, "Movie night"},
        {{"Ana"}, "Movie night with Ana"},
        {{"Ana", " ", "Ben"}, "Movie night with Ana and Ben"},
        {{"Ana", "Ben", "Cy"}, "Movie night with Ana, Ben and Cy"},
        {{"Ana", "Ben", "Cy", "Dee"}, "Movie night with Ana, Ben and 2 others"},
        {{"Ana", "Ben", "Cy", "Dee", "", "Eve"}, "Movie night with Ana, Ben and 3 others"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(sessionHeadline(c.people), QString::fromUtf8(c.headline))
            << c.people.join('|').toStdString();
}

TEST(SessionShareWords, LengthChipAndTitleSize)
{
    // Lengths are cut down to whole minutes, not rounded: 59 min 59 s stays "59 m". Minutes after
    // an hour take two digits, so 65 minutes reads "1 h 05 m".
    EXPECT_EQ(SessionShare::length(59min + 59s), "59 m");
    EXPECT_EQ(SessionShare::length(65min), "1 h 05 m");
    EXPECT_EQ(SessionShare::length(2h + 10min + 30s), "2 h 10 m");

    SessionShare s;
    s.date = QDate(2024, 3, 7);
    s.runtime = 30s;
    EXPECT_EQ(s.chips(), QStringList{"March 7"}) << "under a minute there is no length chip";
    s.runtime = 65min;
    s.year = 1999;
    // The order is fixed as length, year, date, whatever order the fields were set in.
    EXPECT_EQ(s.chips(), (QStringList{"1 h 05 m", "1999", "March 7"}));

    // The step to the smaller size lies between 26 and 27 characters, so both sides of it are
    // checked.
    EXPECT_EQ(SessionShare::titleSize(QString(26, u'x')), 38);
    EXPECT_EQ(SessionShare::titleSize(QString(27, u'x')), 30);
}

TEST(InviteShareWords, WithAndWithoutInviterAndServer)
{
    const InviteShare none{"L", "C", std::nullopt, std::nullopt};
    EXPECT_EQ(none.headline(), "You're invited");
    EXPECT_EQ(none.lead(), "to a ");
    EXPECT_EQ(none.line(), "Movies and shows with your people, in sync.");

    // Names made only of spaces count as absent, otherwise the headline would start with a gap
    // before "invited you".
    const InviteShare blank{"L", "C", QStringLiteral("  "), QStringLiteral(" ")};
    EXPECT_EQ(blank.headline(), "You're invited");
    EXPECT_EQ(blank.line(), "Movies and shows with your people, in sync.");

    const InviteShare both{"L", "C", QStringLiteral("Olive"), QStringLiteral("Casa Olive")};
    EXPECT_EQ(both.headline(), "Olive invited you");
    EXPECT_EQ(both.lead(), "to their ");
    EXPECT_EQ(both.line(), "Join Casa Olive and watch together, in sync.");
}

TEST(ShareBitmap, HeaderAndBottomUpBgraPixels)
{
    // Two opposite corners get colours that differ from the fill and from each other, so a flipped
    // row order or swapped channels would show.
    QImage picture(1200, 675, QImage::Format_ARGB32);
    picture.fill(QColor(10, 20, 30));
    picture.setPixel(0, 674, qRgba(1, 2, 3, 255));       // bottom left
    picture.setPixel(1199, 0, qRgba(200, 100, 50, 255)); // top right
    const auto dib = dibOf(picture);
    ASSERT_TRUE(dib);
    // A 40-byte header, then 1200 * 675 pixels of 4 bytes each, which is 3,240,000.
    ASSERT_EQ(dib->size(), 40 + 3'240'000);
    // Read as signed, because the sign of the height at offset 8 tells the row order.
    const auto u32 = [&](int at) { return qFromLittleEndian<qint32>(dib->constData() + at); };
    const auto u16 = [&](int at) { return qFromLittleEndian<quint16>(dib->constData() + at); };
    EXPECT_EQ(u32(0), 40);
    EXPECT_EQ(u32(4), 1200);
    EXPECT_EQ(u32(8), 675) << "positive: stored bottom-up";
    EXPECT_EQ(u16(12), 1);
    EXPECT_EQ(u16(14), 32);
    EXPECT_EQ(u32(16), 0);
    EXPECT_EQ(u32(20), 3'240'000);
    for (int at = 24; at < 40; at += 4)
        EXPECT_EQ(u32(at), 0);
    // The casts to uchar matter where char is signed: 200 and 255 would otherwise come out
    // negative.
    const auto px = [&](qsizetype at) {
        return std::vector<int>{uchar(dib->at(at)), uchar(dib->at(at + 1)), uchar(dib->at(at + 2)),
                                uchar(dib->at(at + 3))};
    };
    // Colours are stored blue, green, red, alpha, so the pixel set as red 1, green 2, blue 3 reads
    // back as 3, 2, 1, 255.
    EXPECT_EQ(px(40), (std::vector<int>{3, 2, 1, 255})) << "the first pixel is the bottom-left one";
    EXPECT_EQ(px(dib->size() - 4), (std::vector<int>{50, 100, 200, 255}))
        << "the last pixel is the top-right one";

    EXPECT_FALSE(dibOf(QImage()));
}

TEST(InviteQr, SmallestVersionAtLevelL)
{
    // Version 1 at level L holds 17 bytes, version 2 holds 32.
    EXPECT_EQ(qrModules(QString(17, u'a'))->width, 21);
    // One byte over the limit moves to the next version, which is 4 modules wider on each side.
    EXPECT_EQ(qrModules(QString(18, u'a'))->width, 25);
    EXPECT_EQ(qrModules(QString(32, u'a'))->width, 25);
    EXPECT_FALSE(qrModules(QString()));
    EXPECT_FALSE(qrModules(QString(3000, u'a'))) << "more than any QR code holds";

    // Modules fill the side exactly; the corner is a dark finder square.
    const QImage img = qrImage(QStringLiteral("ABCD1234"), 300, Qt::black, Qt::white);
    // Eight characters fit the 21-module code, and 300 is not a multiple of 21, so the modules
    // cannot all be equally wide in whole pixels. The picture must still be exactly 300 wide, with
    // the right finder square reaching column 299.
    ASSERT_EQ(img.size(), QSize(300, 300));
    EXPECT_EQ(QColor(img.pixel(0, 0)), QColor(Qt::black));
    EXPECT_EQ(QColor(img.pixel(299, 0)), QColor(Qt::black));
}
