/*
 * Answers catalog requests from the server, with the device's saved data as a fallback. Most
 * operations wrap their API call as a fetch, some with an offline builder, and hand both to
 * _cached, which saves good answers and returns a body for the operation to parse. Search, the
 * media lookup and the snapshot refresh call the API directly. File reading and card parsing for
 * the snapshot and offline search run on one worker thread, and the snapshot's cards are kept in
 * memory for the offline builders to share.
 */
#include "services/catalog_repository.h"

#include "api/models/model_reading.h"
#include "core/json_file.h"
#include "core/scheduler.h"
#include "services/library_snapshot.h"
#include "services/offline_search.h"

#include <QThreadPool>
#include <QTimeZone>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>
#include <exception>

#include <qcoro/qcorofuture.h>

namespace ombla {

using models::Genre;
using models::HomeData;
using models::LetterIndex;
using models::PageSource;
using models::ScheduleEntry;
using models::TitleCard;
using models::TitleDetail;

namespace {

// No HTTP answer, or the server failed: the cases that fall back.
bool _fallsBack(const ApiException& e)
{
    return !e.status() || *e.status() >= 500;
}

// This job and the two after it run on the worker thread. They work on their own arguments and
// touch no member of the repository, so the memo needs no lock against them.
std::optional<QList<TitleCard>> _readSnapshotFile(QString path)
{
    return snapshotCards(JsonFile::readSync(path));
}

QList<TitleCard> _readCardsJob(std::vector<Json> objects)
{
    return readCards(objects);
}

QList<TitleCard> _searchJob(QString dir, QString q)
{
    return searchCacheFolder(dir, q);
}

} // namespace

// The operations call shared_from_this, which throws on an object that no shared_ptr owns, so a
// repository has to be created here.
std::shared_ptr<CatalogRepository>
CatalogRepository::create(std::shared_ptr<OmblaApi> api, QString cacheDir, OnlineReport onOnline)
{
    return std::shared_ptr<CatalogRepository>(
        new CatalogRepository(std::move(api), std::move(cacheDir), std::move(onOnline)));
}

CatalogRepository::CatalogRepository(std::shared_ptr<OmblaApi> api, QString cacheDir,
                                     OnlineReport onOnline)
    : m_api(std::move(api)), m_cache(std::move(cacheDir)), m_onOnline(std::move(onOnline)),
      m_worker(std::make_unique<QThreadPool>())
{
    // One thread: jobs end in the order they were started, so their results
    // are applied in call order.
    m_worker->setMaxThreadCount(1);
}

CatalogRepository::~CatalogRepository()
{
    // Blocks whichever thread drops the last reference until the queued jobs have ended.
    m_worker->waitForDone();
}

void CatalogRepository::reportOnline(bool online) const
{
    if (m_onOnline)
        m_onOnline(online);
}

// ---- the cache frame ----------------------------------------------------------

QCoro::Task<CatalogRepository::Sourced> CatalogRepository::_cached(QString key, Fetch fetch,
                                                                   OfflineBuilder offline)
{
    // Keeps the repository alive while the coroutine is suspended, even if a rebuilt provider
    // drops it meanwhile. The operations below hold themselves the same way.
    auto self = shared_from_this();
    std::optional<ApiException> failure;
    try {
        auto pending = fetch();
        Json body = co_await std::move(pending);
        reportOnline(true);
        // One document serves both the cache write and the caller, without a copy; it is const
        // because both read it at the same time.
        auto shared = std::make_shared<const Json>(std::move(body));
        m_cache.writeLater(key, shared);
        co_return Sourced{std::move(shared), PageSource::server};
    } catch (const ApiException& e) {
        // Carried out of the handler, because co_await is not allowed inside a catch block and the
        // fallbacks below need it.
        failure = e;
    }
    // A 404 is the server's real answer and goes to the caller, so saved data cannot hide it. A
    // 503, or no status at all, goes on to the fallbacks.
    if (!_fallsBack(*failure))
        throw *failure;
    // A 503 still proves that the server was reached, so only a failure without a status reports
    // offline.
    if (!failure->status())
        reportOnline(false);
    // The builder comes before the key's own file: a list page is made from the snapshot when
    // there is one, even if that same page was saved earlier.
    if (offline) {
        auto built = offline();
        std::optional<Json> body = co_await std::move(built);
        if (body && body->is_object())
            co_return Sourced{std::make_shared<const Json>(std::move(*body)), PageSource::snapshot};
    }
    if (auto saved = m_cache.read(key))
        co_return Sourced{std::make_shared<const Json>(std::move(*saved)), PageSource::saved};
    // With nothing saved, the caller gets the first failure and so the reason the request failed.
    throw *failure;
}

// ---- operations ----------------------------------------------------------------

QCoro::Task<models::Paged<TitleCard>> CatalogRepository::titles(TitlesQuery query)
{
    auto self = shared_from_this();
    // The search text has no place in the key. Left in, the answer to a filtered request would be
    // saved as the plain list page and served for it later.
    query.q.reset();
    const QString key = catalogkey::titles(query.kind, query.genre, query.sort, query.order,
                                           query.page, query.pageSize);
    Fetch fetch = [api = m_api, query]() { return api->titles(query); };
    OfflineBuilder offline = [self, query]() { return self->snapshotPageBody(query); };
    auto pending = _cached(key, std::move(fetch), std::move(offline));
    Sourced got = co_await std::move(pending);
    // The source travels with the page, so a reader can tell a server answer from a snapshot or
    // saved one.
    co_return models::Paged<TitleCard>::fromJson(*got.body, got.source);
}

QCoro::Task<TitleDetail> CatalogRepository::title(qint64 id)
{
    auto self = shared_from_this();
    Fetch fetch = [api = m_api, id]() { return api->title(id); };
    OfflineBuilder offline = [self, id]() { return self->offlineTitleBody(id); };
    auto pending = _cached(catalogkey::title(id), std::move(fetch), std::move(offline));
    Sourced got = co_await std::move(pending);
    co_return TitleDetail::fromJson(*got.body);
}

QCoro::Task<QList<LetterIndex>> CatalogRepository::letters(std::optional<QString> genre,
                                                           QString kind)
{
    auto self = shared_from_this();
    Fetch fetch = [api = m_api, genre, kind]() { return api->titleLetters(genre, kind); };
    OfflineBuilder offline = [self, genre, kind]() {
        return self->snapshotLettersBody(genre, kind);
    };
    auto pending = _cached(catalogkey::letters(genre, kind), std::move(fetch), std::move(offline));
    Sourced got = co_await std::move(pending);
    co_return models::reading::records<LetterIndex>(json::member(*got.body, "letters"));
}

QCoro::Task<QList<Genre>> CatalogRepository::genres()
{
    auto self = shared_from_this();
    Fetch fetch = [api = m_api]() { return api->genres(); };
    // No offline builder here, nor for the schedule and home: their only fallback is the last
    // answer saved under the same key.
    auto pending = _cached(catalogkey::kGenres, std::move(fetch));
    Sourced got = co_await std::move(pending);
    QList<Genre> out;
    for (const Json& o : json::itemsOfObjects(json::member(*got.body, "genres"))) {
        Genre g;
        g.name = models::reading::Fields(o).printedText("name").value_or(QString());
        // Entries without a printable name are dropped.
        if (!g.name.isEmpty())
            out.push_back(std::move(g));
    }
    co_return out;
}

QCoro::Task<QList<ScheduleEntry>> CatalogRepository::schedule()
{
    auto self = shared_from_this();
    Fetch fetch = [api = m_api]() { return api->schedule(); };
    auto pending = _cached(catalogkey::kSchedule, std::move(fetch));
    Sourced got = co_await std::move(pending);
    QList<ScheduleEntry> out =
        models::reading::records<ScheduleEntry>(json::member(*got.body, "items"));
    // Stable, so entries of the same date keep the server's order.
    std::stable_sort(out.begin(), out.end(), [](const ScheduleEntry& a, const ScheduleEntry& b) {
        return a.date < b.date;
    });
    co_return out;
}

QCoro::Task<HomeData> CatalogRepository::home(std::optional<models::GroupScope> scope)
{
    auto self = shared_from_this();
    Fetch fetch = [api = m_api, scope]() { return api->home(scope); };
    auto pending = _cached(catalogkey::home(scope), std::move(fetch));
    Sourced got = co_await std::move(pending);
    co_return HomeData::fromJson(*got.body);
}

// Results are not saved, so there is no key to fall back to. Offline, the cache folder is searched
// instead.
QCoro::Task<QList<TitleCard>> CatalogRepository::search(QString q)
{
    auto self = shared_from_this();
    std::optional<ApiException> failure;
    try {
        auto pending = m_api->search(q);
        Json body = co_await std::move(pending);
        reportOnline(true);
        co_return models::reading::records<TitleCard>(json::member(body, "items"));
    } catch (const ApiException& e) {
        failure = e;
    }
    // Stricter than _cached: any status, a 503 included, is thrown, and only a missing answer
    // leads to the offline search.
    if (failure->status())
        throw *failure;
    reportOnline(false);
    auto offline = offlineSearch(q);
    co_return co_await std::move(offline);
}

// The file has to come first, since its titleId names the title to load. The media request has no
// fallback and its failure is thrown, while the title may still come from saved data.
QCoro::Task<std::pair<models::MediaFile, TitleDetail>> CatalogRepository::mediaWithTitle(qint64 id)
{
    auto self = shared_from_this();
    auto pendingFile = m_api->media(id);
    Json body = co_await std::move(pendingFile);
    models::MediaFile file = models::MediaFile::fromJson(body);
    auto pendingTitle = title(file.titleId);
    TitleDetail detail = co_await std::move(pendingTitle);
    co_return std::make_pair(std::move(file), std::move(detail));
}

// Reads the disk at once and asks no server, so it can return an older answer, or none if this
// title was never saved.
std::optional<TitleDetail> CatalogRepository::cachedTitle(qint64 id) const
{
    if (auto saved = m_cache.read(catalogkey::title(id)))
        return TitleDetail::fromJson(*saved);
    return std::nullopt;
}

std::optional<HomeData> CatalogRepository::cachedHome() const
{
    // Without a scope the key is "home", so this finds the default group's page only; other groups
    // are saved under their own keys.
    if (auto saved = m_cache.read(catalogkey::home(std::nullopt)))
        return HomeData::fromJson(*saved);
    return std::nullopt;
}

// ---- the snapshot ------------------------------------------------------------

QCoro::Task<std::optional<QList<TitleCard>>> CatalogRepository::snapshot()
{
    auto self = shared_from_this();
    // Only cards that were found are remembered. After a missing snapshot the memo stays empty,
    // and the next call looks at the file again.
    if (m_memo) {
        // A named copy: g++ 12 moves a member named in co_return.
        std::optional<QList<TitleCard>> memo = m_memo;
        co_return memo;
    }
    QFuture<std::optional<QList<TitleCard>>> job = QtConcurrent::run(
        m_worker.get(), _readSnapshotFile, m_cache.pathFor(catalogkey::kSnapshot));
    std::optional<QList<TitleCard>> cards = co_await job;
    // A refresh that ended meanwhile was asked for later; its memo stands.
    if (cards && !m_memo)
        m_memo = cards;
    co_return cards;
}

// Pages are gathered in memory first. If one of them fails, the exception leaves before anything
// is written, and both the old file and the old memo stay.
QCoro::Task<QList<TitleCard>> CatalogRepository::refreshSnapshot()
{
    auto self = shared_from_this();
    std::vector<Json> collected;
    qint64 page = 1;
    while (true) {
        TitlesQuery query;
        query.sort = QStringLiteral("name");
        query.order = QStringLiteral("asc");
        query.page = page;
        query.pageSize = kSnapshotPageSize;
        auto pending = m_api->titles(query);
        Json body = co_await std::move(pending);
        const Json& items = json::member(body, "items");
        if (!items.is_array() || items.empty())
            break;
        // Items that are not objects are skipped, so a page can be non-empty and still add
        // nothing; the size before it shows that below.
        const std::size_t before = collected.size();
        for (const Json& item : items) {
            if (item.is_object())
                collected.push_back(item);
        }
        // A missing total counts as 0, which ends the loop after the first page.
        const qint64 total = qint64(models::reading::real(json::member(body, "total")).value_or(0));
        // A server that keeps answering pages without a single card, or
        // more pages than its total needs, must not be asked for ever.
        const qint64 pageLimit =
            (std::max<qint64>(total, 0) + kSnapshotPageSize - 1) / kSnapshotPageSize + 1;
        // The limit is the pages needed, rounded up, plus one. If a page held 100 cards, a total
        // of 250 would give (250 + 99) / 100 + 1 = 4, so short pages get one extra request before
        // the loop ends.
        if (collected.size() == before || qint64(collected.size()) >= total || page >= pageLimit)
            break;
        ++page;
    }
    reportOnline(true);
    const QDateTime savedAt =
        QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::UTC);
    // Awaited, unlike the writes in _cached: a failed write throws here, before the memo changes,
    // so memory does not get ahead of the file. The cards are still needed for this call and are
    // moved into the job only afterwards.
    auto write = m_cache.write(catalogkey::kSnapshot, snapshotFile(savedAt, collected));
    co_await std::move(write);
    QFuture<QList<TitleCard>> job =
        QtConcurrent::run(m_worker.get(), _readCardsJob, std::move(collected));
    QList<TitleCard> cards = co_await job;
    // Replaces an existing memo, unlike snapshot(), because these cards are newer than what the
    // file held before.
    m_memo = cards;
    co_return cards;
}

