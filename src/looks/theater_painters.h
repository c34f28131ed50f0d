#pragma once

// The drawings of the theater itself: the curtain with its scalloped
// valance, the field of stars and the plush cinema seat. Each is a painted
// item whose inputs are properties; the static paint functions draw the
// same picture onto any painter (tests draw into images).

#include "looks/theater_theme.h"

#include <QQuickPaintedItem>
#include <QtQml/qqmlregistration.h>

namespace ombla {

// A property value change that needs a redraw: NaN never equals anything.
inline bool drawingInputDiffers(qreal a, qreal b)
{
    return !(a == b);
}

class CurtainPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    // The theme's id; an unknown id draws the first theme.
    Q_PROPERTY(QString theme READ themeId WRITE setThemeId NOTIFY changed)
    Q_PROPERTY(qreal closed READ closed WRITE setClosed NOTIFY changed)
    Q_PROPERTY(qreal lift READ lift WRITE setLift NOTIFY changed)
    Q_PROPERTY(qreal tie READ tie WRITE setTie NOTIFY changed)
public:
    explicit CurtainPainter(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    // The scallops of a valance this wide, and the bulbs of its marquee.
    static int scallopCount(qreal width);
    static int bulbCount(qreal width);
    static bool hasTieBack(qreal drapeWidth, qreal tie) { return tie > 0.05 && drapeWidth > 30; }
    static void paint(QPainter& p, QSizeF size, const TheaterTheme& theme, qreal closed, qreal lift,
                      qreal tie);

    QString themeId() const { return m_themeId; }
    void setThemeId(const QString& id);
    qreal closed() const { return m_closed; }
    void setClosed(qreal v);
    qreal lift() const { return m_lift; }
    void setLift(qreal v);
    qreal tie() const { return m_tie; }
    void setTie(qreal v);

Q_SIGNALS:
    void changed();

private:
    QString m_themeId;
    const TheaterTheme* m_theme;
    qreal m_closed = 1;
    qreal m_lift = 0;
    qreal m_tie = 0;
};

class StarsPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int seed READ seed WRITE setSeed NOTIFY changed)
    Q_PROPERTY(qreal density READ density WRITE setDensity NOTIFY changed)
public:
    static constexpr int kMaxStars = 400;

    explicit StarsPainter(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;

    // W × H / 9000 × density, within 0..400, truncated.
    static int starCount(QSizeF size, qreal density);
    static void paint(QPainter& p, QSizeF size, int seed, qreal density);

    int seed() const { return m_seed; }
    void setSeed(int seed);
    qreal density() const { return m_density; }
    void setDensity(qreal density);

Q_SIGNALS:
    void changed();

private:
    int m_seed = 7;
    qreal m_density = 1;
};

class PlushSeatPainter : public QQuickPaintedItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal glow READ glow WRITE setGlow NOTIFY changed)
    // The theme whose seat palette to use; empty or unknown: the default seats.
    Q_PROPERTY(QString theme READ themeId WRITE setThemeId NOTIFY changed)
public:
    explicit PlushSeatPainter(QQuickItem* parent = nullptr);
    void paint(QPainter* painter) override;
    static void paint(QPainter& p, QSizeF size, const SeatPalette& palette, qreal glow);

    qreal glow() const { return m_glow; }
    void setGlow(qreal glow);
    QString themeId() const { return m_themeId; }
    void setThemeId(const QString& id);

Q_SIGNALS:
    void changed();

private:
    qreal m_glow = 0;
    QString m_themeId;
    const SeatPalette* m_palette;
};

} // namespace ombla
