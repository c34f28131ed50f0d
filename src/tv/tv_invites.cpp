/*
 * Gathers the watch-together and movie-date invites of every profile on the TV and carries an
 * accepted one through to its screen. TvInvitesController polls the server with the tokens of the
 * profiles that are not active and keeps the results in a map by profile key.
 * buildTvInviteEntries() joins that map with the active profile's own live invites into one flat
 * list. TvInvitesView caches the list for QML and hands a chosen key to acceptTvInvite(), which
 * switches profile if needed before it joins or answers. A profile that becomes active leaves the
 * map, so its invites are not listed twice.
 */
#include "tv/tv_invites.h"

#include "core/app_log.h"
#include "core/async.h"
#include "core/format.h"
#include "nav/router_provider.h"
#include "services/server_caps.h"
#include "services/together/together_controller.h"
#include "together/movie_dates.h"
#include "tv/profiles.h"
#include "tv/tv_dialogs.h"
#include "tv/tv_mode.h"
#include "tv/tv_shell.h"

#include <QPointer>

namespace ombla {

// Identifies an entry in the list, for example "p1:date:7" for date 7 of profile p1. The view
// gives it to QML and accept() finds the entry by it, so both must build it the same way. A
// session takes precedence over a date.
QString TvInviteEntry::key() const
{
    if (session)
        return profile.key + QStringLiteral(":tg:") + session->id;
    return profile.key + QStringLiteral(":date:") + QString::number(date ? date->id : 0);
}

QString TvInviteEntry::detail() const
{
    if (session)
        return session->host.name() + QStringLiteral(" invited you to watch ") +
               session->displayName();
    // An entry with neither a session nor a date has no text.
    if (!date)
        return {};
    const QDateTime local = date->startsAt.toLocalTime();
    // One title is named; a date with two or more items becomes "a movie night". The day and time
    // come from the start converted to local time.
    const QString what =
        date->items.size() <= 1 ? date->title.name : QStringLiteral("a movie night");
    return date->createdBy.name() + QStringLiteral(": ") + what + QStringLiteral(", ") +
           formatDayHeading(local) + QLatin1Char(' ') + formatTimeOfDay(local);
}

// ---- the poll -------------------------------------------------------------------------

TvInvitesMap TvInvitesController::build(reg::Ref& ref)
{
    ref.onDispose([this]() { m_poll.cancel(); });
    ref.listen(
        serverCapsProvider,
        [this](const std::optional<QSet<QString>>&, const QSet<QString>& next) {
            const bool capable = next.contains(kTvInvitesCap);
            // Only the change from absent to present counts. If polling is already on, the refresh
            // runs now instead of at the next tick.
            const bool appeared = capable && !m_capable;
            m_capable = capable;
            if (appeared && m_poll.isActive())
                detach(refresh(), QStringLiteral("tv"));
        },
        true);
    ref.listen(profilesProvider,
               [this](const std::optional<ProfilesState>&, const ProfilesState& next) {
                   // hasState() covers a change that arrives before build() has returned its first
                   // map. Otherwise the newly active profile is taken out, because its invites now
                   // come from the live providers.
                   if (!next.activeKey || !hasState() || !state().contains(*next.activeKey))
                       return;
                   auto map = state();
                   map.remove(*next.activeKey);
                   setState(map);
               });
    return {};
}

void TvInvitesController::start()
{
    // Assigning a new timer replaces an earlier one. The refresh after it spares the first result
    // a full interval.
    m_poll = Timer::periodic(kPollMs, [this]() { detach(refresh(), QStringLiteral("tv")); });
    detach(refresh(), QStringLiteral("tv"));
}

// Ends the ticks only: a refresh already under way runs on and still sets the state.
void TvInvitesController::stop()
{
    m_poll.cancel();
}

QCoro::Task<void> TvInvitesController::refresh()
{
    // Refreshes do not overlap; a call during a running one is dropped, not queued.
    if (m_busy)
        co_return;
    auto r = ref();
    if (!r.read(serverCapsProvider).contains(kTvInvitesCap)) {
        // Without the capability old invites must not linger, but an empty map needs no new
        // notification.
        if (!state().isEmpty())
            setState({});
        co_return;
    }
    // The controller may be gone after any co_await. Each one is therefore followed by a check of
    // alive before a member is touched.
    auto alive = m_life.watch();
    m_busy = true;
    try {
        // A copy, so the loop is unaffected when profiles change while it is suspended.
        const ProfilesState profiles = r.read(profilesProvider);
        const auto api = r.read(tvApiProvider);
        auto& controller = r.holder(profilesProvider);
        TvInvitesMap next;
        for (const TvProfile& profile : profiles.profiles) {
            if (profiles.activeKey && profile.key == *profiles.activeKey)
                continue;
            auto reading = controller.tokenOf(profile.key);
            const auto token = co_await std::move(reading);
            if (!alive)
                co_return;
            // A profile without a token is left out of the new map, so invites it had before
            // disappear.
            if (!token || token->isEmpty())
                continue;
            try {
                auto fetching = api->invitesAs(*token);
                TvInvites got = co_await std::move(fetching);
                if (!alive)
                    co_return;
                // Empty results are not stored: the map holds only profiles that have something to
                // show.
                if (!got.isEmpty())
                    next.insert(profile.key, got);
            } catch (...) {
                if (!alive)
                    co_return;
                appLog().warn(
                    QStringLiteral("tv"), QStringLiteral("invites failed"),
                    Json{{"error", json::str(reg::describeException(std::current_exception()))}});
                // One profile's failure keeps its previous invites and the loop goes on, so a
                // brief error does not make them vanish.
                if (const auto held = state().find(profile.key); held != state().end())
                    next.insert(profile.key, *held);
            }
        }
        // The active profile is read again because it may have changed during the awaits. If p2
        // was fetched and then became active, its invites are removed here.
        if (const auto active = ref().read(profilesProvider).activeKey)
            next.remove(*active);
        // Cleared before the state is set, so a refresh asked for in response is not turned away.
        m_busy = false;
        setState(next);
    } catch (...) {
        // Reading the profiles or a token failed: the map stays as it was.
        if (alive)
            m_busy = false;
        throw;
    }
}

// Takes one entry out of the local map; the server is not told. Does nothing when the profile has
// no invites left in the map.
void TvInvitesController::drop(const TvInviteEntry& entry)
{
    const auto it = state().find(entry.profile.key);
    if (it == state().end())
        return;
    TvInvites kept;
    // An entry for a date carries no session, so all sessions are kept, and the other way round
    // below.
    for (const auto& s : it->together)
        if (!entry.session || s.id != entry.session->id)
            kept.together.append(s);
    for (const auto& d : it->dates)
        if (!entry.date || d.id != entry.date->id)
            kept.dates.append(d);
    auto map = state();
    map.insert(entry.profile.key, kept);
    // Keeps the rule that no profile has an empty entry: dropping a profile's only invite removes
    // its key as well.
    for (auto i = map.begin(); i != map.end();)
        i = i->isEmpty() ? map.erase(i) : std::next(i);
    setState(map);
}

const reg::StateProvider<TvInvitesController> tvInvitesProvider("tvInvitesProvider");

// ---- the entries ----------------------------------------------------------------------

QList<TvInviteEntry> buildTvInviteEntries(reg::Ref& ref)
{
    // Each watched provider rebuilds the list when it changes.
    const ProfilesState profiles = ref.watch(profilesProvider);
    const TvInvitesMap map = ref.watch(tvInvitesProvider);
    // Watches the invite alone, so other changes in the together state do not rebuild the list.
    const auto invite =
        ref.watch(togetherProvider, [](const TogetherState& s) { return s.invite; });
    const auto dates = ref.watch(datesProvider);
    QList<TvInviteEntry> out;
    if (const auto active = profiles.active()) {
        if (invite)
            out.append(TvInviteEntry{*active, true, invite, std::nullopt});
        const qint64 me = active->account().id;
        // While the dates have no value, this adds none.
        for (const models::MovieDate& d : dates.value.value_or(QList<models::MovieDate>{})) {
            const auto guest = d.guest(me);
            // Shows a date only while it is still proposed and this account is a guest who has not
            // answered.
            if (d.status == models::DateStatus::proposed && guest && guest->response == u"pending")
                out.append(TvInviteEntry{*active, true, std::nullopt, d});
        }
    }
    for (const TvProfile& p : profiles.profiles) {
        // The active profile's invites were added above, so the map may not add them again.
        if (profiles.activeKey && p.key == *profiles.activeKey)
            continue;
        const auto it = map.find(p.key);
        if (it == map.end())
            continue;
        // Within a profile sessions come before dates, and profiles keep their own order.
        for (const auto& s : it->together)
            out.append(TvInviteEntry{p, false, s, std::nullopt});
        for (const auto& d : it->dates)
            out.append(TvInviteEntry{p, false, std::nullopt, d});
    }
    return out;
}

const reg::ValueProvider<QList<TvInviteEntry>> tvInviteEntriesProvider("tvInviteEntriesProvider",
                                                                       buildTvInviteEntries);

// ---- accepting ------------------------------------------------------------------------

QCoro::Task<void> acceptTvInvite(reg::Registry* registry, TvInviteEntry entry)
{
    if (!entry.mine) {
        // The PIN comes before the switch, so a refusal leaves the active profile and the invite
        // as they were.
        auto pinning = passPin(registry, entry.profile);
        if (!co_await std::move(pinning))
            co_return;
        auto switching = registry->holder(profilesProvider).switchTo(entry.profile.key);
        // When the switch fails the entry is not dropped, so it can be accepted after signing in
        // again.
        if (!co_await std::move(switching)) {
            auto telling = tvConfirm(
                registry, entry.profile.name() + QStringLiteral(" needs to sign in again"),
                QStringLiteral("OK"), QStringLiteral("Add them again from \"Who's watching?\"."),
                QStringLiteral("Close"));
            co_await std::move(telling);
            co_return;
        }
        registry->holder(tvModeProvider).unlock();
        // The switch may already have removed the whole profile from the map, in which case drop()
        // finds nothing.
        registry->holder(tvInvitesProvider).drop(entry);
    }
    if (entry.session) {
        // Runs after any switch, so it is the invited profile that joins.
        auto joining = registry->holder(togetherProvider).join(entry.session->id);
        const auto joined = co_await std::move(joining);
        if (Router* router = registry->read(routerProvider)) {
            // Home goes first and the session is pushed on top of it, so going back leads home. If
            // joining fails, the user ends up at home.
            router->go(QStringLiteral("/tv/home"));
            if (joined)
                router->push(QStringLiteral("/together"));
        }
        co_return;
    }
    if (entry.date) {
        auto answering = registry->holder(datesProvider).respond(entry.date->id, true);
        co_await std::move(answering);
        if (Router* router = registry->read(routerProvider))
            router->go(QStringLiteral("/tv/home"));
    }
}

// ---- views ----------------------------------------------------------------------------

void TvInviteTray::open()
{
    // The tray opens at once with the entries already known; the refresh fills in newer ones when
    // it finishes.
    detach(ref().holder(tvInvitesProvider).refresh(), QStringLiteral("tv"));
    if (!state())
        setState(true);
}

const reg::StateProvider<TvInviteTray> tvInviteTrayProvider("tvInviteTrayProvider");

TvInvitesView::TvInvitesView(QObject* parent) : QObject(parent) {}

void TvInvitesView::componentComplete()
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    // Subscribes before the first read below, so no change falls between the two.
    m_watch = registry->listen(tvInviteEntriesProvider, [this](const auto&, const auto& next) {
        m_entries = next;
        Q_EMIT changed();
    });
    m_tray = registry->listen(tvInviteTrayProvider,
                              [this](const auto&, const auto&) { Q_EMIT trayChanged(); });
    m_entries = registry->read(tvInviteEntriesProvider);
    Q_EMIT changed();
}

