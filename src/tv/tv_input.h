#pragma once

// Every input of TV mode ends as one TvAction, carried out by one function:
// focus moves over the registered TV controls, select and menu offered to
// the focused control, Back and Home, or all of it to the open player.

#include "registry/registry.h"

#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QRectF>
#include <QString>

#include <functional>
#include <optional>

class QQuickWindow;

namespace ombla {

class TvPlayerBridge;

// The 21 actions, in their fixed order (the order is their index).
enum class TvAction {
    up,
    down,
    left,
    right,
    select,
    back,
    home,
    menu,
    pageUp,
    pageDown,
    playPause,
    play,
    pause,
    stop,
    next,
    previous,
    seekForward,
    seekBack,
    volumeUp,
    volumeDown,
    mute,
};
inline constexpr int kTvActionCount = 21;

namespace tvAction {
// "OK" for select, "Play/Pause" for playPause, ...
QString label(TvAction action);
// The name as the enumeration spells it ("seekForward").
QString name(TvAction action);
std::optional<TvAction> fromName(const QString& name);
// The moves: up, down, left, right, pageUp, pageDown.
bool isMove(TvAction action);
// playPause and every action after it.
bool isMedia(TvAction action);
TvAction at(int index);
} // namespace tvAction

// The TV controls a remote can reach, and the focus moves between them.
// Every TvFocusable registers here; a move picks, inside the focused
// control's focus scope, the nearest control in the direction by scene
// geometry (ties by the order the controls registered in). The TV frame
// names its bar and page scopes, between which Up and Down cross with each
// scope's last focused control.
class TvFocus : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    // The one instance (the QML singleton is the same object).
    static TvFocus& instance();
    static TvFocus* create(QQmlEngine*, QJSEngine*);

    Q_INVOKABLE void add(QQuickItem* control);
    Q_INVOKABLE void remove(QQuickItem* control);
    // The TV frame's scopes while it is shown; each is emptied only by
    // the scope that filled it.
    Q_INVOKABLE void setBar(QQuickItem* scope);
    Q_INVOKABLE void setPage(QQuickItem* scope);
    Q_INVOKABLE void clearBar(QQuickItem* scope);
    Q_INVOKABLE void clearPage(QQuickItem* scope);
    // A TvFocusable calls this when it gains active focus.
    Q_INVOKABLE void focused(QQuickItem* control);

    // One move of Up, Down, Left or Right; whether focus moved.
    bool move(QQuickWindow* window, TvAction direction);
    // The focused control's nearest "activate" (select) or "tvMenu"
    // handler, nearest first; whether one took it.
    bool activate(QQuickWindow* window);
    bool menu(QQuickWindow* window);

    // The registered control that holds the item (the item itself or an
    // ancestor), or none.
    QQuickItem* controlOf(QQuickItem* item) const;
    // The nearest vertical scroll view around the item (horizontal rows
    // skipped), or none; and the scroll position that places the item at
    // `fraction` of its height, within its range.
    Q_INVOKABLE QQuickItem* verticalScroller(QQuickItem* item) const;
    Q_INVOKABLE qreal revealTarget(QQuickItem* item, QQuickItem* view, qreal fraction) const;
    // For views and tests: one move or select from where the window's focus is.
    Q_INVOKABLE bool act(QQuickItem* inWindow, const QString& action);
    Q_INVOKABLE bool type(QQuickItem* inWindow, const QString& text);
    QQuickItem* lastIn(QQuickItem* scope) const;
    QQuickItem* bar() const { return m_bar; }
    QQuickItem* page() const { return m_page; }

    // The nearest control from `from` in `direction` among `candidates`
    // (scene rectangles, in registration order): the index, or -1.
    static int nearest(const QRectF& from, const QList<QRectF>& candidates, TvAction direction);

private:
    // Only instance() makes one: the QML engine of Qt 6.4 would construct
    // its own singleton from a public default constructor instead of
    // asking create(), and the remote's moves, which go through instance(),
    // would then find none of the registered controls.
    TvFocus() = default;

    bool _canTake(QQuickItem* control) const;
    QQuickItem* _scopeOf(QQuickItem* item) const;
    QQuickItem* _firstIn(QQuickItem* scope) const;
    bool _focus(QQuickItem* control);
    bool _offer(QQuickWindow* window, const char* method);

    QList<QPointer<QQuickItem>> m_controls;
    QPointer<QQuickItem> m_bar;
    QPointer<QQuickItem> m_page;
    QHash<QQuickItem*, QPointer<QQuickItem>> m_last;
};

// Carries out one action: with a player open, all of it goes to the
// player; otherwise moves, select, Back, Home, menu and the page moves.
void dispatchTvAction(TvAction action, const std::function<void()>& onBack,
                      const std::function<void()>& onHome, TvPlayerBridge* bridge,
                      QQuickWindow* window);

// The most a text from outside (a remote's typing, CEC digits) may hold.
inline constexpr int kMaxTypedText = 1000;

// Puts a whole text into the focused text field (or the nearest one around
// the focused item), cursor at its end. The field's own rules hold: the
// text is cut to 1,000 characters and to the field's maximum length, and a
// text its validator or input mask refuses leaves the field as it was.
// False without such a field and for a refused text.
bool typeIntoFocusedField(QQuickWindow* window, const QString& text);
// The focused item is a text field or lies inside one.
bool focusedFieldOf(QQuickWindow* window, QQuickItem** field = nullptr);

// The page that takes typed text from a paired phone: a receiver of the
// whole new text. clear() empties it only while it still holds that
// receiver, so an older page closing never removes a newer page's.
struct TvTextReceiver
{
    std::function<void(const QString&)> receive;
    // Which page set it, for clear's comparison.
    const void* owner = nullptr;
};
class TvTextTarget : public reg::StateHolder<std::optional<TvTextReceiver>>
{
    Q_OBJECT
public:
    std::optional<TvTextReceiver> build(reg::Ref&) override { return std::nullopt; }
    void set(TvTextReceiver receiver) { setState(std::move(receiver)); }
    void clear(const void* owner);
    // Hands the text to the receiver, cut to 1,000 characters; false
    // without one.
    bool deliver(const QString& text) const;
};
extern const reg::StateProvider<TvTextTarget> tvTextTargetProvider;

} // namespace ombla
