/*
 * Runs TV mode around the window. TvRootState gathers keys, gamepad, CEC, media keys and the
 * remote's commands, and most of them end as a TvAction in _action, which dispatches it to Back,
 * Home, the open player or the window. The root follows tvModeProvider: _follow sets a timer that
 * calls _start or _stop, and m_started gates much of the input. Back, the PIN check and the power
 * menu are coroutines that work on the registry instead of the root. TvCanvas scales its children
 * to the window, and TvShellState mirrors profiles, invites and sign-in for the navigation.
 */
#include "tv/tv_shell.h"

#include "account/auth_controller.h"
#include "core/async.h"
#include "nav/router_provider.h"
#include "tv/profiles.h"
#include "tv/tv_cec.h"
#include "tv/tv_couch.h"
#include "tv/tv_dialogs.h"
#include "tv/tv_invites.h"
#include "tv/tv_keys.h"
#include "tv/tv_mode.h"
#include "tv/tv_player.h"
#include "tv/tv_prefs.h"
#include "tv/tv_remote.h"
#include "tv/tv_system.h"

#include <QKeyEvent>
#include <QQuickWindow>
#include <QVariantMap>

namespace ombla {

namespace {

const QString kHome = QStringLiteral("/tv/home");
const QString kWho = QStringLiteral("/tv");
const QString kTvLog = QStringLiteral("tv");

// The TV canvas is 1920 wide, unless that leaves less than this of height.
constexpr qreal kCanvasWidth = 1920;
constexpr qreal kCanvasHeight = 1080;
// 972 is 90 % of the 1080 canvas height; scaleFor switches from width to height below it.
constexpr qreal kShortestCanvas = 972;

struct NavSection
{
    const char* label;
    const char* route;
};
const NavSection kSections[] = {
    {"Home", "/tv/home"},
    {"Search", "/tv/search"},
    {"Library", "/tv/library"},
    {"Together", "/tv/together"},
};

struct PowerChoice
{
    const char* value;
    const char* label;
    // Without an action the entry is offered whatever the system supports.
    std::optional<TvPowerAction> action;
};

// The values are compared as text in showTvPowerMenu; one without a branch there would close the
// menu and do nothing.
const PowerChoice kPowerChoices[] = {
    {"app", "Restart Ombla", TvPowerAction::RestartApp},
    {"restart", "Restart", TvPowerAction::RestartComputer},
    {"off", "Shut down", TvPowerAction::ShutDown},
    {"network", "Network", TvPowerAction::NetworkSettings},
    {"exit", "Exit to desktop", std::nullopt},
};

// Cuts the query, "/tv/home?a=1" to "/tv/home", because tvBack and the idle check compare whole
// paths.
QString pathOf(const QString& location)
{
    return location.section(QLatin1Char('?'), 0, 0);
}

} // namespace

// True at once for a profile without a PIN, otherwise true if the pad returns one; a pad that
// returns nothing counts as refused. The profile is taken by value so that the coroutine owns it
// across the wait. The pad's callbacks hold the profiles controller by reference, so the registry
// must outlive the pad.
QCoro::Task<bool> passPin(reg::Registry* registry, TvProfile profile)
{
    if (!profile.locked())
        co_return true;
    auto& profiles = registry->holder(profilesProvider);
    const QString key = profile.key;
    const auto pin = co_await tvPinPad(
        registry, profile.name() + QStringLiteral("'s PIN"), std::nullopt,
        [&profiles, key](const QString& p) { return profiles.checkPin(key, p); },
        [&profiles, key]() { return profiles.pinLockedFor(key); });
    co_return pin.has_value();
}

QList<TvNavItem> tvNavItems(const QString& path)
{
    QList<TvNavItem> out;
    for (const auto& section : kSections) {
        TvNavItem item;
        item.label = QString::fromLatin1(section.label);
        item.route = QString::fromLatin1(section.route);
        item.key = QStringLiteral("tv-nav-") + item.label;
        // A prefix match keeps a section marked on its subpages: "/tv/library/5" marks Library,
        // while "/tv/title/7" marks none.
        item.current = path.startsWith(item.route);
        out.push_back(item);
    }
    return out;
}

QString tvInviteLabel(int count)
{
    return count == 1 ? QStringLiteral("1 invite")
                      : QString::number(count) + QStringLiteral(" invites");
}

QString tvWatchingNames(const QStringList& names)
{
    if (names.size() < 2)
        return names.join(QString());
    // A, B and C become "A, B and C". The check above leaves an empty list empty and a single name
    // as it is.
    return names.mid(0, names.size() - 1).join(QStringLiteral(", ")) + QStringLiteral(" and ") +
           names.last();
}

QCoro::Task<void> tvBack(reg::Registry* registry)
{
    if (!registry)
        co_return;
    auto& dialogs = registry->holder(tvDialogsProvider);
    // Back undoes the topmost thing first: an open dialog, then a pushed page, and after those
    // what the current path calls for.
    if (dialogs.state()) {
        dialogs.dismiss();
        co_return;
    }
    // The registry owns the router: while it lives after a wait, so does
    // the registry.
    QPointer<Router> router = registry->read(routerProvider);
    if (!router)
        co_return;
    if (router->canPop()) {
        router->pop();
        co_return;
    }
    const bool signedIn = registry->read(authProvider).signedIn();
    const QString path = pathOf(router->location());
    if (path == QLatin1String("/tv")) {
        // Signed out, who's watching is the last page and Back has nowhere to go.
        if (!signedIn)
            co_return;
        if (registry->read(tvModeProvider).locked) {
            // Only the active profile's PIN lets a locked TV past who's
            // watching.
            if (const auto active = registry->read(profilesProvider).active()) {
                if (!co_await passPin(registry, *active))
                    co_return;
            }
            // The PIN wait can be long. If the router has gone or the page has changed by then,
            // the TV is neither unlocked nor sent home.
            if (!router || pathOf(router->location()) != QLatin1String("/tv"))
                co_return;
            registry->holder(tvModeProvider).unlock();
        }
        router->go(kHome);
        co_return;
    }
    if (path == kHome) {
        // In automatic mode Home is where Back ends; the way out is the power menu, which opens in
        // that mode only.
        if (registry->read(tvModeProvider).automatic)
            co_return;
        const bool leave =
            co_await tvConfirm(registry, QStringLiteral("Leave TV mode?"), QStringLiteral("Leave"),
                               std::nullopt, QStringLiteral("Stay"));
        // The router is tested on behalf of the registry, which is about to be used after the
        // wait.
        if (leave && router)
            co_await registry->holder(tvModeProvider).leave();
        co_return;
    }
    // A page with nothing beneath it, such as Search reached through the navigation, leads to
    // Home, or to who's watching when signed out.
    router->go(signedIn ? kHome : QStringLiteral("/tv"));
}

QCoro::Task<void> showTvPowerMenu(reg::Registry* registry)
{
    if (!registry || !registry->read(tvModeProvider).automatic)
        co_return;
    auto system = registry->read(tvSystemProvider);
    const QList<TvPowerAction> offered = co_await system->offered();
    QList<std::pair<QString, QString>> entries;
    for (const auto& c : kPowerChoices) {
        // What the system cannot do is left out of the menu; "Exit to desktop" has no action and
        // stays.
        if (!c.action || offered.contains(*c.action))
            entries.push_back({QString::fromLatin1(c.value), QString::fromLatin1(c.label)});
    }
    const auto chosen = co_await tvChoose(registry, entries, QStringLiteral("Power"));
    if (!chosen)
        co_return;
    if (*chosen == QLatin1String("app")) {
        co_await system->restartApp();
    } else if (*chosen == QLatin1String("restart")) {
        co_await system->restartComputer();
    } else if (*chosen == QLatin1String("off")) {
        co_await system->shutDown();
    } else if (*chosen == QLatin1String("network")) {
        co_await system->openNetworkSettings();
    } else if (*chosen == QLatin1String("exit")) {
        // Leaving for the desktop asks for the PIN of the primary profile, not of the active one.
        // passPin lets a primary without a PIN through at once.
        std::optional<TvProfile> primary;
        for (const auto& p : registry->read(profilesProvider).profiles) {
            if (p.primary) {
                primary = p;
                break;
            }
        }
        if (primary && !co_await passPin(registry, *primary))
            co_return;
        co_await registry->holder(tvModeProvider).exitToDesktop();
    }
}

// ---- canvas -----------------------------------------------------------------------

TvCanvas::TvCanvas(QQuickItem* parent) : QQuickItem(parent) {}

qreal TvCanvas::scaleFor(qreal width, qreal height)
{
    // Width decides first: 3840x2160 gives 2 and a 1920x1080 canvas. A 2560x1080 window would give
    // 1.33 and a height of 810, below 972, so height decides instead: scale 1 and a 2560x1080
    // canvas.
    qreal s = width / kCanvasWidth;
    if (s > 0 && height / s < kShortestCanvas)
        s = height / kCanvasHeight;
    // Written as a negation to catch NaN along with zero and negative values. _layout divides by
    // the result, and an item not sized yet has width 0.
    if (!(s > 0))
        s = 1;
    return s;
}

void TvCanvas::setScaled(bool on)
{
    if (m_scaled == on)
        return;
    m_scaled = on;
    Q_EMIT scaledChanged();
    // After the signal: a handler of scaledChanged still sees the old factor and logical size, and
    // laidOut tells when the new ones hold.
    _layout();
}

void TvCanvas::geometryChange(const QRectF& next, const QRectF& previous)
{
    QQuickItem::geometryChange(next, previous);
    // A mere move changes nothing that _layout computes.
    if (next.size() != previous.size())
        _layout();
}

void TvCanvas::itemChange(ItemChange change, const ItemChangeData& data)
{
    QQuickItem::itemChange(change, data);
    // Sizes are set from here alone, so a child added later needs a pass of its own.
    if (change == ItemChildAddedChange)
        _layout();
}

void TvCanvas::_layout()
{
    const qreal s = m_scaled ? scaleFor(width(), height()) : 1;
    m_factor = s;
    m_logical = QSizeF(width() / s, height() / s);
    setClip(m_scaled);
    // Children are sized in logical units and then scaled about their top left corner: 1920x1080
    // at factor 2 covers 3840x2160 exactly. Any other origin would shift them off the canvas.
    for (QQuickItem* child : childItems()) {
        child->setTransformOrigin(QQuickItem::TopLeft);
        child->setPosition(QPointF(0, 0));
        child->setSize(m_logical);
        child->setScale(s);
    }
    Q_EMIT laidOut();
}

// ---- root ---------------------------------------------------------------------------

TvRootState::TvRootState(QQuickItem* parent) : QQuickItem(parent)
{
    // Keys that no control took arrive here; the node itself never has
    // the focus and is no stop of the focus chain.
    setActiveFocusOnTab(false);
    m_lastActivity = Scheduler::instance().monotonicMs();
}

TvRootState::~TvRootState()
{
    if (m_window)
        m_window->removeEventFilter(this);
    m_mediaKeyActions.reset();
    m_nowPlaying.cancel();
    m_follow.cancel();
    if (m_keyReader)
        m_keyReader->dispose();
    // Runs last, once the window filter, the timers and the key reader that call back into this
    // object are gone. The argument keeps startedChanged from being emitted during destruction.
    if (m_registry)
        _stop(true);
}

void TvRootState::componentComplete()
{
    QQuickItem::componentComplete();
    m_registry = reg::Registry::current();
    // Without a registry the root stays inert: nothing is listened to, and _start returns at once.
    if (!m_registry)
        return;
    reg::Registry& r = *m_registry;
    m_remote = r.read(tvRemoteProvider);
    m_couch = r.read(tvCouchProvider);
    m_invites = &r.holder(tvInvitesProvider);
    m_mediaKeys = r.read(mediaKeysProvider);
    m_cec = r.read(tvCecProvider);
    if (m_mediaKeys)
        m_mediaKeyActions =
            m_mediaKeys->actions().listen([this](const TvAction& a) { _onMediaKey(a); });
    m_player = r.listen(tvPlayerProvider,
                        [this](const std::optional<std::shared_ptr<TvPlayerBridge>>& previous,
                               const std::shared_ptr<TvPlayerBridge>& next) {
                            // Media keys are wanted for an open player even outside TV mode, so
                            // this runs before m_started is looked at.
                            _syncMediaKeys();
                            // Previous can be missing or hold a null bridge; both count as no
                            // player. Replacing one bridge by another does not wake the TV.
                            const bool opened = !(previous && *previous) && next;
                            if (m_started && opened && m_registry->read(tvPrefsProvider).cecWakeTv)
                                m_cec->wake();
                        });
    m_prefs = r.listen(tvPrefsProvider,
                       [this](const std::optional<TvPrefs>& previous, const TvPrefs& next) {
                           // Other preferences leave CEC alone. Before the start nothing is
                           // needed, because _start reads the preference itself.
                           if (!m_started || (previous && previous->cec == next.cec))
                               return;
                           if (next.cec)
                               _startCec();
                           else
                               m_cec->stop();
                       });
    m_mode = r.listen(tvModeProvider, [this](const std::optional<TvModeState>&,
                                             const TvModeState& next) { _follow(next.active); });
    // TV mode may already be on when the root is created, so the present state is followed as well
    // as later changes.
    _follow(r.read(tvModeProvider).active);
    _syncMediaKeys();
}

void TvRootState::_follow(bool active)
{
    if (m_active != active) {
        m_active = active;
        Q_EMIT activeChanged();
    }
    // The mode flipped back before the timer fired: switched on and off again at once, m_started
    // is still false and the pending start is dropped.
    if (active == m_started) {
        m_follow.cancel();
        return;
    }
    // One frame late, and only while the root is still there.
    m_follow = Timer::singleShot(0, [this]() {
        if (!m_registry)
            return;
        // The mode is read again here, since it may have changed while the timer was waiting.
        if (m_registry->read(tvModeProvider).active)
            _start();
        else
            _stop();
    });
}

void TvRootState::itemChange(ItemChange change, const ItemChangeData& data)
{
    QQuickItem::itemChange(change, data);
    if (change != ItemSceneChange)
        return;
    // The filter moves along with the item; left on the old window, it would still deliver that
    // window's events here. A null window means the item left the scene.
    if (m_window)
        m_window->removeEventFilter(this);
    m_window = data.window;
    if (m_window)
        m_window->installEventFilter(this);
}

bool TvRootState::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_window || !m_started)
        return QQuickItem::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::KeyPress:
    case QEvent::KeyRelease: {
        auto* key = static_cast<QKeyEvent*>(event);
        // Key learning sees the key before any control does, and a key it takes goes no further.
        if (_onAnyKey(key))
            return true;
        // With no control focused the keys would reach the window alone:
        // they are the TV's all the same.
        QQuickItem* focus = m_window->activeFocusItem();
        if (!focus || focus == m_window->contentItem())
            return _onKey(key);
        return false;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseMove:
    case QEvent::HoverMove:
    case QEvent::TouchBegin:
    case QEvent::Wheel:
        // Pointer input restarts the idle clock and is passed on untouched.
        _poke();
        return false;
    default:
        return false;
    }
}

