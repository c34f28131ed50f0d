#include "services/watch_store.h"

#include "account/api_entries.h"
#include "api/models/model_reading.h"
#include "core/json.h"
#include "core/json_file.h"
#include "core/scheduler.h"
#include "state/paths_entries.h"

#include <QPointer>

namespace ombla {

using models::WatchState;

std::optional<WatchState> WatchMap::get(qint64 mediaFileId) const
{
    const auto it = m_index.constFind(mediaFileId);
    if (it == m_index.cend())
        return std::nullopt;
    return m_items.at(*it);
}

void WatchMap::put(const WatchState& state)
{
    const auto it = m_index.constFind(state.mediaFileId);
    if (it != m_index.cend()) {
        m_items[*it] = state;
        return;
    }
    m_index.insert(state.mediaFileId, m_items.size());
    m_items.append(state);
}

WatchMap WatchStore::build(reg::Ref& ref)
{
    m_accountKey = ref.watch(activeAccountKeyProvider);
    m_path = ref.watch(accountPathsProvider, [](const AppPaths& p) { return p.watchStateFile(); });
    ++m_generation;
    m_dirty.clear();
    m_encoded.clear();
    m_loaded = false;

    WatchMap map;
    const std::optional<Json> doc = JsonFile::readSync(m_path);
    if (doc && doc->is_object()) {
        const Json& items = (*doc)["items"];
        if (items.is_array()) {
            for (const Json& item : items) {
                if (item.is_object())
                    map.put(WatchState::fromJson(item));
            }
        }
        const Json& dirty = (*doc)["dirty"];
        if (dirty.is_array()) {
            for (const Json& id : dirty) {
                if (id.is_number_integer())
                    markDirty(id.get<qint64>());
                else if (id.is_number())
                    markDirty(static_cast<qint64>(id.get<double>()));
            }
        }
    }
    m_loaded = true;
    return map;
}

std::optional<WatchState> WatchStore::get(qint64 mediaFileId) const
{
    return hasState() ? state().get(mediaFileId) : std::nullopt;
}

void WatchStore::savePosition(qint64 mediaFileId, double positionS, double durationS)
{
    // Written so that a position or duration that is not a number never
    // counts as watched.
    const bool completed = durationS > 0 && positionS >= kCompletedShare * durationS;
    WatchState entry;
    entry.mediaFileId = mediaFileId;
    entry.positionS = positionS;
    entry.durationS = durationS;
    entry.completed = completed;
    entry.updatedAtUs = Scheduler::instance().wallUs();
    WatchMap next = state();
    next.put(entry);
    setState(std::move(next));
    markDirty(mediaFileId);
    _persist();
}

QCoro::Task<void> WatchStore::push(qint64 mediaFileId)
{
    const std::optional<WatchState> sent = get(mediaFileId);
    if (!sent)
        co_return;
    QPointer<WatchStore> self(this);
    const std::uint64_t generation = m_generation;
    const std::optional<QString> key = m_accountKey;
    WatchState answer;
    try {
        auto api = ref().read(apiProvider);
        auto call =
            api->putWatchState(mediaFileId, sent->completed, sent->durationS, sent->positionS);
        answer = co_await std::move(call);
    } catch (...) {
        // Offline or refused: the entry stays dirty for the next push or sync.
        co_return;
    }
    if (!self || !self->mounted() || !self->sameLoad(generation, key))
        co_return;
    // A save that landed while the server was asked is newer than what was
    // sent: it keeps its entry and its dirty mark.
    if (self->get(mediaFileId) != sent)
        co_return;
    WatchState confirmed = *sent;
    confirmed.completed = sent->completed || answer.completed;
    self->m_dirty.removeOne(mediaFileId);
    WatchMap next = self->state();
    next.put(confirmed);
    self->setState(std::move(next));
    self->_persist();
}

QCoro::Task<void> WatchStore::sync()
{
    QPointer<WatchStore> self(this);
    const std::uint64_t generation = m_generation;
    const std::optional<QString> key = m_accountKey;
    QList<WatchState> server;
    try {
        auto api = ref().read(apiProvider);
        auto call = api->watchStates();
        server = co_await std::move(call);
    } catch (...) {
        co_return;
    }
    if (!self || !self->mounted() || !self->sameLoad(generation, key))
        co_return;

    WatchMap next = self->state();
    QList<qint64> toPush = self->m_dirty;
    for (const WatchState& remote : server) {
        const qint64 id = remote.mediaFileId;
        const std::optional<WatchState> local = next.get(id);
        if (!local || remote.updatedAtUs > local->updatedAtUs) {
            next.put(remote);
            toPush.removeOne(id);
            self->m_dirty.removeOne(id);
        } else if (local->updatedAtUs > remote.updatedAtUs && !toPush.contains(id)) {
            toPush.append(id);
        }
    }
    self->setState(std::move(next));
    self->_persist();

    for (const qint64 id : toPush) {
        if (!self || !self->mounted() || !self->sameLoad(generation, key))
            co_return;
        auto pushing = self->push(id);
        co_await std::move(pushing);
    }
}

QCoro::Task<void> WatchStore::postHistory(qint64 mediaFileId, QDateTime startedAt,
                                          QDateTime endedAt, double fromS, double toS)
{
    // Whole seconds, truncated toward zero: 4.9 s counts as 4.
    const qint64 seconds = startedAt.msecsTo(endedAt) / 1000;
    if (seconds < kMinHistoryS)
        co_return;
    Json body = Json::object();
    body["media_file_id"] = mediaFileId;
    body["started_at"] = models::writing::utcIsoText(startedAt).toStdString();
    body["ended_at"] = models::writing::utcIsoText(endedAt).toStdString();
    body["from_s"] = fromS;
    body["to_s"] = toS;
    try {
        auto api = ref().read(apiProvider);
        auto call = api->postWatchHistory(std::move(body));
        co_await std::move(call);
    } catch (...) {
        // History is best effort; the positions themselves are in the store.
    }
}

void WatchStore::markDirty(qint64 mediaFileId)
{
    if (!m_dirty.contains(mediaFileId))
        m_dirty.append(mediaFileId);
}

bool WatchStore::sameLoad(std::uint64_t generation, const std::optional<QString>& key) const
{
    if (generation != m_generation)
        return false;
    // The store reloads lazily, on its next read after a switch; until then
    // the generation alone does not show that the account changed.
    try {
        return ref().read(activeAccountKeyProvider) == key;
    } catch (...) {
        return false;
    }
}

void WatchStore::_persist()
{
    if (!m_loaded)
        return;
    // The document {"items": [...], "dirty": [...]} in the compact form
    // json::dump gives, put together from the entries' kept texts.
    QByteArray doc;
    doc.reserve(state().size() * 128 + m_dirty.size() * 8 + 32);
    doc += "{\"items\":[";
    bool first = true;
    for (const WatchState& entry : state().items()) {
        auto it = m_encoded.find(entry.mediaFileId);
        if (it == m_encoded.end() || !(it->state == entry))
            it = m_encoded.insert(entry.mediaFileId, Encoded{entry, json::dump(entry.toJson())});
        if (!first)
            doc += ',';
        first = false;
        doc += it->text;
    }
    doc += "],\"dirty\":[";
    for (qsizetype i = 0; i < m_dirty.size(); ++i) {
        if (i > 0)
            doc += ',';
        doc += QByteArray::number(m_dirty[i]);
    }
    doc += "]}";
    try {
        // Rewritten every few seconds while playing; a lost last save costs
        // a few seconds of position, a forced disk flush would cost more.
        JsonFile::writeBytesSync(_path(), doc, false);
    } catch (...) {
        // The map in memory stands; the next change tries again.
    }
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<WatchStore> watchStoreProvider("watchStoreProvider");

} // namespace ombla

#include "moc_watch_store.cpp"
