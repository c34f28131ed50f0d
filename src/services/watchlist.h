#pragma once

#include "api/models/circle_models.h"
#include "api/models/shared_list_models.h"
#include "core/broadcast.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "services/sse_parser.h"

#include <QList>
#include <QString>

#include <cstdint>
#include <exception>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// The sentence shown when putting a title on the shared list (on) or
// taking it off failed: what failed, then being offline or "try again".
QString friendlyWatchlistError(const std::exception_ptr& error, bool on, const QString& titleName);

// "Our List" of the current group scope: loading until the first answer,
// then the list, or a failure only while no list was ever shown. A change
// the user makes shows at once and stays applied to every fetched list
// until the server has answered that very change; a failed change puts
// the entry back as it was. Live list, hello and connection events refetch
// it 250 ms after the last of a burst.
class WatchlistNotifier : public reg::StateHolder<reg::AsyncValue<QList<models::WatchlistItem>>>
{
    Q_OBJECT
public:
    using Items = QList<models::WatchlistItem>;
    static constexpr qint64 kRefreshDelayMs = 250;

    reg::AsyncValue<Items> build(reg::Ref& ref) override;

    // Fetches the list again; never fails.
    QCoro::Task<void> refresh();
    // None on success, else the sentence for the user.
    QCoro::Task<std::optional<QString>> setOnList(models::TitleCard title, bool on);
    // Puts the title on unless the signed-in user already wants it.
    QCoro::Task<std::optional<QString>> toggle(models::TitleCard title);
    // None while no list has arrived; else whether that user wants the title.
    std::optional<bool> contains(qint64 titleId, qint64 userId) const;

signals:
    // The fetch a build started has ended, with a list or a failure.
    void buildFetchEnded();

private:
    struct _Change
    {
        std::uint64_t seq = 0;
        models::TitleCard title;
        models::User user;
        bool on = false;
    };

    QCoro::Task<Items> _fetch();
    Items _withPending(Items list) const;
    void _refreshSoon();
    QString _key() const { return m_scope.key(QStringLiteral("watchlist")); }
    QCoro::Task<void> _load(std::uint64_t generation);
    // Fetches and publishes the list (a failure only while there is none);
    // false when the notifier was gone or rebuilt by the end.
    QCoro::Task<bool> _fetchAndPublish(std::uint64_t generation);
    const Items* _list() const;
    std::optional<qsizetype> _pendingIndex(qint64 titleId) const;
    bool _isPending(const _Change& change) const;

    models::GroupScope m_scope;
    // In the order made; one per title, a later change replacing it in place.
    QList<_Change> m_pending;
    std::uint64_t m_nextSeq = 0;
    std::uint64_t m_generation = 0;
    bool m_buildFetchDone = false;
    Timer m_loadTimer;
    Timer m_refreshTimer;
    Broadcast<LiveEvent>::Subscription m_live;
};
extern const reg::StateProvider<WatchlistNotifier> watchlistProvider;

// Whether the signed-in user wants the title; none while nobody is signed
// in or no list has arrived.
std::optional<bool> onMyList(reg::Ref& ref, qint64 titleId);
extern const reg::ValueFamily<std::optional<bool>, qint64> onMyListProvider;

} // namespace ombla
