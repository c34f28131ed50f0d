#pragma once

#include <QColor>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace ombla {

// The plus of the shared-list toggle turning into its check: t = 0 draws
// the plus, t = 1 the check, and the strokes move in between.
class PlusCheckPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal t READ t WRITE setT NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY changed)
public:
    explicit PlusCheckPainter(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    qreal t() const { return m_t; }
    void setT(qreal t);
    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    qreal strokeWidth() const { return m_stroke; }
    void setStrokeWidth(qreal width);

    // The two strokes' end points at t, in units of r from the centre,
    // before the quarter turn: {x1, y1, x2, y2} each.
    struct Segment
    {
        QPointF from, to;
    };
    static std::pair<Segment, Segment> segments(qreal t);

Q_SIGNALS:
    void changed();

private:
    qreal m_t = 0;
    QColor m_color = Qt::white;
    qreal m_stroke = 2;
};

// The fresh tomato of the Rotten Tomatoes badge.
class TomatoPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit TomatoPainter(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
};

// The green splat of a rotten score.
class SplatPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
public:
    explicit SplatPainter(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    // The splat's 21 points around (r, r).
    static QPolygonF outline(qreal r);
};

// A round progress ring: a faint track and an arc for the value; without a
// value (spinning) an arc of a quarter turns at `angle`.
class ProgressRing : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal value READ value WRITE setValue NOTIFY changed)
    Q_PROPERTY(bool spinning READ spinning WRITE setSpinning NOTIFY changed)
    Q_PROPERTY(qreal angle READ angle WRITE setAngle NOTIFY changed)
    Q_PROPERTY(qreal strokeWidth READ strokeWidth WRITE setStrokeWidth NOTIFY changed)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY changed)
    Q_PROPERTY(QColor trackColor READ trackColor WRITE setTrackColor NOTIFY changed)
public:
    explicit ProgressRing(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    qreal value() const { return m_value; }
    void setValue(qreal v);
    bool spinning() const { return m_spinning; }
    void setSpinning(bool on);
    qreal angle() const { return m_angle; }
    void setAngle(qreal a);
    qreal strokeWidth() const { return m_stroke; }
    void setStrokeWidth(qreal w);
    QColor color() const { return m_color; }
    void setColor(const QColor& c);
    QColor trackColor() const { return m_track; }
    void setTrackColor(const QColor& c);

Q_SIGNALS:
    void changed();

private:
    qreal m_value = 0;
    bool m_spinning = false;
    qreal m_angle = 0;
    qreal m_stroke = 2.5;
    QColor m_color = Qt::white;
    QColor m_track = QColor(255, 255, 255, 51);
};

} // namespace ombla
