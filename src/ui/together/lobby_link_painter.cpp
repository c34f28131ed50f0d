/*
 * Paints a row of dots whose brightness follows a phase set from outside. The static paint() asks
 * dotShown(), dotX() and dotAlpha() about each dot and needs no item, while the override feeds it
 * the item's size and state. The setters repaint on a real change alone.
 */
#include "ui/together/lobby_link_painter.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace ombla {

LobbyLinkPainter::LobbyLinkPainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
}

qreal LobbyLinkPainter::dotX(int i, qreal width)
{
    return (i + 0.5) * width / kDots;
}

bool LobbyLinkPainter::dotShown(int i, qreal width)
{
    // At width 180 the dots are 20 apart and just the centre one is left out; at width 90 they are
    // 10 apart and three go.
    return std::abs(dotX(i, width) - width / 2) >= kHeartGap;
}

qreal LobbyLinkPainter::dotAlpha(int i, qreal phase, bool active)
{
    qreal b = 0.25;
    if (active) {
        // fmod keeps the sign, hence the added 1: dot 0 at phase 0.25 gives -0.25, then 0.75, so b
        // is 0.25.
        qreal m = std::fmod(qreal(i) / kDots - phase, 1.0);
        if (m < 0)
            m += 1;
        b = std::clamp<qreal>(1 - m, 0.2, 1);
    }
    return 0.9 * b;
}

void LobbyLinkPainter::paint(QPainter& p, QSizeF size, qreal phase, bool active)
{
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    const qreal y = size.height() / 2;
    for (int i = 0; i < kDots; ++i) {
        if (!dotShown(i, size.width()))
            continue;
        QColor c(Qt::white);
        c.setAlphaF(float(dotAlpha(i, phase, active)));
        p.setBrush(c);
        p.drawEllipse(QPointF(dotX(i, size.width()), y), kRadius, kRadius);
    }
    p.restore();
}

void LobbyLinkPainter::paint(QPainter* painter)
{
    paint(*painter, size(), m_phase, m_active);
}

void LobbyLinkPainter::setPhase(qreal phase)
{
    if (phase == m_phase)
        return;
    m_phase = phase;
    Q_EMIT changed();
    update();
}

void LobbyLinkPainter::setActive(bool active)
{
    if (active == m_active)
        return;
    m_active = active;
    Q_EMIT changed();
    update();
}

} // namespace ombla

#include "moc_lobby_link_painter.cpp"