void TvRootState::keyPressEvent(QKeyEvent* event)
{
    // A key the TV does not use is left unaccepted, so that it can travel on to the parent items.
    event->setAccepted(_onKey(event));
}

void TvRootState::keyReleaseEvent(QKeyEvent* event)
{
    event->setAccepted(_onKey(event));
}

TvKeyReader& TvRootState::_keys()
{
    // Built on the first key. The hooks ask for the player, the key map and the typing state when
    // called, so a changed key map applies without a new reader.
    if (!m_keyReader) {
        TvKeyReader::Hooks hooks;
        hooks.onAction = [this](TvAction a) { _action(a); };
        hooks.playerOpen = [this]() { return _bridge() != nullptr; };
        hooks.keyMap = [this]() {
            return m_registry ? m_registry->read(tvKeyMapProvider) : TvKeyMap{};
        };
        hooks.onPowerMenu = [this]() { _powerMenu(); };
        hooks.typing = [this]() { return _typing(); };
        m_keyReader = std::make_unique<TvKeyReader>(std::move(hooks));
    }
    return *m_keyReader;
}

std::shared_ptr<TvPlayerBridge> TvRootState::_bridge() const
{
    // The now-playing timer can fire after the registry this root started
    // on has gone (a test's kit ends before its views do); only the current
    // one is read.
    reg::Registry* r = m_registry == reg::Registry::current() ? m_registry : nullptr;
    return r ? r->read(tvPlayerProvider) : nullptr;
}