// ---- offline builders ------------------------------------------------------------

QCoro::Task<std::optional<Json>> CatalogRepository::snapshotPageBody(TitlesQuery query)
{
    auto self = shared_from_this();
    auto pending = snapshot();
    auto cards = co_await std::move(pending);
    // None, as opposed to an empty page, lets _cached go on to the file saved for this key.
    if (!cards)
        co_return std::nullopt;
    co_return snapshotPage(*cards, query.kind, query.genre, query.sort, query.order, query.page,
                           query.pageSize);
}

QCoro::Task<std::optional<Json>>
CatalogRepository::snapshotLettersBody(std::optional<QString> genre, QString kind)
{
    auto self = shared_from_this();
    auto pending = snapshot();
    auto cards = co_await std::move(pending);
    if (!cards)
        co_return std::nullopt;
    co_return snapshotLetters(*cards, genre, kind);
}

// The saved answer of the title itself is tried first, and the JSON of its snapshot card stands in
// when the title was never opened online. _cached labels either one as snapshot, which does no
// harm because title() does not pass the source on.
QCoro::Task<std::optional<Json>> CatalogRepository::offlineTitleBody(qint64 id)
{
    auto self = shared_from_this();
    if (auto saved = m_cache.read(catalogkey::title(id)))
        co_return saved;
    auto pending = snapshot();
    auto cards = co_await std::move(pending);
    if (cards) {
        for (const TitleCard& card : *cards) {
            if (card.id == id)
                co_return card.raw;
        }
    }
    co_return std::nullopt;
}

QCoro::Task<QList<TitleCard>> CatalogRepository::offlineSearch(QString q)
{
    auto self = shared_from_this();
    // Shares the single worker thread with the snapshot jobs, so a search started during a
    // snapshot read waits for it to end. The folder and the query are copied into the job.
    QFuture<QList<TitleCard>> job = QtConcurrent::run(m_worker.get(), _searchJob, m_cache.dir(), q);
    QList<TitleCard> found = co_await job;
    co_return found;
}

} // namespace ombla
