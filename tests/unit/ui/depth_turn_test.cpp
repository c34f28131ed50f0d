#include "ui/depth_turn.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ombla;

// The turn keeps its axis still, narrows what turns away and draws the
// nearer edge larger than the farther one by the depth factor.
TEST(DepthTurn, TurnsAboutItsOriginInPerspective)
{
    const QPointF origin(85, 93.5);
    const QVector3D yAxis(0, 1, 0);
    for (const double depth : {0.0015, 0.0012}) {
        const QMatrix4x4 m = depthTurn(40, yAxis, origin, depth);
        EXPECT_NEAR(m.map(origin).x(), origin.x(), 1e-4);
        EXPECT_NEAR(m.map(origin).y(), origin.y(), 1e-4);
        EXPECT_FLOAT_EQ(m(2, 0), 0.f) << "flat: no depth left over";

        // A point 85 px right of the axis: x' = o + c·d ÷ (1 + depth·z),
        // with z = −d·sin(θ) for Qt's turn about y.
        const double a = 40 * M_PI / 180, d = 85;
        const double w = 1 - depth * d * std::sin(a);
        const QPointF right = m.map(QPointF(origin.x() + d, origin.y()));
        EXPECT_NEAR(right.x(), origin.x() + d * std::cos(a) / w, 1e-3);
        const QPointF left = m.map(QPointF(origin.x() - d, origin.y() - 50));
        EXPECT_NEAR(left.x(), origin.x() - d * std::cos(a) / (1 + depth * d * std::sin(a)), 1e-3);
        // The nearer edge is taller than the farther one.
        const double nearTop = m.map(QPointF(origin.x() + d, origin.y() - 50)).y();
        EXPECT_LT(nearTop, left.y());
    }
    // Edge-on at 90°: the item is a line through its axis.
    const QMatrix4x4 edge = depthTurn(90, yAxis, origin, 0.0015);
    EXPECT_NEAR(edge.map(QPointF(0, 0)).x(), origin.x(), 1e-3);
    EXPECT_NEAR(edge.map(QPointF(170, 0)).x(), origin.x(), 1e-3);
}