QVariantList TvInvitesView::entries() const
{
    QVariantList out;
    for (const TvInviteEntry& e : m_entries) {
        const QString name = e.profile.name();
        QString line;
        // Another profile's entry says that a switch comes first, for example "Switch to Kids and
        // join". Its title below names only the profile, not the host or the film; detail() is
        // used for the active profile's own.
        if (e.mine)
            line = e.session ? QStringLiteral("Join") : QStringLiteral("Say you're in");
        else
            line = QStringLiteral("Switch to ") + name +
                   (e.session ? QStringLiteral(" and join") : QStringLiteral(" and answer"));
        out.append(QVariantMap{
            {QStringLiteral("key"), e.key()},
            {QStringLiteral("profileKey"), e.profile.key},
            {QStringLiteral("profileName"), name},
            {QStringLiteral("mine"), e.mine},
            {QStringLiteral("isDate"), e.date.has_value()},
            {QStringLiteral("title"), e.mine ? e.detail() : QStringLiteral("Invite for ") + name},
            {QStringLiteral("line"), line},
        });
    }
    return out;
}

bool TvInvitesView::trayOpen() const
{
    auto* registry = reg::Registry::current();
    return registry && registry->read(tvInviteTrayProvider);
}

void TvInvitesView::refresh()
{
    if (auto* registry = reg::Registry::current())
        detach(registry->holder(tvInvitesProvider).refresh(), QStringLiteral("tv"));
}

void TvInvitesView::closeTray()
{
    if (auto* registry = reg::Registry::current())
        registry->holder(tvInviteTrayProvider).close();
}

void TvInvitesView::accept(const QString& key)
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    // Closes the tray even when the key matches nothing, as when the invite has gone since it was
    // shown.
    registry->holder(tvInviteTrayProvider).close();
    for (const TvInviteEntry& e : m_entries) {
        if (e.key() == key) {
            // The coroutine takes its own copy of the entry, since m_entries can be replaced while
            // it waits. The loop ends here for the same reason: accepting may already have changed
            // the list.
            detach(acceptTvInvite(registry, e), QStringLiteral("tv"));
            return;
        }
    }
}

} // namespace ombla

#include "moc_tv_invites.cpp"
