// Following the session: joining, session updates, the lobby move, the
// player's own live events, host-only refusals, the next episode together
// and the end of an episode.
#include "ui/player/player_together.h"

#include "account/service_inputs.h"
#include "api/models/circle_models.h"
#include "core/app_log.h"
#include "core/mono_clock.h"
#include "services/catalog_entries.h"
#include "services/catalog_repository.h"
#include "services/clock_sync.h"
#include "services/live_channel.h"
#include "services/together/group_control.h"
#include "services/together/packs_entries.h"
#include "services/together/reactions_service.h"
#include "services/together/session_games.h"
#include "services/together/session_requests.h"
#include "services/together/together_chat.h"
#include "services/together/together_controller.h"
#include "services/together/together_inputs.h"
#include "services/together/together_prefs.h"
#include "streaming/stream_hooks.h"
#include "together/soundboard.h"
#include "ui/player/player_controls_state.h"
#include "ui/player/player_screen_state.h"

namespace ombla {

// Ties a player screen to a running session. open() checks that the session is for the file on
// screen, builds a TogetherSync around the player and listens to the session, live events, chat,
// requests and games; without m_sync, calls such as playPause() and goNext() return false and the
// screen acts as if alone. onTogether() compares each session update with what the sync holds,
// then applies it, moves to the lobby for another title or episode, or drops the sync and lets the
// player go on alone. The next episode loads in the background, and the end of an episode waits
// for that load. dispose() leaves the session unless an exit here has already dealt with it.
const reg::ValueProvider<DriftPolicyMaker> sessionDriftProvider(
    "sessionDriftProvider", [](reg::Ref&) { return DriftPolicyMaker(); });

namespace {

const QString kJoinTag = QStringLiteral("player-together");

// The clock comes by value, so the coroutine shares its ownership and keeps it alive across the
// wait; with no clock it finishes at once.
QCoro::Task<void> forcedClockSync(std::shared_ptr<ClockSync> clock)
{
    if (clock)
        co_await clock->sync(true);
}

} // namespace

PlayerTogether::PlayerTogether(PlayerScreenState* screen) : QObject(screen), m_screen(screen) {}

PlayerTogether::~PlayerTogether()
{
    // Does nothing when dispose() has already run, because that returns at once on m_disposed.
    dispose();
}

reg::Registry& PlayerTogether::_registry() const
{
    return *m_screen->m_registry;
}

qint64 PlayerTogether::_serverNow() const
{
    // Before open() has read the session clock there is none, and the time is 0.
    return m_serverNow ? m_serverNow() : 0;
}

const std::optional<models::TogetherSession>& PlayerTogether::session() const
{
    // The function returns a reference, so "no session" needs an object that outlives the call.
    // Otherwise the reference points into the sync and is good only as long as that sync is.
    static const std::optional<models::TogetherSession> none;
    return m_sync ? m_sync->session() : none;
}

models::UserRef PlayerTogether::_me() const
{
    // The session's own entry carries the name; without one the result holds just the id, or 0
    // when that is unknown too.
    if (m_myId && session())
        if (const auto p = session()->participant(*m_myId))
            return p->user;
    models::UserRef me;
    me.id = m_myId.value_or(0);
    return me;
}

void PlayerTogether::_changed()
{
    if (m_disposed)
        return;
    // The curtain runs from the start it belongs to until it reports done,
    // even after the countdown is over.
    const auto& s = session();
    if (s && s->theme() && s->lastAction && s->lastAction->action == u"start")
        if (const auto target = countdownTarget())
            m_curtainAt = *target;
    // Counted up before the signal, so a slot that reads the revision gets the new number.
    ++m_revision;
    Q_EMIT changed();
}

void PlayerTogether::_toast(const QString& text, const QString& icon,
                            std::optional<models::UserRef> user)
{
    if (!m_disposed)
        m_toasts.show(text, std::optional<QString>(icon), std::move(user));
}

void PlayerTogether::open()
{
    PlayerScreenState& screen = *m_screen;
    // Every early return from here to the session check leaves m_sync empty, and the player then
    // behaves as it does alone.
    if (!screen.m_together || !screen.m_playback || !screen.m_job || !screen.m_registry)
        return;
    reg::Registry& r = _registry();
    const TogetherState& state = r.holder(togetherProvider).state();
    if (!state.session)
        return;
    const models::TogetherSession& s = *state.session;
    const FileSnapshot& file = screen.m_job->file;
    // A film has no episode id on either side, and two empty optionals compare equal, so a film
    // matches by its title alone.
    if (s.titleId != file.titleId || s.episodeId != file.episodeId)
        return;

    // 1. The session decides the position; no resume offer, no solo up-next.
    screen.m_askResume = false;
    screen.m_pendingStart.reset();
    // upNextShows() answers false while this is set, whatever the countdown holds.
    screen.m_upNextDismissed = true;
    m_myId = r.read(togetherUserIdProvider);
    m_serverNow = r.read(togetherServerNowProvider);

    // 2-4. The sync on the session clock.
    TogetherSync::Hooks hooks;
    hooks.serverNow = m_serverNow;
    // Captured as a plain pointer by the hooks, so the registry has to outlive the sync. The part
    // and the screen are held by QPointer instead and checked at each call.
    reg::Registry* registry = &r;
    hooks.sendControl = [registry](QString action, double positionS) {
        return registry->holder(togetherProvider).control(std::move(action), positionS);
    };
    hooks.reportPosition = [registry](double positionS) {
        return registry->holder(togetherProvider).reportPosition(positionS);
    };
    QPointer<PlayerTogether> self(this);
    hooks.onChanged = [self] {
        if (self)
            self->_changed();
    };
    QPointer<PlayerScreenState> screenPtr(&screen);
    hooks.fileCanPlayAt = [screenPtr](double positionS) {
        return screenPtr && screenPtr->canPlayAt(positionS);
    };
    hooks.resyncClock = [registry] { return forcedClockSync(registry->read(clockSyncProvider)); };
    hooks.stream = streamHooksFor(r, screen.m_mediaFileId);
    // The provider gives an empty maker by default, and the sync then gets nullptr as its policy.
    const DriftPolicyMaker makeDrift = r.read(sessionDriftProvider);
    m_sync = std::make_unique<TogetherSync>(screen.m_playback.get(), std::move(hooks),
                                            makeDrift ? makeDrift() : nullptr);
    m_sync->start();
    m_sync->apply(s);
    // Arming waits until the player knows its duration. If that is still 0 here, onPlaybackState()
    // arms at the first state that has one; m_syncArmed keeps it from happening twice.
    if (screen.m_playback->state().duration > Millis{0}) {
        screen.m_syncArmed = true;
        m_sync->arm();
    }
    // Taken before listening starts, so a finale from before this screen opened is not treated as
    // a new one.
    m_finaleSeq = state.finaleSeq;

    // 5-6. Session updates and finale events.
    m_togetherSub = r.listen(togetherProvider, [this](const auto&, const TogetherState& next) {
        // onTogether() goes first and may end the session, which is why m_disposed and m_sync are
        // tested after it. The new number is stored before the m_sync test, so a finale that
        // arrives with the session's end is counted but not acted on.
        onTogether(next);
        if (!m_disposed && next.finaleSeq != m_finaleSeq) {
            m_finaleSeq = next.finaleSeq;
            if (!m_sync)
                return;
            // Without a finaleDoneBy the end cards open; with one the evening is wrapped up,
            // naming that person only when it is someone else.
            if (!next.finaleDoneBy)
                openEndFlow(QStringLiteral("finale"));
            else if (m_myId && next.finaleDoneBy->id == *m_myId)
                wrapUp(std::nullopt);
            else
                wrapUp(next.finaleDoneBy->name());
        }
    });
    // 7. The player's own live events.
    m_liveSub = r.read(liveEventsProvider).listen([self](const LiveEvent& e) {
        if (self)
            self->onLive(e);
    });
    // 8-9. The soundboard and the away report.
    _openSounds();
    // Read for its effect alone: the result is dropped.
    r.read(awayReporterProvider);
    // 10. A new chat message gives its author's seat a bubble.
    m_chatCount = r.holder(chatProvider).state().messages.size();
    m_chatSub = r.listen(chatProvider, [this](const auto&, const ChatState& chat) {
        // Only a longer list counts as new chat. When it grows from 3 to 5 at once, just the
        // author of the fifth message gets a bubble.
        if (chat.messages.size() > m_chatCount && !chat.messages.isEmpty())
            m_seats.chat(chat.messages.last().user.id);
        m_chatCount = chat.messages.size();
        _changed();
    });
    // 11. Notices of the requests.
    m_requestsSub = r.listen(sessionRequestsProvider, [this](const auto&, const RequestsState& rs) {
        if (m_sync && rs.notice) {
            _toast(*rs.notice, QStringLiteral("replay_10"));
            QPointer<PlayerTogether> me(this);
            reg::Registry* reg = &_registry();
            // Clearing the notice changes the same provider whose listener is running now, so it
            // waits for a later turn of the event loop, by which time the part may be gone.
            Scheduler::instance().singleShot(0, [me, reg] {
                if (me && !me->m_disposed)
                    reg->holder(sessionRequestsProvider).clearNotice();
            });
        }
        _changed();
    });
    // 12. Host-only hints.
    m_hintSeq = r.holder(groupControlProvider).state().hintSeq;
    m_groupSub = r.listen(groupControlProvider, [this](const auto&, const GroupControlState& g) {
        // The number and not the text marks a new hint: the same hint given twice shows twice,
        // while other changes of this state don't show it again.
        if (g.hintSeq != m_hintSeq) {
            m_hintSeq = g.hintSeq;
            if (g.hint)
                _toast(*g.hint, QStringLiteral("back_hand"));
        }
        _changed();
    });
    // A game's new stage can be a new phase of its end step, which starts
    // that phase's full time at once rather than at the next tick.
    const auto gameChanged = [this] {
        if (m_flow && m_endFlowOpen)
            m_flow->refresh();
        _changed();
    };
    m_gamesSub[0] =
        r.listen(sessionRatingProvider, [gameChanged](const auto&, const auto&) { gameChanged(); });
    m_gamesSub[1] =
        r.listen(predictionsProvider, [gameChanged](const auto&, const auto&) { gameChanged(); });
    m_gamesSub[2] =
        r.listen(yearGameProvider, [gameChanged](const auto&, const auto&) { gameChanged(); });
    // How many reactions of mine the menu offers to clear, again after any
    // clear or hide.
    _loadSummary();
    m_epochSub = r.listen(reactionsEpochProvider, [this](const auto&, const auto&) { _loadSummary(); });
    // Whether and when the seats show follows the preference as it changes.
    m_prefsSub = r.listen(togetherPrefsProvider, [this](const auto&, const auto&) { _changed(); });
    // 13. The next episode together.
    if (file.isEpisode()) {
        // Set before the task starts, because _nextLoaded() clears it and episodeEnded() waits for
        // as long as it is true.
        m_nextLoading = true;
        detach(_loadTogetherNext(self, file.titleId, file.seasonNumber.value_or(0),
                                 file.episodeNumber.value_or(0)),
               kJoinTag);
    }
    // 14. Another version of the film than the server's.
    if (file.localVersion)
        Scheduler::instance().singleShot(0, [self] {
            if (self && !self->m_disposed)
                self->_toast(QStringLiteral("You're playing a different version, so timings may "
                                            "be slightly off."),
                             QStringLiteral("info"));
        });
    // 15. Messages count as read while the chat or the controls show.
    r.holder(chatProvider).isChatVisible = [self, screenPtr] {
        // The chat holder keeps this hook, so it must still give an answer after the part is gone
        // or disposed.
        if (!self || self->m_disposed)
            return false;
        const bool controls =
            screenPtr && screenPtr->m_controls && screenPtr->m_controls->isVisible();
        return self->m_chatOpen || self->m_drawerOpen || controls;
    };
    syncLog(QStringLiteral("together-open"), Json{{"session", s.id.toStdString()}});
    // Someone arriving while the others are on the end cards: the player
    // opens after the lobby took the session in, so no later snapshot may
    // come to show them.
    if (s.finale() == QStringLiteral("credits"))
        openEndFlow(QStringLiteral("rejoined"));
    _changed();
}

void PlayerTogether::onPlaybackState()
{
    if (!m_sync || m_screen->m_syncArmed || !m_screen->m_playback)
        return;
    if (m_screen->m_playback->state().duration > Millis{0}) {
        m_screen->m_syncArmed = true;
        m_sync->arm();
    }
}

void PlayerTogether::onTogether(const TogetherState& state)
{
    // m_sessionHandled means an exit is already under way, by the lobby move or the season's end;
    // updates that come after that are ignored.
    if (!m_sync || m_disposed || m_sessionHandled || !m_sync->session())
        return;
    const models::TogetherSession old = *m_sync->session();
    if (state.session && state.session->id == old.id) {
        const models::TogetherSession& next = *state.session;
        // Tested before apply(), so a session that has moved to another title or episode is not
        // applied to a player that still holds the old file.
        if (next.episodeId != old.episodeId || next.titleId != old.titleId) {
            _moveToLobby(next);
            return;
        }
        _diffParticipants(old, next);
        if (old.intermission && !next.intermission)
            m_seats.nibbleAll();
        m_sync->apply(next);
        // The finale can stay at "credits" over many updates; m_endFlowOpen keeps them from
        // opening the cards again.
        if (next.finale() == QStringLiteral("credits") && !m_endFlowOpen)
            openEndFlow(QStringLiteral("rejoined"));
        _changed();
        return;
    }
    // Over for this player: it plays on alone from where it is.
    std::unique_ptr<TogetherSync> sync = std::move(m_sync);
    // By now m_sync is empty, so whatever the teardown calls already finds no session. It also
    // means that a later dispose() does not try to leave a session that is over.
    sync->dispose();
    _endGroupExtras();
    _toast(state.notice.value_or(QStringLiteral("Watch Together ended")),
           QStringLiteral("people_outline"));
    _changed();
    m_screen->_rebuild();
}

void PlayerTogether::_diffParticipants(const models::TogetherSession& old,
                                       const models::TogetherSession& next)
{
    for (const PresenceChange& c : presenceChanges(old, next, m_myId)) {
        syncLog(QStringLiteral("presence"),
                Json{{"user", c.user.id}, {"now", c.now.toStdString()}});
        _toast(c.text, QStringLiteral("person"), c.user);
    }
}

void PlayerTogether::_endGroupExtras()
{
    m_liveSub = {};
    if (m_soundboard)
        m_soundboard->dispose();
    m_soundboard.reset();
    m_big.clear();
    m_curtainAt.reset();
    // Must come before the flags are cleared below: the keys go back to the player only if the
    // chat or the drawer was open.
    if (m_chatOpen || m_drawerOpen)
        Q_EMIT m_screen->focusPlayer();
    m_trayTimer.cancel();
    m_trayOpen = m_soundsOpen = m_chatOpen = m_drawerOpen = false;
    m_endFlowOpen = false;
    if (m_flow)
        m_flow->close();
    // Replaces the hook set in open(), so the chat no longer asks this part whether its messages
    // are being seen.
    if (m_screen->m_registry)
        _registry().holder(chatProvider).isChatVisible = [] { return false; };
}

void PlayerTogether::_moveToLobby(const models::TogetherSession& next)
{
    // Set first: it stops further updates in onTogether(), and it tells dispose() not to leave the
    // session, which goes on in the lobby.
    m_sessionHandled = true;
    if (m_screen->m_playback)
        detach(m_screen->m_playback->pause(), kJoinTag);
    // Pushed to the server as well, since the route is about to replace this screen.
    m_screen->save(true);
    if (next.episode) {
        m_movingTo = *next.episode;
    } else {
        // A session on a film has no episode, so one is filled in from the title. Its id is then a
        // title id, and a missing or empty name becomes "something".
        models::EpisodeLite e;
        e.id = next.titleId;
        e.name = next.title && !next.title->name.isEmpty() ? next.title->name
                                                           : QStringLiteral("something");
        e.still = next.title ? next.title->backdrop : std::nullopt;
        m_movingTo = e;
    }
    syncLog(QStringLiteral("lobby-move"), Json{{"title", next.titleId}});
    _changed();
    QPointer<PlayerTogether> self(this);
    // The timer is kept in m_exitTimer so that dispose() can cancel the move if the viewer closes
    // the screen during the wait.
    m_exitTimer = Timer::singleShot(kLobbyMoveMs, [self] {
        if (!self || self->m_disposed)
            return;
        self->m_screen->m_leaving = true;
        self->m_screen->_replaceRoute(QStringLiteral("/together"));
    });
}

bool PlayerTogether::_muted() const
{
    return session() && models::groupSession::settings(*session()).reactionsMuted;
}

void PlayerTogether::onLive(const LiveEvent& event)
{
    if (m_disposed || !m_sync || !session())
        return;
    const QString sessionId = session()->id;
    if (event.type == u"sound") {
        if (m_soundboard)
            m_soundboard->onLive(event, sessionId);
    } else if (event.type == u"reaction") {
        const models::Reaction r = models::Reaction::fromJson(event.data);
        // Dropped for another session, for my own reaction, or while the session mutes reactions.
        if (r.sessionId != sessionId || (m_myId && r.user.id == *m_myId) || _muted())
            return;
        _addFloat(r.emoji, r.user);
        m_seats.react(r.user.id, r.emoji);
    } else if (event.type == u"big_reaction") {
        _onBigReaction(event.data);
    }
}

void PlayerTogether::_onBigReaction(const Json& data)
{
    const auto big = models::BigReaction::fromJson(data);
    // Unlike a plain reaction, a big one is accepted with an empty session id, and my own is not
    // filtered out.
    if (!big || (!big->sessionId.isEmpty() && big->sessionId != session()->id) || _muted())
        return;
    m_big.add(*big);
    m_seats.react(big->user.id, models::emoji(big->kind));
    _changed();
}

bool PlayerTogether::hostOnly(const QString& verb)
{
    if (!m_sync || !session())
        return false;
    // A refusal also shows a toast, so ask this only when the viewer really tries the act, not to
    // find out whether a button should be enabled.
    if (!models::groupSession::hostOnlyFor(*session(), m_myId))
        return false;
    const models::UserRef host = session()->host;
    _toast(askHostLabel(host.name(), verb), QStringLiteral("back_hand"), host);
    return true;
}

bool PlayerTogether::playPause()
{
    if (!m_sync || !session())
        return false;
    // The verb follows the session's playing flag, not the local player's. True is returned even
    // after a refusal, so that the caller does not fall back to moving the player by itself.
    if (!hostOnly(session()->playing ? QStringLiteral("pause") : QStringLiteral("play")))
        detach(m_sync->togglePlay(), kJoinTag);
    return true;
}

bool PlayerTogether::seekTo(double positionS)
{
    if (!m_sync)
        return false;
    // Positions and steps are in seconds here, while the screen's own seekTo() and skipBy() take
    // milliseconds: 90000 there is 90 here.
    if (!hostOnly(QStringLiteral("seek")))
        detach(m_sync->seekTo(positionS), kJoinTag);
    return true;
}

bool PlayerTogether::skipBy(double deltaS)
{
    if (!m_sync)
        return false;
    if (!hostOnly(QStringLiteral("seek")))
        detach(m_sync->skip(deltaS), kJoinTag);
    return true;
}

QCoro::Task<void> PlayerTogether::_loadTogetherNext(QPointer<PlayerTogether> self, qint64 titleId,
                                                    int season, int episode)
{
    std::optional<models::EpisodeLite> found;
    bool failed = false;
    try {
        const auto repo = self->_registry().read(catalogProvider);
        const models::TitleDetail detail = co_await repo->title(titleId);
        // The part can be destroyed during the wait, which is why this is a static function with a
        // QPointer that is tested after it. The test below the catch covers a request that failed
        // after the part had gone.
        if (!self)
            co_return;
        if (const auto next = nextEpisodeAfter(detail, season, episode))
            found = models::EpisodeLite(*next);
    } catch (const std::exception& e) {
        failed = true;
        appLog().warn(kJoinTag,
                      QStringLiteral("next episode: %1").arg(QString::fromUtf8(e.what())));
    }
    if (!self || self->m_disposed)
        co_return;
    // Without the catalogue the next episode on disk will do.
    const auto& nextJob = self->m_screen->m_nextJob;
    // Used only when the request failed. If the catalogue answered that nothing follows, found
    // stays empty and the season counts as over, even with another episode on disk.
    if (failed && nextJob && nextJob->file.episodeId) {
        models::EpisodeLite e;
        e.id = *nextJob->file.episodeId;
        e.seasonNumber = nextJob->file.seasonNumber.value_or(0);
        e.episodeNumber = nextJob->file.episodeNumber.value_or(0);
        e.name = nextJob->file.episodeName.value_or(QString());
        e.still = nextJob->file.still;
        found = e;
    }
    self->_nextLoaded(found);
}

void PlayerTogether::_nextLoaded(std::optional<models::EpisodeLite> next)
{
    m_togetherNext = std::move(next);
    m_nextLoading = false;
    _changed();
    m_screen->_rebuild();
    // The episode ended while the next one was loading, so the end that episodeEnded() put off is
    // carried out now. The flag is cleared first, so this happens once.
    if (m_endAfterLoad) {
        m_endAfterLoad = false;
        _continueEpisodeEnd();
    }
}

std::optional<QString> PlayerTogether::nextLabel() const
{
    if (!m_sync || !m_togetherNext || !m_screen->m_job)
        return std::nullopt;
    return QStringLiteral("Next episode together: ") +
           shortCode(*m_togetherNext, m_screen->m_job->file.seasonNumber) + QStringLiteral(" (N)");
}

bool PlayerTogether::goNext()
{
    if (!m_sync)
        return false;
    if (hostOnly(QStringLiteral("next")))
        return true;
    // Only raises the question; answerSkip() asks the session to move. With no next episode
    // nothing happens, yet the key still counts as handled, so the solo way to the next episode is
    // not taken.
    if (m_togetherNext && session() && session()->episodeId) {
        m_confirmSkip = true;
        _changed();
    }
    return true;
}

QVariant PlayerTogether::confirmSkipValue() const
{
    // An invalid QVariant means there is no question to show, also when the next episode or the
    // job is no longer there.
    if (!m_confirmSkip || !m_togetherNext || !m_screen->m_job)
        return {};
    const QString code = shortCode(*m_togetherNext, m_screen->m_job->file.seasonNumber);
    return QVariantMap{
        {QStringLiteral("title"), QStringLiteral("Skip to ") + code + QStringLiteral(" together?")},
        {QStringLiteral("body"), m_togetherNext->code() + QStringLiteral(" \u00B7 ") +
                                     m_togetherNext->name +
                                     QStringLiteral("\nYou both go to the next episode.")},
        {QStringLiteral("yes"), QStringLiteral("Skip to ") + code},
        {QStringLiteral("no"), QStringLiteral("Keep watching")},
    };
}

void PlayerTogether::answerSkip(bool yes)
{
    if (!m_confirmSkip)
        return;
    // Cleared before anything else, so a second answer to the same question does nothing.
    m_confirmSkip = false;
    _changed();
    Q_EMIT m_screen->focusPlayer();
    // Everything is tested again, since the session may have ended while the question stood; a yes
    // then only closes it. The screen itself moves later, when onTogether() sees a session with
    // another episode.
    if (yes && !m_disposed && m_togetherNext && session() && session()->episodeId)
        detach(_registry().holder(togetherProvider).next(m_togetherNext->id, *session()->episodeId),
               kJoinTag);
}

void PlayerTogether::episodeEnded()
{
    // Saved as completed before any waiting, so the episode counts as watched even if the screen
    // closes while the next one loads.
    m_screen->save(true, true);
    if (m_nextLoading) {
        m_endAfterLoad = true;
        return;
    }
    _continueEpisodeEnd();
}

void PlayerTogether::_continueEpisodeEnd()
{
    // This can run long after the episode ended, from _nextLoaded(), so the session and the job
    // are tested anew.
    if (m_disposed || !m_sync || !session() || !m_screen->m_job)
        return;
    // The session's episode takes precedence over the file's as the one being left.
    const std::optional<qint64> from =
        session()->episodeId ? session()->episodeId : m_screen->m_job->file.episodeId;
    // With nothing to go to, m_seasonEnded is set and the screen closes after kSeasonEndMs instead
    // of asking for the next episode.
    if (!m_togetherNext || !from) {
        m_seasonEnded = true;
        _changed();
        QPointer<PlayerTogether> self(this);
        m_exitTimer = Timer::singleShot(kSeasonEndMs, [self] {
            if (!self || self->m_disposed)
                return;
            // Set before leaving, because closing the screen leads to dispose(), which would
            // otherwise leave the session a second time.
            self->m_sessionHandled = true;
            detach(self->_registry().holder(togetherProvider).leave(), kJoinTag);
            self->m_screen->leave();
        });
        return;
    }
    detach(_registry().holder(togetherProvider).next(m_togetherNext->id, *from), kJoinTag);
}

void PlayerTogether::dispose()
{
    if (m_disposed)
        return;
    // A way out of the screen other than the lobby move or the season's
    // end leaves the session too.
    if (m_sync && !m_sessionHandled && m_screen->m_registry)
        detach(_registry().holder(togetherProvider).leave(), kJoinTag);
    // Has to come while m_sync is still set, as the leave above does: both take it as the sign
    // that there was a session to end.
    if (m_sync)
        _endGroupExtras();
    // From here on _changed() and _toast() do nothing, so the teardown below cannot start a
    // rebuild of a closing screen.
    m_disposed = true;
    m_exitTimer.cancel();
    m_trayTimer.cancel();
    m_wrapTimer.cancel();
    if (m_flow)
        m_flow->close();
    m_revealTimer.cancel();
    m_floatTimer.cancel();
    m_big.dispose();
    m_togetherSub.reset();
    m_chatSub.reset();
    m_requestsSub.reset();
    m_groupSub.reset();
    for (auto& s : m_gamesSub)
        s.reset();
    m_epochSub.reset();
    m_prefsSub.reset();
    m_liveSub = {};
    // The sync goes after the listeners have been released, so none of them can run against a sync
    // that is already closed.
    if (m_sync)
        m_sync->dispose();
    m_sync.reset();
    m_toasts.dispose();
}

} // namespace ombla

#include "moc_player_together.cpp"
