/*
 * Keeps the shared watchlist in memory and shows a local change before the server has confirmed
 * it. build() starts a live listener and a first load; each fetch goes through the catalog cache
 * and has the pending changes laid over its answer. setOnList publishes a change, sends it, then
 * refetches on success or takes it back on failure. The generation discards fetches begun under an
 * earlier build, and the sequence number tells whether a change is still the latest for its title.
 */
#include "services/watchlist.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/api_exception.h"
#include "core/async.h"
#include "services/catalog_entries.h"
#include "services/group_scope_entry.h"
#include "services/live_channel.h"

#include <QPointer>

#include <qcoro/qcorosignal.h>

namespace ombla {

using models::TitleCard;
using models::User;
using models::WatchlistItem;

namespace {

const QString kWatchlistLog = QStringLiteral("watchlist");

bool _refetchesOn(const QString& type)
{
    return type == u"watchlist" || type == u"hello" || type == u"connection";
}

// 0 stands for nobody signed in, so callers can compare ids without a separate case.
qint64 _userId(const AuthState& auth)
{
    return auth.user ? auth.user->id : 0;
}

} // namespace

QString friendlyWatchlistError(const std::exception_ptr& error, bool on, const QString& titleName)
{
    QString out =
        on ? QStringLiteral("Couldn't add ") + titleName + QStringLiteral(" to Our List.")
           : QStringLiteral("Couldn't remove ") + titleName + QStringLiteral(" from Our List.");
    bool offline = false;
    try {
        if (error)
            std::rethrow_exception(error);
    } catch (const ApiException& e) {
        // No status means no answer came from the server. A 500, or an exception of another type,
        // gets the plain "try again" text.
        offline = !e.status().has_value();
    } catch (...) {
    }
    out += offline ? QStringLiteral(" You're offline, so try again once you're connected.")
                   : QStringLiteral(" Please try again.");
    return out;
}

reg::AsyncValue<WatchlistNotifier::Items> WatchlistNotifier::build(reg::Ref& ref)
{
    // Only the token is selected, so other changes in the auth state do not rebuild the list.
    ref.watch(authProvider, [](const AuthState& s) { return s.token; });
    m_scope = ref.watch(groupScopeProvider);
    // From here on, a fetch still running for the previous build finds a different generation and
    // publishes nothing.
    ++m_generation;
    m_buildFetchDone = false;

    // Changes belong to the user who made them: after another user signs
    // in they no longer apply, and their late answers change nothing.
    const qint64 userId = _userId(ref.read(authProvider));
    // Changes of the same user survive the rebuild and are laid over the next fetched list.
    m_pending.removeIf([userId](const _Change& c) { return c.user.id != userId; });

    QPointer<WatchlistNotifier> self(this);
    m_live = ref.watch(liveEventsProvider).listen([self](const LiveEvent& event) {
        if (self && _refetchesOn(event.type))
            self->_refreshSoon();
    });
    // Stops the listener and both timers, so that none of them starts a fetch after disposal.
    ref.onDispose([self]() {
        if (!self)
            return;
        self->m_live.reset();
        self->m_refreshTimer.cancel();
        self->m_loadTimer.cancel();
    });

    // The fetch starts after the build, so that its outcome is never
    // published from inside it.
    const std::uint64_t generation = m_generation;
    m_loadTimer = Timer::singleShot(0, [self, generation]() {
        if (self)
            detach(self->_load(generation), kWatchlistLog);
    });
    return reg::AsyncValue<Items>::loading();
}

QCoro::Task<void> WatchlistNotifier::_load(std::uint64_t generation)
{
    auto fetching = _fetchAndPublish(generation);
    // False means that the holder is gone or a newer build has taken over, so no member may be
    // touched. A failed fetch still gives true, which lets a waiting setOnList go on.
    if (!co_await std::move(fetching))
        co_return;
    m_buildFetchDone = true;
    emit buildFetchEnded();
}

QCoro::Task<bool> WatchlistNotifier::_fetchAndPublish(std::uint64_t generation)
{
    QPointer<WatchlistNotifier> self(this);
    std::optional<Items> list;
    std::exception_ptr failure;
    try {
        auto fetching = _fetch();
        list = co_await std::move(fetching);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->mounted() || self->m_generation != generation)
        co_return false;
    // A failure is published only when there is no list to show; a failed refresh leaves the
    // present one standing.
    if (list)
        self->setState(reg::AsyncValue<Items>::data(std::move(*list)));
    else if (!self->_list())
        self->setState(reg::AsyncValue<Items>::failure(failure));
    co_return true;
}

QCoro::Task<WatchlistNotifier::Items> WatchlistNotifier::_fetch()
{
    QPointer<WatchlistNotifier> self(this);
    // Scope and key are taken before the wait, so the answer is saved under the list it was asked
    // for even if the scope changes meanwhile.
    const models::GroupScope scope = m_scope;
    const QString key = _key();
    auto catalog = ref().read(catalogProvider);
    auto api = ref().read(apiProvider);
    std::optional<models::GroupScope> asked;
    if (!scope.isDefault())
        asked = scope;
    CatalogRepository::Fetch fetch = [api, asked]() { return api->watchlist(asked); };
    auto pending = catalog->_cached(key, std::move(fetch));
    CatalogRepository::Sourced got = co_await std::move(pending);
    Items list = models::parseWatchlist(*got.body);
    // The bare list is enough here, as the caller checks the holder again and discards it.
    if (!self)
        co_return list;
    // The pending changes are read on arrival, so one made while the request was out is included.
    co_return self->_withPending(std::move(list));
}

WatchlistNotifier::Items WatchlistNotifier::_withPending(Items list) const
{
    // If title 5 was just added and the server's answer does not have it yet, this puts it back,
    // and the title does not flicker away.
    for (const _Change& change : m_pending)
        list = models::applyWatchlistChange(list, change.on, change.title, change.user);
    return list;
}

void WatchlistNotifier::_refreshSoon()
{
    QPointer<WatchlistNotifier> self(this);
    m_refreshTimer = Timer::singleShot(kRefreshDelayMs, [self]() {
        if (self)
            detach(self->refresh(), kWatchlistLog);
    });
}

QCoro::Task<void> WatchlistNotifier::refresh()
{
    // A rebuild during the fetch raises the generation and the result is dropped. Only _load
    // reports the end of a build's fetch.
    auto fetching = _fetchAndPublish(m_generation);
    co_await std::move(fetching);
}

// Points into the published state, so the pointer must not be used after the next setState.
const WatchlistNotifier::Items* WatchlistNotifier::_list() const
{
    if (!hasState() || !state().value)
        return nullptr;
    return &*state().value;
}

// There is at most one entry per title, because setOnList replaces an earlier change in place.
std::optional<qsizetype> WatchlistNotifier::_pendingIndex(qint64 titleId) const
{
    for (qsizetype i = 0; i < m_pending.size(); ++i) {
        if (m_pending[i].title.id == titleId)
            return i;
    }
    return std::nullopt;
}

// With an add as number 4 replaced by a removal as number 5, the answer to 4 finds 5 here and is
// no longer pending.
bool WatchlistNotifier::_isPending(const _Change& change) const
{
    const auto i = _pendingIndex(change.title.id);
    return i && m_pending[*i].seq == change.seq;
}

// None means that no list is loaded, which is not the same as false. A title that only others have
// put on the list gives false for this user.
std::optional<bool> WatchlistNotifier::contains(qint64 titleId, qint64 userId) const
{
    const Items* list = _list();
    if (!list)
        return std::nullopt;
    for (const WatchlistItem& item : *list) {
        if (item.title.id == titleId && item.hasUser(userId))
            return true;
    }
    return false;
}

QCoro::Task<std::optional<QString>> WatchlistNotifier::toggle(TitleCard title)
{
    const AuthState auth = ref().read(authProvider);
    // An unknown state counts as not on the list, so a toggle before the first load adds the
    // title.
    const bool on = !contains(title.id, _userId(auth)).value_or(false);
    auto changing = setOnList(std::move(title), on);
    co_return co_await std::move(changing);
}

QCoro::Task<std::optional<QString>> WatchlistNotifier::setOnList(TitleCard title, bool on)
{
    QPointer<WatchlistNotifier> self(this);
    const AuthState auth = ref().read(authProvider);
    if (!auth.user)
        co_return AuthController::kSignInAgain;
    // Waits for the first fetch so that the change is laid over the real list and the earlier item
    // can be remembered. The flag is checked first because a signal already sent would never come
    // again.
    if (!_list() && !m_buildFetchDone)
        co_await qCoro(this, &WatchlistNotifier::buildFetchEnded);
    if (!self || !self->mounted())
        co_return std::nullopt;

    // A copy, since the setState below replaces the list it was taken from.
    const Items present = self->_list() ? *self->_list() : Items{};
    std::optional<WatchlistItem> previous;
    for (const WatchlistItem& item : present) {
        if (item.title.id == title.id) {
            previous = item;
            break;
        }
    }
    // Recorded before the request goes out, so a fetch that ends in between keeps the change.
    const _Change change{++self->m_nextSeq, title, *auth.user, on};
    if (const auto i = self->_pendingIndex(title.id))
        self->m_pending[*i] = change;
    else
        self->m_pending.append(change);
    self->setState(
        reg::AsyncValue<Items>::data(models::applyWatchlistChange(present, on, title, *auth.user)));

    std::exception_ptr failure;
    try {
        auto api = self->ref().read(apiProvider);
        auto call = on ? api->watchlistAdd(title.id) : api->watchlistRemove(title.id);
        co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    if (!self || !self->mounted())
        co_return std::nullopt;
    // Another user signed in meanwhile: the change was dropped with the
    // old list, and its answer decides nothing.
    if (change.user.id != _userId(self->ref().read(authProvider)))
        co_return std::nullopt;
    // Must be asked before the removal, after which the change would never count as the latest.
    // Once removed, later fetches show the server's own view.
    const bool latest = self->_isPending(change);
    if (latest)
        self->m_pending.removeAt(*self->_pendingIndex(title.id));

    if (!failure) {
        if (const Items* list = self->_list()) {
            try {
                self->ref()
                    .read(catalogProvider)
                    ->_write(self->_key(), models::watchlistToJson(*list));
            } catch (...) {
                // The saved answer is a fallback; the next fetch saves again.
            }
        }
        // Not awaited: the caller has its result without waiting for the new list.
        detach(self->refresh(), kWatchlistLog);
        co_return std::nullopt;
    }
    // A later change of the same title is still out and decides instead.
    if (!latest)
        co_return std::nullopt;

    // Only this title is taken back, on the list as it is now. If adding C fails after D was added
    // meanwhile, D stays, which restoring the earlier copy would have undone.
    Items rolledBack;
    if (const Items* list = self->_list()) {
        for (const WatchlistItem& item : *list) {
            if (item.title.id != title.id)
                rolledBack.append(item);
        }
    }
    // The whole earlier item returns, with the other users it held; it is appended last, and the
    // sort below gives it its place.
    if (previous)
        rolledBack.append(*previous);
    self->setState(reg::AsyncValue<Items>::data(models::sortWatchlist(std::move(rolledBack))));
    co_return friendlyWatchlistError(failure, on, title.name);
}

std::optional<bool> onMyList(reg::Ref& ref, qint64 titleId)
{
    const std::optional<qint64> userId = ref.watch(authProvider, [](const AuthState& s) {
        return s.user ? std::optional<qint64>(s.user->id) : std::nullopt;
    });
    // Watched for the rerun when the list changes; the answer itself comes from the holder. Both
    // watches stand before the return, so a signed-out result is also renewed.
    ref.watch(watchlistProvider);
    if (!userId)
        return std::nullopt;
    return ref.holder(watchlistProvider).contains(titleId, *userId);
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<WatchlistNotifier> watchlistProvider("watchlistProvider");

const reg::ValueFamily<std::optional<bool>, qint64> onMyListProvider("onMyListProvider", onMyList);

} // namespace ombla

#include "moc_watchlist.cpp"
