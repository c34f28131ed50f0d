#include "tv/tv_focusable.h"

#include "core/rounded_box.h"
#include "tv/tv_input.h"

#include <QCursor>
#include <QEasingCurve>
#include <QHash>
#include <QMouseEvent>
#include <QPropertyAnimation>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QSGClipNode>
#include <QSGGeometry>
#include <QVariantAnimation>
#include <QtMath>

namespace ombla {

namespace {

// Ring, glow and grow follow the focus over this long; a reveal scrolls
// over kScrollMs.
constexpr int kFocusMs = 160;
constexpr int kScrollMs = 220;

// The ring's view, compiled once per engine.
QQmlComponent* ringComponent(QQmlEngine* engine)
{
    static QHash<QQmlEngine*, QPointer<QQmlComponent>> components;
    QPointer<QQmlComponent>& component = components[engine];
    if (!component)
        component = new QQmlComponent(engine, QUrl(QStringLiteral("qrc:/Ombla/TvFocusRing.qml")),
                                      QQmlComponent::PreferSynchronous, engine);
    return component;
}

} // namespace

// The body clips the content with the item's own clip, and gives the clip
// node Qt Quick makes for it the control's rounded outline. A rectangular
// clip node is a scissor; one of any other shape the renderer draws into
// the stencil buffer, once for each batch it clips, so a card pays a few
// triangles a frame and no texture of its own, where a layer or a mask
// effect per card draws its whole content twice. A renderer without a
// stencil (the software one) clips by the node's rectangle, as before.
class TvFocusBody : public QQuickItem
{
public:
    explicit TvFocusBody(QQuickItem* parent) : QQuickItem(parent)
    {
        setClip(true);
        // Only to be asked for its (empty) paint node after its clip node
        // is made or resized: it draws nothing itself.
        setFlag(ItemHasContents);
    }

    void setRadius(qreal radius)
    {
        m_radius = qMax<qreal>(radius, 0);
        update();
    }

protected:
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override
    {
        QQuickItem::geometryChange(newGeometry, oldGeometry);
        // A new size gives the clip node its plain rectangle again (just
        // before this item's paint node is asked for): shape it anew.
        if (newGeometry.size() != oldGeometry.size())
            update();
    }

    QSGNode* updatePaintNode(QSGNode* old, UpdatePaintNodeData* data) override
    {
        if (QSGClipNode* clip = clipNode(data->transformNode))
            shape(clip);
        return old;
    }

private:
    // The item's clip node lies right under its transform node, or under
    // the opacity node between them.
    static QSGClipNode* clipNode(QSGNode* node)
    {
        QSGNode* n = node ? node->firstChild() : nullptr;
        while (n && n->type() == QSGNode::OpacityNodeType)
            n = n->firstChild();
        return n && n->type() == QSGNode::ClipNodeType ? static_cast<QSGClipNode*>(n) : nullptr;
    }

    void shape(QSGClipNode* clip) const
    {
        const QRectF box = clipRect();
        QSGGeometry* g = clip->geometry();
        if (!g || g->attributeCount() != 1 || g->sizeOfVertex() != 2 * sizeof(float))
            return;
        const qreal radius = qMin(m_radius, qMin(box.width(), box.height()) / 2);
        if (radius <= 0) {
            if (!clip->isRectangular()) {
                g->allocate(4);
                g->setDrawingMode(QSGGeometry::DrawTriangleStrip);
                QSGGeometry::updateRectGeometry(g, box);
                clip->setIsRectangular(true);
                clip->markDirty(QSGNode::DirtyGeometry);
            }
            return;
        }
        setSpanStrip(g, roundedOutline(box, radius));
        clip->setIsRectangular(false);
        clip->setClipRect(box);
        clip->markDirty(QSGNode::DirtyGeometry);
    }

    qreal m_radius = 0;
};

TvFocusableItem::TvFocusableItem(QQuickItem* parent)
    : QQuickItem(parent), m_body(new TvFocusBody(this))
{
    setActiveFocusOnTab(true);
    // The whole rectangle takes clicks, transparent parts too.
    setAcceptedMouseButtons(Qt::LeftButton);
#if QT_CONFIG(cursor)
    setCursor(Qt::PointingHandCursor);
#endif
}

TvFocusableItem::~TvFocusableItem()
{
    TvFocus::instance().remove(this);
}

QQmlListProperty<QObject> TvFocusableItem::content()
{
    return m_body->property("data").value<QQmlListProperty<QObject>>();
}

void TvFocusableItem::geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry)
{
    QQuickItem::geometryChange(newGeometry, oldGeometry);
    m_body->setSize(newGeometry.size());
}

void TvFocusableItem::setRadius(qreal radius)
{
    if (qFuzzyCompare(m_radius, radius))
        return;
    m_radius = radius;
    m_body->setRadius(radius);
    Q_EMIT radiusChanged();
}

bool TvFocusableItem::clipContent() const
{
    return m_body->clip();
}

void TvFocusableItem::setClipContent(bool on)
{
    if (m_body->clip() == on)
        return;
    m_body->setClip(on);
    // A new clip node is a plain rectangle until the body shapes it.
    m_body->update();
    Q_EMIT clipContentChanged();
}

void TvFocusableItem::setFocusScale(qreal scale)
{
    if (qFuzzyCompare(m_focusScale, scale))
        return;
    m_focusScale = scale;
    Q_EMIT focusScaleChanged();
    if (m_focused)
        _animate();
}

