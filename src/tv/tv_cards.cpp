#include "tv/tv_cards.h"

#include "core/theme.h"

#include <QQuickWindow>
#include <QSGRectangleNode>

#include <algorithm>

namespace ombla {

namespace {

constexpr QRgb kTrack = 0x66000000;

// Tells the bars of a new look; one for all of them.
ThemeBridge& paletteNotices()
{
    static auto* bridge = new ThemeBridge;
    return *bridge;
}

} // namespace

TvProgressBar::TvProgressBar(QQuickItem* parent) : QQuickItem(parent)
{
    setFlag(ItemHasContents, true);
    setImplicitHeight(8);
    connect(&paletteNotices(), &ThemeBridge::paletteChanged, this, &QQuickItem::update);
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
    if (m_progress <= 0 || width() <= 0 || height() <= 0 || !window()) {
        delete old;
        return nullptr;
    }
    auto* track = static_cast<QSGRectangleNode*>(old);
    if (!track) {
        track = window()->createRectangleNode();
        track->setColor(QColor::fromRgba(kTrack));
        track->appendChildNode(window()->createRectangleNode());
    }
    track->setRect(0, 0, width(), height());
    auto* fill = static_cast<QSGRectangleNode*>(track->firstChild());
    fill->setRect(0, 0, width() * std::min<qreal>(1, m_progress), height());
    fill->setColor(LookColor(7));
    return track;
}

} // namespace ombla

#include "moc_tv_cards.cpp"
