/*
 * Backs two TV pages: the settings page and the one that assigns a remote's buttons to actions.
 * The settings page's setters write to registry holders or start detached tasks; the watches made
 * in componentComplete then report the change, and _read copies the new state into members and
 * signals. Tasks that wait for a dialog or the server take a watch on m_alive first and test it
 * before using the page's members again. The set-up page arms the key learner in learn, and the
 * wait ends in _learned or by its timer.
 */
#include "tv/screens/tv_settings_screen.h"

#include "api/api_exception.h"
#include "nav/router_provider.h"
#include "tv/profiles.h"
#include "tv/tv_api.h"
#include "tv/tv_dialogs.h"
#include "tv/tv_keys.h"
#include "tv/tv_mode.h"
#include "tv/tv_prefs.h"
#include "tv/tv_remote.h"

#include <QKeySequence>
#include <QPointer>
#include <QRegularExpression>
#include <QVariantMap>

namespace ombla {

namespace {
const QString kSettingsLog = QStringLiteral("tv");

// A missing registry or router makes this a no-op, so the navigation methods need no checks of
// their own.
void goTo(reg::Registry* registry, const QString& route, bool replace)
{
    if (!registry)
        return;
    if (Router* router = registry->read(routerProvider)) {
        if (replace)
            router->replace(route);
        else
            router->push(route);
    }
}
} // namespace

// "123456" becomes "123 456", while a text of another shape, such as "12345", comes back as it
// was.
QString tvSettings::codeText(const QString& code)
{
    static const QRegularExpression six(QStringLiteral(R"(^(\d{3})(\d{3})$)"));
    const auto m = six.match(code);
    return m.hasMatch() ? m.captured(1) + u' ' + m.captured(2) : code;
}

// The setting outranks the state: while CEC is switched off, whatever the state says is not looked
// at.
QString tvSettings::cecSubtitle(bool cec, CecState state)
{
    if (!cec)
        return QStringLiteral("Off: use a keyboard, gamepad or the app.");
    switch (state) {
    case CecState::unavailable:
        return QStringLiteral(
            "Not on this device: it needs HDMI-CEC (a Raspberry Pi) and cec-utils.");
    case CecState::failed:
        return QStringLiteral("The TV isn't answering. Turn on CEC in the TV's settings "
                              "(Anynet+, SimpLink, Bravia Sync, EasyLink).");
    case CecState::starting:
        return QStringLiteral("Connecting to the TV...");
    // Off with the setting on gets the same text as on; _read also reports off when there is no
    // TvCec object. Without a default label the compiler can warn about a new state that has no
    // text.
    case CecState::off:
    case CecState::on:
        break;
    }
    return QStringLiteral("Arrows, OK, Back, play and pause from the TV remote. The video pauses "
                          "when the TV turns off.");
}

QString tvKeyName(qint64 key)
{
    // Named before the table is asked, because a blank label would end below as "Key 20", 32 in
    // hexadecimal.
    if (key == 32)
        return QStringLiteral("Space");
    QString label = tvKey::name(key);
    if (label == QString::number(key)) {
        // Not in our own table: Qt's name of the key, where Qt has one.
        // Bits above Qt's key codes would read as modifiers ("Ctrl+...").
        const qint64 qtKey = key - tvKey::kQtBase;
        // A key at or below kQtBase gives zero or less and gets an empty label, which leads to the
        // fallback below.
        label = qtKey > 0 && qtKey < Qt::ShiftModifier
                    ? QKeySequence(static_cast<int>(qtKey)).toString()
                    : QString();
    }
    // The last resort is the number in hexadecimal, so key 255 reads "Key ff" and a row still
    // shows something for it.
    if (label.trimmed().isEmpty())
        return QStringLiteral("Key ") + QString::number(key, 16);
    return label;
}

// ---- the settings page -------------------------------------------------------

TvSettingsState::TvSettingsState(QObject* parent) : QObject(parent) {}

TvSettingsState::~TvSettingsState()
{
    // This watch is a plain Qt connection whose callback runs _read. QObject's own destructor
    // would end it too, but only after the members _read fills are gone.
    QObject::disconnect(m_cecWatch);
}

void TvSettingsState::componentComplete()
{
    m_registry = reg::Registry::current();
    if (!m_registry)
        return;
    reg::Registry& r = *m_registry;
    // The callbacks ignore the values they are given and read everything again, so one change
    // refreshes the whole page and there is a single place that fills the members.
    const auto reread = [this](const auto&, const auto&) { _read(); };
    m_profilesWatch = r.listen(profilesProvider, reread);
    m_modeWatch = r.listen(tvModeProvider, reread);
    m_prefsWatch = r.listen(tvPrefsProvider, reread);
    m_supportWatch = r.listen(remoteSupportedProvider, reread);
    m_pairingsWatch = r.listen(remotePairingsProvider, reread);
    m_linuxWatch = r.listen(linuxTvProvider, reread);
    // The state changes inside the TvCec object and is announced by its signal, so it needs a
    // connection besides the registry watches.
    if (const auto cec = r.read(tvCecProvider))
        m_cecWatch = connect(cec.get(), &TvCec::stateChanged, this, [this]() { _read(); });
    // A remote that pairs takes the code it used off the screen; its row
    // comes with the pairings, which the receiver fetches again.
    if (const auto remote = r.read(tvRemoteProvider)) {
        m_paired = remote->pairedNames().listen([this](const QString&) {
            m_code.reset();
            Q_EMIT changed();
        });
    }
    // Asked once: the list is not refreshed while the page stays open.
    if (const auto system = r.read(tvSystemProvider))
        m_displays = system->otherDisplays();
    // The first fill comes after the watches are set, so no change can slip in between the two.
    _read();
}

void TvSettingsState::_read()
{
    // Dereferenced without a check: _read is reached from componentComplete, after its null test,
    // and from the callbacks made there.
    reg::Registry& r = *m_registry;
    const ProfilesState profiles = r.read(profilesProvider);
    const auto active = profiles.active();
    m_hasActive = active.has_value();
    m_pinOn = active && active->locked();
    // With no active profile the page shows activity as on and the PIN as off.
    m_showActivity = !active || active->showActivity;
    m_people.clear();
    for (const auto& p : profiles.profiles) {
        // The active profile is left out of the people listed; when none is active, all profiles
        // are in the list.
        if (active && p.key == active->key)
            continue;
        m_people << QVariantMap{{QStringLiteral("key"), p.key}, {QStringLiteral("name"), p.name()}};
    }
    m_prefs = r.read(tvPrefsProvider);
    m_canLeave = !r.read(tvModeProvider).automatic;
    m_remoteSupported = r.read(remoteSupportedProvider);
    m_linuxTv = r.read(linuxTvProvider);
    const auto cec = r.read(tvCecProvider);
    m_cecState = cec ? cec->state() : CecState::off;
    m_remotes.clear();
    m_remoteNames.clear();
    const auto pairings = r.read(remotePairingsProvider);
    // Only a loaded list: none while it loads or after it failed.
    if (pairings.state == reg::AsyncValue<RemotePairings>::State::Data && pairings.value) {
        for (const auto& remote : pairings.value->remotes) {
            // Kept next to the script rows and rebuilt with them, so that removeRemote can find
            // the name for its question by pairing id.
            m_remoteNames.push_back({remote.pairingId, remote.name});
            m_remotes << QVariantMap{
                {QStringLiteral("pairingId"), remote.pairingId},
                {QStringLiteral("name"), remote.name},
                {QStringLiteral("subtitle"),
                 remote.pairedBy ? QStringLiteral("Paired by ") + *remote.pairedBy : QString()}};
        }
    }
    Q_EMIT changed();
}

QStringList TvSettingsState::displays() const
{
    // The names keep the order of m_displays, because openOn takes a position in this list.
    QStringList names;
    for (const auto& d : m_displays)
        names << d.name;
    return names;
}

void TvSettingsState::switchProfile()
{
    goTo(m_registry, QStringLiteral("/tv"), true);
}

void TvSettingsState::remoteSetup()
{
    goTo(m_registry, QStringLiteral("/tv/remote-setup"), false);
}

void TvSettingsState::newCode()
{
    if (m_registry)
        detach(_newCode(), kSettingsLog);
}

QCoro::Task<void> TvSettingsState::_newCode()
{
    reg::Registry* registry = m_registry;
    // The page can close while the request runs. After the await, members are touched only if
    // alive still holds, in the normal path and in the handler alike.
    const auto alive = m_alive.watch();
    try {
        auto asking = registry->read(tvApiProvider)->remoteCode();
        const RemoteCode code = co_await std::move(asking);
        if (!alive)
            co_return;
        m_code = code.code;
        m_codeError.reset();
    } catch (const ApiException& e) {
        if (!alive)
            co_return;
        // An ApiException sets the error and leaves m_code alone; a later success clears the error
        // again.
        m_codeError = e.message();
    }
    Q_EMIT changed();
}

void TvSettingsState::removeRemote(qint64 pairingId)
{
    if (!m_registry)
        return;
    // The id is looked up among the pairings last read, which also supplies the name to ask about.
    // An id that is not there, for example because the list has changed since, is ignored.
    for (const auto& [id, name] : m_remoteNames) {
        if (id == pairingId)
            return detach(_removeRemote(pairingId, name), kSettingsLog);
    }
}

QCoro::Task<void> TvSettingsState::_removeRemote(qint64 pairingId, QString name)
{
    reg::Registry* registry = m_registry;
    const auto alive = m_alive.watch();
    const bool sure = co_await tvConfirm(
        registry, QStringLiteral("Remove ") + name + QStringLiteral(" as a remote?"),
        QStringLiteral("Remove"));
    if (!sure || !alive)
        co_return;
    try {
        auto removing = registry->read(tvApiProvider)->removePairing(pairingId);
        co_await std::move(removing);
    } catch (const ApiException&) {
        // The list stays as it was.
        co_return;
    }
    // The row is not taken out by hand: invalidating the provider has the pairings fetched again,
    // and the watch on it runs _read.
    if (alive)
        registry->invalidate(remotePairingsProvider);
}

void TvSettingsState::setPin()
{
    if (m_registry && m_hasActive)
        detach(_setPin(), kSettingsLog);
}

// Walks through up to four dialogs. A profile with a PIN first chooses between change and remove
// and then enters the current PIN; a profile without one starts at picking a new PIN. A dialog
// that returns nothing ends the task with the PIN unchanged.
QCoro::Task<void> TvSettingsState::_setPin()
{
    reg::Registry* registry = m_registry;
    const auto alive = m_alive.watch();
    const auto active = registry->read(profilesProvider).active();
    if (!active)
        co_return;
    // The key is fixed here, so the dialogs and the final write concern the same profile even if
    // another becomes active meanwhile.
    const QString key = active->key;
    auto& profiles = registry->holder(profilesProvider);
    if (active->locked()) {
        const auto choice =
            co_await tvChoose(registry,
                              {{QStringLiteral("change"), QStringLiteral("Change PIN")},
                               {QStringLiteral("remove"), QStringLiteral("Remove PIN")}},
                              QStringLiteral("Your PIN"));
        if (!choice || !alive)
            co_return;
        // Asked before the choice is acted on, so removing the PIN needs the current one just as
        // changing it does. The pad gets one callback to test an entry and one to ask about a lock
        // on this profile.
        const auto current = co_await tvPinPad(
            registry, QStringLiteral("Your current PIN"), std::nullopt,
            [registry, key](const QString& pin) {
                return registry->holder(profilesProvider).checkPin(key, pin);
            },
            [registry, key]() { return registry->holder(profilesProvider).pinLockedFor(key); });
        if (!current || !alive)
            co_return;
        if (*choice == QStringLiteral("remove")) {
            // An empty optional takes the PIN away, and the task ends without asking for a new
            // one.
            profiles.setPin(key, std::nullopt);
            co_return;
        }
    }
    const auto first = co_await tvPinPad(registry, QStringLiteral("Pick a 4-digit PIN"),
                                         QStringLiteral("Asked when switching to you on this TV."));
    if (!first || !alive)
        co_return;
    const QString pin = *first;
    // The pad's check compares with the first entry: after "1234", an entry of "1243" fails it.
    // The PIN is stored only once this second pad returns a value.
    const auto again = co_await tvPinPad(registry, QStringLiteral("Once more"), std::nullopt,
                                         [pin](const QString& entry) { return entry == pin; });
    if (!again)
        co_return;
    registry->holder(profilesProvider).setPin(key, pin);
}

void TvSettingsState::setShowActivity(bool on)
{
    if (!m_registry)
        return;
    // The active profile is read at the moment of the call, not taken from the members; without
    // one the switch does nothing.
    if (const auto active = m_registry->read(profilesProvider).active())
        m_registry->holder(profilesProvider).setShowActivity(active->key, on);
}

void TvSettingsState::signOut(const QString& key)
{
    if (m_registry)
        detach(_signOut(key), kSettingsLog);
}

QCoro::Task<void> TvSettingsState::_signOut(QString key)
{
    reg::Registry* registry = m_registry;
    const auto alive = m_alive.watch();
    // Looked up before asking because the question needs the name; a key without a profile ends
    // the task silently.
    const auto profile = registry->read(profilesProvider).byKey(key);
    if (!profile)
        co_return;
    const bool sure = co_await tvConfirm(
        registry, QStringLiteral("Sign ") + profile->name() + QStringLiteral(" out of this TV?"),
        QStringLiteral("Sign out"));
    if (!sure || !alive)
        co_return;
    // Nothing of the page is used after this await. The list of people follows through the watch
    // on the profiles.
    co_await registry->holder(profilesProvider).remove(key);
}

void TvSettingsState::_updatePrefs(const TvPrefs::Change& change)
{
    // The change is captured by value and applied to the prefs the holder passes in, not to the
    // page's copy. Callers name a single field, as in {.cec = on}, and m_prefs catches up through
    // the watch.
    if (m_registry)
        m_registry->holder(tvPrefsProvider).update([change](TvPrefs p) {
            return p.copyWith(change);
        });
}

void TvSettingsState::setStartInTv(bool on)
{
    _updatePrefs({.startInTv = on});
}

void TvSettingsState::setOpenAtLogin(bool on)
{
    // Unlike the switches that go through _updatePrefs, this one is a task of the holder's own, so
    // it runs detached.
    if (m_registry)
        detach(m_registry->holder(tvPrefsProvider).setOpenAtLogin(on), kSettingsLog);
}

void TvSettingsState::setCec(bool on)
{
    _updatePrefs({.cec = on});
}

void TvSettingsState::setCecWakeTv(bool on)
{
    _updatePrefs({.cecWakeTv = on});
}

void TvSettingsState::setSurround(bool on)
{
    _updatePrefs({.surround = on});
}

void TvSettingsState::chooseHwdec()
{
    if (m_registry)
        detach(_chooseHwdec(), kSettingsLog);
}

QCoro::Task<void> TvSettingsState::_chooseHwdec()
{
    reg::Registry* registry = m_registry;
    const auto alive = m_alive.watch();
    QList<std::pair<QString, QString>> entries;
    // The mode's name is the entry's key and its label is what people read, so the chosen key can
    // be parsed back into a mode below.
    for (const HwdecMode mode : {HwdecMode::Auto, HwdecMode::Copy, HwdecMode::Off})
        entries.push_back({hwdecMode::name(mode), hwdecMode::label(mode)});
    const auto chosen =
        co_await tvChoose(registry, entries, QStringLiteral("Hardware video decoding"));
    if (!chosen || !alive)
        co_return;
    _updatePrefs({.hwdec = hwdecMode::parse(Json(json::str(*chosen)))});
}

void TvSettingsState::openOn(int display)
{
    // The position refers to the displays fetched once in componentComplete, so it is checked
    // against that list.
    if (!m_registry || display < 0 || display >= m_displays.size())
        return;
    if (const auto system = m_registry->read(tvSystemProvider))
        detach(system->moveTo(m_displays.at(display)), kSettingsLog);
}

void TvSettingsState::leave()
{
    if (m_registry)
        detach(m_registry->holder(tvModeProvider).leave(), kSettingsLog);
}

// ---- the remote set-up page --------------------------------------------------

const QList<TvAction>& TvRemoteSetupState::learnable()
{
    using A = TvAction;
    // The order here is the order of the rows on the page, and learn refuses an action that is not
    // in this list.
    static const QList<TvAction> list{A::up,          A::down,     A::left,   A::right,
                                      A::select,      A::back,     A::home,   A::menu,
                                      A::playPause,   A::stop,     A::next,   A::previous,
                                      A::seekForward, A::seekBack, A::pageUp, A::pageDown};
    return list;
}

TvRemoteSetupState::TvRemoteSetupState(QObject* parent) : QObject(parent) {}

TvRemoteSetupState::~TvRemoteSetupState()
{
    // The timer's callback uses this without a guard, so it must not fire once the page is going
    // away.
    m_timer.cancel();
    // Without a wait in progress this page has no key callback to withdraw, and the learner is
    // left alone.
    if (!m_waiting || !m_registry)
        return;
    // The registry must not change while the page is taken down: the key
    // callback is cleared in the next turn of the loop.
    QPointer<TvKeyLearner> learner(&m_registry->holder(tvKeyLearnerProvider));
    Scheduler::instance().singleShot(0, [learner]() {
        if (learner)
            learner->clear();
    });
}

void TvRemoteSetupState::componentComplete()
{
    m_registry = reg::Registry::current();
    if (!m_registry)
        return;
    // The rows are built from the key map each time they are asked for, so announcing the change
    // is enough and nothing is copied.
    m_keysWatch = m_registry->listen(tvKeyMapProvider,
                                     [this](const auto&, const auto&) { Q_EMIT changed(); });
    Q_EMIT changed();
}

QVariantList TvRemoteSetupState::rows() const
{
    QVariantList out;
    if (!m_registry)
        return out;
    const TvKeyMap map = m_registry->read(tvKeyMapProvider);
    for (const TvAction action : learnable()) {
        QStringList keys;
        for (const qint64 key : map.keysFor(action))
            keys << tvKeyName(key);
        // An empty m_waiting equals no action, so outside a wait all rows say "Change"; during
        // one, just the row of the wanted action says "Waiting…".
        out << QVariantMap{{QStringLiteral("name"), tvAction::name(action)},
                           {QStringLiteral("label"), tvAction::label(action)},
                           {QStringLiteral("keys"), keys.join(QStringLiteral(", "))},
                           {QStringLiteral("trailing"), m_waiting == action
                                                            ? QStringLiteral("Waiting…")
                                                            : QStringLiteral("Change")}};
    }
    return out;
}

QString TvRemoteSetupState::hint() const
{
    if (m_waiting)
        return QStringLiteral("Press the button for ") + tvAction::label(*m_waiting) +
               QStringLiteral(" on your remote…");
    return QStringLiteral("Pick a button, then press it on your remote. Media keys and most "
                          "Bluetooth and USB remotes work without setup.");
}

void TvRemoteSetupState::learn(const QString& name)
{
    const auto action = tvAction::fromName(name);
    // Names that are unknown or not learnable are dropped before a wait begins.
    if (!m_registry || !action || !learnable().contains(*action))
        return;
    m_waiting = *action;
    const auto alive = m_alive.watch();
    const TvAction wanted = *action;
    // The learner belongs to the registry and can outlive the page, so its callback tests alive
    // first. It carries the wanted action itself and does not depend on m_waiting.
    m_registry->holder(tvKeyLearnerProvider).set([this, alive, wanted](qint64 key) {
        if (alive)
            _learned(key, wanted);
    });
    // When no button comes within kWaitMs, the learner is cleared as well as m_waiting; otherwise
    // a late press would still be assigned.
    m_timer = Timer::singleShot(kWaitMs, [this]() {
        m_registry->holder(tvKeyLearnerProvider).clear();
        m_waiting.reset();
        Q_EMIT changed();
    });
    Q_EMIT changed();
}

void TvRemoteSetupState::_learned(qint64 key, TvAction action)
{
    // Stopped first, so the timeout cannot end a wait that has already been answered.
    m_timer.cancel();
    m_registry->holder(tvKeyMapProvider).learn(key, action);
    m_waiting.reset();
    // A change of the key map may already have signalled through the watch while m_waiting was
    // still set; this signal brings the row and the hint back to normal.
    Q_EMIT changed();
}

void TvRemoteSetupState::reset()
{
    // No signal is sent here, because the watch on the key map announces the restored keys.
    if (m_registry)
        m_registry->holder(tvKeyMapProvider).reset();
}

} // namespace ombla

#include "moc_tv_settings_screen.cpp"
