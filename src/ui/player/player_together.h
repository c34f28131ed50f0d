#pragma once

// The part of a player screen that exists while it is a watch-together
// session's local player: it follows the session through its sync, answers
// host-only refusals, moves to the lobby, handles the player's own live
// events, and holds what the overlay shows (toasts, seats, reactions, the
// tray, the soundboard, chat, requests, the end cards).

#include "api/models/chat_models.h"
#include "api/models/together_models.h"
#include "core/broadcast.h"
#include "core/scheduler.h"
#include "looks/big_reactions.h"
#include "playback/together_sync.h"
#include "registry/registry.h"
#include "services/sse_parser.h"
#include "services/together/session_toasts.h"
#include "services/together/together_controller.h"
#include "ui/player/together_rules.h"
#include "ui/together/reactions/reaction_floats.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

namespace ombla {

class PlayerScreenState;
class SoundboardController;

// The drift correction a session's sync runs: empty builds the production
// one. A harness that has to bring one player out of step on purpose (a
// trip needs minutes of seeks that do not hold) gives one it can steer.
using DriftPolicyMaker = std::function<std::unique_ptr<DriftPolicy>()>;
extern const reg::ValueProvider<DriftPolicyMaker> sessionDriftProvider;

class PlayerTogether : public QObject
{
    Q_OBJECT
    Q_PROPERTY(bool inSession READ inSession NOTIFY changed)
    Q_PROPERTY(QVariant session READ sessionValue NOTIFY changed)
    Q_PROPERTY(QVariantList othersJoined READ othersJoinedValue NOTIFY changed)
    Q_PROPERTY(QObject* toasts READ toastsObject CONSTANT)
    Q_PROPERTY(QObject* seats READ seatsObject CONSTANT)
    Q_PROPERTY(QVariantList seatList READ seatList NOTIFY changed)
    Q_PROPERTY(bool seatsShown READ seatsShown NOTIFY changed)
    // The seats stay when the control bar hides.
    Q_PROPERTY(bool seatsAlways READ seatsAlways NOTIFY changed)
    // Floating reactions show in a session, and alone while other people's
    // saved reactions may replay.
    Q_PROPERTY(bool reactionsVisible READ reactionsVisible NOTIFY changed)
    Q_PROPERTY(QVariantList floats READ floatsValue NOTIFY changed)
    // The same bubbles as a list model: a new one never restarts the others.
    Q_PROPERTY(QObject* floatModel READ floatModelObject CONSTANT)
    Q_PROPERTY(QVariantList bigs READ bigsValue NOTIFY changed)
    // The big reaction on screen, scheduled at its server time.
    Q_PROPERTY(QObject* big READ bigObject CONSTANT)
    Q_PROPERTY(double countdownTarget READ countdownTargetMs NOTIFY changed)
    Q_PROPERTY(QString countdownLabel READ countdownLabelText NOTIFY changed)
    Q_PROPERTY(bool startSequence READ startSequence NOTIFY changed)
    Q_PROPERTY(bool rewindSwirl READ rewindSwirl NOTIFY changed)
    Q_PROPERTY(double curtainAt READ curtainAtMs NOTIFY changed)
    Q_PROPERTY(QString theme READ themeName NOTIFY changed)
    Q_PROPERTY(QString pausedKey READ pausedKey NOTIFY changed)
    Q_PROPERTY(QString pausedText READ pausedText NOTIFY changed)
    Q_PROPERTY(bool waitShows READ waitShows NOTIFY changed)
    Q_PROPERTY(double meId READ meIdValue NOTIFY changed)
    Q_PROPERTY(bool outOfSync READ outOfSync NOTIFY changed)
    Q_PROPERTY(bool trayOpen READ trayOpen NOTIFY changed)
    Q_PROPERTY(QStringList trayItems READ trayItems NOTIFY changed)
    Q_PROPERTY(bool soundsOpen READ soundsOpen NOTIFY changed)
    Q_PROPERTY(QVariantList soundItems READ soundItems NOTIFY changed)
    Q_PROPERTY(bool chatOpen READ chatOpen NOTIFY changed)
    Q_PROPERTY(bool drawerOpen READ drawerOpen NOTIFY changed)
    Q_PROPERTY(bool chatUnread READ chatUnread NOTIFY changed)
    Q_PROPERTY(QVariantList messages READ messages NOTIFY changed)
    Q_PROPERTY(QVariant myId READ myIdValue NOTIFY changed)
    Q_PROPERTY(QVariantList menuItems READ menuItems NOTIFY changed)
    Q_PROPERTY(QVariant incomingRequest READ incomingRequest NOTIFY changed)
    Q_PROPERTY(QVariant vote READ vote NOTIFY changed)
    Q_PROPERTY(QVariant intermission READ intermissionValue NOTIFY changed)
    Q_PROPERTY(bool endFlowOpen READ endFlowOpen NOTIFY changed)
    // The end cards' step machine while they show, else null.
    Q_PROPERTY(QObject* endFlow READ endFlowObject NOTIFY changed)
    // The credits button's words in place of "Skip credits", or undefined.
    Q_PROPERTY(QVariant creditsLabel READ creditsLabel NOTIFY changed)
    Q_PROPERTY(bool wrappedUp READ wrappedUp NOTIFY changed)
    // Who closed the end cards for everyone; undefined when it was me.
    Q_PROPERTY(QVariant wrappedBy READ wrappedByValue NOTIFY changed)
    Q_PROPERTY(QVariant movingTo READ movingToValue NOTIFY changed)
    Q_PROPERTY(bool seasonEnded READ seasonEnded NOTIFY changed)
    Q_PROPERTY(QVariant confirmSkip READ confirmSkipValue NOTIFY changed)
    Q_PROPERTY(QVariant confirmClear READ confirmClearValue NOTIFY changed)
    Q_PROPERTY(bool typing READ typingFlag WRITE setTyping NOTIFY changed)
    Q_PROPERTY(bool canAct READ canAct NOTIFY changed)
    Q_PROPERTY(int revision READ revision NOTIFY changed)
public:
    static constexpr qint64 kLobbyMoveMs = 2600;
    static constexpr qint64 kSeasonEndMs = 5000;
    static constexpr qint64 kTrayMs = 4000;
    static constexpr qint64 kFloatMs = 3400;
    static constexpr qint64 kRevealWaitMs = 1500;
    static constexpr qint64 kWrapMs = 1800;
    // The end cards' time limits by phase.
    static constexpr qint64 kInputMs = 45'000;
    static constexpr qint64 kWaitingMs = 25'000;
    static constexpr qint64 kResolvedMs = 12'000;

