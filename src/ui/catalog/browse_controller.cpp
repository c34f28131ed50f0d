/*
 * Feeds a grid of title cards, page by page from the catalog or, with the downloaded filter on,
 * all at once from completed downloads. begin() settles the filter first, and load() does nothing
 * until it has; after that a change of sort, genre, kind or filter goes through reset(), which
 * starts the list over. Loads note m_generation before they wait and drop their answer if it has
 * moved or the controller is gone. When a later page shows that the catalog's total or source
 * changed, refreshAll() replaces the pages already shown.
 */
#include "ui/catalog/browse_controller.h"

#include "core/async.h"
#include "downloads/downloads_state.h"
#include "registry/registry.h"
#include "services/catalog_entries.h"
#include "services/downloaded_cards.h"
#include "services/fun_prefs.h"

#include <QPointer>

#include <cstdlib>
#include <exception>
#include <vector>

namespace ombla {

namespace {

// The query is taken by value so that it lives in the coroutine's own frame while the request is
// under way.
QCoro::Task<models::Paged<models::TitleCard>> _browseCatalogPage(TitlesQuery query)
{
    auto repository = reg::Registry::current()->read(catalogProvider);
    co_return co_await repository->titles(std::move(query));
}

QCoro::Task<QList<models::LetterIndex>> _browseCatalogLetters(std::optional<QString> genre,
                                                              QString kind)
{
    auto repository = reg::Registry::current()->read(catalogProvider);
    co_return co_await repository->letters(std::move(genre), std::move(kind));
}

std::optional<bool> _browseRemembered(QString kind)
{
    auto* registry = reg::Registry::current();
    return registry ? registry->read(funPrefsProvider).downloaded(kind) : std::nullopt;
}

void _browseRemember(QString kind, bool on)
{
    if (auto* registry = reg::Registry::current())
        registry->holder(funPrefsProvider).setDownloadedFilter(kind, on);
}

QCoro::Task<std::optional<QList<models::TitleCard>>> _browseSnapshot()
{
    // No registry reads as no snapshot, which begin() and loadLocal() both accept.
    auto* registry = reg::Registry::current();
    if (!registry)
        co_return std::nullopt;
    auto repository = registry->read(catalogProvider);
    co_return co_await repository->snapshot();
}

std::vector<DownloadJob> _browseCompleted()
{
    auto* registry = reg::Registry::current();
    return registry ? registry->read(downloadsProvider).completed() : std::vector<DownloadJob>{};
}

qint64 _completedIn(const DownloadsState& state)
{
    return std::count_if(state.jobs.begin(), state.jobs.end(), [](const DownloadJob& job) {
        return job.status == DownloadStatus::completed;
    });
}

QString _browseFailure(const std::exception_ptr& failure)
{
    return QString::fromUtf8(ApiException::from(failure).what());
}

} // namespace

BrowseController::BrowseController(QObject* parent)
    : QObject(parent), m_fetch(_browseCatalogPage), m_inputs{_browseRemembered, _browseRemember,
                                                             _browseSnapshot, _browseCompleted},
      m_fetchLetters(_browseCatalogLetters)
{
    if (auto* registry = reg::Registry::current()) {
        m_downloads = registry->listen(
            downloadsProvider,
            [this](const std::optional<DownloadsState>&, const DownloadsState& next) {
                completedCounted(_completedIn(next));
            },
            true);
    }
}

void BrowseController::setKind(const QString& kind)
{
    if (kind == m_kind)
        return;
    m_kind = kind;
    emit kindChanged();
    if (!m_started)
        return;
    // The filter belongs to a kind: a screen that stays and changes kind
    // decides it again for the new one before anything loads.
    m_begun = false;
    m_downloaded = false;
    m_downloadedSettled = false;
    // With m_begun cleared, the load() started by reset() returns at once; begin() then runs under
    // the new generation and makes the real one.
    reset();
    detach(begin(), QStringLiteral("browse"));
}

void BrowseController::setSort(const QString& sort)
{
    // An empty sort means "name", so going from "name" to empty is no change and reloads nothing.
    const QString key = sort.isEmpty() ? QStringLiteral("name") : sort;
    if (key == m_sort)
        return;
    m_sort = key;
    if (m_started)
        reset();
    else
        emit changed();
}

void BrowseController::setGenre(const QVariant& genre)
{
    // Invalid, null and empty values all become "no genre", so swapping one for another does not
    // restart the grid.
    std::optional<QString> next;
    if (genre.isValid() && !genre.isNull() && !genre.toString().isEmpty())
        next = genre.toString();
    if (next == m_genre)
        return;
    m_genre = next;
    if (m_started)
        reset();
    else
        emit changed();
}

QVariantList BrowseController::items() const
{
    QVariantList out;
    out.reserve(m_items.size());
    for (const auto& card : m_items)
        out.append(QVariant::fromValue(card));
    return out;
}

QString BrowseController::orderFor(const QString& sort)
{
    return sort == QLatin1String("name") ? QStringLiteral("asc") : QStringLiteral("desc");
}

// The limit is a tenth of the old total but at least 50, and must be exceeded: from 300, 350 is
// not big and 351 is; from 2000, it takes a move of more than 200.
bool BrowseController::bigChange(qint64 before, qint64 after)
{
    return std::llabs(before - after) > std::max<qint64>(before / 10, 50);
}

void BrowseController::start()
{
    if (m_started)
        return;
    // Set before begin() runs, so a second call cannot begin again.
    m_started = true;
    detach(begin(), QStringLiteral("browse"));
}

QCoro::Task<void> BrowseController::begin()
{
    QPointer<BrowseController> self(this);
    const int g = m_generation;
    const QString kind = m_kind;
    // A stored choice for this kind skips the snapshot altogether; the rest then runs without
    // waiting up to the first load.
    const std::optional<bool> remembered = m_inputs.remembered(kind);
    std::optional<QList<models::TitleCard>> snapshot;
    if (!remembered) {
        m_loading = true; // the skeleton shows while the snapshot is read
        emit changed();
        try {
            snapshot = co_await m_inputs.snapshot();
        } catch (...) {
            // An unreadable snapshot counts as none: the first page decides.
        }
        if (!self)
            co_return;
        m_loading = false;
        // The user chose, or the grid started over, while it was read: that
        // reset's own load waited for this, and now runs as it decided.
        if (m_generation != g || m_kind != kind || m_downloadedSettled) {
            m_begun = true;
            emit changed();
            detach(loadLetters(), QStringLiteral("browse"));
            co_await load();
            co_return;
        }
    }
    qint64 count = 0;
    if (snapshot)
        count = std::count_if(snapshot->begin(), snapshot->end(),
                              [&](const models::TitleCard& c) { return c.kind == kind; });
    // Only the user's choice is ever stored; a default is decided anew at
    // every start.
    m_downloaded = remembered.value_or(count > kDownloadedAbove);
    // With neither a stored choice nor a snapshot the filter stays off and unsettled, and load()
    // decides it from the first page's total.
    m_downloadedSettled = remembered.has_value() || snapshot.has_value();
    m_begun = true;
    emit changed();
    detach(loadLetters(), QStringLiteral("browse"));
    co_await load();
}

void BrowseController::setDownloaded(bool on)
{
    m_inputs.remember(m_kind, on);
    // Both fields are set before reset(): its load picks the source from m_downloaded, and a
    // settled filter is not decided again by the first page.
    m_downloadedSettled = true;
    m_downloaded = on;
    reset();
}

void BrowseController::completedCounted(qint64 count)
{
    // The first count only sets the baseline. After that 3 to 4 rebuilds a downloaded grid, while
    // 4 to 4, as when a job merely progresses, leaves it alone.
    const bool moved = m_completedCount && *m_completedCount != count;
    m_completedCount = count;
    if (moved && m_downloaded && m_started)
        reset();
}

void BrowseController::reset()
{
    m_started = true;
    // Loads still waiting see a new number when they resume and leave without touching the fresh
    // state.
    ++m_generation;
    m_items.clear();
    m_seen.clear();
    m_page = 0;
    m_hasMore = true;
    // A dropped load never clears this flag itself; left on, it would stop the load started below.
    m_loading = false;
    m_error.reset();
    m_total.reset();
    m_source.reset();
    m_landing.reset();
    setLetters({});
    emit changed();
    emit scrollToTop();
    if (auto* v = port(); v && v->hasScroll())
        v->moveTo(0);
    detach(loadLetters(), QStringLiteral("browse"));
    detach(load(), QStringLiteral("browse"));
}

void BrowseController::scrolled(qreal offset, qreal maxOffset)
{
    // Asks for more within 800 of the end: with a maximum of 3000, from just past 2200. Repeated
    // reports cost nothing, as load() returns while a page is on its way.
    if (offset > maxOffset - 800)
        detach(load(), QStringLiteral("browse"));
    trackLetter();
}

void BrowseController::filled(qreal maxOffset)
{
    // Content this short may never produce the scrolling that asks for the next page, so it is
    // asked for here.
    if (maxOffset < 200 && m_hasMore)
        detach(load(), QStringLiteral("browse"));
}

void BrowseController::revalidate()
{
    detach(revalidateNow(), QStringLiteral("browse"));
}

QCoro::Task<models::Paged<models::TitleCard>> BrowseController::fetch(qint64 page)
{
    TitlesQuery query;
    query.kind = m_kind;
    query.genre = m_genre;
    query.sort = m_sort;
    query.order = orderFor(m_sort);
    query.page = page;
    query.pageSize = kPageSize;
    return m_fetch(std::move(query));
}

void BrowseController::addAll(const QList<models::TitleCard>& cards)
{
    for (const auto& card : cards) {
        // Pages can overlap when the catalog shifts between requests; a card already shown keeps
        // its first place and the repeat is dropped.
        if (m_seen.contains(card.id))
            continue;
        m_seen.insert(card.id);
        m_items.append(card);
    }
}

bool BrowseController::changedPage(const models::Paged<models::TitleCard>& page) const
{
    // Without a total there is nothing to compare with, so the answer is false until a first page
    // has been taken.
    return m_total && (page.total != *m_total || page.source != m_source);
}

void BrowseController::takePageEnd(const models::Paged<models::TitleCard>& last)
{
    m_page = last.page;
    // Counted from page numbers, since dropped repeats make m_items shorter. With 100 a page and a
    // total of 250, page 2 leaves more (200) and page 3 does not (300). An empty page ends the
    // list whatever the total says.
    m_hasMore = last.page * last.pageSize < last.total && !last.items.isEmpty();
}

void BrowseController::failWith(const std::exception_ptr& failure)
{
    // Cards, m_page and m_hasMore stay as they were, so a later load() asks for the same page
    // again.
    m_error = _browseFailure(failure);
    m_loading = false;
    emit changed();
}

QCoro::Task<void> BrowseController::load()
{
    // The view reports its first scroll offsets while it is built: nothing
    // is asked before the filter's start value says where cards come from.
    if (!m_begun)
        co_return;
    if (m_downloaded) {
        // loadLocal() clears m_hasMore, so a downloaded list that comes out empty is not read
        // again at every scroll.
        if (m_items.isEmpty() && m_hasMore)
            co_await loadLocal();
        co_return;
    }
    if (m_loading || !m_hasMore)
        co_return;
    QPointer<BrowseController> self(this);
    m_loading = true;
    emit changed();
    const int g = m_generation;
    try {
        const auto next = co_await fetch(m_page + 1);
        if (!self || m_generation != g)
            co_return;
        if (!m_downloadedSettled) {
            // Settled before the reset, so this choice is made once. A total above the limit drops
            // the page just fetched and starts over from the downloads.
            m_downloadedSettled = true;
            if (next.total > kDownloadedAbove) {
                m_downloaded = true;
                m_loading = false;
                reset();
                co_return;
            }
        }
        // Appending a page of a changed catalog to older ones could repeat or skip cards, so all
        // shown pages are asked for again instead.
        if (m_page >= 1 && changedPage(next)) {
            m_loading = false;
            co_await refreshAll();
            co_return;
        }
        if (m_page == 0) {
            m_total = next.total;
            m_source = next.source;
            // An index newer than the pages may point past their end.
            setLetters(m_letters);
        }
        addAll(next.items);
        takePageEnd(next);
        m_error.reset();
        m_loading = false;
        emit changed();
        emit pageAppended();
    } catch (...) {
        if (self && m_generation == g)
            failWith(std::current_exception());
    }
}

QCoro::Task<void> BrowseController::refreshAll()
{
    QPointer<BrowseController> self(this);
    // The new number also makes a page load still in flight drop its answer.
    const int g = ++m_generation;
    // As many pages as the grid already has are asked for, so three loaded pages come back as
    // three.
    const qint64 n = std::max<qint64>(m_page, 1);
    const qint64 before = m_total.value_or(m_items.size());
    cancelJump();
    m_loading = true;
    emit changed();
    try {
        // Every page is asked before the first answer is awaited, so they
        // travel together; they are applied in page order.
        std::vector<QCoro::Task<models::Paged<models::TitleCard>>> asked;
        asked.reserve(std::size_t(n));
        for (qint64 p = 1; p <= n; ++p)
            asked.push_back(fetch(p));
        QList<models::Paged<models::TitleCard>> pages;
        for (auto& task : asked)
            pages.append(co_await std::move(task));
        if (!self || m_generation != g)
            co_return;
        // The old cards are cleared only now, with all answers in hand; a failure above leaves the
        // grid as it was.
        const bool big = bigChange(before, pages.first().total);
        m_items.clear();
        m_seen.clear();
        for (const auto& page : pages)
            addAll(page.items);
        takePageEnd(pages.last());
        m_total = pages.first().total;
        m_source = pages.first().source;
        m_error.reset();
        m_loading = false;
        setBubble(std::nullopt);
        setArrival(std::nullopt);
        if (big)
            setLetter(std::nullopt);
        setLetters(m_letters);
        emit changed();
        emit settleScroll(big || m_items.isEmpty());
        settle(big);
        detach(loadLetters(), QStringLiteral("browse"));
    } catch (...) {
        if (self && m_generation == g)
            failWith(std::current_exception());
    }
}

QCoro::Task<void> BrowseController::loadLocal()
{
    if (m_loading)
        co_return;
    QPointer<BrowseController> self(this);
    const int g = m_generation;
    m_loading = true;
    emit changed();
    std::optional<QList<models::TitleCard>> snapshot;
    try {
        snapshot = co_await m_inputs.snapshot();
    } catch (...) {
        // Without the catalog's cards the downloads' own facts make them.
    }
    if (!self || m_generation != g)
        co_return;
    // The completed jobs are read after the wait, so downloads that finished meanwhile are
    // included.
    m_items =
        downloadedCards(m_inputs.completed(), m_genre, m_kind, orderFor(m_sort), snapshot, m_sort);
    m_seen.clear();
    for (const auto& card : m_items)
        m_seen.insert(card.id);
    // The whole list counts as one last page, which keeps scrolling from asking for another.
    m_page = 1;
    m_hasMore = false;
    m_loading = false;
    m_error.reset();
    m_total = m_items.size();
    m_source.reset();
    // A letter index fits only a list ordered by name; under other sorts it is emptied.
    setLetters(m_sort == QLatin1String("name") ? localLetters(m_items)
                                               : QList<models::LetterIndex>{});
    emit changed();
    emit settleScroll(m_items.isEmpty());
    settle(false);
}

QCoro::Task<void> BrowseController::revalidateNow()
{
    // Nothing to check for downloads, during a load, or before a first page has given a total.
    if (m_downloaded || m_loading || !m_total)
        co_return;
    QPointer<BrowseController> self(this);
    const int g = m_generation;
    try {
        const auto first = co_await fetch(1);
        // This request does not set m_loading, so a page load may have begun meanwhile; that one
        // goes first.
        if (!self || m_generation != g || m_loading)
            co_return;
        // Only a server answer can replace the grid. An equal total still refreshes it when the
        // shown cards came from another source.
        if (first.source == models::PageSource::server &&
            (first.total != *m_total || m_source != models::PageSource::server))
            co_await refreshAll();
    } catch (...) {
        // The grid keeps what it shows; the next scroll or return tries again.
    }
}

} // namespace ombla

#include "moc_browse_controller.cpp"
