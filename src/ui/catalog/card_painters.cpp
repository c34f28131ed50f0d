/*
 * Paints four small catalog pictures with QPainter: a plus that morphs into a check, a tomato, a
 * splat and a progress ring. The plus and the ring keep their state in fields; a setter stores the
 * new value and schedules a repaint through update(), and paint() later reads those fields and the
 * item's size. The plus schedules it from its own changed signal, while the ring calls update() in
 * its setters, so that an angle change can skip the repaint. The tomato and the splat have no
 * state and depend on the width alone, so they need a square item.
 */
#include "ui/catalog/card_painters.h"

#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ombla {

namespace {

// Linear, not clamped: t = 0 gives a, t = 1 gives b, and a t outside that range overshoots.
QPointF _mix(QPointF a, QPointF b, qreal t)
{
    return a + (b - a) * t;
}

// Stores and repaints only on a real difference. It does not tell the caller which case it was, so
// the ring's setters that use it emit changed even for an equal value.
template <typename T> void _set(T& field, const T& value, QQuickPaintedItem* item)
{
    if (field == value)
        return;
    field = value;
    item->update();
}

} // namespace

// ---- PlusCheckPainter -------------------------------------------------------

PlusCheckPainter::PlusCheckPainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    // The setters below only emit changed; this connection is what turns it into a repaint.
    // Without it a new t, colour or width would not show.
    connect(this, &PlusCheckPainter::changed, this, [this] { update(); });
}

void PlusCheckPainter::setT(qreal t)
{
    // qFuzzyCompare is relative and useless around zero, where t begins, so both sides are shifted
    // by one.
    if (qFuzzyCompare(m_t + 1, t + 1))
        return;
    m_t = t;
    Q_EMIT changed();
}

void PlusCheckPainter::setColor(const QColor& color)
{
    if (m_color == color)
        return;
    m_color = color;
    Q_EMIT changed();
}

void PlusCheckPainter::setStrokeWidth(qreal width)
{
    if (qFuzzyCompare(m_stroke, width))
        return;
    m_stroke = width;
    Q_EMIT changed();
}

// At t = 0 the strokes are a horizontal and a vertical line of length 1 crossing at the centre. At
// t = 1 both have an end at (-0.14, 0.34), the check's elbow; y grows downwards. The two elbow
// points must stay equal or the check comes apart.
std::pair<PlusCheckPainter::Segment, PlusCheckPainter::Segment> PlusCheckPainter::segments(qreal t)
{
    const Segment shortStroke{_mix({-0.5, 0}, {-0.46, 0.02}, t), _mix({0.5, 0}, {-0.14, 0.34}, t)};
    const Segment longStroke{_mix({0, -0.5}, {-0.14, 0.34}, t), _mix({0, 0.5}, {0.48, -0.3}, t)};
    return {shortStroke, longStroke};
}

void PlusCheckPainter::paint(QPainter* painter)
{
    // The smaller side decides, so the sign fits an oblong item: 20 by 30 gives r = 8.8.
    const qreal r = 0.44 * std::min(width(), height());
    QPen pen(m_color, m_stroke);
    pen.setCapStyle(Qt::RoundCap);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(pen);
    painter->translate(width() / 2, height() / 2);
    // The plus turns a quarter turn as it becomes the check.
    painter->rotate((1 - m_t) * -90.0);
    const auto [a, b] = segments(m_t);
    painter->drawLine(a.from * r, a.to * r);
    painter->drawLine(b.from * r, b.to * r);
}

// ---- TomatoPainter ------------------------------------------------------------

