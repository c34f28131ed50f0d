// The letter rail's geometry, keyboard, click and drag picks, and the
// arrival stagger of the cards.

#include "ui/catalog/letter_rail.h"

#include <QSignalSpy>

#include <gtest/gtest.h>

#include <cmath>

namespace ombla {
namespace {

QStringList picks(const QSignalSpy& spy)
{
    QStringList out;
    for (const auto& args : spy)
        out.append(args.at(0).toString());
    return out;
}

TEST(LetterRail, SlotHeightClampsBetween12And24)
{
    const struct
    {
        double available, slot;
    } cases[] = {
        {27 * 30, 24}, // room to spare: slots stay 24 and the rail is centred
        {27 * 24, 24}, {27 * 20, 20}, {27 * 13.5, 13.5}, {27 * 8, 12}, // too little: never below 12
    };
    for (const auto& c : cases) {
        AlphabetRailState railState;
        railState.setAvailable(c.available);
        EXPECT_DOUBLE_EQ(railState.slotHeight(), c.slot) << c.available;
    }
    EXPECT_EQ(rail::slotAt(-5, 20), 0);
    EXPECT_EQ(rail::slotAt(39.9, 20), 1);
    EXPECT_EQ(rail::slotAt(40, 20), 2);
    EXPECT_EQ(rail::slotAt(27 * 20 + 100, 20), 26);
}

TEST(LetterRail, MagnifyFallsOffWithSlotsFromThePointer)
{
    const double h = 20;
    const double at = 10 * h + h / 2; // centre of slot 10
    EXPECT_DOUBLE_EQ(rail::magnify(at, 10, h, true), 1);
    EXPECT_NEAR(rail::magnify(at, 11, h, true), 0.7165, 1e-4);
    EXPECT_NEAR(rail::magnify(at, 8, h, true), 0.2636, 1e-4);
    EXPECT_EQ(rail::magnify(at, 10, h, false), 0); // disabled letters never swell
    EXPECT_EQ(rail::magnify(std::nullopt, 10, h, true), 0);
}

TEST(LetterRail, KeysOverOnlyHashAndM)
{
    AlphabetRailState railState;
    railState.setLetters({QStringLiteral("#"), QStringLiteral("M")});
    QSignalSpy picked(&railState, &AlphabetRailState::picked);
    // Each row: key or typed text, the letter current before it, what is
    // picked ("" for nothing) and whether the key counts as handled.
    const struct
    {
        int key;
        const char* text;
        const char* current;
        const char* pick;
        bool handled;
    } cases[] = {
        {Qt::Key_Down, "", "#", "M", true},    {Qt::Key_Down, "", "M", "", true},
        {Qt::Key_Home, "", "M", "#", true},    {Qt::Key_End, "", "#", "M", true},
        {Qt::Key_PageUp, "", "M", "#", true},  {Qt::Key_7, "7", "M", "#", true},
        {Qt::Key_Q, "q", "#", "", true},       {Qt::Key_M, "m", "#", "M", true},
        {Qt::Key_M, "m", "M", "M", true}, // typing repeats even the current letter
        {Qt::Key_Up, "", nullptr, "M", true},  {Qt::Key_Down, "", nullptr, "#", true},
        {Qt::Key_Up, "", "Q", "M", true}, // a current letter that is not enabled
        {Qt::Key_Exclam, "!", "#", "", false}, {Qt::Key_Shift, "", "#", "", false},
    };
    for (const auto& c : cases) {
        picked.clear();
        railState.setCurrent(c.current ? QVariant(QString::fromLatin1(c.current)) : QVariant());
        EXPECT_EQ(railState.key(c.key, QString::fromLatin1(c.text)), c.handled) << c.key;
        EXPECT_EQ(picks(picked).join(QString()), QString::fromLatin1(c.pick))
            << c.key << " from " << (c.current ? c.current : "none");
    }
}

TEST(LetterRail, KeysWithNothingEnabledPickNothing)
{
    AlphabetRailState railState;
    QSignalSpy picked(&railState, &AlphabetRailState::picked);
    EXPECT_TRUE(railState.key(Qt::Key_Down, {}));
    EXPECT_TRUE(railState.key(Qt::Key_A, QStringLiteral("a")));
    EXPECT_TRUE(picked.isEmpty());
}

TEST(LetterRail, DragFromBOverDisabledCToD)
{
    const double h = 20;
    AlphabetRailState railState;
    railState.setAvailable(27 * h);
    railState.setLetters({QStringLiteral("B"), QStringLiteral("D")});
    QSignalSpy picked(&railState, &AlphabetRailState::picked);
    const double b = 2.5 * h, c = 3.5 * h, d = 4.5 * h;

    railState.startDrag(b);
    EXPECT_EQ(picks(picked), QStringList{QStringLiteral("B")});
    EXPECT_TRUE(railState.dragging());
    railState.dragTo(b + 3); // still B: not repeated
    railState.dragTo(c);     // the exact middle: a tie goes to the upper slot
    EXPECT_EQ(picks(picked), QStringList{QStringLiteral("B")});
    railState.dragTo(c + 0.5); // nearer D now
    railState.dragTo(d);
    railState.dragTo(c - 0.5); // back nearer B
    EXPECT_EQ(picks(picked),
              (QStringList{QStringLiteral("B"), QStringLiteral("D"), QStringLiteral("B")}));
    // Leaving the rail during a drag keeps the glow until the drag ends.
    railState.leave();
    EXPECT_TRUE(railState.glow().isValid());
    railState.endDrag();
    EXPECT_FALSE(railState.glow().isValid());
    EXPECT_FALSE(railState.dragging());
}

TEST(LetterRail, DragThatBeginsOnADisabledSlot)
{
    const double h = 20;
    AlphabetRailState railState;
    railState.setAvailable(27 * h);
    railState.setLetters({QStringLiteral("B"), QStringLiteral("F")});
    QSignalSpy picked(&railState, &AlphabetRailState::picked);
    railState.startDrag(3.1 * h); // inside C
    railState.dragTo(3.9 * h);
    railState.dragTo(3.05 * h);
    EXPECT_TRUE(picked.isEmpty());
    // The glow follows a drag even over disabled letters.
    EXPECT_TRUE(railState.glow().isValid());
    railState.dragTo(4.2 * h); // left C, into D: the nearest enabled is B
    railState.dragTo(3.5 * h); // back over C: tracking goes on
    railState.dragTo(5.1 * h); // E: nearer F
    EXPECT_EQ(picks(picked), (QStringList{QStringLiteral("B"), QStringLiteral("F")}));
    railState.endDrag();

    // A new drag forgets the last pick: starting on B picks it again.
    picked.clear();
    railState.startDrag(2.5 * h);
    EXPECT_EQ(picks(picked), QStringList{QStringLiteral("B")});
}

TEST(LetterRail, ClicksRepeatTheCurrentLetterAndSkipDisabledOnes)
{
    const double h = 24;
    AlphabetRailState railState;
    railState.setAvailable(27 * 30);
    railState.setLetters({QStringLiteral("#"), QStringLiteral("K")});
    railState.setCurrent(QStringLiteral("K"));
    QSignalSpy picked(&railState, &AlphabetRailState::picked);
    railState.click(11.5 * h);
    railState.click(11.2 * h);
    railState.click(12.5 * h); // L is disabled
    railState.click(1);
    EXPECT_EQ(picks(picked),
              (QStringList{QStringLiteral("K"), QStringLiteral("K"), QStringLiteral("#")}));
}

TEST(LetterRail, HoverGlowsOnlyOnEnabledLetters)
{
    const double h = 20;
    AlphabetRailState railState;
    railState.setAvailable(27 * h);
    railState.setLetters({QStringLiteral("A")});
    railState.hover(1.5 * h);
    EXPECT_TRUE(railState.onLetter());
    EXPECT_DOUBLE_EQ(railState.magnifyAt(1), 1);
    railState.hover(2.5 * h);
    EXPECT_FALSE(railState.onLetter());
    EXPECT_FALSE(railState.glow().isValid());
    EXPECT_EQ(railState.magnifyAt(1), 0);
    railState.hover(1.5 * h);
    railState.leave();
    EXPECT_FALSE(railState.glow().isValid());
}

TEST(LetterRail, ArrivalStaggersTheRangeOnly)
{
    const QVariant range = QVariantList{10, 16};
    for (int i = 8; i <= 17; ++i) {
        const auto delay = rail::arrivalDelay(i, range);
        if (i >= 10 && i < 16)
            EXPECT_EQ(delay, (i - 10) * 40) << i;
        else
            EXPECT_FALSE(delay) << i;
    }
    EXPECT_FALSE(rail::arrivalDelay(10, QVariant()));
}

} // namespace
} // namespace ombla
