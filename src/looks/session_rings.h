#pragma once

// Small drawings of a watch-together session: the rewind swirl, the ring of
// the intermission card, the countdown ring and the presence dot. Each is
// stateless; the views animate their inputs.

#include "looks/theater_theme.h"

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace ombla {

// Angles are radians clockwise from the positive x axis (y down); −π/2 is
// twelve o'clock. Adds to path an arc of the circle (c, r) from start,
// sweeping sweep clockwise.
void addClockwiseArc(QPainterPath& path, QPointF c, qreal r, qreal start, qreal sweep);

class SwirlPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal t READ t WRITE setT NOTIFY changed)
public:
    explicit SwirlPainter(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    // The start angle of arc i (0 inner to 2 outer) at progress t.
    static qreal startAngle(int i, qreal t);
    static void paint(QPainter& p, QSizeF size, qreal t);
    qreal t() const { return m_t; }
    void setT(qreal t);

Q_SIGNALS:
    void changed();

private:
    qreal m_t = 0;
};

class TimerRing : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal fraction READ fraction WRITE setFraction NOTIFY changed)
    // The ring's width and how far its middle line sits inside the edge:
    // the intermission card's big ring by default.
    Q_PROPERTY(qreal stroke READ stroke WRITE setStroke NOTIFY changed)
    Q_PROPERTY(qreal inset READ inset WRITE setInset NOTIFY changed)
public:
    explicit TimerRing(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    static void paint(QPainter& p, QSizeF size, qreal fraction, qreal stroke = 10, qreal inset = 8);
    qreal fraction() const { return m_fraction; }
    void setFraction(qreal fraction);
    qreal stroke() const { return m_stroke; }
    void setStroke(qreal stroke);
    qreal inset() const { return m_inset; }
    void setInset(qreal inset);

Q_SIGNALS:
    void changed();

private:
    qreal m_fraction = 0;
    qreal m_stroke = 10;
    qreal m_inset = 8;
};

class RingPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress NOTIFY changed)
    // The theme's id; empty or unknown: the colours of a session without one.
    Q_PROPERTY(QString theme READ themeId WRITE setThemeId NOTIFY changed)
public:
    explicit RingPainter(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    // The eased share of the ring drawn for a progress (clamped to 0..1).
    static qreal eased(qreal progress);
    // Where the head sits for a progress, on a drawing of this size.
    static QPointF headAt(QSizeF size, qreal progress);
    static void paint(QPainter& p, QSizeF size, qreal progress, const TheaterTheme* theme);
    qreal progress() const { return m_progress; }
    void setProgress(qreal progress);
    QString themeId() const { return m_themeId; }
    void setThemeId(const QString& id);

Q_SIGNALS:
    void changed();

private:
    qreal m_progress = 0;
    QString m_themeId;
    const TheaterTheme* m_theme = nullptr;
};

class DotPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool online READ online WRITE setOnline NOTIFY changed)
    Q_PROPERTY(qreal pulse READ pulse WRITE setPulse NOTIFY changed)
public:
    static constexpr QRgb kOnline = 0xFF6FF0D2;
    static constexpr QRgb kOffline = 0xFF6B6B6B;

    explicit DotPainter(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    // ring: the darkest background shade of the look, around the dot.
    static void paint(QPainter& p, QSizeF size, bool online, qreal pulse, QColor ring);
    bool online() const { return m_online; }
    void setOnline(bool online);
    qreal pulse() const { return m_pulse; }
    void setPulse(qreal pulse);

Q_SIGNALS:
    void changed();

private:
    bool m_online = false;
    qreal m_pulse = 0;
};

} // namespace ombla