TomatoPainter::TomatoPainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void TomatoPainter::paint(QPainter* painter)
{
    const qreal r = width() / 2;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // The body sits a little low to leave room for the leaves: it ends at 1.08r + 0.86r = 1.94r,
    // just inside the 2r box.
    const QPointF centre(r, 1.08 * r);
    const qreal radius = 0.86 * r;
    const QRectF box(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
    // The light falls from the upper left: the gradient's centre sits at
    // (-0.35, -0.35) of the box, its radius half the box.
    const QPointF light(box.center().x() - 0.35 * box.width() / 2,
                        box.center().y() - 0.35 * box.height() / 2);
    QRadialGradient fruit(light, box.width() / 2);
    fruit.setColorAt(0, QColor::fromRgba(0xFFFF5A36));
    fruit.setColorAt(1, QColor::fromRgba(0xFFD01E0B));
    painter->setBrush(fruit);
    painter->drawEllipse(centre, radius, radius);

    painter->setBrush(QColor::fromRgba(0xFF3BA93A));
    for (int i = 0; i < 5; ++i) {
        // Five leaves fan out around straight up, 0.55 radians apart: i = 2 gives -90 degrees and
        // a leaf centred at (r, 0.2r).
        const qreal a = (i - 2) * 0.55 - std::numbers::pi / 2;
        const QPointF leaf(r + 0.28 * r * std::cos(a), 0.3 * r + 0.1 * r * std::sin(a));
        painter->drawEllipse(leaf, 0.21 * r, 0.1 * r);
    }
}

// ---- SplatPainter -------------------------------------------------------------

SplatPainter::SplatPainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

QPolygonF SplatPainter::outline(qreal r)
{
    QPolygonF points;
    for (int i = 0; i <= 20; ++i) {
        const qreal angle = i * std::numbers::pi / 10;
        // Steps of 18 degrees alternate tips and notches. Multiples of four keep 0.95r, the other
        // tips shrink to 0.855r and the notches to 0.54r, which makes the splat uneven. Point 20
        // falls on point 0 and closes the outline.
        qreal d = (i % 2 == 0 ? 0.95 : 0.6) * r;
        if (i % 4 != 0)
            d *= 0.9;
        points << QPointF(r + d * std::cos(angle), r + d * std::sin(angle));
    }
    return points;
}

void SplatPainter::paint(QPainter* painter)
{
    const qreal r = width() / 2;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    painter->setBrush(QColor::fromRgba(0xFF7AC143));
    painter->drawPolygon(outline(r));
    painter->setBrush(QColor::fromRgba(0xFF5E9E2F));
    painter->drawEllipse(QPointF(r, r), 0.35 * r, 0.35 * r);
}

// ---- ProgressRing -------------------------------------------------------------

ProgressRing::ProgressRing(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void ProgressRing::setValue(qreal v)
{
    v = std::clamp(v, 0.0, 1.0);
    if (qFuzzyCompare(m_value + 1, v + 1))
        return;
    m_value = v;
    update();
    Q_EMIT changed();
}

void ProgressRing::setSpinning(bool on)
{
    if (m_spinning == on)
        return;
    m_spinning = on;
    update();
    Q_EMIT changed();
}

void ProgressRing::setAngle(qreal a)
{
    if (qFuzzyCompare(m_angle + 1, a + 1))
        return;
    m_angle = a;
    // The angle shows only while spinning; otherwise it is just stored, and setSpinning repaints
    // with it later.
    if (m_spinning)
        update();
    Q_EMIT changed();
}

void ProgressRing::setStrokeWidth(qreal w)
{
    _set(m_stroke, w, this);
    Q_EMIT changed();
}

void ProgressRing::setColor(const QColor& c)
{
    _set(m_color, c, this);
    Q_EMIT changed();
}

void ProgressRing::setTrackColor(const QColor& c)
{
    _set(m_track, c, this);
    Q_EMIT changed();
}

// A value of 0.25 sweeps -0.25 * 360 * 16 = -1440, a quarter turn clockwise from the top. Spinning
// takes precedence over the value, and a value of zero leaves the bare track.
void ProgressRing::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    // The pen straddles the ellipse's line, so half a stroke is kept free on each side; otherwise
    // the item's edge would cut the ring.
    const qreal inset = m_stroke / 2;
    const QRectF box(inset, inset, width() - m_stroke, height() - m_stroke);
    QPen track(m_track, m_stroke);
    painter->setPen(track);
    painter->drawEllipse(box);
    QPen arc(m_color, m_stroke);
    arc.setCapStyle(Qt::RoundCap);
    painter->setPen(arc);
    // Qt counts sixteenths of a degree, anticlockwise from three o'clock.
    if (m_spinning)
        painter->drawArc(box, int((90 - m_angle) * 16), -90 * 16);
    else if (m_value > 0)
        painter->drawArc(box, 90 * 16, int(-m_value * 360 * 16));
}

} // namespace ombla

#include "moc_card_painters.cpp"