    explicit PlayerTogether(PlayerScreenState* screen);
    ~PlayerTogether() override;

    // Joins when the route asks for it and the session watches this file;
    // otherwise the screen stays solo.
    void open();
    void dispose();

    bool inSession() const { return m_sync != nullptr; }
    const std::optional<models::TogetherSession>& session() const;
    TogetherSync* sync() const { return m_sync.get(); }
    std::optional<qint64> myId() const { return m_myId; }
    QVariant myIdValue() const { return m_myId ? QVariant(*m_myId) : QVariant(); }

    // Facts of the session for the overlay.
    std::optional<qint64> countdownTarget() const;
    std::optional<std::pair<models::UserRef, bool>> pausedByNow() const;
    QString countdownLabelText() const;
    bool cardShowing() const;
    bool typing() const;
    bool canAct() const;
    bool soundsAllowed() const;
    QStringList tray() const;

    // The screen's actions inside a session; each answers true when the
    // session took it.
    bool hostOnly(const QString& verb);
    bool playPause();
    bool seekTo(double positionS);
    bool skipBy(double deltaS);
    bool goNext();
    // The credits button in a session.
    bool skipCredits();
    void onPlaybackState();
    void episodeEnded();
    void leaveScreen();
    std::optional<QString> nextLabel() const;
    bool sessionBlocksSkip() const;

