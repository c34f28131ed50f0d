#pragma once

// The app's one client of the server's watch-together sessions: the session
// the user is in, a pending invitation, and the reducer every snapshot of a
// session goes through, whether it came as an answer or as a live event.

#include "api/models/title_models.h"
#include "api/models/together_models.h"
#include "core/async.h"
#include "core/broadcast.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "services/sse_parser.h"

#include <QHash>
#include <QSet>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

class OmblaApi;

struct TogetherState
{
    Q_GADGET
    Q_PROPERTY(QVariant session READ qmlSession)
    Q_PROPERTY(QVariant invite READ qmlInvite)
    Q_PROPERTY(QVariant notice READ qmlNotice)
    Q_PROPERTY(qint64 dateStartedSeq MEMBER dateStartedSeq)
    Q_PROPERTY(QVariant finaleDoneBy READ qmlFinaleDoneBy)
    Q_PROPERTY(qint64 finaleSeq MEMBER finaleSeq)
public:
    std::optional<models::TogetherSession> session;
    std::optional<models::TogetherSession> invite;
    // Stays until a later state sets another one.
    std::optional<QString> notice;
    qint64 dateStartedSeq = 0;
    std::optional<models::UserRef> finaleDoneBy;
    qint64 finaleSeq = 0;

    // Dropping the session also drops who closed its end cards.
    TogetherState withoutSession() const;
    TogetherState withoutInvite() const;
    std::optional<QString> sessionId() const
    {
        return session ? std::optional<QString>(session->id) : std::nullopt;
    }

    QVariant qmlSession() const { return models::qmlOptional(session); }
    QVariant qmlInvite() const { return models::qmlOptional(invite); }
    QVariant qmlNotice() const { return models::qmlOptional(notice); }
    QVariant qmlFinaleDoneBy() const { return models::qmlOptional(finaleDoneBy); }
    bool operator==(const TogetherState&) const = default;
};

// Whom a new session is for, as the audience picker answers it: a circle's
// session, or people picked without a circle.
struct TogetherAudience
{
    Q_GADGET
    Q_PROPERTY(QVariant circleId READ qmlCircleId)
    Q_PROPERTY(QList<qint64> userIds MEMBER userIds)
public:
    std::optional<qint64> circleId;
    QList<qint64> userIds;

    QVariant qmlCircleId() const { return models::qmlOptional(circleId); }
    bool operator==(const TogetherAudience&) const = default;
};

class TogetherController : public reg::StateHolder<TogetherState>
{
    Q_OBJECT
public:
    static constexpr qint64 kHeartbeatMs = 5000;
    static const QString kSessionEnded;

    // Whether the app is in the foreground; tests replace it.
    static std::function<bool()> isForeground;

    TogetherState build(reg::Ref& ref) override;

    QCoro::Task<std::optional<models::TogetherSession>> create(qint64 titleId,
                                                               std::optional<qint64> circleId,
                                                               std::optional<qint64> episodeId,
                                                               QList<qint64> inviteUserIds);
    QCoro::Task<std::optional<models::TogetherSession>> join(QString sessionId);
    QCoro::Task<void> setReady(bool hasFile, bool ready);
    // Votes and host-only refusals go to the group control; other server
    // refusals are dropped; network failures reach the caller.
    QCoro::Task<void> control(QString action, double positionS);
    QCoro::Task<void> reportPosition(double positionS);
    QCoro::Task<void> presence(bool away);
    QCoro::Task<void> heartbeat();
    QCoro::Task<std::optional<models::TogetherSession>> next(qint64 episodeId,
                                                             qint64 fromEpisodeId);
    QCoro::Task<void> intermission(qint64 minutes);
    QCoro::Task<void> back();
    QCoro::Task<bool> finale(QString action, std::optional<double> positionS = std::nullopt);
    QCoro::Task<void> refreshCurrent();
    QCoro::Task<void> leave();
    QCoro::Task<void> decline(QString sessionId);

    void applySession(const models::TogetherSession& s);
    void onLiveEvent(const LiveEvent& event);

    // For tests: whether a heartbeat timer runs, and its generation.
    bool heartbeatRunning() const { return m_heartbeatTimer.isActive(); }
    int heartbeatStarts() const { return m_heartbeatStarts; }

private:
    using SessionCall = std::function<QCoro::Task<models::TogetherSession>(OmblaApi&)>;
    QCoro::Task<std::optional<models::TogetherSession>> _do(SessionCall call);
    void set(TogetherState next);
    void maybeNotify(const models::TogetherSession& s);
    void syncClock(bool force);
    QCoro::Task<void> dateStarted(models::TogetherSession s);
    std::shared_ptr<OmblaApi> api();
    std::optional<qint64> me();

    QHash<QString, qint64> m_lastSeq;
    QSet<QString> m_notified;
    Broadcast<LiveEvent>::Subscription m_liveSub;
    Timer m_heartbeatTimer;
    // The one heartbeat right after the server dropped this device.
    Timer m_rejoinBeat;
    int m_heartbeatStarts = 0;
    bool m_heartbeatBusy = false;
    bool m_heartbeatUnsupported = false;
};

extern const reg::StateProvider<TogetherController> togetherProvider;

// The next episode with a file after the given one; specials (season 0)
// come after every numbered season.
std::optional<models::Episode> nextEpisodeAfter(const models::TitleDetail& title,
                                                qint64 seasonNumber, qint64 episodeNumber);

} // namespace ombla
