/*
 * Draws a set of white dots whose layout is rebuilt from count and seed, while a change of t only
 * repaints the same dots at new opacities.
 */
#include "ui/clocks/clock_stars.h"

#include <QPainter>

namespace ombla {

ClockStarsPainter::ClockStarsPainter(QQuickItem* parent) : QQuickPaintedItem(parent)
{
    setAntialiasing(true);
    setAcceptedMouseButtons(Qt::NoButton);
}

void ClockStarsPainter::paint(QPainter* painter)
{
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setPen(Qt::NoPen);
    const qreal w = width();
    const qreal h = height();
    for (const Star& s : m_stars) {
        painter->setOpacity(starOpacity(s, m_t));
        painter->setBrush(Qt::white);
        // Positions scale with the item but the radius does not: x 0.5 and y 0.25 on a 200 by 80
        // item centre the star at (100, 20).
        painter->drawEllipse(QPointF(s.x * w, s.y * h), s.radius, s.radius);
    }
}

void ClockStarsPainter::setCount(int count)
{
    if (count == m_count)
        return;
    m_count = count;
    m_stars = starField(m_count, quint64(m_seed));
    emit starsChanged();
    update();
}

void ClockStarsPainter::setSeed(int seed)
{
    if (seed == m_seed)
        return;
    m_seed = seed;
    m_stars = starField(m_count, quint64(m_seed));
    emit starsChanged();
    update();
}

void ClockStarsPainter::setT(qreal t)
{
    if (qFuzzyCompare(t, m_t))
        return;
    m_t = t;
    emit tChanged();
    update();
}

} // namespace ombla

#include "moc_clock_stars.cpp"