    // The overlay's callbacks.
    Q_INVOKABLE void react(const QString& emoji);
    Q_INVOKABLE void reactAt(int digit);
    Q_INVOKABLE void bigReact(const QString& kind);
    Q_INVOKABLE void toggleTray();
    Q_INVOKABLE void armTray();
    Q_INVOKABLE void closeTray();
    Q_INVOKABLE void toggleSounds();
    Q_INVOKABLE void closeSounds();
    Q_INVOKABLE void playSound(const QString& itemId);
    Q_INVOKABLE void openChat();
    Q_INVOKABLE void openDrawer();
    Q_INVOKABLE void closeChat();
    Q_INVOKABLE void menuPick(const QString& id);
    Q_INVOKABLE void answerRequest(bool accept);
    Q_INVOKABLE void answerVote(bool yes);
    Q_INVOKABLE void askIntermission();
    Q_INVOKABLE void intermissionPicked(int minutes);
    Q_INVOKABLE void askRewind();
    Q_INVOKABLE void askSwitch();
    Q_INVOKABLE void switchPicked(double titleId, const QString& name);
    Q_INVOKABLE void resync();
    Q_INVOKABLE void curtainDone(double at);
    Q_INVOKABLE void countdownDone() { _changed(); }
    Q_INVOKABLE void imBack();
    // What the end flow's view reports: its first frame enters the step
    // again (harmless for a game already open).
    Q_INVOKABLE void enterStep(const QString& step);
    // The year card's "Lock it in".
    Q_INVOKABLE void guessYear(int year);
    Q_INVOKABLE void answerSkip(bool yes);
    // The question before my reactions on this title are deleted.
    Q_INVOKABLE void answerClear(bool yes);
    Q_INVOKABLE double serverNow() const { return double(_serverNow()); }

    void openEndFlow(const QString& why);
    void onTogether(const TogetherState& state);
    void onLive(const LiveEvent& event);
    void wrapUp(std::optional<QString> byName);
    EndPhase phase(EndStepKind step) const;

    // For tests and the views.
    QObject* toastsObject() { return &m_toasts; }
    QObject* seatsObject() { return &m_seats; }
    TogetherToastController& toasts() { return m_toasts; }
    SeatsController& seats() { return m_seats; }
    const QList<FloatingReaction>& floats() const { return m_floatModel.reactions(); }
    QObject* floatModelObject() { return &m_floatModel; }
    // A saved reaction replayed while watching alone, captioned with its
    // author and age.
    void showReplayed(const models::Reaction& reaction);
    QList<models::BigReaction> bigList() const { return m_big.taken(); }
    BigReactionController& big() { return m_big; }
    QObject* bigObject() { return &m_big; }
    const QList<EndStepKind>& steps() const { return m_endSteps; }
    EndFlow* endFlow() const { return m_flow.get(); }
    const std::optional<QString>& wrappedBy() const { return m_wrappedBy; }
    bool sessionHandled() const { return m_sessionHandled; }
    const std::optional<models::EpisodeLite>& movingTo() const { return m_movingTo; }
    const std::optional<models::EpisodeLite>& togetherNext() const { return m_togetherNext; }
    bool nextLoading() const { return m_nextLoading; }
    SoundboardController* soundboard() const { return m_soundboard.get(); }

