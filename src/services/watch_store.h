#pragma once

#include "api/models/user_models.h"
#include "registry/registry.h"

#include <QByteArray>
#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <cstdint>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// Playback positions by media file id, in the order the ids first arrived:
// a replaced entry keeps its place, a new id goes to the end.
class WatchMap
{
public:
    std::optional<models::WatchState> get(qint64 mediaFileId) const;
    void put(const models::WatchState& state);
    const QList<models::WatchState>& items() const { return m_items; }
    qsizetype size() const { return m_items.size(); }
    bool operator==(const WatchMap& other) const { return m_items == other.m_items; }

private:
    QList<models::WatchState> m_items;
    QHash<qint64, qsizetype> m_index;
};

// The playback positions of the active account, kept in its
// "watch-state.json" and in step with the server. A save never waits for
// the network: the server learns of it by a push (from the player) or by
// the next sync (at start-up and at sign-in). Ids whose local entry the
// server has not confirmed stay marked dirty, also across restarts.
class WatchStore : public reg::StateHolder<WatchMap>
{
    Q_OBJECT
public:
    // A save at 90 % of the duration or more counts as watched; the resume
    // offer's 95 % is a different rule.
    static constexpr double kCompletedShare = 0.9;
    // Viewing spans shorter than this many whole seconds are not reported.
    static constexpr qint64 kMinHistoryS = 5;

    WatchMap build(reg::Ref& ref) override;

    std::optional<models::WatchState> get(qint64 mediaFileId) const;
    // Stores the position now and writes the file before returning.
    void savePosition(qint64 mediaFileId, double positionS, double durationS);
    // Sends the stored entry of one file; never fails.
    QCoro::Task<void> push(qint64 mediaFileId);
    // Takes the server's newer entries and pushes the local newer or dirty
    // ones, one at a time; never fails.
    virtual QCoro::Task<void> sync();
    // Reports one span of viewing; never fails.
    QCoro::Task<void> postHistory(qint64 mediaFileId, QDateTime startedAt, QDateTime endedAt,
                                  double fromS, double toS);

    // Ids the server has not confirmed, in the order they were first marked.
    const QList<qint64>& dirty() const { return m_dirty; }

private:
    void _persist();
    const QString& _path() const { return m_path; }
    void markDirty(qint64 mediaFileId);
    // Whether the account that was active when a call began still is.
    bool sameLoad(std::uint64_t generation, const std::optional<QString>& key) const;

    // Each entry's JSON text as last written, so that a save, which rewrites
    // the whole file, encodes only the entry that changed.
    struct Encoded
    {
        models::WatchState state;
        QByteArray text;
    };
    QHash<qint64, Encoded> m_encoded;

    QString m_path;
    QList<qint64> m_dirty;
    bool m_loaded = false;
    std::optional<QString> m_accountKey;
    // Raised by every load, so a call that ends after an account switch
    // leaves the other account's map and file alone.
    std::uint64_t m_generation = 0;
};
extern const reg::StateProvider<WatchStore> watchStoreProvider;

} // namespace ombla
