#pragma once

// The two painted pieces of tonight's reel: the pointer above the centre
// poster, and the burst of paper strips and hearts when a spin lands. Both
// take what they draw as properties, so a view (or a test) drives them.

#include "ui/tonight/tonight_reel.h"

#include <QColor>
#include <QMetaType>
#include <QPointer>
#include <QQuickPaintedItem>
#include <QSGGeometry>
#include <QSGTextureProvider>
#include <QtQml/qqmlregistration.h>

#include <array>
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
    // Counted by paint() on the render thread; m_paints follows it on the
    // item's thread.
    int m_painting = 0;
};

// One piece of confetti as the scene graph draws it: its outline about its
// centre at its own size, each point with its outward normal, so a rim a
// pixel wide can fade its edge to nothing (as a painter's antialiasing
// does) without a texture.
struct ConfettiOutline
{
    std::vector<QPointF> points;
    std::vector<QPointF> normals;
};
// A paper strip (size wide, 0.45 of it tall, corners of radius 1.5) or a
// heart of 1.3 sizes; clockwise on the screen, and every point in
// sight of the centre, so a fan from the centre fills it.
ConfettiOutline confettiOutline(const ReelParticle& p);

// The burst at flourish progress t as coloured triangles: per piece shown,
// its centre, its outline moved in by half the rim (its colour) and out by
// half (transparent), all turned and placed; colours premultiplied.
struct ConfettiMesh
{
    std::vector<QSGGeometry::ColoredPoint2D> vertices;
    std::vector<quint16> indices;
    int pieces = 0;
};
// The five colours a piece's colour index picks from, the accent first.
using ConfettiColours = std::array<QColor, 5>;
ConfettiColours confettiColours(const QColor& accent);
void buildConfettiMesh(ConfettiMesh& out, const std::vector<ReelParticle>& particles,
                       const std::vector<ConfettiOutline>& outlines, double t, double posterHeight,
                       QPointF centre, const ConfettiColours& colours, double rim);

// The burst over the reel area, from its centre, at flourish progress
// `progress`; nothing outside 0 < progress < 1. The pieces are triangles
// of one scene-graph node: no texture the size of the area to clear, paint
// and upload on every frame of the flourish, and nothing painted on the
// render thread.
class TonightReelConfetti : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(qreal progress READ progress WRITE setProgress NOTIFY progressChanged)
    // A ReelBurst.
    Q_PROPERTY(QVariant burst READ burst WRITE setBurst NOTIFY burstChanged)
    Q_PROPERTY(qreal posterHeight READ posterHeight WRITE setPosterHeight NOTIFY changed)
    Q_PROPERTY(QColor accent READ accent WRITE setAccent NOTIFY changed)
    // How many times its pieces were laid out for a frame.
    Q_PROPERTY(int paints READ paints NOTIFY painted)
    // Pieces drawn by the last of those.
    Q_PROPERTY(int drawn READ drawn NOTIFY painted)
public:
    explicit TonightReelConfetti(QQuickItem* parent = nullptr);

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

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    qreal m_progress = 0;
    ReelBurst m_burst;
    std::vector<ConfettiOutline> m_outlines;
    qreal m_posterHeight = 0;
    QColor m_accent{0xFF, 0x5A, 0x36};
    int m_paints = 0;
    int m_drawn = 0;
    // Read and written by updatePaintNode only (while the item's thread
    // waits for the frame's synchronising).
    ConfettiMesh m_mesh;
    int m_laidOut = 0;
};

// Shows the texture another item provides (a ShaderEffectSource, or an
// item with a layer) over its own box: a reel slot showing its title's face
// that was drawn once for the whole reel. Unlike a ShaderEffect, which in
// Qt 6.4 keeps the first provider it drew, it follows `source` when the
// slot takes another title.
class TonightReelFaceView : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QQuickItem* source READ source WRITE setSource NOTIFY sourceChanged)
public:
    explicit TonightReelFaceView(QQuickItem* parent = nullptr);

    QQuickItem* source() const { return m_source; }
    void setSource(QQuickItem* source);

Q_SIGNALS:
    void sourceChanged();

protected:
    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override;

private:
    QPointer<QQuickItem> m_source;
    // The provider the node follows (render thread only).
    QPointer<QSGTextureProvider> m_provider;
};

} // namespace ombla

Q_DECLARE_METATYPE(ombla::ReelBurst)
