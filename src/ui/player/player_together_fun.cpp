// What a participant does from the player besides controlling playback:
// reactions and the tray, the soundboard, chat, requests and the session
// menu.
#include "ui/player/player_together.h"

#include "account/service_inputs.h"
#include "api/api_exception.h"
#include "api/models/circle_models.h"
#include "api/ombla_api.h"
#include "core/mono_clock.h"
#include "services/feature_flags.h"
#include "growth/finished_night.h"
#include "services/together/group_control.h"
#include "services/together/packs_entries.h"
#include "services/together/reactions_service.h"
#include "services/together/session_games.h"
#include "services/together/session_requests.h"
#include "services/together/soundboard_prefs.h"
#include "services/together/together_chat.h"
#include "services/together/together_controller.h"
#include "together/sound_output.h"
#include "together/soundboard.h"
#include "ui/player/player_screen_state.h"

#include <QDateTime>

namespace ombla {

namespace {

const QString kFunTag = QStringLiteral("player-together");
// A bubble's age is checked only on these ticks, so one can outstay kFloatMs by about a quarter of
// a second.
constexpr qint64 kFloatTickMs = 250;

// Walks the packs in catalog order, so if two packs share an id the first one wins. The item is
// returned by value and stays usable after the catalog changes; an unknown id gives nullopt.
std::optional<models::PackItem> findSound(const models::PacksCatalog& catalog, const QString& id)
{
    for (const models::Pack& pack : catalog.allSounds())
        for (const models::PackItem& item : pack.items)
            if (item.id == id)
                return item;
    return std::nullopt;
}

} // namespace

// ---- reactions and the tray ----------------------------------------------

QStringList PlayerTogether::tray() const
{
    reg::Registry& r = _registry();
    // The session's own circle comes first. The circle chosen for packs is read only when there is
    // no session or the session has none.
    std::optional<qint64> circle =
        session() ? models::groupSession::circleId(*session()) : std::nullopt;
    if (!circle)
        circle = r.read(packsCircleProvider);
    // Until this provider holds a value, the tray comes from the packs state below, so callers
    // such as reactAt() get a list either way.
    const auto value = r.read(trayReactionsProvider(TrayCircle{circle}));
    if (value.value)
        return *value.value;
    return r.holder(packsProvider).state().tray();
}

void PlayerTogether::toggleTray()
{
    // Opening needs a sync but closing does not, so a tray still open after the sync has gone can
    // be shut.
    if (!m_sync && !m_trayOpen)
        return;
    m_trayOpen = !m_trayOpen;
    if (m_trayOpen) {
        // Tray and sound panel exclude each other; toggleSounds() does the same from its side.
        m_soundsOpen = false;
        armTray();
    } else {
        m_trayTimer.cancel();
    }
    m_screen->poke();
    _changed();
}

// Restarts the countdown to closing rather than adding a second one. toggleTray() calls it on
// opening and react() after each reaction, so the tray stays up while it is being used.
void PlayerTogether::armTray()
{
    m_trayTimer.cancel();
    if (!m_trayOpen)
        return;
    QPointer<PlayerTogether> self(this);
    // The timer can fire after this object is gone, so the callback holds a QPointer and checks it
    // instead of capturing this alone.
    m_trayTimer = Timer::singleShot(kTrayMs, [self] {
        if (self)
            self->closeTray();
    });
}

// Called by the tray's timer and by bigReact(). Listeners hear of a change only if the tray was
// really open, so calling it on a closed tray is harmless.
void PlayerTogether::closeTray()
{
    m_trayTimer.cancel();
    if (!m_disposed && m_trayOpen) {
        m_trayOpen = false;
        _changed();
    }
}

void PlayerTogether::_addFloat(const QString& emoji, const models::UserRef& user,
                               const QString& caption)
{
    FloatingReaction f = FloatingReaction::make(emoji, user, caption);
    // Must come from the same monotonic clock that _pruneFloats() reads, and must be set before
    // the move below hands the bubble to the model.
    f.bornMs = Scheduler::instance().monotonicMs();
    m_floatModel.add(std::move(f));
    _armPrune();
    _changed();
}

// Shows an earlier reaction as a bubble only. Unlike react() it moves no seat, calls no service
// and logs no event.
void PlayerTogether::showReplayed(const models::Reaction& reaction)
{
    if (m_disposed)
        return;
    // Parts are collected in a list so that an empty name or age leaves no stray separator: with
    // only a name the caption is just that name.
    QStringList caption;
    if (!reaction.user.displayName.isEmpty())
        caption << reaction.user.displayName;
    if (const QString age = models::timeAgo(reaction.createdAt); !age.isEmpty())
        caption << age;
    _addFloat(reaction.emoji, reaction.user, caption.join(QStringLiteral(" · ")));
}

// One periodic timer serves all bubbles. It is started by the first, left running for later ones,
// and cancelled by _pruneFloats() once the model is empty.
void PlayerTogether::_armPrune()
{
    if (m_floatTimer.isActive())
        return;
    QPointer<PlayerTogether> self(this);
    m_floatTimer = Timer::periodic(kFloatTickMs, [self] {
        if (self)
            self->_pruneFloats();
    });
}

// A bubble's flight ends with its view; one that no view flies (the layer
// hidden) leaves at the same time, so it never starts late when the
// layer shows again.
void PlayerTogether::_pruneFloats()
{
    const qint64 now = Scheduler::instance().monotonicMs();
    const auto before = m_floatModel.count();
    // Expired keys are gathered first and removed afterwards, so the model is not changed while
    // its list is being walked.
    QList<qint64> done;
    for (const FloatingReaction& f : m_floatModel.reactions())
        if (now - f.bornMs >= kFloatMs)
            done << f.key;
    for (const qint64 key : done)
        m_floatModel.remove(key);
    // Without this the timer would keep ticking with nothing to prune; the next _addFloat() arms
    // it again.
    if (m_floatModel.count() == 0)
        m_floatTimer.cancel();
    if (m_floatModel.count() != before)
        _changed();
}

// Shows the reaction locally at once and only then hands it to the service, without waiting for
// the result. The bubble therefore appears even if no service is available, and nothing here takes
// it back.
void PlayerTogether::react(const QString& emoji)
{
    if (!m_screen->m_job || !m_sync || !session() || emoji.isEmpty())
        return;
    // Checked before any local effect, so a muted participant sees the toast and no bubble.
    if (_muted()) {
        _toast(QStringLiteral("The host muted reactions"), QStringLiteral("volume_off"));
        return;
    }
    _addFloat(emoji, _me());
    // The seat can move only when this user's id is known; the bubble above does not depend on it.
    if (m_myId)
        m_seats.react(*m_myId, emoji);
    // Using the tray buys it another full kTrayMs before it closes.
    if (m_trayOpen)
        armTray();
    const FileSnapshot& file = m_screen->m_job->file;
    if (const auto service = _registry().read(reactionsServiceProvider))
        detach(service->react(emoji, file.episodeId, session()->id, file.titleId,
                              m_screen->positionS()),
               kFunTag);
    m_screen->_event(QStringLiteral("reaction"), Json{{"media_file_id", m_screen->m_mediaFileId},
                                                      {"emoji", emoji.toStdString()}});
}

// Digits count from 1: with five reactions in the tray, 1 picks index 0 and 5 picks index 4, while
// 0 and 6 do nothing.
void PlayerTogether::reactAt(int digit)
{
    const QStringList list = tray();
    if (digit >= 1 && digit <= list.size())
        react(list[digit - 1]);
}

// Muted or sent, the keyboard focus goes back to the player. Without a sync or session it returns
// early and leaves the focus where it is.
void PlayerTogether::bigReact(const QString& kind)
{
    if (!m_sync || !session())
        return;
    if (_muted()) {
        _toast(QStringLiteral("The host muted reactions"), QStringLiteral("volume_off"));
    } else {
        closeTray();
        detach(_sendBigReaction(this, session()->id, kind), kFunTag);
    }
    Q_EMIT m_screen->focusPlayer();
}

// The arguments are taken by value because the coroutine outlives the caller's variables. QCoro
// tasks start running at once, so self needs no check until the first co_await; after that it
// does.
QCoro::Task<void> PlayerTogether::_sendBigReaction(QPointer<PlayerTogether> self, QString sessionId,
                                                   QString kind)
{
    const auto parsed = models::parseBigReactionKind(Json(kind.toStdString()));
    // A kind that does not parse ends the send silently, with no toast.
    if (!parsed)
        co_return;
    const auto api = self->_registry().read(serviceApiProvider);
    const std::optional<QString> message =
        co_await sendBigReaction(api, sessionId, *parsed, &self->m_big);
    // A message comes back only when there is something to tell the user, and the player may have
    // closed during the wait.
    if (self && !self->m_disposed && message)
        self->_toast(*message, QStringLiteral("celebration"));
}

// ---- the soundboard ------------------------------------------------------

bool PlayerTogether::soundsAllowed() const
{
    // The feature flag overrules the session: with it off, the host's setting is not even looked
    // at.
    if (!_registry().read(featureFlagsProvider).soundboard())
        return false;
    // In a session its soundboardOn setting decides; outside one, the flag alone is enough.
    if (session())
        return models::groupSession::settings(*session()).soundboardOn;
    return true;
}

void PlayerTogether::_openSounds()
{
    reg::Registry& r = _registry();
    // The refresh is not awaited. The catalog callback below reads the packs state each time it is
    // called, so the controller sees refreshed packs without being rebuilt.
    detach(r.holder(packsProvider).refresh(), kFunTag);
    SoundboardInputs in;
    QPointer<PlayerTogether> self(this);
    reg::Registry* registry = &r;
    // Asked again on each call rather than stored as a bool, so a change of flag or setting takes
    // effect. Once this object is gone the answer is no.
    in.allowed = [self] { return self && self->soundsAllowed(); };
    in.api = r.read(serviceApiProvider);
    // This and the other registry callbacks hold a plain pointer, so the registry must outlive the
    // soundboard controller.
    in.catalog = [registry] { return registry->holder(packsProvider).state(); };
    in.ducker = std::make_unique<MovieDucker>(m_screen->m_playback.get());
    in.myId = m_myId;
    in.onSeat = [self](qint64 userId, QString emoji) {
        if (self)
            self->m_seats.react(userId, emoji);
    };
    in.onToast = [self](QString text) {
        if (self)
            self->_toast(text, QStringLiteral("volume_up"));
    };
    in.onUsed = [registry](QString id) { registry->holder(soundboardPrefsProvider).used(id); };
    in.output = r.read(soundOutputProvider);
    in.prefs = [registry] { return registry->holder(soundboardPrefsProvider).state(); };
    in.serverNow = m_serverNow;
    // Any previous controller is destroyed by this assignment, after the new one has been built.
    m_soundboard = std::make_unique<SoundboardController>(std::move(in));
}

void PlayerTogether::toggleSounds()
{
    // This gate covers closing as well as opening; closeSounds() has no such condition.
    if (!m_sync || !soundsAllowed())
        return;
    m_soundsOpen = !m_soundsOpen;
    if (m_soundsOpen) {
        m_trayOpen = false;
        m_trayTimer.cancel();
    }
    m_screen->poke();
    _changed();
}

void PlayerTogether::closeSounds()
{
    m_soundsOpen = false;
    Q_EMIT m_screen->focusPlayer();
    _changed();
}

// The id is looked up in the current catalog, and an unknown one sends nothing. The focus returns
// to the player in every case.
void PlayerTogether::playSound(const QString& itemId)
{
    if (m_sync && session() && m_soundboard)
        if (const auto item = findSound(_registry().holder(packsProvider).state(), itemId))
            detach(m_soundboard->send(session()->id, *item), kFunTag);
    Q_EMIT m_screen->focusPlayer();
}

QVariantList PlayerTogether::soundItems() const
{
    QVariantList out;
    // The list is built only while the panel is open; a closed panel gets an empty one.
    if (!m_soundsOpen)
        return out;
    for (const models::Pack& pack : _registry().holder(packsProvider).state().allSounds())
        for (const models::PackItem& item : pack.items)
            out << QVariantMap{{QStringLiteral("id"), item.id},
                               {QStringLiteral("name"), item.name},
                               {QStringLiteral("emoji"), item.emojiIcon.value_or(QString())}};
    return out;
}

// ---- chat ----------------------------------------------------------------

void PlayerTogether::openChat()
{
    if (!m_sync)
        return;
    m_chatOpen = true;
    _registry().holder(chatProvider).markRead();
    _changed();
    Q_EMIT focusChat();
}

// The drawer takes the place of the chat box, so m_chatOpen is dropped here, and opening it marks
// the messages read just as openChat() does.
void PlayerTogether::openDrawer()
{
    if (!m_sync)
        return;
    m_drawerOpen = true;
    m_chatOpen = false;
    _registry().holder(chatProvider).markRead();
    _changed();
    Q_EMIT focusChat();
}

void PlayerTogether::closeChat()
{
    m_chatOpen = false;
    m_drawerOpen = false;
    // canAct() refuses while m_typing is set, so a flag left over from a closed text field would
    // keep the player's actions blocked.
    m_typing = false;
    _changed();
    Q_EMIT m_screen->focusPlayer();
}

bool PlayerTogether::chatUnread() const
{
    return m_sync && _registry().holder(chatProvider).state().unread;
}

QVariantList PlayerTogether::messages() const
{
    QVariantList out;
    if (!m_sync)
        return out;
    for (const models::ChatMessage& m : _registry().holder(chatProvider).state().messages)
        out << QVariant::fromValue(m);
    return out;
}

// ---- requests and the menu -----------------------------------------------

void PlayerTogether::askIntermission()
{
    if (m_sync)
        Q_EMIT pickIntermission();
}

// Zero or less counts as no choice. The sync is tested again because the session may have ended
// while the user was picking.
void PlayerTogether::intermissionPicked(int minutes)
{
    Q_EMIT m_screen->focusPlayer();
    if (minutes > 0 && m_sync && !m_disposed)
        detach(_registry().holder(togetherProvider).intermission(minutes), kFunTag);
}

void PlayerTogether::askRewind()
{
    // A true result from hostOnly() means this participant may not do it, and the request stops
    // here.
    if (!m_sync || hostOnly(QStringLiteral("rewind")))
        return;
    // The names are taken when asking, so the later toast speaks of those who were joined then,
    // even if someone leaves meanwhile.
    QString names = partnerNames(othersJoined(*session(), m_myId));
    if (names.isEmpty())
        names = QStringLiteral("the others");
    detach(_rewind(this, names), kFunTag);
}

QCoro::Task<void> PlayerTogether::_rewind(QPointer<PlayerTogether> self, QString names)
{
    // The toast waits for the request to finish, so it never says "Asked" while the request is
    // still under way.
    co_await self->_registry().holder(sessionRequestsProvider).requestRewind();
    if (self && !self->m_disposed)
        self->_toast(QStringLiteral("Asked ") + names + QStringLiteral(" to see that again"),
                     QStringLiteral("replay_10"));
}

void PlayerTogether::askSwitch()
{
    if (!m_sync || hostOnly(QStringLiteral("switch")))
        return;
    // The id travels through the signal as a double, which holds whole numbers exactly up to 2^53;
    // switchPicked() turns it back into a qint64.
    Q_EMIT pickSwitch(double(session()->titleId));
}

void PlayerTogether::switchPicked(double titleId, const QString& name)
{
    Q_EMIT m_screen->focusPlayer();
    // An id of zero or less counts as no choice, and the sync may have gone since askSwitch()
    // opened the picker.
    if (titleId > 0 && m_sync && !m_disposed)
        detach(_switch(this, qint64(titleId), name), kFunTag);
}

QCoro::Task<void> PlayerTogether::_switch(QPointer<PlayerTogether> self, qint64 titleId,
                                          QString name)
{
    co_await self->_registry().holder(sessionRequestsProvider).proposeSwitch(titleId);
    if (self && !self->m_disposed)
        self->_toast(QStringLiteral("Suggested ") + name, QStringLiteral("swap_horiz"));
}

void PlayerTogether::answerRequest(bool accept)
{
    if (m_sync)
        detach(_registry().holder(sessionRequestsProvider).answer(accept), kFunTag);
    Q_EMIT m_screen->focusPlayer();
}

void PlayerTogether::answerVote(bool yes)
{
    if (m_sync)
        detach(_registry().holder(groupControlProvider).answer(yes), kFunTag);
}

// A request this user made does not wait on this user. If the own id is unknown, every incoming
// request counts as waiting.
bool PlayerTogether::requestWaiting() const
{
    if (!m_sync)
        return false;
    const auto& in = _registry().holder(sessionRequestsProvider).state().incoming;
    return in && !(m_myId && in->from.id == *m_myId);
}

// True only for an open vote in which this user appears on neither side. With yes holding 4 and no
// empty, user 4 gets false and user 7 gets true.
bool PlayerTogether::voteToAnswer() const
{
    if (!m_sync || !m_myId)
        return false;
    const auto& v = _registry().holder(groupControlProvider).state().vote;
    return v && !v->closed() && !v->yes.contains(*m_myId) && !v->no.contains(*m_myId);
}

// The state is gathered into flags and sessionMenu() decides which entries they give. The ids
// handed out here are the ones menuPick() matches.
QVariantList PlayerTogether::menuItems() const
{
    QVariantList out;
    if (!m_sync)
        return out;
    SessionMenuFlags flags;
    flags.chatUnread = chatUnread();
    flags.soundboardAllowed = soundsAllowed();
    flags.soundsMuted = _registry().holder(soundboardPrefsProvider).state().muted;
    flags.myReactions = m_myReactions;
    for (const SessionMenuEntry& e : sessionMenu(flags))
        out << QVariantMap{{QStringLiteral("id"), e.id},
                           {QStringLiteral("icon"), e.icon},
                           {QStringLiteral("label"), e.label},
                           {QStringLiteral("shortcut"), e.shortcut},
                           {QStringLiteral("unread"), e.unread}};
    return out;
}

// An id that matches no branch does nothing, so a new menu entry needs a branch here too.
void PlayerTogether::menuPick(const QString& id)
{
    if (id == u"again")
        askRewind();
    else if (id == u"intermission")
        askIntermission();
    else if (id == u"switch")
        askSwitch();
    else if (id == u"chat")
        openChat();
    else if (id == u"react")
        toggleTray();
    else if (id == u"sounds")
        toggleSounds();
    else if (id == u"mute")
        _registry().holder(soundboardPrefsProvider).toggleMute();
    else if (id == u"history")
        openDrawer();
    else if (id == u"clear" && m_myReactions > 0) {
        // Only raises the question; nothing is deleted until answerClear(true). With no known
        // reactions the pick is ignored.
        m_confirmClear = true;
        _changed();
    }
}

// ---- clearing my reactions on the title ----------------------------------

void PlayerTogether::_loadSummary()
{
    if (m_disposed || !m_screen->m_job)
        return;
    // Each load takes the next generation. If load 4 is still out when load 5 starts, the answer
    // to 4 finds the counter at 5 and is dropped, even if it arrives last.
    detach(_summary(this, m_screen->m_job->file.titleId, ++m_summaryGeneration), kFunTag);
}

// m_myReactions changes only when a current answer brings a different count. A missing service or
// an ApiException leaves it as it was.
QCoro::Task<void> PlayerTogether::_summary(QPointer<PlayerTogether> self, qint64 titleId,
                                           int generation)
{
    const auto service = self->_registry().read(reactionsServiceProvider);
    if (!service)
        co_return;
    try {
        const ReactionSummary summary = co_await service->summary(titleId);
        // Only the newest answer counts.
        if (self && !self->m_disposed && generation == self->m_summaryGeneration &&
            summary.mine != self->m_myReactions) {
            self->m_myReactions = summary.mine;
            self->_changed();
        }
    } catch (const ApiException&) {
        // A failed summary offers nothing to clear.
    }
}

QVariant PlayerTogether::confirmClearValue() const
{
    // An invalid QVariant stands for no question to show.
    if (!m_confirmClear)
        return {};
    return QVariantMap{
        {QStringLiteral("title"), QStringLiteral("Clear your reactions here?")},
        {QStringLiteral("body"), reactionCount(m_myReactions) +
                                     QStringLiteral(" will be deleted for everyone. This can't "
                                                    "be undone.")},
        {QStringLiteral("yes"), QStringLiteral("Clear")},
        {QStringLiteral("no"), QStringLiteral("Cancel")},
    };
}

void PlayerTogether::answerClear(bool yes)
{
    // The flag is lowered on the first answer, so a second one, such as a double press, cannot
    // start another deletion.
    if (!m_confirmClear)
        return;
    m_confirmClear = false;
    _changed();
    Q_EMIT m_screen->focusPlayer();
    if (yes && !m_disposed && m_screen->m_job)
        detach(_clearMine(this, m_screen->m_job->file.titleId), kFunTag);
}

QCoro::Task<void> PlayerTogether::_clearMine(QPointer<PlayerTogether> self, qint64 titleId)
{
    const auto service = self->_registry().read(reactionsServiceProvider);
    if (!service)
        co_return;
    QString text;
    try {
        const qint64 deleted = co_await service->clearMine(titleId);
        // Reports the number the service says it deleted, which can differ from the count shown in
        // the question.
        text = QStringLiteral("Cleared ") + reactionCount(deleted) + QStringLiteral(".");
    } catch (const ApiException& e) {
        // An exception without a status is treated as having had no reply at all, hence the
        // offline text. With a status, the exception's own message is preferred and the fixed
        // sentence used only if that is empty.
        if (!e.status())
            text = QStringLiteral("You're offline. Try again once you're connected.");
        else
            text = e.message().isEmpty()
                       ? QStringLiteral("Couldn't clear your reactions. Please try again.")
                       : e.message();
    }
    if (self && !self->m_disposed)
        self->_toast(text, QStringLiteral("cleaning_services"));
}

} // namespace ombla
