#include "core/rounded_box.h"

#include <QSGGeometry>
#include <QtMath>

#include <algorithm>

namespace ombla {

namespace {

// The two ends of a shape at y, between its spans `k` and `k + 1`.
RoundedSpan spanAt(const QList<RoundedSpan>& shape, qsizetype k, qreal y)
{
    const RoundedSpan& a = shape[k];
    const RoundedSpan& b = shape[k + 1];
    const qreal h = b.y - a.y;
    const qreal t = h > 0 ? (y - a.y) / h : 0;
    return {y, a.left + t * (b.left - a.left), a.right + t * (b.right - a.right)};
}

// Where an end going from `from` to `to` (between heights ya and yb)
// crosses x, if it does between them.
void addCrossing(QList<qreal>& ys, qreal ya, qreal yb, qreal from, qreal to, qreal x)
{
    if ((from - x) * (to - x) >= 0)
        return;
    ys.append(ya + (x - from) / (to - from) * (yb - ya));
}

} // namespace

QList<RoundedSpan> roundedOutline(const QRectF& box, qreal radius)
{
    QList<RoundedSpan> spans;
    const qreal rad = qMin(radius, qMin(box.width(), box.height()) / 2);
    if (rad <= 0)
        return spans;
    // Half a pixel wider all round than the box and its corners: the
    // pixels whose centre lies inside are drawn, and content that rounds
    // its own edges (a pill's fill) keeps the outer half of their smoothing.
    const QRectF outline = box.adjusted(-0.5, -0.5, 0.5, 0.5);
    const qreal r = rad + 0.5;
    // Segments per quarter circle: within a tenth of a pixel of the arc.
    const int segments = qBound(2, qCeil(r / 2), 32);
    spans.reserve(2 * (segments + 1));
    // The top corners' arcs, then the bottom ones'.
    for (int half = 0; half < 2; ++half) {
        for (int i = 0; i <= segments; ++i) {
            const qreal a = M_PI_2 * i / segments;
            const qreal y =
                half == 0 ? outline.top() + r - r * qCos(a) : outline.bottom() - r + r * qSin(a);
            const qreal inset = half == 0 ? r - r * qSin(a) : r - r * qCos(a);
            spans.append({y, outline.left() + inset, outline.right() - inset});
        }
    }
    return spans;
}

QList<RoundedSpan> cutToRect(const QList<RoundedSpan>& shape, const QRectF& rect)
{
    QList<RoundedSpan> out;
    if (shape.size() < 2 || rect.isEmpty())
        return out;
    const qreal top = qMax(rect.top(), shape.first().y);
    const qreal bottom = qMin(rect.bottom(), shape.last().y);
    if (top >= bottom)
        return out;
    // Every height where the answer's ends can bend: the shape's own
    // spans, the rectangle's top and bottom, and where an end of the shape
    // crosses a side of the rectangle.
    QList<qreal> ys{top, bottom};
    for (qsizetype k = 0; k + 1 < shape.size(); ++k) {
        const RoundedSpan& a = shape[k];
        const RoundedSpan& b = shape[k + 1];
        ys.append(a.y);
        for (const qreal x : {rect.left(), rect.right()}) {
            addCrossing(ys, a.y, b.y, a.left, b.left, x);
            addCrossing(ys, a.y, b.y, a.right, b.right, x);
        }
    }
    ys.append(shape.last().y);
    std::sort(ys.begin(), ys.end());
    qsizetype k = 0;
    for (const qreal y : ys) {
        if (y < top || y > bottom || (!out.isEmpty() && y <= out.last().y))
            continue;
        while (k + 2 < shape.size() && shape[k + 1].y < y)
            ++k;
        RoundedSpan s = spanAt(shape, k, y);
        s.left = qMax(s.left, rect.left());
        s.right = qMin(s.right, rect.right());
        // Nothing of the shape inside the rectangle at this height.
        if (s.right < s.left)
            s.right = s.left;
        out.append(s);
    }
    return out;
}

void setSpanStrip(QSGGeometry* g, const QList<RoundedSpan>& spans)
{
    g->allocate(int(2 * spans.size()));
    g->setDrawingMode(QSGGeometry::DrawTriangleStrip);
    QSGGeometry::Point2D* v = g->vertexDataAsPoint2D();
    for (const RoundedSpan& s : spans) {
        (v++)->set(float(s.left), float(s.y));
        (v++)->set(float(s.right), float(s.y));
    }
}

void setTexturedSpanStrip(QSGGeometry* g, const QList<RoundedSpan>& spans, const QRectF& target,
                          const QRectF& source)
{
    g->allocate(int(2 * spans.size()));
    g->setDrawingMode(QSGGeometry::DrawTriangleStrip);
    QSGGeometry::TexturedPoint2D* v = g->vertexDataAsTexturedPoint2D();
    const qreal sx = target.width() > 0 ? source.width() / target.width() : 0;
    const qreal sy = target.height() > 0 ? source.height() / target.height() : 0;
    const auto tx = [&](qreal x) { return float(source.left() + (x - target.left()) * sx); };
    const float ty0 = float(source.top());
    for (const RoundedSpan& s : spans) {
        const float ty = ty0 + float((s.y - target.top()) * sy);
        (v++)->set(float(s.left), float(s.y), tx(s.left), ty);
        (v++)->set(float(s.right), float(s.y), tx(s.right), ty);
    }
}

} // namespace ombla
