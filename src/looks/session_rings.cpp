/*
 * Draws the four small session pictures, each as a painted item with two paint methods. The static
 * one takes every input as an argument and restores the painter when done; the override only
 * passes it the item's size and fields. Setters store a changed value, emit changed and ask for a
 * repaint, and an equal value does nothing. The ring drawings share the angle convention of
 * addClockwiseArc, so arcs and the points set on them agree.
 */
#include "looks/session_rings.h"

#include "core/soft_layer.h"
#include "core/theme.h"

#include <QConicalGradient>
#include <QEasingCurve>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ombla {

namespace {

constexpr qreal kPi = std::numbers::pi;

qreal _deg(qreal rad)
{
    return rad * 180 / kPi;
}

// With y pointing down, a growing angle moves clockwise; -π/2 gives the point straight above c.
QPointF _on(QPointF c, qreal r, qreal angle)
{
    return c + QPointF(r * std::cos(angle), r * std::sin(angle));
}

// Mixes each channel on its own, alpha included. Halfway from 0xFFFFB53D to 0xFFFF4F9A, green is
// 181 - 51 = 130 and blue 61 + 46.5, rounded to 108.
QColor _mix(QRgb a, QRgb b, qreal t)
{
    const QColor x = QColor::fromRgba(a), y = QColor::fromRgba(b);
    auto m = [t](int u, int v) { return int(std::lround(u + (v - u) * t)); };
    return QColor(m(x.red(), y.red()), m(x.green(), y.green()), m(x.blue(), y.blue()),
                  m(x.alpha(), y.alpha()));
}

// Leaves its pen and an empty brush set on the painter. TimerRing's arc relies on that empty
// brush: with another one, drawPath would fill the arc as well.
void _strokeCircle(QPainter& p, QPointF c, qreal r, qreal width, QColor color)
{
    p.setPen(QPen(color, width));
    p.setBrush(Qt::NoBrush);
    p.drawEllipse(c, r, r);
}

QPointF _centre(QSizeF size)
{
    return QPointF(size.width() / 2, size.height() / 2);
}

} // namespace

void addClockwiseArc(QPainterPath& path, QPointF c, qreal r, qreal start, qreal sweep)
{
    // A start of -π/2 becomes 90 degrees, which is twelve o'clock for Qt too, and a clockwise
    // sweep becomes negative. arcMoveTo begins a new subpath, so no line joins the arc to what the
    // path already holds.
    const QRectF box(c.x() - r, c.y() - r, 2 * r, 2 * r);
    // Qt measures angles anticlockwise on screen: the signs flip.
    path.arcMoveTo(box, -_deg(start));
    path.arcTo(box, -_deg(start), -_deg(sweep));
}

// ---- rewind swirl ------------------------------------------------------------

SwirlPainter::SwirlPainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

qreal SwirlPainter::startAngle(int i, qreal t)
{
    // As t goes from 0 to 1 the arcs make one and a half turns anticlockwise, and each arc further
    // out starts 0.9 rad further on in that direction.
    return -3 * kPi * t - 0.9 * i;
}

void SwirlPainter::paint(QPainter& p, QSizeF size, qreal t)
{
    const qreal W = size.width();
    const QPointF c = _centre(size);
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    for (int i = 0; i < 3; ++i) {
        // Divides by 2.0 because integer division would give 0, 0, 1 and lose the middle colour.
        // From inner to outer, opacity falls 0.9, 0.7, 0.5 and the pen narrows 5, 4, 3.
        QColor color = _mix(0xFFFFB53D, 0xFFFF4F9A, i / 2.0);
        color.setAlphaF(0.9 - 0.2 * i);
        QPen pen(color, 5 - i);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        // On a width of 100 the radii are 28, 36 and 44, so the outermost pen, 3 wide, ends at
        // 45.5 and stays inside the edge at 50.
        const qreal r = (0.28 + 0.08 * i) * W;
        const qreal s = startAngle(i, t);
        QPainterPath arc;
        addClockwiseArc(arc, c, r, s, 1.2 * kPi);
        p.drawPath(arc);
        const QPointF head = _on(c, r, s);
        for (qreal turn : {0.5, -0.5})
            p.drawLine(head, _on(head, 12, s - kPi / 2 + turn));
    }
    p.restore();
}

