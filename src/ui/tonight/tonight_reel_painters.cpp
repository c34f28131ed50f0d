#include "ui/tonight/tonight_reel_painters.h"

#include <QPainter>
#include <QPainterPath>

namespace ombla {

namespace {

bool running(qreal t)
{
    return t > 0.0 && t < 1.0;
}

QPainterPath heart(qreal size)
{
    const qreal x = 1.3 * size / 2.0;
    QPainterPath path(QPointF(0, 0.9 * x));
    path.cubicTo(QPointF(-1.4 * x, -0.1 * x), QPointF(-0.6 * x, -1.2 * x), QPointF(0, -0.45 * x));
    path.cubicTo(QPointF(0.6 * x, -1.2 * x), QPointF(1.4 * x, -0.1 * x), QPointF(0, 0.9 * x));
    path.closeSubpath();
    return path;
}

} // namespace

bool ReelBurst::operator==(const ReelBurst& other) const
{
    if (particles.size() != other.particles.size())
        return false;
    for (size_t i = 0; i < particles.size(); ++i) {
        const ReelParticle& a = particles[i];
        const ReelParticle& b = other.particles[i];
        if (a.angle != b.angle || a.speed != b.speed || a.spin != b.spin || a.size != b.size ||
            a.colour != b.colour || a.heart != b.heart || a.delay != b.delay)
            return false;
    }
    return true;
}

// ---- the pointer -------------------------------------------------------------------------

TonightReelPointer::TonightReelPointer(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setImplicitWidth(kWidth + 2 * kMargin);
    setImplicitHeight(kHeight + 2 * kMargin);
}

void TonightReelPointer::setColor(const QColor& color)
{
    if (color == m_color)
        return;
    m_color = color;
    update();
    Q_EMIT colorChanged();
}

void TonightReelPointer::paint(QPainter* painter)
{
    ++m_paints;
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    // The triangle's top edge lies at the item's top margin, centred.
    const qreal left = (width() - kWidth) / 2.0;
    const qreal top = kMargin;
    const auto triangle = [&](qreal dx, qreal dy, qreal grow) {
        QPainterPath path;
        path.moveTo(left - grow + dx, top - grow + dy);
        path.lineTo(left + kWidth + grow + dx, top - grow + dy);
        path.lineTo(left + kWidth / 2.0 + dx, top + kHeight + grow + dy);
        path.closeSubpath();
        return path;
    };
    // A shadow of a small elevation: a few faint, wider layers below.
    for (int i = 3; i >= 1; --i) {
        painter->setBrush(QColor(0, 0, 0, 40));
        painter->drawPath(triangle(0, 2.0 + i * 0.6, i * 1.2));
    }
    painter->setBrush(m_color);
    painter->drawPath(triangle(0, 0, 0));
    Q_EMIT painted();
}

// ---- the confetti ------------------------------------------------------------------------

TonightReelConfetti::TonightReelConfetti(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

void TonightReelConfetti::setProgress(qreal progress)
{
    if (progress == m_progress)
        return;
    const bool was = running(m_progress);
    m_progress = progress;
    // Once more when the burst ends, to clear it; never while it rests.
    if (was || running(progress))
        update();
    Q_EMIT progressChanged();
}

void TonightReelConfetti::setBurst(const QVariant& burst)
{
    ReelBurst next = burst.canConvert<ReelBurst>() ? burst.value<ReelBurst>() : ReelBurst{};
    if (next == m_burst)
        return;
    m_burst = std::move(next);
    update();
    Q_EMIT burstChanged();
}

void TonightReelConfetti::setPosterHeight(qreal h)
{
    if (h == m_posterHeight)
        return;
    m_posterHeight = h;
    if (running(m_progress))
        update();
    Q_EMIT changed();
}

void TonightReelConfetti::setAccent(const QColor& c)
{
    if (c == m_accent)
        return;
    m_accent = c;
    if (running(m_progress))
        update();
    Q_EMIT changed();
}

QColor TonightReelConfetti::colourOf(int index) const
{
    switch (index) {
    case 0:
        return m_accent;
    case 1:
        return QColor(0xFF, 0xB3, 0xC1);
    case 2:
        return QColor(0xF5, 0xC5, 0x18);
    case 3:
        return QColor(Qt::white);
    default:
        return QColor(0xFF, 0x6F, 0x91);
    }
}

void TonightReelConfetti::paint(QPainter* painter)
{
    ++m_paints;
    m_drawn = 0;
    if (running(m_progress)) {
        painter->setRenderHint(QPainter::Antialiasing);
        painter->setPen(Qt::NoPen);
        const QPointF centre(width() / 2.0, height() / 2.0);
        for (const ReelParticle& p : m_burst.particles) {
            const ReelParticlePlace at = reelParticlePlace(p, m_progress, m_posterHeight);
            if (!at.shown || at.alpha <= 0.0)
                continue;
            ++m_drawn;
            QColor c = colourOf(p.colour);
            c.setAlphaF(c.alphaF() * at.alpha);
            painter->save();
            painter->translate(centre + QPointF(at.x, at.y));
            painter->rotate(at.turn * 180.0 / M_PI);
            painter->setBrush(c);
            if (p.heart)
                painter->drawPath(heart(p.size));
            else
                painter->drawRoundedRect(
                    QRectF(-p.size / 2.0, -0.225 * p.size, p.size, 0.45 * p.size), 1.5, 1.5);
            painter->restore();
        }
    }
    Q_EMIT painted();
}

} // namespace ombla

#include "moc_tonight_reel_painters.cpp"