    QVariant sessionValue() const;
    QVariantList othersJoinedValue() const;
    QVariantList seatList() const;
    bool seatsShown() const;
    bool seatsAlways() const;
    bool reactionsVisible() const;
    QVariantList floatsValue() const;
    QVariantList bigsValue() const;
    double countdownTargetMs() const { return double(countdownTarget().value_or(0)); }
    bool startSequence() const;
    bool rewindSwirl() const;
    double curtainAtMs() const;
    QString themeName() const;
    QString pausedKey() const;
    QString pausedText() const;
    // Someone streaming is being waited for: the buffering wait card.
    bool waitShows() const;
    double meIdValue() const { return double(m_myId.value_or(0)); }
    bool outOfSync() const { return m_sync && m_sync->outOfSync(); }
    bool trayOpen() const { return m_trayOpen; }
    QStringList trayItems() const { return inSession() ? tray() : QStringList(); }
    bool soundsOpen() const { return m_soundsOpen; }
    QVariantList soundItems() const;
    bool chatOpen() const { return m_chatOpen; }
    bool drawerOpen() const { return m_drawerOpen; }
    bool chatUnread() const;
    QVariantList messages() const;
    QVariantList menuItems() const;
    QVariant incomingRequest() const;
    QVariant vote() const;
    QVariant intermissionValue() const;
    bool endFlowOpen() const { return m_endFlowOpen; }
    QObject* endFlowObject() const { return m_endFlowOpen ? m_flow.get() : nullptr; }
    QVariant creditsLabel() const;
    bool wrappedUp() const { return m_wrappedUp; }
    QVariant wrappedByValue() const { return m_wrappedBy ? QVariant(*m_wrappedBy) : QVariant(); }
    QVariant movingToValue() const;
    bool seasonEnded() const { return m_seasonEnded; }
    QVariant confirmSkipValue() const;
    QVariant confirmClearValue() const;
    // How many reactions I left on the playing title, as the server counts.
    qint64 myReactions() const { return m_myReactions; }
    bool typingFlag() const { return m_typing; }
    void setTyping(bool on);
    int revision() const { return m_revision; }
    bool requestWaiting() const;
    bool voteToAnswer() const;

Q_SIGNALS:
    void changed();
    // The overlay opens the intermission picker and the switch picker.
    void pickIntermission();
    void pickSwitch(double excludeTitleId);
    // The chat field takes the focus (after the next frame).
    void focusChat();

private:
    reg::Registry& _registry() const;
    qint64 _serverNow() const;
    void _changed();
    void _toast(const QString& text, const QString& icon,
                std::optional<models::UserRef> user = std::nullopt);
    void _diffParticipants(const models::TogetherSession& old, const models::TogetherSession& next);
    void _endGroupExtras();
    void _moveToLobby(const models::TogetherSession& next);
    void _onBigReaction(const Json& data);
    bool _muted() const;
    void _openSounds();
    void _addFloat(const QString& emoji, const models::UserRef& user, const QString& caption = {});
    void _armPrune();
    void _pruneFloats();
    static QCoro::Task<void> _loadTogetherNext(QPointer<PlayerTogether> self, qint64 titleId,
                                               int season, int episode);
    void _nextLoaded(std::optional<models::EpisodeLite> next);
    void _continueEpisodeEnd();
    void _continueEndFlow(int generation);
    static QCoro::Task<void> _reveal(QPointer<PlayerTogether> self, int generation);
    static QCoro::Task<void> _sendBigReaction(QPointer<PlayerTogether> self, QString sessionId,
                                              QString kind);
    static QCoro::Task<void> _rewind(QPointer<PlayerTogether> self, QString names);
    static QCoro::Task<void> _switch(QPointer<PlayerTogether> self, qint64 titleId, QString name);
    void _loadSummary();
    static QCoro::Task<void> _summary(QPointer<PlayerTogether> self, qint64 titleId, int generation);
    static QCoro::Task<void> _clearMine(QPointer<PlayerTogether> self, qint64 titleId);
    void _enterStep(EndStepKind step);
    void _leaveStep(EndStepKind step);
    void _finishEndFlow(bool forEveryone);
    models::UserRef _me() const;

    PlayerScreenState* m_screen;
    std::unique_ptr<TogetherSync> m_sync;
    std::optional<qint64> m_myId;
    std::function<qint64()> m_serverNow;
    TogetherToastController m_toasts;
    SeatsController m_seats;
    ReactionFloatController m_floatModel;
    BigReactionController m_big{[this] { return _serverNow(); }};
    Timer m_floatTimer;
    std::unique_ptr<SoundboardController> m_soundboard;

    bool m_sessionHandled = false;
    std::optional<models::EpisodeLite> m_movingTo;
    bool m_seasonEnded = false;
    Timer m_exitTimer;
    std::optional<qint64> m_curtainAt;

    bool m_trayOpen = false;
    Timer m_trayTimer;
    bool m_soundsOpen = false;
    bool m_chatOpen = false;
    bool m_drawerOpen = false;
    bool m_typing = false;

    std::optional<models::EpisodeLite> m_togetherNext;
    bool m_nextLoading = false;
    bool m_endAfterLoad = false;
    bool m_confirmSkip = false;
    qint64 m_myReactions = 0;
    int m_summaryGeneration = 0;
    bool m_confirmClear = false;

    bool m_endFlowOpening = false;
    bool m_endFlowOpen = false;
    int m_endFlowGeneration = 0;
    bool m_revealDone = false;
    Timer m_revealTimer;
    QList<EndStepKind> m_endSteps;
    // Kept after the cards close (inert then): a run ends inside its own
    // callbacks, so it is freed with this object.
    std::unique_ptr<EndFlow> m_flow;
    bool m_wrappedUp = false;
    std::optional<QString> m_wrappedBy;
    Timer m_wrapTimer;

    qint64 m_finaleSeq = 0;
    qsizetype m_chatCount = 0;
    std::optional<QString> m_lastNotice;
    qint64 m_hintSeq = 0;
    reg::Subscription m_togetherSub;
    reg::Subscription m_chatSub;
    reg::Subscription m_requestsSub;
    reg::Subscription m_groupSub;
    reg::Subscription m_gamesSub[3];
    reg::Subscription m_epochSub;
    reg::Subscription m_prefsSub;
    Broadcast<LiveEvent>::Subscription m_liveSub;
    bool m_disposed = false;
    int m_revision = 0;
};

} // namespace ombla
