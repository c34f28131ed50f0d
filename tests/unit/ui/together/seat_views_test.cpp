// The seats' words and poses: the strip's words and rings, the version
// tag, the big seat's chip table, the cinema row's split and sizes, and a
// cinema or lobby seat's pose at the edges of its animations.
#include "ui/together/seat_views.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

using namespace ombla;

TEST(SeatViews, StripWordsAndRings)
{
    struct Case
    {
        const char* state;
        bool ready;
        bool hasFile;
        const char* word;
        QRgb color;
        bool mintRing;
    };
    const Case cases[] = {
        {"invited", false, false, "Invited", 0xFFB8AFAA, false},
        {"left", true, true, "Left", 0xFF857B77, false},
        {"declined", false, true, "Not now", 0xFF857B77, false},
        {"joined", true, true, "Ready", 0xFF6FF0D2, true},
        {"joined", false, true, "Joined", 0xFFFFFFFF, false},
        // Ready without the file is still downloading, and not mint.
        {"joined", true, false, "Downloading", 0xFFF5C518, false},
        {"joined", false, false, "Downloading", 0xFFF5C518, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.state) + (c.ready ? " ready" : "") + (c.hasFile ? " file" : ""));
        const StripWord w = stripWord(QString::fromLatin1(c.state), c.ready, c.hasFile);
        EXPECT_EQ(w.text, QString::fromUtf8(c.word));
        EXPECT_EQ(w.color, c.color);
        EXPECT_EQ(stripRing(QString::fromLatin1(c.state), c.ready, c.hasFile),
                  c.mintRing ? 0xFF6FF0D2 : 0x3DFFFFFF);
    }
}

TEST(SeatViews, VersionTagWhereUpdatingWins)
{
    EXPECT_EQ(appVersionTag(false, false).text, QString());
    EXPECT_EQ(appVersionTag(true, false), (StripWord{QStringLiteral("Older version"), 0xFF857B77}));
    EXPECT_EQ(appVersionTag(false, true), (StripWord{QStringLiteral("Needs to update"), 0xFFFF5A5F}));
    EXPECT_EQ(appVersionTag(true, true).text, QStringLiteral("Needs to update"));
}

TEST(SeatViews, ChipTable)
{
    struct Case
    {
        const char* state;
        bool ready;
        bool hasFile;
        const char* phrase;
        const char* text;
        const char* icon;
        QRgb color;
    };
    const Case cases[] = {
        {"invited", false, false, "", "Invited", "mark_email_unread", 0xFFB8AFAA},
        {"left", false, false, "", "Left", "logout", 0xFF857B77},
        {"declined", false, false, "", "Not now", "do_not_disturb_on", 0xFF857B77},
        {"joined", true, true, "", "Ready", "check_circle", 0xFF6FF0D2},
        {"joined", false, true, "", "Joined", "waving_hand", 0xFFFFFFFF},
        {"joined", false, false, "downloading E03 (12%)", "Downloading E03 (12%)", "download",
         0xFFF5C518},
        {"joined", false, false, "downloading it…", "Downloading it…", "download", 0xFFF5C518},
        {"joined", true, false, "", "Needs the download", "download", 0xFFF5C518},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const SeatChip chip = lobbyChip(QString::fromLatin1(c.state), c.ready, c.hasFile,
                                        QString::fromUtf8(c.phrase));
        EXPECT_EQ(chip, (SeatChip{QString::fromUtf8(c.text), QString::fromLatin1(c.icon), c.color}));
    }
}

TEST(SeatViews, CinemaRowSplitAndSizes)
{
    EXPECT_EQ(cinemaVisible(0), (RowSplit{0, 0}));
    EXPECT_EQ(cinemaVisible(8), (RowSplit{8, 0}));
    EXPECT_EQ(cinemaVisible(9), (RowSplit{8, 1}));
    EXPECT_EQ(cinemaVisible(12, 8), (RowSplit{8, 4}));
    EXPECT_DOUBLE_EQ(cinemaSeatSize(4), 34);
    EXPECT_DOUBLE_EQ(cinemaSeatSize(5), 34 * 0.82);
    EXPECT_NEAR(cinemaSeatSize(5), 27.88, 1e-9);
}