void TvRootState::_poke()
{
    m_lastActivity = Scheduler::instance().monotonicMs();
}

bool TvRootState::_echo() const
{
    // One press can arrive as a key and again through the media keys or CEC. What follows a used
    // key within kKeyEchoMs is taken for that second copy, and the callers drop it.
    return Scheduler::instance().monotonicMs() - m_lastKey < kKeyEchoMs;
}

void TvRootState::_action(TvAction action)
{
    _poke();
    // The lambdas below capture this pointer and not the root, because tvBack runs on detached and
    // may outlast it.
    reg::Registry* r = m_registry;
    if (!r)
        return;
    // Held until the dispatch returns, as dispatchTvAction gets a bare pointer.
    const auto bridge = _bridge();
    dispatchTvAction(
        action, [r]() { detach(tvBack(r), kTvLog); },
        [r]() {
            if (!r->read(authProvider).signedIn())
                return;
            if (Router* router = r->read(routerProvider))
                router->go(kHome);
        },
        bridge.get(), window());
}

void TvRootState::_powerMenu()
{
    if (m_registry && m_registry->read(tvModeProvider).automatic)
        detach(showTvPowerMenu(m_registry), kTvLog);
}

bool TvRootState::_onKey(QKeyEvent* event)
{
    if (!m_started)
        return false;
    const qint64 key = tvKey::fromQt(event->key());
    const bool release = event->type() == QEvent::KeyRelease;
    // The platform's auto-repeat may come as release and press pairs;
    // only the last release ends the hold.
    if (release && event->isAutoRepeat())
        return m_repeating.contains(key);
    TvKeyEvent e;
    e.key = key;
    e.kind = release                 ? TvKeyEvent::Kind::Up
             : event->isAutoRepeat() ? TvKeyEvent::Kind::Repeat
                                     : TvKeyEvent::Kind::Down;
    const bool used = _keys().onKey(e);
    // The set holds keys whose repeats the reader used. A held key runs press, automatic release,
    // repeat (added here) and so on, until the real release takes it out.
    if (e.kind == TvKeyEvent::Kind::Up)
        m_repeating.remove(key);
    else if (e.kind == TvKeyEvent::Kind::Repeat && used)
        m_repeating.insert(key);
    // Releases do not count, so the echo time runs from the last press or repeat.
    if (used && !release)
        m_lastKey = Scheduler::instance().monotonicMs();
    return used;
}

