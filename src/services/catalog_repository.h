#pragma once

#include "api/api_exception.h"
#include "api/models/catalog_models.h"
#include "api/models/circle_models.h"
#include "api/models/home_models.h"
#include "api/models/title_models.h"
#include "api/ombla_api.h"
#include "core/json.h"
#include "services/catalog_cache.h"

#include <QList>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

class QThreadPool;

namespace ombla {

// The one way screens read the server's catalog. Every good answer is kept
// in the account's cache folder; when the server cannot be reached (or
// fails with 500 and up) an answer comes from the offline snapshot, then
// from the saved answer of the same request. Answers of 400 to 499 never
// fall back. It reports through onOnline whether the server answered.
//
// Always held by a shared_ptr: every operation keeps the repository alive
// until it ends, so the registry may replace it while calls are in flight.
// Heavy file work (reading the snapshot, the offline search) runs on one
// worker thread of its own, so results come back in the order it was asked.
class CatalogRepository : public std::enable_shared_from_this<CatalogRepository>
{
public:
    using OnlineReport = std::function<void(bool)>;

    static std::shared_ptr<CatalogRepository> create(std::shared_ptr<OmblaApi> api,
                                                     QString cacheDir, OnlineReport onOnline);
    ~CatalogRepository();
    CatalogRepository(const CatalogRepository&) = delete;
    CatalogRepository& operator=(const CatalogRepository&) = delete;

    const QString& cacheDir() const { return m_cache.dir(); }
    const CatalogCache& cache() const { return m_cache; }
    void reportOnline(bool online) const;

    // A page of cards: kind "movie", "show" or none (both), sort "added",
    // "name", "year" or "rating", page from 1. The query's text is not
    // part of a page; searching is search's.
    QCoro::Task<models::Paged<models::TitleCard>> titles(TitlesQuery query = {});
    QCoro::Task<models::TitleDetail> title(qint64 id);
    QCoro::Task<QList<models::LetterIndex>> letters(std::optional<QString> genre, QString kind);
    QCoro::Task<QList<models::Genre>> genres();
    // Earliest first.
    QCoro::Task<QList<models::ScheduleEntry>> schedule();
    QCoro::Task<models::HomeData> home(std::optional<models::GroupScope> scope = std::nullopt);
    // Not cached; without an HTTP answer the saved answers are searched.
    QCoro::Task<QList<models::TitleCard>> search(QString q);
    // The file (its failure passed on) and its title with every fallback.
    QCoro::Task<std::pair<models::MediaFile, models::TitleDetail>> mediaWithTitle(qint64 id);

    std::optional<models::TitleDetail> cachedTitle(qint64 id) const;
    // The saved home page of the default scope.
    std::optional<models::HomeData> cachedHome() const;
    std::optional<Json> readCache(const QString& key) const { return m_cache.read(key); }

    // The snapshot's cards, read once; none while no snapshot was saved.
    QCoro::Task<std::optional<QList<models::TitleCard>>> snapshot();
    // The cards snapshot() has read so far, for lookups that cannot wait.
    const std::optional<QList<models::TitleCard>>& snapshotRead() const { return m_memo; }
    // Downloads the whole catalog by name, saves it as the snapshot and
    // gives its cards. No fallback: a failure leaves file and memo alone.
    QCoro::Task<QList<models::TitleCard>> refreshSnapshot();

    // ---- the cache frame ----------------------------------------------------

    using Fetch = std::function<QCoro::Task<Json>()>;
    using OfflineBuilder = std::function<QCoro::Task<std::optional<Json>>()>;
    struct Sourced
    {
        // Shared with the background write of a server answer, which only
        // reads it, so a page is not copied to be saved.
        std::shared_ptr<const Json> body;
        models::PageSource source = models::PageSource::server;
    };
    // Runs fetch and saves its answer under key. Without an HTTP answer or
    // with 500 and up, the offline builder's object, else the saved answer,
    // else the fetch's failure.
    QCoro::Task<Sourced> _cached(QString key, Fetch fetch, OfflineBuilder offline = {});
    // Saves a document under key in the background; a failed write is dropped.
    void _write(const QString& key, Json document) { m_cache.writeLater(key, std::move(document)); }

    static constexpr qint64 kSnapshotPageSize = 200;

private:
    CatalogRepository(std::shared_ptr<OmblaApi> api, QString cacheDir, OnlineReport onOnline);

    QCoro::Task<std::optional<Json>> snapshotPageBody(TitlesQuery query);
    QCoro::Task<std::optional<Json>> snapshotLettersBody(std::optional<QString> genre,
                                                         QString kind);
    QCoro::Task<std::optional<Json>> offlineTitleBody(qint64 id);
    QCoro::Task<QList<models::TitleCard>> offlineSearch(QString q);

    std::shared_ptr<OmblaApi> m_api;
    CatalogCache m_cache;
    OnlineReport m_onOnline;
    std::optional<QList<models::TitleCard>> m_memo;
    std::unique_ptr<QThreadPool> m_worker;
};

} // namespace ombla
