#pragma once

// Timed reactions: sending them through a disk-backed outbox that delivers
// them one at a time and in order, clearing mine, the per-title summary
// and the local cache of other people's reactions.

#include "api/models/chat_models.h"
#include "core/broadcast.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "services/sse_parser.h"
#include "telemetry/event_queue.h"

#include <QObject>
#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

struct ReactionSummary
{
    Q_GADGET
    Q_PROPERTY(qint64 mine MEMBER mine)
    Q_PROPERTY(qint64 others MEMBER others)
    Q_PROPERTY(bool othersHidden MEMBER othersHidden)
public:
    qint64 mine = 0;
    qint64 others = 0;
    bool othersHidden = false;
    bool operator==(const ReactionSummary&) const = default;
};

// A counter every view showing reactions watches, to reload them.
class ReactionsEpoch : public reg::StateHolder<int>
{
    Q_OBJECT
public:
    int build(reg::Ref&) override { return 0; }
    void bump() { setState(state() + 1); }
};
extern const reg::StateProvider<ReactionsEpoch> reactionsEpochProvider;

class ReactionsService : public std::enable_shared_from_this<ReactionsService>
{
public:
    static constexpr const char* kOutboxFile = "reactions-outbox.json";
    static constexpr qint64 kFlushDelayMs = 200;

    // Loads the outbox at outboxPath; it sends while signedIn.
    ReactionsService(reg::Registry& registry, QString outboxPath, bool signedIn);
    ~ReactionsService();
    ReactionsService(const ReactionsService&) = delete;
    ReactionsService& operator=(const ReactionsService&) = delete;

    // Never fails: what cannot go now waits in the outbox.
    QCoro::Task<void> react(QString emoji, std::optional<qint64> episodeId,
                            std::optional<QString> sessionId, qint64 titleId, double positionS);
    // How many the server deleted; fails with ApiException.
    QCoro::Task<qint64> clearMine(std::optional<qint64> titleId);
    // Fails with ApiException when the server call fails.
    QCoro::Task<ReactionSummary> summary(std::optional<qint64> titleId);
    // Deletes the cached reactions (all, or one title's) and bumps the epoch.
    void dropCache(std::optional<qint64> titleId);
    // Once: keeps the outbox sending while someone is signed in and sends
    // what an earlier run left; refreshes the cache of downloaded titles
    // shortly after start, every 30 min, on coming online and when the
    // server says reactions were cleared or hidden.
    void start();
    void dispose();

    static constexpr qint64 kFirstSyncMs = 8'000;
    static constexpr qint64 kSyncEveryMs = 1'800'000;

    // Fetches and caches the reactions of every finished download, once per
    // title and episode; the run ends at the first failed request. Never
    // fails.
    QCoro::Task<void> syncDownloaded();
    // A title's reactions from the server, else from the cache; never
    // fails, maybe empty.
    QCoro::Task<QList<models::Reaction>> load(qint64 titleId, std::optional<qint64> episodeId);
    // Fails with ApiException.
    QCoro::Task<void> setOthersHidden(qint64 titleId, bool hide);

    // "<title>_<episode or 0>.json" in the cache folder.
    QString cacheFile(qint64 titleId, std::optional<qint64> episodeId) const;
    // The audience whose reactions to replay, when the server knows
    // audiences; read afresh for every request.
    std::optional<QString> replayFrom() const;

    EventQueue& outbox() { return *m_outbox; }
    bool started() const { return m_started; }
    // The signed-in account's key (server and user), none while signed out
    // or before the user is known.
    std::optional<QString> currentAccount() const;

private:
    static QCoro::Task<void> _sendBatch(ReactionsService* self, std::vector<Json> batch);
    static QCoro::Task<void> _send(std::shared_ptr<class OmblaApi> api, Json payload);
    static QCoro::Task<void> _sync(std::shared_ptr<ReactionsService> self);
    static QCoro::Task<QList<models::Reaction>> _load(std::shared_ptr<ReactionsService> self,
                                                      qint64 titleId,
                                                      std::optional<qint64> episodeId);
    bool _hasWaiting() const;
    bool _signedIn() const;
    void _followLive();
    void _onLive(const LiveEvent& event);
    void _writeCache(qint64 titleId, std::optional<qint64> episodeId, const Json& answer) const;
    void _syncLater();

    reg::Registry* m_registry;
    std::unique_ptr<EventQueue> m_outbox;
    reg::Subscription m_signIn;
    reg::Subscription m_online;
    reg::Subscription m_channel;
    Broadcast<LiveEvent>::Subscription m_live;
    // Both refresh timers die with the service, so neither can call into
    // it once it is gone; dispose cancels them too.
    Timer m_firstSync;
    Timer m_periodicSync;
    bool m_started = false;
    bool m_disposed = false;
};

// The signed-in account as the outbox names it: server address and user
// id; none while signed out or before the user is known.
std::optional<QString> buildReactionsAccount(reg::Ref& ref);
extern const reg::ValueProvider<std::optional<QString>> reactionsAccountProvider;

std::shared_ptr<ReactionsService> buildReactionsService(reg::Ref& ref);

// The server can clear reactions ("reactions.clear").
bool buildCanClearReactions(reg::Ref& ref);
extern const reg::ValueProvider<bool> canClearReactionsProvider;

// "1 reaction", else the number and " reactions" (also for 0).
QString reactionCount(qint64 n);

// A title's reaction counts (title id 0: every title), loaded again after
// any clear or hide (the epoch), any sign-in change and when the server
// turns out to clear reactions or not; released when no view watches it.
QCoro::Task<ReactionSummary> loadReactionSummary(reg::Ref ref, qint64 titleId);
extern const reg::AsyncFamily<ReactionSummary, qint64> reactionSummaryProvider;
extern const reg::ValueProvider<std::shared_ptr<ReactionsService>> reactionsServiceProvider;

} // namespace ombla
