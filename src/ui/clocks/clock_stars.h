#pragma once

#include "ui/clocks/clock_rules.h"

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace ombla {

// The night sky of a clock card: the seeded stars, each pulsing with its
// own phase at animation value t. It takes no pointer input.
class ClockStarsPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int count READ count WRITE setCount NOTIFY starsChanged)
    Q_PROPERTY(int seed READ seed WRITE setSeed NOTIFY starsChanged)
    Q_PROPERTY(qreal t READ t WRITE setT NOTIFY tChanged)
public:
    explicit ClockStarsPainter(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    int count() const { return m_count; }
    void setCount(int count);
    int seed() const { return m_seed; }
    void setSeed(int seed);
    qreal t() const { return m_t; }
    void setT(qreal t);

Q_SIGNALS:
    void starsChanged();
    void tChanged();

private:
    int m_count = 28;
    int m_seed = 7;
    qreal m_t = 0;
    QList<Star> m_stars = starField(28, 7);
};

} // namespace ombla