void SwirlPainter::paint(QPainter* painter)
{
    paint(*painter, size(), m_t);
}

void SwirlPainter::setT(qreal t)
{
    if (t == m_t) // NaN never equals: always a redraw
        return;
    m_t = t;
    Q_EMIT changed();
    update();
}

// ---- intermission ring -------------------------------------------------------

TimerRing::TimerRing(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void TimerRing::paint(QPainter& p, QSizeF size, qreal fraction, qreal stroke, qreal inset)
{
    const QPointF c = _centre(size);
    // The radius is that of the stroke's middle line. A width of 100 with the defaults gives 42,
    // and half the stroke of 10 takes the outer edge to 47.
    const qreal r = size.width() / 2 - inset;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    _strokeCircle(p, c, r, stroke, QColor::fromRgba(0x22FFFFFF));
    // At zero the round caps could still leave a dot, so nothing is drawn over the track; NaN
    // fails the test too. Above 1 the sweep stays one full turn, and 0.25 ends at three o'clock.
    if (fraction > 0) {
        QPainterPath arc;
        addClockwiseArc(arc, c, r, -kPi / 2, std::min<qreal>(fraction, 1) * 2 * kPi);
        QPen pen(QColor::fromRgba(0xFFF5C518), stroke);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.drawPath(arc);
    }
    p.restore();
}

void TimerRing::paint(QPainter* painter)
{
    paint(*painter, size(), m_fraction, m_stroke, m_inset);
}

void TimerRing::setFraction(qreal fraction)
{
    if (fraction == m_fraction)
        return;
    m_fraction = fraction;
    Q_EMIT changed();
    update();
}

void TimerRing::setStroke(qreal stroke)
{
    if (stroke == m_stroke)
        return;
    m_stroke = stroke;
    Q_EMIT changed();
    update();
}

void TimerRing::setInset(qreal inset)
{
    if (inset == m_inset)
        return;
    m_inset = inset;
    Q_EMIT changed();
    update();
}

// ---- countdown ring ----------------------------------------------------------

RingPainter::RingPainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

qreal RingPainter::eased(qreal progress)
{
    // Built once, on the first call. The segment has to end at (1, 1) for the curve to cover the
    // whole range.
    static const QEasingCurve curve = [] {
        QEasingCurve c(QEasingCurve::BezierSpline);
        c.addCubicBezierSegment(QPointF(0.42, 0), QPointF(0.58, 1), QPointF(1, 1));
        return c;
    }();
    // Written as a negation so that NaN also counts as the beginning.
    if (!(progress > 0))
        return 0;
    if (progress >= 1)
        return 1;
    return curve.valueForProgress(progress);
}

QPointF RingPainter::headAt(QSizeF size, qreal progress)
{
    // Repeats the radius and angle that paint uses for the head, so the two must change together.
    // On a 100 by 100 drawing, progress 0 gives (50, 6).
    return _on(_centre(size), size.width() / 2 - 6, eased(progress) * 2 * kPi - kPi / 2);
}

void RingPainter::paint(QPainter& p, QSizeF size, qreal progress, const TheaterTheme* theme)
{
    const QPointF c = _centre(size);
    const qreal R = size.width() / 2 - 6;
    const std::array<QRgb, 3> ring =
        theme ? theme->ring : std::array<QRgb, 3>{0xFFFF4F9A, 0xFFFFB53D, 0xFFFF4F9A};
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    _strokeCircle(p, c, R, 6, QColor::fromRgba(0x33FFFFFF));
    const qreal e = eased(progress);
    if (e > 0) {
        // Qt's conical gradient runs anticlockwise from its angle; the
        // stops are laid out backwards so the colours run clockwise from
        // twelve o'clock.
        QConicalGradient sweep(c, 90);
        sweep.setColorAt(0, QColor::fromRgba(ring[0]));
        sweep.setColorAt(0.5, QColor::fromRgba(ring[1]));
        sweep.setColorAt(1, QColor::fromRgba(ring[2]));
        // Moving each stop to 1 minus its place turns the order round, and prepending turns it
        // back to ascending. ring[0] ends up at 1, which is the side of twelve o'clock where the
        // clockwise arc begins.
        QGradientStops reversed;
        for (const auto& stop : sweep.stops())
            reversed.prepend({1 - stop.first, stop.second});
        sweep.setStops(reversed);
        QPainterPath arc;
        addClockwiseArc(arc, c, R, -kPi / 2, e * 2 * kPi);
        QPen pen(QBrush(sweep), 6);
        pen.setCapStyle(Qt::RoundCap);
        p.setPen(pen);
        p.setBrush(Qt::NoBrush);
        p.drawPath(arc);
    }
    // Outside the test above, so the head shows at twelve o'clock even before any of the ring is
    // drawn.
    const QPointF head = _on(c, R, e * 2 * kPi - kPi / 2);
    QColor glow = QColor::fromRgba(theme ? theme->ring[0] : 0xFFFF6F91);
    glow.setAlphaF(0.4);
    paintBlurred(p, QRectF(head.x() - 9, head.y() - 9, 18, 18), 6, [&](QPainter& q) {
        q.setPen(Qt::NoPen);
        q.setBrush(glow);
        q.drawEllipse(head, 9, 9);
    });
    p.setPen(Qt::NoPen);
    p.setBrush(Qt::white);
    p.drawEllipse(head, 4.5, 4.5);
    p.restore();
}

void RingPainter::paint(QPainter* painter)
{
    paint(*painter, size(), m_progress, m_theme);
}

void RingPainter::setProgress(qreal progress)
{
    if (progress == m_progress)
        return;
    m_progress = progress;
    Q_EMIT changed();
    update();
}

void RingPainter::setThemeId(const QString& id)
{
    if (id == m_themeId)
        return;
    m_themeId = id;
    // Looked up once per change of id, so painting needs no search. The item doesn't own the
    // theme, and null selects the default colours.
    m_theme = theaterTheme(id);
    Q_EMIT changed();
    update();
}

// ---- presence dot ------------------------------------------------------------

DotPainter::DotPainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void DotPainter::paint(QPainter& p, QSizeF size, bool online, qreal pulse, QColor ring)
{
    const QPointF c = _centre(size);
    const qreal half = size.width() / 2;
    const QRgb color = online ? kOnline : kOffline;
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    if (online) {
        QColor halo = QColor::fromRgba(color);
        // Fades as it grows: opacity 0.45 at the dot's own radius for pulse 0, none at 1.9 times
        // that radius for pulse 1. The clamp keeps a pulse outside 0..1 from giving an opacity
        // that setAlphaF doesn't accept.
        halo.setAlphaF(std::clamp((1 - pulse) * 0.45, 0.0, 1.0));
        const qreal r = (1 + 0.9 * pulse) * half;
        p.setBrush(halo);
        p.drawEllipse(c, r, r);
    }
    // Painted over the halo and under the coloured disc, which covers 0.72 of the radius and
    // leaves the outer 0.28 as the ring.
    p.setBrush(ring);
    p.drawEllipse(c, half, half);
    p.setBrush(QColor::fromRgba(color));
    p.drawEllipse(c, 0.72 * half, 0.72 * half);
    p.restore();
}

void DotPainter::paint(QPainter* painter)
{
    paint(*painter, size(), m_online, m_pulse, LookColor(0));
}

void DotPainter::setOnline(bool online)
{
    if (online == m_online)
        return;
    m_online = online;
    Q_EMIT changed();
    update();
}

void DotPainter::setPulse(qreal pulse)
{
    if (pulse == m_pulse)
        return;
    m_pulse = pulse;
    Q_EMIT changed();
    update();
}

} // namespace ombla

#include "moc_session_rings.cpp"
