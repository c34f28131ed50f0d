/*
 * Lets people pick who is watching and signs further accounts in, ending both ways on the TV's
 * home route. The page keeps prepared copies of the profile and invitation facts, which provider
 * changes and local picks rebuild through _changed. A pick passes the PIN step first; then it
 * either starts watching at once or joins the list of picks that startWatching hands to _start.
 * The coroutines are static and hold the page through a QPointer, so they must check it again
 * after each wait before using its members. Adding an account follows the same path: sign in,
 * switch to the profile, unlock, go home.
 */
#include "tv/screens/tv_who_screen.h"

#include "core/async.h"
#include "nav/router_provider.h"
#include "tv/profiles.h"
#include "tv/tv_mode.h"
#include "tv/tv_shell.h"

#include <QPointer>
#include <QSet>
#include <QTimer>

namespace ombla {

namespace {

void go(reg::Registry* registry, const QString& to)
{
    if (!registry)
        return;
    if (Router* router = registry->read(routerProvider))
        router->go(to);
}

} // namespace

const QString TvWhoState::kSignInAgain =
    QStringLiteral("That person needs to sign in again. Add them below.");

TvWhoState::TvWhoState(QObject* parent) : QObject(parent) {}

void TvWhoState::componentComplete()
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    const auto changedNow = [this](const auto&, const auto&) { _reread(); };
    m_profiles = registry->listen(profilesProvider, changedNow);
    m_entries = registry->listen(tvInviteEntriesProvider, changedNow);
    _reread();
    // Once the page is drawn, so that the badges count what waits now.
    QPointer<TvWhoState> self(this);
    QTimer::singleShot(0, this, [self]() {
        if (!self)
            return;
        if (auto* r = reg::Registry::current())
            detach(r->holder(tvInvitesProvider).refresh(), QStringLiteral("tv"));
    });
}

// keysChanged is sent only when the keys or their order differ, while _changed runs regardless, so
// a new name, lock or badge count still reaches the existing tiles.
void TvWhoState::_reread()
{
    QStringList keys;
    if (auto* registry = reg::Registry::current())
        for (const TvProfile& p : registry->read(profilesProvider).profiles)
            keys << p.key;
    if (keys != m_keys) {
        m_keys = keys;
        Q_EMIT keysChanged();
    }
    _changed();
}

void TvWhoState::_changed()
{
    auto* registry = reg::Registry::current();
    // Read first: reading may rebuild an entry, whose listener comes back
    // here before this call goes on.
    const auto entries = registry ? registry->read(tvInviteEntriesProvider)
                                  : decltype(registry->read(tvInviteEntriesProvider))();
    const auto profiles = registry ? registry->read(profilesProvider).profiles : QList<TvProfile>();
    // Cleared only after both reads: if a read came back into this method, the nested call has
    // already filled these lists, and appending to them would show each tile twice.
    m_profileFacts.clear();
    m_inviteButtons.clear();
    QVariantList& out = m_profileFacts;
    for (const TvProfile& p : profiles) {
        int badge = 0;
        // Counts the waiting entries of this profile, so two invitations for one person give a
        // badge of 2. While several are picking, badges stay at 0.
        if (!m_several)
            for (const auto& e : entries)
                badge += e.profile.key == p.key ? 1 : 0;
        const auto account = p.account();
        out.append(QVariantMap{{QStringLiteral("key"), p.key},
                               {QStringLiteral("name"), p.name()},
                               {QStringLiteral("avatar"), account.avatar.value_or(QString())},
                               {QStringLiteral("locked"), p.locked()},
                               {QStringLiteral("picked"), m_picked.contains(p.key)},
                               {QStringLiteral("badge"), badge}});
    }
    // Invitations are answered for one person, so picking several shows no buttons. The limit
    // applies to the buttons alone: six entries give four buttons, yet the badges above count all
    // six if their profiles are listed.
    for (const auto& e : m_several ? decltype(entries)() : entries) {
        if (m_inviteButtons.size() >= kInviteButtons)
            break;
        m_inviteButtons.append(
            QVariantMap{{QStringLiteral("key"), e.key()},
                        {QStringLiteral("label"), QStringLiteral("Invite for ") + e.profile.name()},
                        {QStringLiteral("isDate"), e.date.has_value()}});
    }
    Q_EMIT changed();
}

// Picks are dropped in both directions, so that a list made in one mode is not carried into the
// other.
void TvWhoState::switchMode()
{
    m_several = !m_several;
    m_picked.clear();
    _changed();
}

// Taking a pick back needs no PIN and happens at once; any other press goes through _pick.
void TvWhoState::pick(const QString& key)
{
    if (m_several && m_picked.contains(key)) {
        m_picked.removeAll(key);
        _changed();
        return;
    }
    detach(_pick(QPointer<TvWhoState>(this), key), QStringLiteral("tv"));
}

// The picks go over as a copy, in the order they were made; _start ignores an empty list.
void TvWhoState::startWatching()
{
    detach(_start(this, m_picked), QStringLiteral("tv"));
}