TEST(SeatViews, SeatPosesAtTheEdgesOfTheirAnimations)
{
    const double s = 34;
    // The hop starts and ends on the seat and goes up in between.
    EXPECT_NEAR(seatHop(0, s), 0, 1e-9);
    EXPECT_NEAR(seatHop(1, s), 0, 1e-9);
    EXPECT_LT(seatHop(1.0 / 6, s), -0.35 * s * 0.8);
    // The lean tips over and back once.
    EXPECT_NEAR(seatLean(0), 0, 1e-9);
    EXPECT_NEAR(seatLean(0.5), 0.28, 1e-9);
    EXPECT_NEAR(seatLean(1), 0, 1e-9);
    // The emoji pops from 0.6, settles at 1.4 and fades as it rises.
    EXPECT_NEAR(seatEmojiPop(0, s).scale, 0.6, 1e-9);
    EXPECT_NEAR(seatEmojiPop(1, s).scale, 1.4, 1e-9);
    EXPECT_NEAR(seatEmojiPop(1, s).opacity, 0, 1e-9);
    EXPECT_NEAR(seatEmojiPop(1, s).top, -1.1 * s, 1e-9);
    // The leaver: ease-in cubic, so a quarter of the way it has barely moved.
    EXPECT_NEAR(seatGoneFade(0.5, s).opacity, 1 - 0.125, 1e-9);
    EXPECT_NEAR(seatGoneFade(1, s).opacity, 0, 1e-9);
    EXPECT_NEAR(seatGoneFade(1, s).scale, 0.8, 1e-9);
    EXPECT_NEAR(seatGoneFade(1, s).sink, 0.5 * s, 1e-9);
    // Three hops of popcorn: at rest every sixth of the way, up between.
    EXPECT_NEAR(popcornTop(0, s), 0.55 * s, 1e-9);
    EXPECT_NEAR(popcornTop(1.0 / 12, s), 0.43 * s, 1e-9);
    EXPECT_NEAR(popcornTop(1.0 / 6, s), 0.55 * s, 1e-9);
}

TEST(SeatViews, SleepingLettersAndTheLobbySeatsSwing)
{
    const ZzzLetter first = zzzLetter(0, 0);
    EXPECT_DOUBLE_EQ(first.size, 9);
    EXPECT_DOUBLE_EQ(first.opacity, 1);
    EXPECT_DOUBLE_EQ(first.left, 4);
    EXPECT_DOUBLE_EQ(first.bottom, 0);
    // A third of a cycle apart, and wrapping round.
    const ZzzLetter third = zzzLetter(2, 0.5);
    EXPECT_DOUBLE_EQ(third.size, 15);
    EXPECT_NEAR(third.opacity, 1 - (0.5 + 2.0 / 3 - 1), 1e-9);
    EXPECT_NEAR(third.left, 4 + 14 + 6 * (0.5 + 2.0 / 3 - 1), 1e-9);

    EXPECT_DOUBLE_EQ(lobbySeatTurn(0), 90);
    EXPECT_NEAR(lobbySeatTurn(1), 0, 1e-9);
    // Past facing on the way: ease-out-back overshoots.
    EXPECT_LT(lobbySeatTurn(0.7), 0);
}

TEST(SeatViews, RowColoursWithAndWithoutATheme)
{
    const RowLook plain = cinemaRowLook(QString());
    EXPECT_FALSE(plain.themed);
    EXPECT_EQ(plain.wall, 0xB3140305);
    EXPECT_EQ(plain.pill, 0xFF2A0A0D);
    EXPECT_EQ(cinemaRowLook(QStringLiteral("no_such_theme")), plain);
    const RowLook velvet = cinemaRowLook(QStringLiteral("velvet"));
    EXPECT_TRUE(velvet.themed);
    EXPECT_EQ(velvet.wall, qRgba(0x3A, 0x06, 0x10, 191));
    EXPECT_EQ(velvet.light, qRgba(0xFF, 0xC4, 0x6B, 41));
    EXPECT_EQ(velvet.rim, 0xFF3A0710);
    EXPECT_EQ(velvet.pill, qRgba(0x3A, 0x07, 0x10, 204));
}
