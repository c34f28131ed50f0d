/*
 * Decides when the beta ribbon may show and paints it. A build-time flag and a count of open
 * player screens are offered through the registry, and the show rule combines the two values it is
 * handed. The painter keeps only a font family and an accent; changing either asks for a repaint,
 * and each paint builds the shadow, band and word anew from the item's size.
 */
#include "ui/beta_ribbon.h"

#include "core/soft_layer.h"

#include <QFontMetricsF>
#include <QImage>
#include <QPainter>

#include <cmath>
#include <vector>

namespace ombla {

bool isBetaBuild()
{
#ifdef OMBLA_BETA_BUILD
    return true;
#else
    return false;
#endif
}

int PlayerOpenNotifier::opened()
{
    const int before = state();
    setState(before + 1);
    return before;
}

int PlayerOpenNotifier::closed()
{
    // An unmatched close at 0 gives 0 again, and the state is then not written at all.
    const int next = std::max(0, state() - 1);
    if (next != state())
        setState(next);
    return next;
}

bool showBetaRibbon(bool betaBuild, int openPlayers)
{
    return betaBuild && openPlayers == 0;
}

namespace {

constexpr qreal kCorner = 13.5;
constexpr qreal kBandThickness = 15;
constexpr qreal kShadowSigma = 2;
constexpr qreal kFontSize = 8.5;
constexpr qreal kLetterSpacing = 1.4;
constexpr QRgb kWordColour = 0xFF0B0809;

} // namespace

BetaRibbonPainter::BetaRibbonPainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void BetaRibbonPainter::setFontFamily(const QString& family)
{
    if (family == m_fontFamily)
        return;
    m_fontFamily = family;
    Q_EMIT fontFamilyChanged();
    update();
}

void BetaRibbonPainter::setAccent(const QColor& accent)
{
    if (accent == m_accent)
        return;
    m_accent = accent;
    Q_EMIT accentChanged();
    update();
}

void BetaRibbonPainter::paint(QPainter* painter)
{
    const qreal w = width();
    painter->save();
    painter->setClipRect(QRectF(0, 0, w, height()));
    painter->setRenderHint(QPainter::Antialiasing);
    painter->translate(w - kCorner, kCorner);
    painter->rotate(45);
    // Centred on the moved origin and twice the item's width, so the upright clip set before the
    // rotation cuts its ends.
    const QRectF band(-w, -kBandThickness / 2, 2 * w, kBandThickness);

    // The shadow: the band in black at 35 %, one pixel lower, blurred.
    const int margin = int(std::ceil(kShadowSigma * 3)) + 1;
    // The margin is 7 (three sigmas of 2, plus 1), room for the blur to spread past the band.
    QImage shadow(int(band.width()) + 2 * margin, int(band.height()) + 2 * margin,
                  QImage::Format_ARGB32_Premultiplied);
    shadow.fill(Qt::transparent);
    {
        QPainter s(&shadow);
        s.fillRect(QRectF(margin, margin, band.width(), band.height()), QColor(0, 0, 0, 89));
    }
    gaussianBlur(shadow, kShadowSigma);
    // The offset is in rotated coordinates: on screen it goes about 0.7 down and 0.7 left.
    painter->drawImage(QPointF(band.left() - margin, band.top() + 1 - margin), shadow);

    QColor fill = m_accent;
    fill.setAlphaF(fill.alphaF() * 0.92);
    painter->fillRect(band, fill);

    QFont font(m_fontFamily);
    font.setPixelSize(100); // scaled below: pixel sizes are whole numbers
    font.setWeight(QFont::ExtraBold);
    const qreal scale = kFontSize / 100;
    // Divided by the scale because painting shrinks it again: 1.4 / 0.085 is about 16.5 here.
    font.setLetterSpacing(QFont::AbsoluteSpacing, kLetterSpacing / scale);
    const QFontMetricsF metrics(font);
    const QString word = QStringLiteral("BETA");
    const qreal textWidth = metrics.horizontalAdvance(word) * scale;
    // A line height of 1.0: the line is exactly the font size tall, with
    // the ascent and descent shared out in their own proportion.
    const qreal textHeight = kFontSize;
    // In units of the 100-pixel font: ascent 90 and descent 30 give 75, about 6.4 once scaled.
    const qreal baseline = metrics.ascent() / (metrics.ascent() + metrics.descent()) * 100;
    painter->setFont(font);
    painter->setPen(QColor::fromRgba(kWordColour));
    // The trailing letter spacing does not count towards the centring.
    painter->translate(-(textWidth - kLetterSpacing) / 2, -textHeight / 2);
    painter->scale(scale, scale);
    painter->drawText(QPointF(0, baseline), word);
    painter->restore();
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<bool> betaBuildProvider("betaBuildProvider",
                                                 [](reg::Ref&) { return isBetaBuild(); });

const reg::StateProvider<PlayerOpenNotifier> playerOpenProvider("playerOpenProvider");

} // namespace ombla

#include "moc_beta_ribbon.cpp"
