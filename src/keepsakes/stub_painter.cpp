/*
 * Paints the pictures that make up a ticket stub and serves them by image id. An id spells out the
 * numbers and colours of one picture; requestImage splits it, checks the parts and calls the
 * matching painter. The paper is built in a fixed order: the shadow first, then, clipped to the
 * notched outline, the gradient, the strip and the dashes. Blurred shadows sit in a process-wide
 * list behind a lock, since image requests can come from more than one thread. The card backdrop
 * paints straight to its item and uses none of this.
 */
#include "keepsakes/stub_painter.h"

#include <QMutex>
#include <QPainter>
#include <QRadialGradient>

#include <atomic>
#include <cmath>
#include <utility>
#include <vector>

namespace ombla::keepsakes {

namespace {

// The horizontal positions and the strip width below are for a stub this wide and are multiplied
// by width / 520. Corner and notch radii and the dash lengths are not scaled.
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
    // One pass averages along rows or along columns. A row pass followed by a column pass amounts
    // to a square box, at a cost that does not grow with the radius.
    auto pass = [&](bool horizontal) {
        const int outer = horizontal ? h : w;
        const int inner = horizontal ? w : h;
        for (int o = 0; o < outer; ++o) {
            auto at = [&](int i) -> uchar& {
                const int x = horizontal ? i : o;
                const int y = horizontal ? o : i;
                return image.scanLine(y)[x];
            };
            // The line is copied first because at(i) overwrites pixels whose old values the
            // running sum still has to subtract.
            for (int i = 0; i < inner; ++i)
                line[static_cast<std::size_t>(i)] = at(i);
            int sum = 0;
            // The window around pixel 0. Positions outside the line count as 0, so the alpha fades
            // out towards the picture's edges.
            for (int i = -radius; i <= radius; ++i)
                sum += (i >= 0 && i < inner) ? line[static_cast<std::size_t>(i)] : 0;
            const int span = 2 * radius + 1;
            for (int i = 0; i < inner; ++i) {
                // The divisor stays the full span at the edges too, so the result is at most 255
                // and fits the byte.
                at(i) = static_cast<uchar>(sum / span);
                const int add = i + radius + 1;
                const int drop = i - radius;
                // Slides the window one pixel on. With radius 2, going from i = 5 to 6 adds pixel
                // 8 and drops pixel 3.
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
    // Box width for three passes. Sigma 12 gives sqrt(577), rounded to 24, so radius 12 and 25
    // pixels averaged; sigma 3 gives 6, so radius 3 and 7 pixels.
    const int box = static_cast<int>(std::lround(std::sqrt(12.0 * sigma * sigma / 3 + 1)));
    for (int i = 0; i < 3; ++i)
        boxBlurAlpha(image, box / 2);
}

QImage shadowLayer(const QPainterPath& outline, const QSize& size, qreal dy, qreal sigma,
                   QPointF origin)
{
    // One byte per pixel: boxBlurAlpha indexes a scan line directly by x and relies on this
    // format.
    QImage alpha(size, QImage::Format_Alpha8);
    alpha.fill(0);
    {
        // The block ends the painter before the blur starts writing to the same pixels.
        QPainter p(&alpha);
        p.setRenderHint(QPainter::Antialiasing);
        p.translate(origin + QPointF(0, dy));
        p.fillPath(outline, Qt::black);
    }
    gaussianAlpha(alpha, sigma);
    return alpha;
}

// Strip colours and picture scale are not part of the key, so stubs that differ only in those
// share one shadow.
struct ShadowKey
{
    QSizeF stub;
    qreal margin;
    bool operator==(const ShadowKey&) const = default;
};

QMutex g_shadowLock;
QList<QPair<ShadowKey, QImage>> g_shadows;
std::atomic<int> g_shadowBuilds{0};

// Both shadows of a stub of this size, `margin` inside, at one pixel per
// logical pixel: soft as they are, they lose nothing when a picture draws
// them larger, and the blur costs a quarter of what it would at twice the
// size. Kept for the process: a scrapbook has one size, the dialog another.
QImage stubShadow(const QSizeF& stub, qreal margin)
{
    const ShadowKey key{stub, margin};
    // Held through the lookup and the build. A second thread that wants the same size waits, then
    // finds the finished entry instead of blurring again.
    QMutexLocker locked(&g_shadowLock);
    for (const auto& [k, image] : std::as_const(g_shadows)) {
        // A hit does not move the entry, so the oldest one is the first built, not the least
        // recently used.
        if (k == key)
            return image;
    }
    ++g_shadowBuilds;
    const QPainterPath outline = stubOutline(stub);
    const QSize canvas(static_cast<int>(std::ceil(stub.width() + 2 * margin)),
                       static_cast<int>(std::ceil(stub.height() + 2 * margin)));
    const QPointF origin(margin, margin);
    const QImage wide = shadowLayer(outline, canvas, 8, 12, origin);
    const QImage near = shadowLayer(outline, canvas, 2, 3, origin);
    QImage shadow(canvas, QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    QPainter p(&shadow);
    // The wide shadow peaks at 0x99, 60 percent black, and the near one at 0x66, 40 percent.
    for (const auto& [layer, tint] : {std::pair{&wide, 0x99}, std::pair{&near, 0x66}}) {
        QImage coloured(canvas, QImage::Format_ARGB32_Premultiplied);
        coloured.fill(QColor(0, 0, 0, tint));
        QPainter mask(&coloured);
        // DestinationIn multiplies the even fill by the layer's alpha: 0x99 under an alpha of 128
        // ends at about 0x4D.
        mask.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        mask.drawImage(0, 0, *layer);
        mask.end();
        p.drawImage(0, 0, coloured);
    }
    p.end();
    // A handful of sizes at most; the oldest goes first beyond that.
    if (g_shadows.size() >= 8)
        g_shadows.removeFirst();
    g_shadows.append({key, shadow});
    return shadow;
}

QImage canvasFor(const QSizeF& logical, qreal scale)
{
    // Rounded up so that a fractional size keeps its last partial pixel: 100.3 at scale 2 needs
    // 201 pixels.
    QImage image(static_cast<int>(std::ceil(logical.width() * scale)),
                 static_cast<int>(std::ceil(logical.height() * scale)),
                 QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    return image;
}

void fillPaper(QPainter& painter, const QSizeF& stub, const QRectF& area)
{
    // The gradient spans the whole stub whatever the area, so a small area gets the same colours
    // the full paper has at that place. The poster corners depend on this.
    QLinearGradient paper(0, 0, stub.width(), stub.height());
    paper.setColorAt(0, QColor::fromRgba(0xFFF4E9D8));
    paper.setColorAt(1, QColor::fromRgba(0xFFECDDC5));
    painter.fillRect(area, paper);
}

QString colorPart(const QColor& c)
{
    // An alpha below 0x10 would print fewer than eight digits, and readColor accepts exactly
    // eight.
    return QString::number(c.rgba(), 16).rightJustified(8, QLatin1Char('0'));
}

std::optional<QColor> readColor(const QString& part)
{
    bool ok = false;
    const uint argb = part.toUInt(&ok, 16);
    if (!ok || part.size() != 8)
        return std::nullopt;
    return QColor::fromRgba(argb);
}

// The numbers of an id after its kind; none when one does not read.
std::optional<QList<qreal>> readNumbers(const QStringList& parts, qsizetype from, qsizetype count)
{
    if (parts.size() < from + count)
        return std::nullopt;
    QList<qreal> out;
    for (qsizetype i = from; i < from + count; ++i) {
        bool ok = false;
        const qreal v = parts[i].toDouble(&ok);
        if (!ok || !std::isfinite(v) || v < 0 || v > 4096)
            return std::nullopt;
        out.append(v);
    }
    return out;
}

} // namespace

QPainterPath stubOutline(const QSizeF& size)
{
    QPainterPath body;
    body.addRoundedRect(QRectF(QPointF(0, 0), size), 10, 10);
    QPainterPath notches;
    for (const qreal x : kNotches) {
        // Each circle is centred on an edge, so subtracting it leaves a half-round bite. At full
        // width the centres are at x = 151 and 459, while the dashes run at 151 and 457 and the
        // strip starts at 458.
        for (const qreal y : {0.0, size.height()})
            notches.addEllipse(QPointF(size.width() / kDesignWidth * x + 1, y), 9, 9);
    }
    return body.subtracted(notches);
}

QList<QPair<qreal, qreal>> stubDashes(qreal height)
{
    QList<QPair<qreal, qreal>> out;
    // For height 224 the starts run from 14 to 203, which makes 22 dashes; 212 is no longer below
    // 212. A height of 26 or less gives none.
    for (qreal y = 14; y < height - 12; y += 9)
        out.append({y, y + 4});
    return out;
}

int stubShadowBuilds()
{
    return g_shadowBuilds.load();
}

QImage stubPaperPicture(const StubPaperSpec& spec, qreal scale)
{
    const qreal m = spec.margin;
    const qreal w = spec.stub.width();
    const qreal h = spec.stub.height();
    QImage picture = canvasFor(QSizeF(w + 2 * m, h + 2 * m), scale);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.scale(scale, scale);
    // Drawn before the clip is set, because the visible part of the shadow lies outside the
    // outline. The smooth transform enlarges it from one pixel per unit.
    painter.drawImage(QRectF(0, 0, w + 2 * m, h + 2 * m), stubShadow(spec.stub, m));
    // From here on the origin is the stub's own corner, as the outline and the gradient expect.
    painter.translate(m, m);
    painter.setClipPath(stubOutline(spec.stub));
    fillPaper(painter, spec.stub, QRectF(0, 0, w, h));
    const qreal ratio = w / kDesignWidth;
    QLinearGradient strip(0, 0, 0, h);
    strip.setColorAt(0, spec.stripTop);
    strip.setColorAt(0.5, spec.stripMiddle);
    strip.setColorAt(1, spec.stripBottom);
    painter.fillRect(QRectF(w - kStripWidth * ratio, 0, kStripWidth * ratio, h), strip);
    // The round caps add 1 at both ends, so a dash from 14 to 18 covers 13 to 19 and the gap to
    // the next is 3.
    painter.setPen(QPen(QColor::fromRgba(0xFFD2BE9F), 2, Qt::SolidLine, Qt::RoundCap));
    for (const qreal x : kPerforations) {
        for (const auto& [top, bottom] : stubDashes(h))
            painter.drawLine(QPointF(x * ratio + 1, top), QPointF(x * ratio + 1, bottom));
    }
    return picture;
}

QImage stubPosterCorners(const QSizeF& stub, const QRectF& poster, qreal radius, qreal scale)
{
    QImage picture = canvasFor(poster.size(), scale);
    QPainter painter(&picture);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.scale(scale, scale);
    // In the stub's coordinates, so the paper's gradient runs on unbroken.
    painter.translate(-poster.topLeft());
    QPainterPath outside;
    outside.addRect(poster);
    QPainterPath rounded;
    rounded.addRoundedRect(poster, radius, radius);
    // The box minus the rounded box leaves just the corner pieces; the rest of the picture stays
    // transparent.
    painter.setClipPath(outside.subtracted(rounded));
    fillPaper(painter, stub, poster);
    return picture;
}

QString stubPaperId(const StubPaperSpec& spec)
{
    // requestImage reads the parts back by position, so a change of order or number here must be
    // made there too. The scale is not in the id.
    return QStringLiteral("paper/%1/%2/%3/%4/%5/%6")
        .arg(spec.stub.width())
        .arg(spec.stub.height())
        .arg(spec.margin)
        .arg(colorPart(spec.stripTop), colorPart(spec.stripMiddle), colorPart(spec.stripBottom));
}

QString stubPosterCornersId(const QSizeF& stub, const QRectF& poster, qreal radius)
{
    return QStringLiteral("corners/%1/%2/%3/%4/%5/%6/%7")
        .arg(stub.width())
        .arg(stub.height())
        .arg(poster.x())
        .arg(poster.y())
        .arg(poster.width())
        .arg(poster.height())
        .arg(radius);
}

// The requested size is ignored: the id alone decides the picture, drawn at the default scale. An
// id that fails a check gives a null image and a size of 0 by 0.
QImage StubPaperImages::requestImage(const QString& id, QSize* size, const QSize&)
{
    const QStringList parts = id.split(QLatin1Char('/'));
    QImage picture;
    // The counts include the kind itself: one word and six values here, one word and seven numbers
    // for the corners.
    if (parts.value(0) == QLatin1String("paper") && parts.size() == 7) {
        const auto numbers = readNumbers(parts, 1, 3);
        const auto top = readColor(parts[4]);
        const auto middle = readColor(parts[5]);
        const auto bottom = readColor(parts[6]);
        if (numbers && top && middle && bottom)
            picture = stubPaperPicture(
                {QSizeF((*numbers)[0], (*numbers)[1]), (*numbers)[2], *top, *middle, *bottom});
    } else if (parts.value(0) == QLatin1String("corners") && parts.size() == 8) {
        if (const auto n = readNumbers(parts, 1, 7))
            picture = stubPosterCorners(QSizeF((*n)[0], (*n)[1]),
                                        QRectF((*n)[2], (*n)[3], (*n)[4], (*n)[5]), (*n)[6]);
    }
    if (size)
        *size = picture.size();
    return picture;
}

void StubCardBackdrop::paint(QPainter* painter)
{
    const qreal w = width();
    const qreal h = height();
    const qreal shorter = std::min(w, h);
    painter->fillRect(QRectF(0, 0, w, h), QColor::fromRgba(0xFF0B0809));
    // Glow centres in the card's alignment units: -1 one edge, +1 the other.
    auto glow = [&](qreal ax, qreal ay, qreal radius, QRgb inner, QRgb outer) {
        // Maps -1..1 to 0..width or height. On a 400 by 300 card the first glow is centred at
        // (380, -15), just above the top edge, with radius 1.3 * 300 = 390.
        QRadialGradient g(QPointF((ax + 1) / 2 * w, (ay + 1) / 2 * h), radius * shorter);
        g.setColorAt(0, QColor::fromRgba(inner));
        g.setColorAt(1, QColor::fromRgba(outer));
        painter->fillRect(QRectF(0, 0, w, h), g);
    };
    // Inner and outer share one colour and differ in alpha alone, so a glow fades out without
    // changing hue.
    glow(0.9, -1.1, 1.3, 0x55FFB53D, 0x00FFB53D);
    glow(-1.1, 1.2, 1.1, 0x33FF4F9A, 0x00FF4F9A);
}

} // namespace ombla::keepsakes
