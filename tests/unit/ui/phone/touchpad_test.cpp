/*
 * Feeds finger movements to a gesture and checks the direction words it gives back. Updates add to
 * a running travel that pays out steps, and the end of a drag may add one flick from its speed. A
 * call to start() clears what the previous drag left.
 */
#include "ui/phone/touchpad.h"

#include <gtest/gtest.h>

using namespace ombla;
using touchpad::Gesture;

namespace {

TEST(Touchpad, StepsAlongTheMainAxisDropTheOther)
{
    const struct
    {
        const char* name;
        std::vector<QPointF> moves;
        QStringList steps;
        // Travel left after the steps. A step takes off 44 px but is already sent at 40, so 40
        // down leaves -4, and 100 right leaves 100 - 2 * 44 = 12.
        QPointF travel;
    } cases[] = {
        {"100 px right in one update", {{100, 0}}, {"right", "right"}, {12, 0}},
        {"short, then past a step", {{20, 30}, {5, 10}}, {"down"}, {0, -4}},
        {"equal parts are vertical", {{40, -40}}, {"up"}, {0, 4}},
        {"left", {{-50, 10}}, {"left"}, {-6, 0}},
        {"back and forth", {{30, 0}, {-30, 0}}, {}, {0, 0}},
    };
    for (const auto& c : cases) {
        Gesture g;
        g.start();
        QStringList steps;
        for (const QPointF& m : c.moves)
            steps << g.update(m.x(), m.y());
        EXPECT_EQ(steps, c.steps) << c.name;
        EXPECT_NEAR(g.travel().x(), c.travel.x(), 1e-9) << c.name;
        EXPECT_NEAR(g.travel().y(), c.travel.y(), 1e-9) << c.name;
        EXPECT_EQ(g.moved(), !c.steps.isEmpty()) << c.name;
    }
}

TEST(Touchpad, FlickOnlyWhenFastAndNoStepWasSent)
{
    Gesture g;
    g.start();
    g.update(-30, 0);
    EXPECT_EQ(g.end(-500, 0), QStringLiteral("left"));
    EXPECT_EQ(g.end(-200, 0), std::nullopt);
    EXPECT_EQ(g.end(-180, -240), QStringLiteral("up")); // 300 px/s exactly
    // end() keeps the travel: this -30 joins the earlier -30, and -60 is enough for a step.
    g.update(-30, 0);
    ASSERT_TRUE(g.moved());
    EXPECT_EQ(g.end(-5000, 0), std::nullopt);
    // A new drag starts over.
    g.start();
    EXPECT_FALSE(g.moved());
    EXPECT_EQ(g.travel(), QPointF(0, 0));
}

} // namespace
