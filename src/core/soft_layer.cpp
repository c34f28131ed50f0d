/*
 * Drawing goes into an off-screen picture, is blurred there and is then laid onto the target.
 * paintBlurred sizes that picture with room for the spread, lets the callback paint it in target
 * coordinates, and passes it to gaussianBlur, which changes it in place. The blur runs along rows
 * into a float buffer, then along columns back into the picture.
 */
#include "core/soft_layer.h"

#include <QPainter>

#include <algorithm>
#include <cmath>
#include <vector>

namespace ombla {

void gaussianBlur(QImage& image, qreal sigma)
{
    if (sigma <= 0 || image.isNull())
        return;
    if (image.format() != QImage::Format_ARGB32_Premultiplied)
        image = image.convertToFormat(QImage::Format_ARGB32_Premultiplied);
    // Weights reach three sigmas to each side: sigma 4 gives radius 12 and 25 weights.
    const int radius = int(std::ceil(sigma * 3));
    std::vector<float> kernel(2 * radius + 1);
    float sum = 0;
    for (int i = -radius; i <= radius; ++i)
        sum += kernel[i + radius] = float(std::exp(-(i * i) / (2 * sigma * sigma)));
    // Scaled to add up to 1, so a flat area keeps its value.
    for (float& k : kernel)
        k /= sum;
    const int w = image.width(), h = image.height();
    // Floats carry the result between the passes, so rounding happens once, at the end.
    std::vector<float> src(std::size_t(w) * h * 4), tmp(src.size());
    for (int y = 0; y < h; ++y) {
        const QRgb* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < w; ++x) {
            float* p = &src[(std::size_t(y) * w + x) * 4];
            p[0] = qAlpha(line[x]);
            p[1] = qRed(line[x]);
            p[2] = qGreen(line[x]);
            p[3] = qBlue(line[x]);
        }
    }
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int k = -radius; k <= radius; ++k) {
                // Past the border the edge pixel is repeated.
                const float* p = &src[(std::size_t(y) * w + std::clamp(x + k, 0, w - 1)) * 4];
                for (int c = 0; c < 4; ++c)
                    acc[c] += kernel[k + radius] * p[c];
            }
            std::copy(acc, acc + 4, &tmp[(std::size_t(y) * w + x) * 4]);
        }
    for (int y = 0; y < h; ++y) {
        QRgb* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < w; ++x) {
            float acc[4] = {0, 0, 0, 0};
            for (int k = -radius; k <= radius; ++k) {
                const float* p = &tmp[(std::size_t(std::clamp(y + k, 0, h - 1)) * w + x) * 4];
                for (int c = 0; c < 4; ++c)
                    acc[c] += kernel[k + radius] * p[c];
            }
            auto v = [&](int c) { return std::clamp(int(std::lround(acc[c])), 0, 255); };
            const int a = v(0);
            // Premultiplied: no channel may exceed the alpha.
            line[x] = qRgba(std::min(v(1), a), std::min(v(2), a), std::min(v(3), a), a);
        }
    }
}

void paintBlurred(QPainter& painter, const QRectF& bounds, qreal sigma,
                  const std::function<void(QPainter&)>& draw)
{
    if (bounds.isEmpty())
        return;
    const qreal margin = std::ceil(sigma * 3) + 1;
    const QRectF area = bounds.adjusted(-margin, -margin, margin, margin);
    // Sigma 10 gives scale 0.4, so the smaller layer is blurred with sigma 4, which bounds the
    // kernel's size.
    const qreal scale = sigma > 4 ? 4 / sigma : 1.0;
    const QSize size(std::max(1, int(std::ceil(area.width() * scale))),
                     std::max(1, int(std::ceil(area.height() * scale))));
    QImage layer(size, QImage::Format_ARGB32_Premultiplied);
    layer.fill(Qt::transparent);
    {
        // The inner scope ends this painter before the blur touches the layer's pixels.
        QPainter p(&layer);
        p.setRenderHint(QPainter::Antialiasing);
        p.scale(scale, scale);
        p.translate(-area.topLeft());
        draw(p);
    }
    gaussianBlur(layer, sigma * scale);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Drawing into the full area undoes the scale.
    painter.drawImage(area, layer);
    painter.restore();
}

} // namespace ombla