void TvFocusableItem::setRevealAt(qreal at)
{
    if (qFuzzyCompare(m_revealAt, at))
        return;
    m_revealAt = at;
    Q_EMIT revealAtChanged();
}

void TvFocusableItem::setRevealBox(QQuickItem* box)
{
    if (m_revealBox == box)
        return;
    m_revealBox = box;
    Q_EMIT revealBoxChanged();
}

void TvFocusableItem::setLabel(const QString& label)
{
    if (m_label == label)
        return;
    m_label = label;
    Q_EMIT labelChanged();
}

void TvFocusableItem::setAutofocus(bool on)
{
    if (m_autofocus == on)
        return;
    m_autofocus = on;
    Q_EMIT autofocusChanged();
}

QVariant TvFocusableItem::activate()
{
    Q_EMIT selected();
    return true;
}

void TvFocusableItem::_register()
{
    TvFocus::instance().add(this);
    if (m_autofocus)
        forceActiveFocus();
}

void TvFocusableItem::itemChange(ItemChange change, const ItemChangeData& value)
{
    QQuickItem::itemChange(change, value);
    if (change == ItemActiveFocusHasChanged && value.boolValue != m_focused)
        _changed(value.boolValue);
}

void TvFocusableItem::_changed(bool focused)
{
    m_focused = focused;
    Q_EMIT focusedChanged();
    _animate();
    // A scroll this control started ends when focus moves on: left
    // running it would fight the next control's reveal, or undo a scroll
    // the page made since.
    if (!focused && m_scroll)
        m_scroll->stop();
    if (focused)
        TvFocus::instance().focused(this);
    Q_EMIT focusedChanged2(focused);
    if (focused && m_revealAt >= 0)
        reveal();
}

void TvFocusableItem::_animate()
{
    if (!m_grow) {
        m_grow = new QPropertyAnimation(this, "scale", this);
        m_grow->setDuration(kFocusMs);
        m_grow->setEasingCurve(QEasingCurve::OutCubic);
        m_fade = new QVariantAnimation(this);
        m_fade->setDuration(kFocusMs);
        connect(m_fade, &QVariantAnimation::valueChanged, this,
                [this](const QVariant& v) { _setGlow(v.toReal()); });
    }
    // From wherever they are now, as a behaviour on each would.
    m_grow->stop();
    m_grow->setStartValue(scale());
    m_grow->setEndValue(m_focused ? m_focusScale : 1.0);
    m_grow->start();
    m_fade->stop();
    m_fade->setStartValue(m_glow);
    m_fade->setEndValue(m_focused ? 1.0 : 0.0);
    m_fade->start();
}

void TvFocusableItem::_setGlow(qreal glow)
{
    if (m_glow == glow)
        return;
    m_glow = glow;
    _ring();
    Q_EMIT glowChanged();
}

void TvFocusableItem::_ring()
{
    if (m_glow <= 0) {
        if (m_ringItem) {
            // Deleted later, not here: this runs inside a step of the
            // fade, whose change the ring's bindings are still to hear.
            m_ringItem->setVisible(false);
            m_ringItem->setParentItem(nullptr);
            m_ringItem->deleteLater();
            m_ringItem = nullptr;
        }
        return;
    }
    if (m_ringItem)
        return;
    QQmlEngine* engine = qmlEngine(this);
    QQmlContext* context = qmlContext(this);
    if (!engine || !context)
        return;
    QQmlComponent* component = ringComponent(engine);
    QObject* made = component->beginCreate(context);
    auto* ring = qobject_cast<QQuickItem*>(made);
    if (!ring) {
        delete made;
        qWarning("TvFocusRing: %s", qPrintable(component->errorString()));
        return;
    }
    component->setInitialProperties(
        ring, {{QStringLiteral("control"), QVariant::fromValue<QQuickItem*>(this)}});
    ring->setParentItem(this);
    // Under the body, as it was drawn before the content.
    ring->stackBefore(m_body);
    component->completeCreate();
    m_ringItem = ring;
}

void TvFocusableItem::reveal()
{
    QQuickItem* view = TvFocus::instance().verticalScroller(this);
    // A view without a height yet belongs to a page still being built (a
    // navigator sizes its page after making it): the control is already
    // where the page opens, and placing it in a view of no height would
    // scroll the page past its start.
    if (!view || view->height() <= 0)
        return;
    if (!m_scroll) {
        m_scroll = new QPropertyAnimation(this);
        m_scroll->setPropertyName("contentY");
        m_scroll->setDuration(kScrollMs);
        m_scroll->setEasingCurve(QEasingCurve::OutCubic);
    }
    m_scroll->stop();
    m_scroll->setTargetObject(view);
    m_scroll->setStartValue(view->property("contentY"));
    m_scroll->setEndValue(TvFocus::instance().revealTarget(m_revealBox ? m_revealBox.data() : this,
                                                           view, m_revealAt));
    m_scroll->start();
}

void TvFocusableItem::mousePressEvent(QMouseEvent* event)
{
    m_pressed = true;
    event->accept();
}

void TvFocusableItem::mouseReleaseEvent(QMouseEvent* event)
{
    const bool click = m_pressed && contains(event->position());
    m_pressed = false;
    event->accept();
    if (click)
        Q_EMIT selected();
}

void TvFocusableItem::mouseUngrabEvent()
{
    m_pressed = false;
}

} // namespace ombla

#include "moc_tv_focusable.cpp"
