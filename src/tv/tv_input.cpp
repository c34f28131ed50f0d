/*
 * Carries out remote-control actions on a window's item tree and puts text from outside into its
 * fields. dispatchTvAction hands an action either to the open player or to the one TvFocus, which
 * moves focus by scene geometry or offers select and menu up the parent chain from the focused
 * item. A move sees just the controls registered through add, so registration has to come first.
 * Crossing between bar and page also needs both scopes set, and returns to the control last
 * reported through focused. Typed text goes into the focused field directly, or to whichever
 * receiver TvTextTarget holds.
 */
#include "tv/tv_input.h"

#include "tv/tv_player.h"

#include <QJSEngine>
#include <QMetaMethod>
#include <QQuickItem>
#include <QQuickWindow>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

namespace ombla {

namespace {

struct ActionText
{
    const char* name;
    const char* label;
};

// Indexed by the TvAction value, so the rows must stay in the enumeration's order: select is 4 and
// reads row 4, "OK". A new action needs its row at the same position and a larger kTvActionCount.
constexpr std::array<ActionText, kTvActionCount> kActionTexts = {{
    {"up", "Up"},
    {"down", "Down"},
    {"left", "Left"},
    {"right", "Right"},
    {"select", "OK"},
    {"back", "Back"},
    {"home", "Home"},
    {"menu", "Menu"},
    {"pageUp", "Page up"},
    {"pageDown", "Page down"},
    {"playPause", "Play/Pause"},
    {"play", "Play"},
    {"pause", "Pause"},
    {"stop", "Stop"},
    {"next", "Next"},
    {"previous", "Previous"},
    {"seekForward", "Fast forward"},
    {"seekBack", "Rewind"},
    {"volumeUp", "Volume up"},
    {"volumeDown", "Volume down"},
    {"mute", "Mute"},
}};

// How many page moves a page key makes.
constexpr int kPageMoves = 3;
// Set true on an item whose TV controls are a scope of their own.
constexpr const char* kScopeProperty = "tvScope";

// Compares bare names over the whole meta-object, inherited methods included, and ignores
// parameters. _offer asks this first because invoking a method that an item lacks makes Qt print a
// warning for each such ancestor.
bool hasMethod(QObject* object, const char* name)
{
    const QMetaObject* meta = object->metaObject();
    for (int i = 0; i < meta->methodCount(); ++i) {
        if (meta->method(i).name() == name)
            return true;
    }
    return false;
}

// Goes by class name through the inheritance chain, so the Controls types TextField and TextArea,
// which derive from these two, count as well.
bool isTextField(QQuickItem* item)
{
    return item && (item->inherits("QQuickTextInput") || item->inherits("QQuickTextEdit"));
}

} // namespace

// ---- actions ------------------------------------------------------------------------

QString tvAction::label(TvAction action)
{
    return QString::fromLatin1(kActionTexts[static_cast<int>(action)].label);
}

QString tvAction::name(TvAction action)
{
    return QString::fromLatin1(kActionTexts[static_cast<int>(action)].name);
}

// The match is exact and case-sensitive: "pageUp" is found, while "PageUp" and the label "Page up"
// give nullopt.
std::optional<TvAction> tvAction::fromName(const QString& name)
{
    for (int i = 0; i < kTvActionCount; ++i) {
        if (name == QLatin1String(kActionTexts[i].name))
            return static_cast<TvAction>(i);
    }
    return std::nullopt;
}

bool tvAction::isMove(TvAction action)
{
    switch (action) {
    case TvAction::up:
    case TvAction::down:
    case TvAction::left:
    case TvAction::right:
    case TvAction::pageUp:
    case TvAction::pageDown:
        return true;
    default:
        return false;
    }
}

bool tvAction::isMedia(TvAction action)
{
    // Relies on the enumeration's order: an action added after playPause counts as media, whatever
    // it does.
    return static_cast<int>(action) >= static_cast<int>(TvAction::playPause);
}

TvAction tvAction::at(int index)
{
    // Out-of-range indexes are pulled to the ends: -3 gives up (0) and 25 gives mute (20).
    return static_cast<TvAction>(std::clamp(index, 0, kTvActionCount - 1));
}

// ---- focus ----------------------------------------------------------------------------

TvFocus& TvFocus::instance()
{
    // Allocated once and never deleted, so items destroyed late in shutdown can still call remove
    // on it.
    static TvFocus* focus = new TvFocus;
    return *focus;
}

TvFocus* TvFocus::create(QQmlEngine*, QJSEngine*)
{
    TvFocus* focus = &instance();
    // Without this the QML engine could take ownership of the shared object and delete it, leaving
    // instance() with a dangling reference.
    QJSEngine::setObjectOwnership(focus, QJSEngine::CppOwnership);
    return focus;
}

void TvFocus::add(QQuickItem* control)
{
    if (!control)
        return;
    // Dropping an earlier entry before appending keeps each control in the list once. Adding a
    // control again therefore moves it to the end, which changes how ties are settled and which
    // control is first in a scope. Entries of destroyed items go in the same pass.
    m_controls.removeIf([control](const QPointer<QQuickItem>& p) { return !p || p == control; });
    m_controls.push_back(control);
}

void TvFocus::remove(QQuickItem* control)
{
    m_controls.removeIf([control](const QPointer<QQuickItem>& p) { return !p || p == control; });
    // The focus memory must forget the control too; entries whose control has already been
    // destroyed are swept out along with it.
    for (auto it = m_last.begin(); it != m_last.end();) {
        if (!it.value() || it.value() == control)
            it = m_last.erase(it);
        else
            ++it;
    }
}

void TvFocus::setBar(QQuickItem* scope)
{
    m_bar = scope;
}

void TvFocus::setPage(QQuickItem* scope)
{
    m_page = scope;
}

void TvFocus::clearBar(QQuickItem* scope)
{
    // If a new frame sets its bar before the old frame clears its own, the comparison fails and
    // the new bar stays.
    if (m_bar == scope)
        m_bar = nullptr;
}

void TvFocus::clearPage(QQuickItem* scope)
{
    if (m_page == scope)
        m_page = nullptr;
}

void TvFocus::focused(QQuickItem* control)
{
    // A control outside both scopes, such as one in a dialog beside them, changes neither memory,
    // so the page still returns to the control it had before.
    for (QQuickItem* scope : {m_bar.data(), m_page.data()}) {
        if (scope && scope->isAncestorOf(control))
            m_last[scope] = control;
    }
}

QQuickItem* TvFocus::controlOf(QQuickItem* item) const
{
    // Walks outwards from the item, so with nested controls the innermost registered one is found.
    for (QQuickItem* i = item; i; i = i->parentItem()) {
        for (const auto& c : m_controls) {
            if (c == i)
                return i;
        }
    }
    return nullptr;
}

QQuickItem* TvFocus::lastIn(QQuickItem* scope) const
{
    const auto it = m_last.find(scope);
    // A remembered control that is hidden or disabled now is passed over but not forgotten; it
    // counts again once it can take focus.
    if (it == m_last.end() || !it.value() || !_canTake(it.value()))
        return nullptr;
    return it.value();
}

bool TvFocus::_canTake(QQuickItem* control) const
{
    // Visibility and enabled state are the effective ones, so a hidden or disabled ancestor rules
    // the control out too. A control without a size has no usable place in the geometry.
    return control && control->window() && control->isVisible() && control->isEnabled() &&
           control->width() > 0 && control->height() > 0;
}

QQuickItem* TvFocus::_scopeOf(QQuickItem* item) const
{
    // The toolkit makes every control and list a focus scope of its own;
    // TV scopes are the frame's two and the items that say so (dialogs).
    for (QQuickItem* i = item ? item->parentItem() : nullptr; i; i = i->parentItem()) {
        if (i == m_bar || i == m_page || i->property(kScopeProperty).toBool())
            return i;
    }
    return item ? item->window()->contentItem() : nullptr;
}

QQuickItem* TvFocus::_firstIn(QQuickItem* scope) const
{
    for (const auto& c : m_controls) {
        if (_canTake(c) && scope->isAncestorOf(c))
            return c;
    }
    return nullptr;
}

bool TvFocus::_focus(QQuickItem* control)
{
    if (!control)
        return false;
    control->forceActiveFocus(Qt::TabFocusReason);
    // Reads the outcome back instead of assuming it, so callers get false when the focus did not
    // end up on the control.
    return control->hasActiveFocus();
}

int TvFocus::nearest(const QRectF& from, const QList<QRectF>& candidates, TvAction direction)
{
    const bool horizontal = direction == TvAction::left || direction == TvAction::right;
    const bool forward = direction == TvAction::right || direction == TvAction::down;
    const QPointF centre = from.center();
    // Distance along the direction from the focused control's leading edge
    // to a candidate's near and far edges.
    const auto gapTo = [&](const QRectF& c, bool far) {
        double d = 0;
        if (horizontal)
            d = forward ? (far ? c.right() : c.left()) - from.right()
                        : from.left() - (far ? c.left() : c.right());
        else
            d = forward ? (far ? c.bottom() : c.top()) - from.bottom()
                        : from.top() - (far ? c.top() : c.bottom());
        // Edges that overlap the focused control's leading edge count as gap 0 rather than as
        // negative distances.
        return std::max(0.0, d);
    };
    int inLine = -1;
    std::pair<double, double> inLineScore;
    int aside = -1;
    double asideScore = 0;
    for (int i = 0; i < candidates.size(); ++i) {
        const QRectF& c = candidates[i];
        const QPointF cc = c.center();
        const double along = horizontal ? cc.x() - centre.x() : cc.y() - centre.y();
        // A candidate's centre must lie more than half a unit onward in the direction, so
        // neighbours in the same row, a rounding error apart, are not taken for the row above or
        // below.
        if (forward ? along <= 0.5 : along >= -0.5)
            continue;
        const double across =
            horizontal ? std::abs(cc.y() - centre.y()) : std::abs(cc.x() - centre.x());
        // Strict comparisons: a candidate that merely touches the focused control's band at an
        // edge is not in line.
        const bool overlaps = horizontal ? c.top() < from.bottom() && c.bottom() > from.top()
                                         : c.left() < from.right() && c.right() > from.left();
        const double gap = gapTo(c, false);
        if (overlaps) {
            // Pairs compare gap first and sideways distance second. The strict comparison below
            // keeps the earlier candidate on a full tie, which gives the order of registration.
            const std::pair<double, double> score{gap, across};
            if (inLine < 0 || score < inLineScore) {
                inLine = i;
                inLineScore = score;
            }
        } else {
            // Off the line, distance along the direction weighs far more than sideways distance.
            // Moving right, a gap of 20 with 150 across scores 5200 + 22500 = 27700 and beats a
            // gap of 50 with 120 across, 32500 + 14400 = 46900.
            const double score = 13 * gap * gap + across * across;
            if (aside < 0 || score < asideScore) {
                aside = i;
                asideScore = score;
            }
        }
    }
    // A control in line wins; moving up or down, one beside the line wins
    // when it ends before the one in line begins (a shorter next row: its
    // last item, rather than the row after it).
    if (!horizontal && inLine >= 0 && aside >= 0 &&
        gapTo(candidates[aside], true) <= inLineScore.first)
        return aside;
    // Example for the rule above, moving down from x 300-400, y 0-100: the next row has one item
    // at x 0-100, y 120-220, and the row after has one at x 300-400, y 240-340. The aside item
    // ends 120 below, the one in line begins 140 below, so the aside item wins.
    return inLine >= 0 ? inLine : aside;
}

bool TvFocus::move(QQuickWindow* window, TvAction direction)
{
    if (!window)
        return false;
    QQuickItem* focus = window->activeFocusItem();
    QQuickItem* control = controlOf(focus);
    if (!control) {
        // No control has focus: the first control in traversal order.
        QQuickItem* start = focus ? focus : window->contentItem();
        QQuickItem* next = start;
        // The direction plays no part here. The walk ends when the chain comes back to its start,
        // and the counter bounds it should the chain loop without passing the start again.
        for (int guard = 0; guard < 10000; ++guard) {
            next = next->nextItemInFocusChain(true);
            if (!next || next == start)
                break;
            if (QQuickItem* c = controlOf(next); c && _canTake(c))
                return _focus(c);
        }
        // The focus chain can miss registered controls, so the list itself is tried next, in
        // registration order.
        for (const auto& c : m_controls) {
            if (_canTake(c) && window->contentItem()->isAncestorOf(c))
                return _focus(c);
        }
        return false;
    }

    QQuickItem* scope = _scopeOf(control);
    QList<QQuickItem*> items;
    QList<QRectF> rects;
    for (const auto& c : m_controls) {
        if (c == control || !_canTake(c) || c->window() != window || !scope->isAncestorOf(c))
            continue;
        items.push_back(c);
        // Scene coordinates make controls under different parents comparable, and include
        // scrolling and scaling.
        rects.push_back(c->mapRectToScene(QRectF(0, 0, c->width(), c->height())));
    }
    const QRectF from = control->mapRectToScene(QRectF(0, 0, control->width(), control->height()));
    const int pick = nearest(from, rects, direction);
    if (pick >= 0)
        return _focus(items[pick]);

    // Across the frame: up from the page to the bar, down from the bar to
    // the page, each to its last focused control or else its first.
    if (!m_bar || !m_page)
        return false;
    // Reached only when nothing in the scope lies that way, so Up leaves the page from its topmost
    // controls alone. If the bar has no usable control, _focus receives null and the move reports
    // false.
    if (direction == TvAction::up && m_page->isAncestorOf(control)) {
        QQuickItem* target = lastIn(m_bar);
        return _focus(target ? target : _firstIn(m_bar));
    }
    if (direction == TvAction::down && m_bar->isAncestorOf(control)) {
        QQuickItem* target = lastIn(m_page);
        return _focus(target ? target : _firstIn(m_page));
    }
    return false;
}

QQuickItem* TvFocus::verticalScroller(QQuickItem* item) const
{
    for (QQuickItem* i = item ? item->parentItem() : nullptr; i; i = i->parentItem()) {
        if (!i->inherits("QQuickFlickable"))
            continue;
        const QVariant orientation = i->property("orientation");
        // A plain Flickable has no orientation, so its value is invalid and the flick direction
        // decides; a list view is judged by its orientation first.
        if (orientation.isValid() && orientation.toInt() == Qt::Horizontal)
            continue;
        // Flickable.HorizontalFlick is 1.
        if (i->property("flickableDirection").toInt() == 1)
            continue;
        return i;
    }
    return nullptr;
}

qreal TvFocus::revealTarget(QQuickItem* item, QQuickItem* view, qreal fraction) const
{
    if (!item || !view)
        return 0;
    auto* content = view->property("contentItem").value<QQuickItem*>();
    if (!content)
        return view->property("contentY").toReal();
    const qreal top = item->mapToItem(content, QPointF(0, 0)).y();
    // Fraction 0 aligns the tops, 1 the bottoms, 0.5 the centres. With a view 1000 high, an item
    // 200 high at 2000 and fraction 0.5, the target is 2000 - 0.5 * 800 = 1600.
    const qreal wanted = top - fraction * (view->height() - item->height());
    const qreal originY = view->property("originY").toReal();
    const qreal low = originY - view->property("topMargin").toReal();
    const qreal high = originY + view->property("contentHeight").toReal() +
                       view->property("bottomMargin").toReal() - view->height();
    // Content shorter than the view makes high smaller than low, and std::clamp is undefined for
    // such bounds; the max turns the range into the single position low.
    return std::clamp(wanted, low, std::max(low, high));
}

bool TvFocus::act(QQuickItem* inWindow, const QString& action)
{
    const auto a = tvAction::fromName(action);
    if (!inWindow || !inWindow->window() || !a)
        return false;
    switch (*a) {
    case TvAction::select:
        return activate(inWindow->window());
    case TvAction::menu:
        return menu(inWindow->window());
    case TvAction::pageUp:
    case TvAction::pageDown: {
        bool moved = false;
        // All the steps run even after one fails, and a single successful step makes the answer
        // true.
        for (int i = 0; i < kPageMoves; ++i)
            moved |=
                move(inWindow->window(), *a == TvAction::pageUp ? TvAction::up : TvAction::down);
        return moved;
    }
    default:
        return move(inWindow->window(), *a);
    }
}

bool TvFocus::type(QQuickItem* inWindow, const QString& text)
{
    return inWindow && typeIntoFocusedField(inWindow->window(), text);
}

bool TvFocus::_offer(QQuickWindow* window, const char* method)
{
    if (!window)
        return false;
    // Starts at the focused item itself, so a handler inside a control is asked before the
    // control, and the control before the page around it.
    for (QQuickItem* i = window->activeFocusItem(); i; i = i->parentItem()) {
        if (!hasMethod(i, method))
            continue;
        QVariant answer;
        // The call also fails when the method does not return a QVariant or needs arguments; the
        // search then goes on to the parent.
        if (!QMetaObject::invokeMethod(i, method, Q_RETURN_ARG(QVariant, answer)))
            continue;
        // A handler that answers false (or nothing) lets the next one try.
        if (answer.toBool())
            return true;
    }
    return false;
}

bool TvFocus::activate(QQuickWindow* window)
{
    return _offer(window, "activate");
}

bool TvFocus::menu(QQuickWindow* window)
{
    return _offer(window, "tvMenu");
}

// ---- dispatch ---------------------------------------------------------------------------

void dispatchTvAction(TvAction action, const std::function<void()>& onBack,
                      const std::function<void()>& onHome, TvPlayerBridge* bridge,
                      QQuickWindow* window)
{
    // An open player takes Back and Home as well, so neither callback runs while there is a
    // bridge.
    if (bridge) {
        bridge->handle(action);
        return;
    }
    TvFocus& focus = TvFocus::instance();
    switch (action) {
    case TvAction::up:
    case TvAction::down:
    case TvAction::left:
    case TvAction::right:
        focus.move(window, action);
        break;
    case TvAction::select:
        focus.activate(window);
        break;
    case TvAction::back:
        if (onBack)
            onBack();
        break;
    case TvAction::home:
        if (onHome)
            onHome();
        break;
    case TvAction::menu:
        focus.menu(window);
        break;
    case TvAction::pageUp:
    case TvAction::pageDown:
        for (int i = 0; i < kPageMoves; ++i)
            focus.move(window, action == TvAction::pageUp ? TvAction::up : TvAction::down);
        break;
    // Media actions have no effect without a player.
    default:
        break;
    }
}

// ---- typing ---------------------------------------------------------------------------

bool focusedFieldOf(QQuickWindow* window, QQuickItem** field)
{
    if (!window)
        return false;
    for (QQuickItem* i = window->activeFocusItem(); i; i = i->parentItem()) {
        if (isTextField(i)) {
            if (field)
                *field = i;
            return true;
        }
    }
    return false;
}

bool typeIntoFocusedField(QQuickWindow* window, const QString& text)
{
    QQuickItem* field = nullptr;
    if (!focusedFieldOf(window, &field))
        return false;
    if (field->property("readOnly").toBool())
        return false;
    // The general limit comes first, then the field's own: with maximumLength 4, "12345" becomes
    // "1234". A field without that property gives an invalid value and keeps the first cut.
    QString next = text.left(kMaxTypedText);
    const QVariant maximum = field->property("maximumLength");
    if (maximum.isValid() && maximum.toInt() >= 0)
        next = next.left(maximum.toInt());
    const QString before = field->property("text").toString();
    // Only a field with a validator or mask is checked afterwards. A TextEdit has no
    // acceptableInput, so reading it there would give false and refuse every text.
    const bool guarded = field->property("validator").value<QObject*>() != nullptr ||
                         !field->property("inputMask").toString().isEmpty();
    // The field can judge only text it holds, so the new text goes in first and the old one is put
    // back on refusal. Change handlers may therefore see the refused text briefly.
    field->setProperty("text", next);
    if (guarded && !field->property("acceptableInput").toBool()) {
        field->setProperty("text", before);
        return false;
    }
    // Read back because a mask or a change handler may have altered the text, and the cursor must
    // match what the field now holds.
    const QString now = field->property("text").toString();
    field->setProperty("cursorPosition", static_cast<int>(now.size()));
    return true;
}

// ---- remote typing ------------------------------------------------------------------------

void TvTextTarget::clear(const void* owner)
{
    if (state() && state()->owner == owner)
        setState(std::nullopt);
}

bool TvTextTarget::deliver(const QString& text) const
{
    // An empty receive function counts as no receiver; calling it would throw
    // std::bad_function_call.
    if (!state() || !state()->receive)
        return false;
    state()->receive(text.left(kMaxTypedText));
    return true;
}

} // namespace ombla

namespace ombla {

// A const at namespace scope is normally private to its source file; the extern declaration in the
// header is what lets other files link to this one.
const reg::StateProvider<TvTextTarget> tvTextTargetProvider("tvTextTargetProvider");

} // namespace ombla

#include "moc_tv_input.cpp"