bool TvRootState::_onAnyKey(QKeyEvent* event)
{
    if (!m_started || !m_registry)
        return false;
    _poke();
    auto& learner = m_registry->holder(tvKeyLearnerProvider);
    const auto request = learner.state();
    if (!request)
        return false;
    if (event->type() == QEvent::KeyPress && !event->isAutoRepeat()) {
        // Cleared before the call, so that a new request made by the callback is not wiped. The
        // local copy keeps the callback alive meanwhile.
        learner.clear();
        request(tvKey::fromQt(event->key()));
    }
    // While a request waits, releases and repeats are swallowed too and trigger nothing else.
    return true;
}

void TvRootState::_onMediaKey(TvAction action)
{
    if (_echo())
        return;
    // An open player gets the key directly, even outside TV mode; without one the key acts on the
    // TV, provided TV mode runs.
    if (const auto bridge = _bridge())
        bridge->handle(action);
    else if (m_started)
        _action(action);
}

void TvRootState::_onCecAction(TvAction action)
{
    if (!_echo())
        _action(action);
}

void TvRootState::cecDigit(int digit)
{
    // The range check matters because the digit is added to Qt::Key_0, where other values would be
    // different keys.
    if (digit >= 0 && digit <= 9)
        _onCecDigit(digit);
}

