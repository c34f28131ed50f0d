#include "keepsakes/stub_painter.h"

#include <QPainter>
#include <QRadialGradient>

#include <cmath>
#include <vector>

namespace ombla::keepsakes {

namespace {

constexpr qreal kDesignWidth = 520;
constexpr qreal kNotches[] = {150, 458};
constexpr qreal kStripWidth = 62;
constexpr qreal kPerforations[] = {150, 456};

// Three box blurs in a row come within a few percent of a Gaussian; the
// box sizes follow the usual rule for a given sigma.
void boxBlurAlpha(QImage& image, int radius)
{
    if (radius < 1)
        return;
    const int w = image.width();
    const int h = image.height();
    std::vector<int> line(static_cast<std::size_t>(std::max(w, h)));
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            auto at = [&](int i) -> uchar& {
                const int x = horizontal ? i : o;
                const int y = horizontal ? o : i;
                return image.scanLine(y)[x];
            };
            for (int i = 0; i < inner; ++i)
                line[static_cast<std::size_t>(i)] = at(i);
            int sum = 0;
            for (int i = -radius; i <= radius; ++i)
                sum += (i >= 0 && i < inner) ? line[static_cast<std::size_t>(i)] : 0;
            const int span = 2 * radius + 1;
            for (int i = 0; i < inner; ++i) {
                at(i) = static_cast<uchar>(sum / span);
                const int add = i + radius + 1;
                const int drop = i - radius;
                sum += (add < inner ? line[static_cast<std::size_t>(add)] : 0) -
                       (drop >= 0 ? line[static_cast<std::size_t>(drop)] : 0);
            }
        }
    };
    pass(true);
    pass(false);
}

void gaussianAlpha(QImage& image, qreal sigma)
{
    const int box = static_cast<int>(std::lround(std::sqrt(12.0 * sigma * sigma / 3 + 1)));
    for (int i = 0; i < 3; ++i)
        boxBlurAlpha(image, box / 2);
}

QImage shadowLayer(const QPainterPath& outline, const QSize& size, qreal dy, qreal sigma,
                   QPointF origin)
{
    QImage alpha(size, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        QPainter p(&alpha);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(origin + QPointF(0, dy));
        p.fillPath(outline, Qt::black);
    }
    gaussianAlpha(alpha, sigma);
    return alpha;
}

} // namespace

QPainterPath stubOutline(const QSizeF& size)
{
    QPainterPath body;
    body.addRoundedRect(QRectF(QPointF(0, 0), size), 10, 10);
    QPainterPath notches;
    for (const qreal x : kNotches) {
        for (const qreal y : {0.0, size.height()})
            notches.addEllipse(QPointF(size.width() / kDesignWidth * x + 1, y), 9, 9);
    }
    return body.subtracted(notches);
}

QList<QPair<qreal, qreal>> stubDashes(qreal height)
{
    QList<QPair<qreal, qreal>> out;
    for (qreal y = 14; y < height - 12; y += 9)
        out.append({y, y + 4});
    return out;
}

StubPaper::StubPaper(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    connect(this, &StubPaper::changed, this, [this] { update(); });
}

void StubPaper::ensureShadow()
{
    const QSizeF size(m_stubWidth, m_stubHeight);
    if (m_shadowFor == size && !m_shadow.isNull())
        return;
    ++m_shadowBuilds;
    m_shadowFor = size;
    m_outline = stubOutline(size);
    const QSize canvas(static_cast<int>(std::ceil(size.width() + 2 * m_margin)),
                       static_cast<int>(std::ceil(size.height() + 2 * m_margin)));
    const QPointF origin(m_margin, m_margin);
    const QImage wide = shadowLayer(m_outline, canvas, 8, 12, origin);
    const QImage near = shadowLayer(m_outline, canvas, 2, 3, origin);
    m_shadow = QImage(canvas, QImage::Format_ARGB32_Premultiplied);
    m_shadow.fill(Qt::transparent);
    QPainter p(&m_shadow);
    for (const auto& [layer, tint] : {std::pair{&wide, 0x99}, std::pair{&near, 0x66}}) {
        QImage coloured(canvas, QImage::Format_ARGB32_Premultiplied);
        coloured.fill(QColor(0, 0, 0, tint));
        QPainter mask(&coloured);
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        mask.drawImage(0, 0, *layer);
        mask.end();
        p.drawImage(0, 0, coloured);
    }
}

void StubPaper::paint(QPainter* painter)
{
    ensureShadow();
    painter->drawImage(QPointF(0, 0), m_shadow);
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(m_margin, m_margin);
    painter->setClipPath(m_outline);
    const qreal w = m_stubWidth;
    const qreal h = m_stubHeight;
    QLinearGradient paper(0, 0, w, h);
    paper.setColorAt(0, QColor::fromRgba(0xFFF4E9D8));
    paper.setColorAt(1, QColor::fromRgba(0xFFECDDC5));
    painter->fillRect(QRectF(0, 0, w, h), paper);
    const qreal scale = w / kDesignWidth;
    QLinearGradient strip(0, 0, 0, h);
    strip.setColorAt(0, m_stripTop);
    strip.setColorAt(0.5, m_stripMiddle);
    strip.setColorAt(1, m_stripBottom);
    painter->fillRect(QRectF(w - kStripWidth * scale, 0, kStripWidth * scale, h), strip);
    QPen dash(QColor::fromRgba(0xFFD2BE9F), 2, Qt::SolidLine, Qt::RoundCap);
    painter->setPen(dash);
    for (const qreal x : kPerforations) {
        for (const auto& [top, bottom] : stubDashes(h))
            painter->drawLine(QPointF(x * scale + 1, top), QPointF(x * scale + 1, bottom));
    }
}

void StubCardBackdrop::paint(QPainter* painter)
{
    const qreal w = width();
    const qreal h = height();
    const qreal shorter = std::min(w, h);
    painter->fillRect(QRectF(0, 0, w, h), QColor::fromRgba(0xFF0B0809));
    // Glow centres in the card's alignment units: -1 one edge, +1 the other.
    auto glow = [&](qreal ax, qreal ay, qreal radius, QRgb inner, QRgb outer) {
        QRadialGradient g(QPointF((ax + 1) / 2 * w, (ay + 1) / 2 * h), radius * shorter);
        g.setColorAt(0, QColor::fromRgba(inner));
        g.setColorAt(1, QColor::fromRgba(outer));
        painter->fillRect(QRectF(0, 0, w, h), g);
    };
    glow(0.9, -1.1, 1.3, 0x55FFB53D, 0x00FFB53D);
    glow(-1.1, 1.2, 1.1, 0x33FF4F9A, 0x00FF4F9A);
}

} // namespace ombla::keepsakes
