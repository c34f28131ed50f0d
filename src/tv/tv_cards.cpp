/*
 * Draws a progress bar as a track node that owns one child node for the fill. The setters, a
 * geometry change and a palette change only request an update; updatePaintNode then builds or
 * reuses the nodes from the current values. Without a radius the nodes are plain rectangles, with
 * one they are strips cut from the parent's rounded outline. The two kinds are told apart by a
 * dynamic cast, so going from one to the other replaces the pair.
 */
#include "tv/tv_cards.h"

#include "core/rounded_box.h"
#include "core/theme.h"

#include <QQuickWindow>
#include <QSGFlatColorMaterial>
#include <QSGGeometryNode>
#include <QSGRectangleNode>

#include <algorithm>

namespace ombla {

namespace {

constexpr QRgb kTrack = 0x66000000;

// Tells the bars of a new look; one for all of them.
ThemeBridge& paletteNotices()
{
    // Never deleted, so bars destroyed late in the shutdown still find the object they are
    // connected to.
    static auto* bridge = new ThemeBridge;
    return *bridge;
}

// One colour over some spans.
class SpansNode : public QSGGeometryNode
{
public:
    SpansNode() : m_geometry(QSGGeometry::defaultAttributes_Point2D(), 0)
    {
        // Geometry and material are members and the node's ownership flags stay unset, so the base
        // class does not try to delete them.
        setGeometry(&m_geometry);
        setMaterial(&m_material);
    }

    void set(const QList<RoundedSpan>& spans, const QColor& color)
    {
        setSpanStrip(&m_geometry, spans);
        m_material.setColor(color);
        markDirty(DirtyGeometry | DirtyMaterial);
    }

private:
    QSGGeometry m_geometry;
    QSGFlatColorMaterial m_material;
};

} // namespace

TvProgressBar::TvProgressBar(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    setImplicitHeight(8);
    connect(&paletteNotices(), &ThemeBridge::paletteChanged, this, &QQuickItem::update);
}

void TvProgressBar::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    Q_EMIT radiusChanged();
    update();
}

void TvProgressBar::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    update();
}

void TvProgressBar::setProgress(qreal progress)
{
    if (m_progress == progress)
        return;
    m_progress = progress;
    Q_EMIT progressChanged();
    update();
}

QSGNode* TvProgressBar::updatePaintNode(QSGNode* old, UpdatePaintNodeData*)
{
    // Deleting the track also deletes its child, and returning null tells the scene graph that the
    // old node is gone.
    if (m_progress <= 0 || width() <= 0 || height() <= 0 || !window()) {
        delete old;
        return nullptr;
    }
    if (m_radius > 0)
        return _roundedNode(old);
    auto* track = dynamic_cast<QSGRectangleNode*>(old);
    if (!track) {
        delete old;
        track = window()->createRectangleNode();
        track->setColor(QColor::fromRgba(kTrack));
        track->appendChildNode(window()->createRectangleNode());
    }
    track->setRect(0, 0, width(), height());
    auto* fill = static_cast<QSGRectangleNode*>(track->firstChild());
    // Progress above 1 is capped: at a width of 200, 0.25 fills 50 and 1.3 fills 200.
    fill->setRect(0, 0, width() * std::min<qreal>(1, m_progress), height());
    fill->setColor(LookColor(7));
    return track;
}

QSGNode* TvProgressBar::_roundedNode(QSGNode* old)
{
    auto* track = dynamic_cast<SpansNode*>(old);
    if (!track) {
        delete old;
        track = new SpansNode;
        track->appendChildNode(new SpansNode);
    }
    // The parent's rounded box, where this bar lies in it.
    const QQuickItem* parent = parentItem();
    // The box is in the bar's own coordinates: a bar at y 162 in a 300 by 170 parent sees the box
    // start at y -162.
    const QRectF box = parent ? QRectF(-x(), -y(), parent->width(), parent->height())
                              : QRectF(0, 0, width(), height());
    const QList<RoundedSpan> outline = roundedOutline(box, m_radius);
    const QRectF bar(0, 0, width(), height());
    track->set(cutToRect(outline, bar), QColor::fromRgba(kTrack));
    static_cast<SpansNode*>(track->firstChild())
        ->set(cutToRect(outline, QRectF(0, 0, width() * std::min<qreal>(1, m_progress), height())),
              LookColor(7));
    return track;
}

} // namespace ombla

#include "moc_tv_cards.cpp"