void TvRootState::_onCecDigit(int digit)
{
    // Needed here because the key events below go straight to the items and bypass the window's
    // filter, which otherwise restarts the idle clock.
    _poke();
    const QString text = QString::number(digit);
    QQuickItem* field = nullptr;
    if (_typing() && focusedFieldOf(window(), &field)) {
        // Always at the end of the field's text, wherever its cursor is.
        typeIntoFocusedField(window(), field->property("text").toString() + text);
        return;
    }
    // With no field focused, the digit becomes a key press and release: 5 is sent as Qt::Key_5
    // with the text "5".
    QKeyEvent press(QEvent::KeyPress, Qt::Key_0 + digit, Qt::NoModifier, text);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_0 + digit, Qt::NoModifier);
    _sendKey(&press);
    _sendKey(&release);
}

bool TvRootState::_typing() const
{
    return focusedFieldOf(window());
}

void TvRootState::_sendKey(QKeyEvent* event)
{
    QQuickWindow* w = window();
    if (!w)
        return;
    // The focused control first, then its ancestors, nearest first.
    for (QQuickItem* item = w->activeFocusItem(); item; item = item->parentItem()) {
        // Set anew for each item: one that ignored the event cleared the flag, and the next might
        // handle the key without setting it.
        event->setAccepted(true);
        QCoreApplication::sendEvent(item, event);
        if (event->isAccepted())
            return;
    }
}

