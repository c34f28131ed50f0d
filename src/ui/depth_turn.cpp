#include "ui/depth_turn.h"

namespace ombla {

QMatrix4x4 depthTurn(double degrees, QVector3D axis, QPointF origin, double depth)
{
    QMatrix4x4 turn;
    turn(3, 2) = float(depth);
    turn.rotate(float(degrees), axis);
    QMatrix4x4 m;
    m.translate(float(origin.x()), float(origin.y()));
    m *= turn;
    m.translate(float(-origin.x()), float(-origin.y()));
    // Flat again: the scene is drawn without depth, and a z left over from
    // the turn would be clipped by the scene's near and far planes.
    m.setRow(2, QVector4D(0, 0, 1, 0));
    return m;
}

void DepthTurn::applyTo(QMatrix4x4* matrix) const
{
    if (m_angle == 0)
        return;
    *matrix *= depthTurn(m_angle, m_axis, m_origin, m_depth);
}

void DepthTurn::setAngle(qreal angle)
{
    if (angle == m_angle)
        return;
    m_angle = angle;
    update();
    Q_EMIT changed();
}

void DepthTurn::setAxis(QVector3D axis)
{
    if (axis == m_axis)
        return;
    m_axis = axis;
    update();
    Q_EMIT changed();
}

void DepthTurn::setOrigin(QPointF origin)
{
    if (origin == m_origin)
        return;
    m_origin = origin;
    update();
    Q_EMIT changed();
}

void DepthTurn::setDepth(qreal depth)
{
    if (depth == m_depth)
        return;
    m_depth = depth;
    update();
    Q_EMIT changed();
}

} // namespace ombla

#include "moc_depth_turn.cpp"
