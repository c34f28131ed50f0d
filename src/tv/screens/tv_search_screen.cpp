/*
 * Holds the search page's query and turns it into title cards. Keys on the screen and text from
 * the remote both end in set, which shows the text at once and starts the debounce; _search then
 * numbers the request and _run brings back the answer. That number and a guarded pointer decide
 * whether an answer may still touch the page.
 */
#include "tv/screens/tv_search_screen.h"

#include "core/async.h"
#include "services/catalog_entries.h"
#include "tv/tv_input.h"
#include "tv/tv_rows.h"

namespace ombla {

QStringList tvSearchKeyRows()
{
    return {QStringLiteral("abcdef"), QStringLiteral("ghijkl"), QStringLiteral("mnopqr"),
            QStringLiteral("stuvwx"), QStringLiteral("yz1234"), QStringLiteral("567890")};
}

// Delete on "dune" leaves "dun", and on an empty query changes nothing; a label that is not one of
// the three words is appended in lower case.
QString tvSearchKeyed(const QString& query, const QString& label)
{
    if (label == u"Space")
        return query + QLatin1Char(' ');
    if (label == u"Delete")
        return query.isEmpty() ? query : query.left(query.size() - 1);
    if (label == u"Clear")
        return {};
    return query + label.toLower();
}

TvSearchState::TvSearchState(QObject* parent) : QObject(parent) {}

TvSearchState::~TvSearchState()
{
    m_debounce.cancel();
    // Withdrawn after the current work, and only while it is still this
    // page's: a search page that replaced this one keeps its own.
    if (TvTextTarget* target = m_target) {
        // The address serves as a mark to compare, since the page is gone when the queued call
        // runs. It equals the owner given to set in componentComplete.
        const void* owner = this;
        QMetaObject::invokeMethod(
            target, [target, owner]() { target->clear(owner); }, Qt::QueuedConnection);
    }
}

void TvSearchState::componentComplete()
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    m_target = &registry->holder(tvTextTargetProvider);
    QPointer<TvSearchState> self(this);
    QPointer<TvTextTarget> target = m_target;
    QMetaObject::invokeMethod(
        target,
        [self, target]() {
            if (!self || !target)
                return;
            target->set(TvTextReceiver{[self](const QString& text) {
                                           if (self)
                                               self->set(text);
                                       },
                                       self.data()});
        },
        Qt::QueuedConnection);
}

QVariantList TvSearchState::results() const
{
    QVariantList out;
    for (const auto& card : m_results)
        out.append(QVariant::fromValue(card));
    return out;
}

QString TvSearchState::message() const
{
    // Results come before the busy state, so earlier cards stay up without a message while a newer
    // search runs.
    if (!m_results.isEmpty())
        return {};
    if (m_busy)
        return QStringLiteral("Searching…");
    const QString q = m_query.trimmed();
    if (!q.isEmpty())
        return QStringLiteral("Nothing matches “") + q + QStringLiteral("”.");
    return QStringLiteral("Start typing to search the library.");
}

void TvSearchState::key(const QString& label)
{
    set(tvSearchKeyed(m_query, label));
}

void TvSearchState::set(const QString& text)
{
    m_query = text;
    Q_EMIT changed();
    QPointer<TvSearchState> self(this);
    m_debounce = Timer::singleShot(kDebounceMs, [self]() {
        if (self)
            self->_search();
    });
}

void TvSearchState::_search()
{
    const QString q = m_query.trimmed();
    // Counted up before the empty check, so clearing the query also outdates a running search: its
    // 4 no longer equals 5, and _run drops the answer.
    const int mine = ++m_searchSeq;
    if (q.isEmpty()) {
        m_results.clear();
        m_busy = false;
        Q_EMIT changed();
        return;
    }
    m_busy = true;
    Q_EMIT changed();
    detach(_run(QPointer<TvSearchState>(this), q, mine), QStringLiteral("tv"));
}

// Static and given its own copies, because the page can be destroyed during the await; self is
// tested before a member is used.
QCoro::Task<void> TvSearchState::_run(QPointer<TvSearchState> self, QString q, int mine)
{
    auto* registry = reg::Registry::current();
    const auto catalog = registry ? registry->read(catalogProvider) : nullptr;
    QList<models::TitleCard> found;
    bool failed = !catalog;
    if (catalog) {
        try {
            auto asking = catalog->search(q);
            found = co_await std::move(asking);
        } catch (...) {
            // A failure ends as an empty list, so the page reads "Nothing matches" and busy is
            // still switched off.
            failed = true;
        }
    }
    if (!self || self->m_searchSeq != mine)
        co_return;
    self->m_results = failed ? QList<models::TitleCard>{} : found;
    self->m_busy = false;
    Q_EMIT self->changed();
}

void TvSearchState::open(int index)
{
    auto* registry = reg::Registry::current();
    if (!registry || index < 0 || index >= m_results.size())
        return;
    pushTvTitle(registry, m_results[index].id);
}

} // namespace ombla

#include "moc_tv_search_screen.cpp"
