#pragma once

#include <QImage>
#include <QRectF>

#include <functional>

class QPainter;

namespace ombla {

// A Gaussian blur of every channel of a premultiplied ARGB picture, in two
// passes; the picture has room for the blur around what it holds.
void gaussianBlur(QImage& image, qreal sigma);

// Draws what draw paints (in the target's coordinates, inside bounds)
// through a blur of the given sigma onto painter. Large blurs are made on a
// smaller copy and scaled up: the result is soft anyway, and an animated
// full-window layer stays cheap.
void paintBlurred(QPainter& painter, const QRectF& bounds, qreal sigma,
                  const std::function<void(QPainter&)>& draw);

} // namespace ombla
