#pragma once

// A box with rounded corners as triangles: the outline a rounded clip
// draws into the stencil, and the same outline cut to a rectangle, so that
// content can draw itself rounded and need no clip at all. A stencil clip
// costs every batch under it a draw of the clip shape and keeps the batches
// of neighbouring boxes apart; a software rasteriser pays for that on every
// frame.

#include <QList>
#include <QRectF>

class QSGGeometry;

namespace ombla {

// One horizontal line of a shape: its left and right ends at y.
struct RoundedSpan
{
    qreal y = 0;
    qreal left = 0;
    qreal right = 0;
};

// The outline of box with corners of radius (at most half its shorter
// side), top to bottom: half a pixel wider all round than the box and its
// corners, within a tenth of a pixel of the arcs. The pixels whose centre
// lies inside are the ones drawn. Empty for a radius of 0 or less.
QList<RoundedSpan> roundedOutline(const QRectF& box, qreal radius);

// The part of a shape that lies inside rect, top to bottom. Between two
// spans of the answer each end moves along one straight line, so the
// strip of the answer covers exactly the shape cut to the rectangle.
QList<RoundedSpan> cutToRect(const QList<RoundedSpan>& shape, const QRectF& rect);

// The spans as a triangle strip of plain points (two a span).
void setSpanStrip(QSGGeometry* geometry, const QList<RoundedSpan>& spans);

// The spans as a triangle strip of textured points: a point of `target`
// samples the matching point of `source`, in normalised texture
// coordinates.
void setTexturedSpanStrip(QSGGeometry* geometry, const QList<RoundedSpan>& spans,
                          const QRectF& target, const QRectF& source);

} // namespace ombla