void TvRootState::_start()
{
    if (m_started || !m_registry)
        return;
    // Set before the sources start, since _syncMediaKeys reads it and keys are refused while it is
    // false.
    m_started = true;
    m_lastActivity = Scheduler::instance().monotonicMs();
    reg::Registry& r = *m_registry;
    // Made before the pads are listened to, as their input is fed into it.
    m_mapper = std::make_unique<GamepadMapper>([this](TvAction a) { _action(a); },
                                               [this]() { _powerMenu(); });
    if (const auto pads = r.read(gamepadInputProvider)) {
        m_pads = pads->listen([this](const PadInput& input) {
            _poke();
            if (m_mapper)
                m_mapper->add(input);
        });
    }
    m_idle = Timer::periodic(kIdleCheckMs, [this]() { _checkIdle(); });
    // The remote's navigation takes the same way as the TV's own keys, so it restarts the idle
    // clock as well.
    m_remote->start([this](TvAction a) { _action(a); }, [this]() { return window(); });
    m_couch->start();
    if (m_invites)
        m_invites->start();
    _syncMediaKeys();
    if (r.read(tvPrefsProvider).cec)
        _startCec();
    Q_EMIT startedChanged();
}

void TvRootState::_startCec()
{
    TvCec::Callbacks callbacks;
    callbacks.onAction = [this](TvAction a) { _onCecAction(a); };
    callbacks.onDigit = [this](int d) { _onCecDigit(d); };
    callbacks.onPowerMenu = [this]() { _powerMenu(); };
    // When the TV goes to standby an open player is paused; TV mode itself keeps running.
    callbacks.onStandby = [this]() {
        if (const auto bridge = _bridge())
            bridge->pause();
    };
    m_cec->start(std::move(callbacks));
}

void TvRootState::_stop(bool disposing)
{
    if (m_started) {
        // Cleared first, so that keys arriving during the teardown are no longer acted on.
        m_started = false;
        // The pads go before the mapper they feed.
        m_pads.reset();
        if (m_mapper) {
            m_mapper->dispose();
            m_mapper.reset();
        }
        m_idle.cancel();
        m_remote->stop();
        m_couch->stop();
        if (m_invites)
            m_invites->stop();
        m_cec->stop();
        m_repeating.clear();
        if (!disposing)
            Q_EMIT startedChanged();
    }
    // Outside the block because media keys may be active for a player alone, without TV mode
    // having started.
    _syncMediaKeys(disposing);
}

void TvRootState::_syncMediaKeys(bool disposing)
{
    // While disposing, the player is not even asked for.
    const bool wanted = !disposing && (m_started || _bridge());
    if (m_mediaKeys)
        m_mediaKeys->setActive(wanted);
    // A running timer is left alone; restarting it at each call would keep putting off the next
    // report.
    if (!wanted)
        m_nowPlaying.cancel();
    else if (!m_nowPlaying.isActive())
        m_nowPlaying = Timer::periodic(kNowPlayingMs, [this]() { _sendNowPlaying(); });
}

