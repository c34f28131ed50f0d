#pragma once

// A turn of an item about an axis through a point of it, seen in
// perspective (seats swinging in, cards flipping, badges spinning): the
// depth factor is the matrix's m[3][2] entry, how much
// farther away a point looks per pixel it has turned away from the viewer
// (Qt's own Rotation fixes it at about 0.001, too flat for a seat swinging
// in and too deep for smaller cards).

#include <QMatrix4x4>
#include <QPointF>
#include <QQuickItem>
#include <QVector3D>
#include <QtQml/qqmlregistration.h>

namespace ombla {

// Turned by `degrees` about `axis` through `origin`, with the depth factor.
QMatrix4x4 depthTurn(double degrees, QVector3D axis, QPointF origin, double depth);

class DepthTurn : public QQuickTransform
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal angle READ angle WRITE setAngle NOTIFY changed)
    Q_PROPERTY(QVector3D axis READ axis WRITE setAxis NOTIFY changed)
    Q_PROPERTY(QPointF origin READ origin WRITE setOrigin NOTIFY changed)
    Q_PROPERTY(qreal depth READ depth WRITE setDepth NOTIFY changed)
public:
    using QQuickTransform::QQuickTransform;
    void applyTo(QMatrix4x4* matrix) const override;

    qreal angle() const { return m_angle; }
    void setAngle(qreal angle);
    QVector3D axis() const { return m_axis; }
    void setAxis(QVector3D axis);
    QPointF origin() const { return m_origin; }
    void setOrigin(QPointF origin);
    qreal depth() const { return m_depth; }
    void setDepth(qreal depth);

Q_SIGNALS:
    void changed();

private:
    qreal m_angle = 0;
    QVector3D m_axis{0, 1, 0};
    QPointF m_origin;
    qreal m_depth = 0.0015;
};

} // namespace ombla
