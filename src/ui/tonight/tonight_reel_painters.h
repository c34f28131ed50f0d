#pragma once

// The two painted pieces of tonight's reel: the pointer above the centre
// poster, and the burst of paper strips and hearts when a spin lands. Both
// take what they draw as properties, so a view (or a test) drives them.

#include "ui/tonight/tonight_reel.h"

#include <QColor>
#include <QMetaType>
#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

#include <vector>

namespace ombla {

// The confetti of one landing, made once and handed to the painter.
struct ReelBurst
{
    std::vector<ReelParticle> particles;
    bool operator==(const ReelBurst& other) const;
};

// A downward triangle in the accent colour with a soft shadow. It is drawn
// once: its swing is the item's rotation about its top centre, which moves
// the drawn picture without painting it again.
class TonightReelPointer : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    // How many times it was painted.
    Q_PROPERTY(int paints READ paints NOTIFY painted)
    // The triangle's top edge lies this far below the item's top (the rest
    // is room for the shadow): the point to swing it about.
    Q_PROPERTY(qreal margin READ margin CONSTANT)
public:
    // The triangle, and the room around it for the shadow.
    static constexpr qreal kWidth = 26;
    static constexpr qreal kHeight = 22;
    static constexpr qreal kMargin = 8;

    explicit TonightReelPointer(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    QColor color() const { return m_color; }
    void setColor(const QColor& color);
    int paints() const { return m_paints; }
    qreal margin() const { return kMargin; }

Q_SIGNALS:
    void colorChanged();
    void painted();

private:
    QColor m_color{0xFF, 0x5A, 0x36};
    int m_paints = 0;
};

// The burst over the reel area, from its centre, at flourish progress
// `progress`; nothing outside 0 < progress < 1.
class TonightReelConfetti : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress NOTIFY progressChanged)
    // A ReelBurst.
    Q_PROPERTY(QVariant burst READ burst WRITE setBurst NOTIFY burstChanged)
    Q_PROPERTY(qreal posterHeight READ posterHeight WRITE setPosterHeight NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY changed)
    Q_PROPERTY(int paints READ paints NOTIFY painted)
    // Pieces drawn by the last paint.
    Q_PROPERTY(int drawn READ drawn NOTIFY painted)
public:
    explicit TonightReelConfetti(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);
    QVariant burst() const { return QVariant::fromValue(m_burst); }
    void setBurst(const QVariant& burst);
    qreal posterHeight() const { return m_posterHeight; }
    void setPosterHeight(qreal h);
    QColor accent() const { return m_accent; }
    void setAccent(const QColor& c);
    int paints() const { return m_paints; }
    int drawn() const { return m_drawn; }

Q_SIGNALS:
    void progressChanged();
    void burstChanged();
    void changed();
    void painted();

private:
    QColor colourOf(int index) const;

    qreal m_progress = 0;
    ReelBurst m_burst;
    qreal m_posterHeight = 0;
    QColor m_accent{0xFF, 0x5A, 0x36};
    int m_paints = 0;
    int m_drawn = 0;
};

} // namespace ombla

Q_DECLARE_METATYPE(ombla::ReelBurst)