void TvRootState::_sendNowPlaying()
{
    if (!m_mediaKeys)
        return;
    const auto bridge = _bridge();
    const Json status = bridge ? bridge->status() : Json();
    // Stays null without a player or without a now_playing object, and is sent all the same so
    // that an old title does not linger.
    Json summary = nullptr;
    if (status.is_object()) {
        const auto playing = status.find("now_playing");
        if (playing != status.end() && playing->is_object()) {
            // Playing is reported only for an explicit false; a missing or odd value counts as not
            // playing.
            const auto paused = status.find("paused");
            summary = Json{
                {"title", playing->value("title", Json())},
                {"subtitle", playing->value("subtitle", Json())},
                {"position_s", status.value("position_s", Json())},
                {"duration_s", status.value("duration_s", Json())},
                {"playing", paused != status.end() && paused->is_boolean() && !paused->get<bool>()},
            };
        }
    }
    m_mediaKeys->nowPlaying(summary);
}

void TvRootState::_checkIdle()
{
    if (!m_started || !m_registry)
        return;
    if (Scheduler::instance().monotonicMs() - m_lastActivity < kIdleAfterMs)
        return;
    // Watching without touching anything is not idleness.
    if (_bridge())
        return;
    // With fewer than two profiles there is nobody to choose between.
    if (m_registry->read(profilesProvider).profiles.size() < 2)
        return;
    Router* router = m_registry->read(routerProvider);
    if (router && pathOf(router->location()) != kWho)
        router->go(kWho);
    // Back at who's watching by itself: a profile with a PIN stays behind it.
    m_registry->holder(tvModeProvider).lockIfGuarded();
    // Starts the idle time over, or every later check would repeat this.
    _poke();
}

// ---- shell ----------------------------------------------------------------------------

TvShellState::TvShellState(QObject* parent) : QObject(parent) {}

void TvShellState::setPath(const QString& path)
{
    if (m_path == path)
        return;
    m_path = path;
    Q_EMIT changed();
}

QVariantList TvShellState::items() const
{
    QVariantList out;
    // Worked out from the path at each read, so setPath needs to do no more than signal the
    // change.
    for (const auto& item : tvNavItems(m_path)) {
        out.push_back(QVariantMap{{QStringLiteral("label"), item.label},
                                  {QStringLiteral("route"), item.route},
                                  {QStringLiteral("key"), item.key},
                                  {QStringLiteral("current"), item.current}});
    }
    return out;
}

void TvShellState::componentComplete()
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    // A change in any of the three sources rereads them all, which keeps the fields consistent
    // with each other.
    const auto reread = [this](const auto&, const auto&) { _read(); };
    m_auth = registry->listen(authProvider, reread);
    m_profiles = registry->listen(profilesProvider, reread);
    m_entries = registry->listen(tvInviteEntriesProvider, reread);
    _read();
}

void TvShellState::_read()
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    QStringList names;
    for (const auto& p : registry->read(profilesProvider).watching())
        names << p.name();
    // One person alone gets no line; two give "Watching as A and B".
    m_watching =
        names.size() < 2 ? QString() : QStringLiteral("Watching as ") + tvWatchingNames(names);
    m_invites = static_cast<int>(registry->read(tvInviteEntriesProvider).size());
    const AuthState auth = registry->read(authProvider);
    // Signed out, both fields become empty, so the last user's name and picture do not stay on
    // screen.
    m_userName = auth.user ? auth.user->name() : QString();
    m_userAvatar = auth.user ? auth.user->avatar.value_or(QString()) : QString();
    // One signal after all fields are set, so a reader does not see a mix of old and new.
    Q_EMIT changed();
}

void TvShellState::go(const QString& route)
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    if (Router* router = registry->read(routerProvider))
        router->go(route);
}

void TvShellState::openInvites()
{
    if (auto* registry = reg::Registry::current())
        registry->holder(tvInviteTrayProvider).open();
}

} // namespace ombla

#include "moc_tv_shell.cpp"
