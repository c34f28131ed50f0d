#pragma once

// The item under every TvFocusable: registration with TV focus, the grow
// and the ring's strength that follow the focus, clicks, the activate
// request and the scroll that reveals a focused control. A TV page builds
// dozens of cards in one frame, and as QML each of these was an object of
// its own per card (two behaviours with their animations, a mouse area, a
// scroll animation, the focus handlers); here they cost nothing until the
// card first takes focus.

#include <QPointer>
#include <QQmlListProperty>
#include <QQuickItem>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

class QPropertyAnimation;
class QVariantAnimation;

namespace ombla {

class TvFocusBody;

class TvFocusableItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // What the control holds goes into its body, which clips it to the
    // control's box with its rounded corners; the ring and glow lie
    // outside the body.
    Q_CLASSINFO("DefaultProperty", "content")
    Q_PROPERTY(QQmlListProperty<QObject> content READ content CONSTANT)
    Q_PROPERTY(qreal radius READ radius WRITE setRadius NOTIFY radiusChanged)
    // Off where the content rounds itself to the control's corners (a
    // card's art and progress): the body then clips nothing, and what it
    // holds is drawn without a stencil clip.
    Q_PROPERTY(bool clipContent READ clipContent WRITE setClipContent NOTIFY clipContentChanged)
    Q_PROPERTY(qreal focusScale READ focusScale WRITE setFocusScale NOTIFY focusScaleChanged)
    // Fraction of the nearest vertical scroll view's height at which the
    // control is placed when it gains focus; negative: it never scrolls.
    Q_PROPERTY(qreal revealAt READ revealAt WRITE setRevealAt NOTIFY revealAtChanged)
    // The box placed at revealAt instead of the control itself: a control
    // at the foot of a page's heading reveals the whole heading, so what
    // heads it stays in view with its margin above.
    Q_PROPERTY(QQuickItem* revealBox READ revealBox WRITE setRevealBox NOTIFY revealBoxChanged)
    Q_PROPERTY(QString label READ label WRITE setLabel NOTIFY labelChanged)
    Q_PROPERTY(bool autofocus READ autofocus WRITE setAutofocus NOTIFY autofocusChanged)
    Q_PROPERTY(bool focused READ focused NOTIFY focusedChanged)
    // The ring's and glow's strength, from 0 to 1: it fades in and out
    // with the focus over 160 ms.
    Q_PROPERTY(qreal glow READ glow NOTIFY glowChanged)
public:
    explicit TvFocusableItem(QQuickItem* parent = nullptr);
    ~TvFocusableItem() override;

    qreal radius() const { return m_radius; }
    void setRadius(qreal radius);
    bool clipContent() const;
    void setClipContent(bool on);
    qreal focusScale() const { return m_focusScale; }
    void setFocusScale(qreal scale);
    qreal revealAt() const { return m_revealAt; }
    void setRevealAt(qreal at);
    QQuickItem* revealBox() const { return m_revealBox; }
    void setRevealBox(QQuickItem* box);
    QString label() const { return m_label; }
    void setLabel(const QString& label);
    bool autofocus() const { return m_autofocus; }
    void setAutofocus(bool on);
    bool focused() const { return m_focused; }
    qreal glow() const { return m_glow; }
    QQmlListProperty<QObject> content();

    // The activate request of select (TvFocus offers it, nearest first).
    Q_INVOKABLE QVariant activate();
    // Places the control at revealAt of the nearest vertical scroll view,
    // as far as its range allows; rows in between are skipped.
    Q_INVOKABLE void reveal();
    // Registers the control with TV focus and takes the focus when asked
    // to; the view calls it once its whole creation is complete, so
    // controls register in the order their views finish (a row's items
    // before the buttons made beside the row), which orders ties and the
    // first control of a scope.
    Q_INVOKABLE void _register();

Q_SIGNALS:
    void selected();
    void focusedChanged2(bool on);
    void radiusChanged();
    void clipContentChanged();
    void focusScaleChanged();
    void revealAtChanged();
    void revealBoxChanged();
    void labelChanged();
    void autofocusChanged();
    void focusedChanged();
    void glowChanged();

protected:
    void itemChange(ItemChange change, const ItemChangeData& value) override;
    void geometryChange(const QRectF& newGeometry, const QRectF& oldGeometry) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseUngrabEvent() override;

private:
    void _changed(bool focused);
    // Scale and glow towards their focused or unfocused values.
    void _animate();
    void _setGlow(qreal glow);
    // The ring and glow exist only while they show, so a page of many
    // cards makes one of each, not one per card.
    void _ring();

    qreal m_radius = 0;
    qreal m_focusScale = 1;
    qreal m_revealAt = -1;
    QPointer<QQuickItem> m_revealBox;
    QString m_label;
    bool m_autofocus = false;
    bool m_focused = false;
    bool m_pressed = false;
    qreal m_glow = 0;
    TvFocusBody* m_body = nullptr;
    QPointer<QQuickItem> m_ringItem;
    // Made on the first focus change.
    QPropertyAnimation* m_grow = nullptr;
    QVariantAnimation* m_fade = nullptr;
    // Made on the first reveal.
    QPropertyAnimation* m_scroll = nullptr;
};

} // namespace ombla