void TvWhoState::addSomeone()
{
    go(reg::Registry::current(), QStringLiteral("/tv/add"));
}

QCoro::Task<bool> TvWhoState::_unlock(reg::Registry* registry, TvProfile profile)
{
    auto asking = passPin(registry, std::move(profile));
    co_return co_await std::move(asking);
}

QCoro::Task<void> TvWhoState::_pick(QPointer<TvWhoState> self, QString key)
{
    auto* registry = reg::Registry::current();
    if (!registry || !self)
        co_return;
    // Looked up afresh by key, since the profile may have left the list after the tile was drawn.
    const auto profile = registry->read(profilesProvider).byKey(key);
    if (!profile)
        co_return;
    auto unlocking = _unlock(registry, *profile);
    const bool open = co_await std::move(unlocking);
    // Either the PIN step was not passed or the page went away during it; the picks stay as they
    // were.
    if (!self || !open)
        co_return;
    // The mode is read after the PIN step, so the mode in force now decides, not the one at the
    // time of the press.
    if (!self->m_several) {
        auto starting = _start(self, {key});
        co_await std::move(starting);
        co_return;
    }
    // Two presses on one tile can both be waiting on the PIN step; the second to finish must not
    // add the key again.
    if (!self->m_picked.contains(key)) {
        self->m_picked.append(key);
        self->_changed();
    }
}

// The order of the keys matters: a, b, c switches to a and seats b and c on the couch, while a
// alone leaves the couch list empty.
QCoro::Task<void> TvWhoState::_start(QPointer<TvWhoState> self, QStringList keys)
{
    auto* registry = reg::Registry::current();
    if (keys.isEmpty() || !registry || !self)
        co_return;
    auto& profiles = registry->holder(profilesProvider);
    auto switching = profiles.switchTo(keys.front());
    const bool switched = co_await std::move(switching);
    if (!self)
        co_return;
    // A failed switch keeps the viewer on this page with the message; the couch, the unlocking and
    // the route are reached only after success.
    if (!switched) {
        self->m_error = kSignInAgain;
        self->_changed();
        co_return;
    }
    profiles.setCouch(keys.mid(1));
    registry->holder(tvModeProvider).unlock();
    go(registry, QStringLiteral("/tv/home"));
}

void TvWhoState::acceptInvite(const QString& key)
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    // Searches the current entries, not the drawn buttons, so a press on a button whose invitation
    // has gone does nothing. The entry is copied into the coroutine and no longer depends on this
    // list.
    for (const auto& e : registry->read(tvInviteEntriesProvider)) {
        if (e.key() == key) {
            detach(_accept(this, e), QStringLiteral("tv"));
            return;
        }
    }
}

QCoro::Task<void> TvWhoState::_accept(QPointer<TvWhoState> self, TvInviteEntry entry)
{
    auto* registry = reg::Registry::current();
    if (!registry || !self)
        co_return;
    auto accepting = acceptTvInvite(registry, std::move(entry));
    co_await std::move(accepting);
}

// ---- add someone ----------------------------------------------------------------------

TvAddProfileState::TvAddProfileState(QObject* parent) : QObject(parent) {}

// m_busy is set before the coroutine starts, which is what turns away a second press; each way out
// of _add that still finds the page must clear it again.
void TvAddProfileState::add(const QString& username, const QString& password)
{
    if (m_busy)
        return;
    m_busy = true;
    m_error.clear();
    Q_EMIT changed();
    detach(_add(this, username, password), QStringLiteral("tv"));
}

void TvAddProfileState::cancel()
{
    go(reg::Registry::current(), QStringLiteral("/tv"));
}

QCoro::Task<void> TvAddProfileState::_add(QPointer<TvAddProfileState> self, QString username,
                                          QString password)
{
    auto* registry = reg::Registry::current();
    if (!registry)
        co_return;
    auto& profiles = registry->holder(profilesProvider);
    std::optional<TvProfile> added;
    // A refusal is carried out of the try block so that the page is checked once, below, before
    // its members are written.
    std::optional<QString> refused;
    try {
        auto adding = profiles.add(username, password);
        added = co_await std::move(adding);
    } catch (const ProfileError& e) {
        refused = e.message();
    } catch (...) {
        // Anything but a ProfileError shows no message here and goes on to the caller. Without
        // clearing m_busy first, add would ignore every later press.
        if (self) {
            self->m_busy = false;
            Q_EMIT self->changed();
        }
        throw;
    }
    if (!self)
        co_return;
    if (refused) {
        self->m_error = *refused;
        self->m_busy = false;
        Q_EMIT self->changed();
        co_return;
    }
    // added holds a value here: a refusal has returned and any other failure was thrown on.
    auto switching = profiles.switchTo(added->key);
    co_await std::move(switching);
    if (!self)
        co_return;
    registry->holder(tvModeProvider).unlock();
    // The page's members are finished with before the route changes, as leaving may destroy the
    // page.
    self->m_busy = false;
    Q_EMIT self->changed();
    go(registry, QStringLiteral("/tv/home"));
}

} // namespace ombla

#include "moc_tv_who_screen.cpp"
