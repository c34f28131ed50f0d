/*
 * Delivers the user's timed reactions and keeps the server's answers as JSON files, one per title
 * and episode, for replay when a request fails. react() tries a direct request first; what fails
 * for now, or would overtake older entries, goes to the outbox that the constructor sets up.
 * start() ties flushing and cache refreshes to sign-in, connectivity, live events and timers, and
 * dispose() undoes that and sets the flag the cache coroutines check after their requests.
 * Clearing or hiding ends in dropCache(), whose epoch bump makes the summaries load again. A
 * shared_ptr must own the service, as its coroutines call shared_from_this().
 */
#include "services/together/reactions_service.h"

#include "account/auth_controller.h"
#include "account/service_inputs.h"
#include "api/api_exception.h"
#include "api/ombla_api.h"
#include "core/app_paths.h"
#include "core/app_log.h"
#include "core/async.h"
#include "core/json_file.h"
#include "core/prefs.h"
#include "downloads/download_engine.h"
#include "services/live_channel.h"
#include "services/server_caps.h"
#include "state/app_entries.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSet>

#include <cmath>

namespace ombla {

namespace {

const QString kComponent = QStringLiteral("reactions");
const char* kAccountKey = "account";

// A fraction is cut off, so 12.0 and 12.9 both give 12; a non-number, a NaN or an infinity gives
// none.
std::optional<qint64> _int(const Json& v)
{
    if (!v.is_number())
        return std::nullopt;
    const double d = v.get<double>();
    return std::isfinite(d) ? std::optional<qint64>(qint64(d)) : std::nullopt;
}

std::optional<QString> _text(const Json& v)
{
    return v.is_string() ? std::optional<QString>(QString::fromStdString(v.get<std::string>()))
                         : std::nullopt;
}

// The result refers either into the event, which must outlive it, or to the static empty object,
// so callers can look up members without checking the payload first.
const Json& _payloadOf(const Json& event)
{
    static const Json empty = Json::object();
    const Json& p = json::member(event, "payload");
    return p.is_object() ? p : empty;
}

} // namespace

ReactionsService::ReactionsService(reg::Registry& registry, QString outboxPath, bool signedIn)
    : m_registry(&registry)
{
    EventQueue::Options options;
    // _sendBatch() throws at the first failure. With one entry per batch, a failed reaction never
    // takes an already accepted one back into a retry.
    options.batchSize = 1;
    options.flushDelayMs = kFlushDelayMs;
    // Entries queued under another account wait for that account; those
    // from before accounts were noted go with whoever signs in.
    options.sendable = [this](const Json& event) {
        const Json& key = json::member(_payloadOf(event), kAccountKey);
        if (!key.is_string())
            return true;
        // With no known account, an entry that carries a key does not match and stays in the
        // queue.
        const auto mine = currentAccount();
        return mine && key.get<std::string>() == mine->toStdString();
    };
    m_outbox = std::make_unique<EventQueue>(
        outboxPath, [this](std::vector<Json> batch) { return _sendBatch(this, std::move(batch)); },
        options);
    m_outbox->setEnabled(signedIn);
}

ReactionsService::~ReactionsService()
{
    dispose();
}

bool ReactionsService::_signedIn() const
{
    return m_registry->read(serviceTokenProvider).has_value();
}

std::optional<QString> buildReactionsAccount(reg::Ref& ref)
{
    // Both the token and the user are needed, as the token can be there before the user is known.
    // Selecting just the id keeps other changes of the auth state from rebuilding the key.
    const auto userId = ref.watch(authProvider, [](const AuthState& s) {
        return s.token && s.user ? std::optional<qint64>(s.user->id) : std::nullopt;
    });
    if (!userId)
        return std::nullopt;
    return accountKey(ref.watch(prefsProvider, [](const AppPrefs& p) { return p.serverUrl; }),
                      *userId);
}

std::optional<QString> ReactionsService::currentAccount() const
{
    if (!_signedIn())
        return std::nullopt;
    return m_registry->read(reactionsAccountProvider);
}

// Tells react() whether a direct send would overtake something. Entries of another account do not
// count: if only account A's reactions wait, account B's new one may go straight out. Entries
// without a key count for whoever is signed in, matching the outbox's sendable test.
bool ReactionsService::_hasWaiting() const
{
    const auto mine = currentAccount();
    for (const Json& event : m_outbox->items()) {
        const Json& key = json::member(_payloadOf(event), kAccountKey);
        if (!key.is_string() || (mine && key.get<std::string>() == mine->toStdString()))
            return true;
    }
    return false;
}

QCoro::Task<void> ReactionsService::_sendBatch(ReactionsService* self, std::vector<Json> batch)
{
    // The raw pointer is used only here, before the first suspension. After that the coroutine
    // works on its own copies of the API handle and the batch, so it does not touch the service
    // again.
    auto api = self->m_registry->read(serviceApiProvider);
    for (const Json& event : batch) {
        auto sending = _send(api, _payloadOf(event));
        co_await std::move(sending);
    }
}

QCoro::Task<void> ReactionsService::_send(std::shared_ptr<OmblaApi> api, Json payload)
{
    // The payload may come from the outbox file, so each field is read with a fallback: a missing
    // title becomes 0, a missing position 0.0, a missing emoji an empty string.
    const qint64 titleId = _int(json::member(payload, "title_id")).value_or(0);
    const Json& pos = json::member(payload, "position_s");
    const double positionS = pos.is_number() ? pos.get<double>() : 0.0;
    const std::optional<qint64> episodeId = _int(json::member(payload, "episode_id"));
    const QString emoji = _text(json::member(payload, "emoji")).value_or(QString());
    const std::optional<QString> sessionId = _text(json::member(payload, "session_id"));
    try {
        auto call = api->postReaction(emoji, episodeId, sessionId, titleId, positionS);
        co_await std::move(call);
    } catch (const ApiException& e) {
        const auto status = e.status();
        // Returning normally means "done with this entry", throwing means "try later". A 503, a
        // 429 or an error without a status is thrown on, while a 404 is swallowed and so counts as
        // delivered, for react() too. Exceptions of other types are not caught here and also lead
        // to a retry.
        if (!status || *status == 429 || *status >= 500)
            throw; // stays and is tried again
        // Any other refusal is for good: the reaction is dropped.
    }
}

QCoro::Task<void> ReactionsService::react(QString emoji, std::optional<qint64> episodeId,
                                          std::optional<QString> sessionId, qint64 titleId,
                                          double positionS)
{
    Json payload{{"title_id", titleId},
                 {"episode_id", episodeId ? Json(*episodeId) : Json(nullptr)},
                 {"position_s", positionS},
                 {"emoji", emoji.toStdString()},
                 {"session_id", sessionId ? Json(sessionId->toStdString()) : Json(nullptr)}};
    // Kept alive until the reaction is sent or queued.
    const std::shared_ptr<ReactionsService> self = shared_from_this();
    // A direct request is made only when nothing of this account waits; otherwise the new reaction
    // joins the end of the queue to keep the order.
    if (!_hasWaiting()) {
        bool sent = false;
        try {
            // The payload is passed as a copy, so it is still whole for the outbox if this attempt
            // fails.
            auto sending = _send(m_registry->read(serviceApiProvider), payload);
            co_await std::move(sending);
            sent = true;
        } catch (...) {
        }
        if (sent)
            co_return;
    }
    // The account is noted only on queued entries. When it is not known yet, the entry goes in
    // without a key, and the sendable test then accepts it for any account.
    if (const auto account = self->currentAccount())
        payload[kAccountKey] = account->toStdString();
    self->m_outbox->add(QStringLiteral("reaction"), std::move(payload));
}

QCoro::Task<qint64> ReactionsService::clearMine(std::optional<qint64> titleId)
{
    // Thrown inside the coroutine, so the caller meets it when awaiting the task, and no request
    // is made.
    if (!m_registry->read(serverCapsProvider).contains(QStringLiteral("reactions.clear")))
        throw ApiException(std::nullopt, QStringLiteral("unsupported"),
                           QStringLiteral("This server needs an update to clear reactions."));
    const std::shared_ptr<ReactionsService> keep = shared_from_this();
    auto api = m_registry->read(serviceApiProvider);
    auto call = api->clearMyReactions(titleId);
    const qint64 deleted = co_await std::move(call);
    // Reached only when the server has confirmed; if the call throws, the cached files and the
    // epoch stay as they were.
    keep->dropCache(titleId);
    co_return deleted;
}

QCoro::Task<ReactionSummary> ReactionsService::summary(std::optional<qint64> titleId)
{
    ReactionSummary out;
    // Unlike clearMine(), a server without this ability is no error here: the summary stays at
    // zeros.
    if (!m_registry->read(serverCapsProvider).contains(QStringLiteral("reactions.clear")))
        co_return out;
    auto api = m_registry->read(serviceApiProvider);
    auto call = api->reactionSummary(titleId);
    // Only locals are used after this point, so the service needs no shared pointer to itself
    // here.
    const Json answer = co_await std::move(call);
    out.mine = _int(json::member(answer, "mine")).value_or(0);
    out.others = _int(json::member(answer, "others")).value_or(0);
    const Json& hidden = json::member(answer, "others_hidden");
    out.othersHidden = hidden.is_boolean() && hidden.get<bool>();
    co_return out;
}

void ReactionsService::dropCache(std::optional<qint64> titleId)
{
    try {
        const QString dir =
            joinPath(m_registry->read(accountPathsProvider).catalogCacheDir(), "reactions");
        const QDir folder(dir);
        if (folder.exists()) {
            // The underscore belongs to the prefix so that title 1 matches "1_0.json" but not
            // "12_0.json". Without a title the prefix is empty and every file in the folder goes.
            const QString prefix = titleId ? QString::number(*titleId) + u'_' : QString();
            for (const QString& name : folder.entryList(QDir::Files | QDir::Hidden)) {
                if (!prefix.isEmpty() && !name.startsWith(prefix))
                    continue;
                if (!QFile::remove(folder.filePath(name)))
                    break; // a cache that cannot be deleted stays as it is
            }
        }
    } catch (...) {
    }
    // Bumped even when the folder is missing or a file could not be deleted, because the server's
    // data changed either way and the views must ask again.
    m_registry->holder(reactionsEpochProvider).bump();
}

void ReactionsService::start()
{
    if (m_started || m_disposed)
        return;
    m_started = true;
    m_signIn = m_registry->listen(
        serviceTokenProvider,
        [this](const std::optional<std::optional<QString>>&, const std::optional<QString>& next) {
            // Enabling comes before flushing, so that the queue is already allowed to send when
            // the flush begins.
            m_outbox->setEnabled(next.has_value());
            if (next)
                detach(m_outbox->flush(), kComponent);
        });
    // The flag given to the constructor may be out of date by now, so the sign-in state is read
    // again.
    m_outbox->setEnabled(_signedIn());
    m_online = m_registry->listen(onlineProvider,
                                  [this](const std::optional<bool>& prev, const bool& next) {
                                      // Only a real change from offline to online counts; a first
                                      // value without a previous one does nothing, as start()
                                      // flushes by itself below.
                                      if (prev && !*prev && next) {
                                          detach(m_outbox->flush(), kComponent);
                                          _syncLater();
                                      }
                                  });
    _followLive();
    // When the live channel is replaced, the subscription has to move to the new one, or events
    // would still be awaited from the old.
    m_channel = m_registry->listen(
        liveEventsProvider,
        [this](const std::optional<LiveEvents>&, const LiveEvents&) { _followLive(); });
    detach(m_outbox->flush(), kComponent);
    m_firstSync = Timer::singleShot(kFirstSyncMs, [this] { _syncLater(); });
    m_periodicSync = Timer::periodic(kSyncEveryMs, [this] { _syncLater(); });
}

void ReactionsService::_followLive()
{
    // The old subscription is dropped first, so a failure below leaves the service without live
    // events but otherwise working.
    m_live = {};
    try {
        m_live = m_registry->read(liveEventsProvider).listen([this](const LiveEvent& e) {
            _onLive(e);
        });
    } catch (const std::exception& e) {
        appLog().warn(kComponent, QStringLiteral("no live channel"), Json{{"error", e.what()}});
    }
}

void ReactionsService::_onLive(const LiveEvent& event)
{
    if (event.type != u"reactions_cleared" && event.type != u"reactions_hidden")
        return;
    // An event without a numeric title_id gives none here, which drops the cache of every title.
    dropCache(_int(json::member(event.data, "title_id")));
    _syncLater();
}

void ReactionsService::_syncLater()
{
    // syncDownloaded() takes a shared pointer to the service, so no run may begin once disposal
    // has started.
    if (!m_disposed)
        detach(syncDownloaded(), kComponent);
}

// Runs when the provider is disposed and again from the destructor, so each step must bear
// repeating. The flag comes first, so that a coroutine resuming later sees it and stops.
void ReactionsService::dispose()
{
    m_disposed = true;
    m_firstSync.cancel();
    m_periodicSync.cancel();
    m_live = {};
    m_channel = reg::Subscription();
    m_online = reg::Subscription();
    m_signIn = reg::Subscription();
    if (m_outbox)
        m_outbox->dispose();
}

std::optional<QString> ReactionsService::replayFrom() const
{
    // An older server gets no audience at all, whatever the privacy settings say.
    if (!m_registry->read(serverCapsProvider).contains(QStringLiteral("privacy.v2")))
        return std::nullopt;
    return m_registry->read(privacySettingsProvider).replayFrom;
}

QString ReactionsService::cacheFile(qint64 titleId, std::optional<qint64> episodeId) const
{
    const QString dir =
        joinPath(m_registry->read(accountPathsProvider).catalogCacheDir(), "reactions");
    // A title without episodes uses 0: title 12 alone gives "12_0.json", its episode 5
    // "12_5.json". dropCache() relies on the title standing first, followed by an underscore.
    return joinPath(dir, QStringLiteral("%1_%2.json").arg(titleId).arg(episodeId.value_or(0)));
}

void ReactionsService::_writeCache(qint64 titleId, std::optional<qint64> episodeId,
                                   const Json& answer) const
{
    try {
        const QString path = cacheFile(titleId, episodeId);
        QDir().mkpath(QFileInfo(path).absolutePath());
        // A cache: losing the last answer on a power cut only costs a fetch.
        JsonFile::writeSync(path, answer, false);
    } catch (...) {
    }
}

QCoro::Task<void> ReactionsService::syncDownloaded()
{
    return _sync(shared_from_this());
}

// Static with its own shared pointer, so the service stays alive for the whole run even if its
// other owners let go during a request.
QCoro::Task<void> ReactionsService::_sync(std::shared_ptr<ReactionsService> self)
{
    if (self->m_disposed || !self->_signedIn())
        co_return;
    // The loop works on its own list, so downloads that are added or removed while a request is
    // pending do not disturb it.
    std::vector<DownloadJob> jobs;
    try {
        jobs = self->m_registry->read(engineProvider)->jobs();
    } catch (...) {
        co_return;
    }
    QSet<QString> handled;
    for (const DownloadJob& job : jobs) {
        if (job.status != DownloadStatus::completed)
            continue;
        const qint64 titleId = job.file.titleId;
        const std::optional<qint64> episodeId = job.file.episodeId;
        // Two finished downloads of title 7, episode 3 both give "7_3" and cost one request.
        const QString pair = QStringLiteral("%1_%2").arg(titleId).arg(episodeId.value_or(0));
        if (handled.contains(pair))
            continue;
        handled.insert(pair);
        Json answer;
        try {
            auto api = self->m_registry->read(serviceApiProvider);
            auto call = api->reactions(titleId, episodeId, self->replayFrom());
            answer = co_await std::move(call);
        } catch (...) {
            co_return; // the rest waits for the next run
        }
        // Disposal may have happened during the request; the answer is then not written and the
        // run ends.
        if (self->m_disposed)
            co_return;
        self->_writeCache(titleId, episodeId, answer);
    }
}

QCoro::Task<QList<models::Reaction>> ReactionsService::load(qint64 titleId,
                                                            std::optional<qint64> episodeId)
{
    return _load(shared_from_this(), titleId, episodeId);
}

QCoro::Task<QList<models::Reaction>>
ReactionsService::_load(std::shared_ptr<ReactionsService> self, qint64 titleId,
                        std::optional<qint64> episodeId)
{
    QList<models::Reaction> out;
    if (self->m_disposed)
        co_return out;
    std::optional<Json> answer;
    // A failure is not reported: the answer stays unset, and that alone selects the cache below.
    try {
        auto api = self->m_registry->read(serviceApiProvider);
        auto call = api->reactions(titleId, episodeId, self->replayFrom());
        answer = co_await std::move(call);
    } catch (...) {
    }
    if (self->m_disposed)
        co_return out;
    if (answer) {
        // A server answer replaces the cached one before its items are looked at, so an answer
        // with an empty list also empties the cached copy.
        self->_writeCache(titleId, episodeId, *answer);
    } else {
        try {
            answer = JsonFile::readSync(self->cacheFile(titleId, episodeId));
        } catch (...) {
        }
        // A cached file that does not hold an object is treated as if there were none.
        if (answer && !answer->is_object())
            answer.reset();
    }
    if (!answer)
        co_return out;
    const Json& items = json::member(*answer, "items");
    if (!items.is_array())
        co_return out;
    // Entries that are not objects are skipped, and the others keep the order of the answer.
    for (const Json& item : items)
        if (item.is_object())
            out << models::Reaction::fromJson(item);
    co_return out;
}

QCoro::Task<void> ReactionsService::setOthersHidden(qint64 titleId, bool hide)
{
    if (!m_registry->read(serverCapsProvider).contains(QStringLiteral("reactions.hide")))
        throw ApiException(std::nullopt, QStringLiteral("unsupported"),
                           QStringLiteral("This server needs an update to hide reactions."));
    const std::shared_ptr<ReactionsService> keep = shared_from_this();
    auto api = m_registry->read(serviceApiProvider);
    auto call = api->setReactionsHidden(titleId, hide);
    co_await std::move(call);
    // The server has already applied the change; after disposal only the local clean-up is left
    // out.
    if (!keep->m_disposed)
        keep->dropCache(titleId);
}

std::shared_ptr<ReactionsService> buildReactionsService(reg::Ref& ref)
{
    const QString path = joinPath(ref.read(appPathsProvider).root(),
                                  QString::fromLatin1(ReactionsService::kOutboxFile));
    // Read, not watched: a sign-in must not build a second service on the same outbox file. The
    // listener set up in start() follows later changes instead.
    const bool signedIn = ref.read(serviceTokenProvider).has_value();
    auto service = std::make_shared<ReactionsService>(ref.registry(), path, signedIn);
    // The callback holds a weak pointer, so that waiting for disposal does not itself keep the
    // service alive.
    std::weak_ptr<ReactionsService> weak = service;
    ref.onDispose([weak] {
        if (auto s = weak.lock())
            s->dispose();
    });
    return service;
}

bool buildCanClearReactions(reg::Ref& ref)
{
    return ref.watch(serverCapsProvider).contains(QStringLiteral("reactions.clear"));
}

QString reactionCount(qint64 n)
{
    return n == 1 ? QStringLiteral("1 reaction") : QString::number(n) + QStringLiteral(" reactions");
}

QCoro::Task<ReactionSummary> loadReactionSummary(reg::Ref ref, qint64 titleId)
{
    // The watches come before the first suspension, and their values are not used: they are there
    // to make the summary load again.
    ref.watch(reactionsEpochProvider);
    ref.watch(serviceTokenProvider);
    // The summary is all zeros on a server that cannot clear reactions, and
    // what the server offers comes with the user document, which may arrive
    // after the page asking: the counts are asked again once it does.
    ref.watch(canClearReactionsProvider);
    const auto service = ref.read(reactionsServiceProvider);
    if (!service)
        co_return ReactionSummary{};
    // Title id 0 stands for every title and is passed on as none; 42 is passed on as 42. The local
    // shared pointer keeps the service alive while the summary is awaited.
    auto call = service->summary(titleId > 0 ? std::optional<qint64>(titleId) : std::nullopt);
    co_return co_await std::move(call);
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<bool> canClearReactionsProvider("canClearReactionsProvider",
                                                         buildCanClearReactions);

const reg::AsyncFamily<ReactionSummary, qint64>
    reactionSummaryProvider("reactionSummaryProvider", loadReactionSummary,
                            reg::Lifetime::AutoDispose);

const reg::StateProvider<ReactionsEpoch> reactionsEpochProvider("reactionsEpochProvider");

const reg::ValueProvider<std::optional<QString>>
    reactionsAccountProvider("reactionsAccountProvider", buildReactionsAccount);

const reg::ValueProvider<std::shared_ptr<ReactionsService>>
    reactionsServiceProvider("reactionsServiceProvider", buildReactionsService);

} // namespace ombla

#include "moc_reactions_service.cpp"
