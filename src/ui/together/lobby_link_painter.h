#pragma once

// The dotted link between the two seats of a lobby: nine white dots on the
// middle line, the centre left free for the heart; while both people have
// joined a bright dot runs along it once per cycle.

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace ombla {

class LobbyLinkPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal phase READ phase WRITE setPhase NOTIFY changed)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY changed)
public:
    static constexpr int kDots = 9;
    static constexpr qreal kRadius = 2.2;
    static constexpr qreal kHeartGap = 16;

    explicit LobbyLinkPainter(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    static void paint(QPainter& p, QSizeF size, qreal phase, bool active);

    // Where dot i sits, and whether it is drawn at all on this width.
    static qreal dotX(int i, qreal width);
    static bool dotShown(int i, qreal width);
    // The dot's opacity, 0..0.9.
    static qreal dotAlpha(int i, qreal phase, bool active);

    qreal phase() const { return m_phase; }
    void setPhase(qreal phase);
    bool active() const { return m_active; }
    void setActive(bool active);

Q_SIGNALS:
    void changed();

private:
    qreal m_phase = 0;
    bool m_active = false;
};

} // namespace ombla
