/*
 * Drives the requests page between open() and close(), and the seen marking and the outcome of a
 * search both check m_shown before they act. Typed text, a chosen kind and a direct search all
 * meet in search(), which drops the pending keystroke timer and starts a detached coroutine. That
 * coroutine writes its outcome into the members, and one changed() signal serves all the
 * properties.
 */
#include "ui/requests/requests_screen.h"

#include "account/api_entries.h"
#include "api/api_exception.h"
#include "api/ombla_api.h"
#include "core/async.h"
#include "services/requests_entry.h"
#include "services/requests_service.h"

namespace ombla {

namespace {
const QString kScreenLog = QStringLiteral("requests-screen");
} // namespace

RequestsScreenController::RequestsScreenController(QObject* parent)
    : RequestsScreenController(reg::Registry::current(), parent)
{}

RequestsScreenController::RequestsScreenController(reg::Registry* registry, QObject* parent)
    : QObject(parent), m_registry(registry)
{}

RequestsScreenController::~RequestsScreenController()
{
    *m_alive = false;
}

void RequestsScreenController::setTab(int tab)
{
    if (tab == m_tab)
        return;
    m_tab = tab;
    emit changed();
}

void RequestsScreenController::open(const QVariant& tabArg)
{
    m_shown = true;
    const bool mine = tabArg.isValid() && !tabArg.isNull() && tabArg.toString() == u"mine";
    // The unseen count is read before the marking below runs, so ready requests can still choose
    // tab 1.
    setTab(mine || m_registry->read(requestsBadgeProvider) > 0 ? 1 : 0);
    m_markSeen = Timer::singleShot(0, [this]() {
        if (m_shown)
            m_registry->holder(requestNoticesProvider).markSeen();
    });
    // A request that becomes ready while the page shows never counts as unseen.
    m_badge = m_registry->listen(requestsBadgeProvider,
                                 [this](const std::optional<int>&, const int& next) {
                                     if (m_shown && next > 0)
                                         m_registry->holder(requestNoticesProvider).markSeen();
                                 });
    m_refresh = Timer::periodic(kRefreshMs, [this]() { _tick(); });
}

void RequestsScreenController::close()
{
    m_shown = false;
    m_typing.cancel();
    m_refresh.cancel();
    m_markSeen.cancel();
    m_badge = {};
}

void RequestsScreenController::_tick()
{
    const auto value = m_registry->read(requestsProvider);
    if (!value.value)
        return;
    // One open request is enough to refetch the list; with none, or with no list loaded yet, the
    // tick does nothing.
    for (const models::MediaRequest& r : *value.value) {
        if (r.isOpen()) {
            m_registry->invalidate(requestsProvider);
            return;
        }
    }
}

void RequestsScreenController::onChanged(const QString& text)
{
    m_text = text;
    // The callback reads m_text when it fires, not the text of the keystroke that started it.
    m_typing = Timer::singleShot(kTypingMs, [this]() { search(m_text); });
}

void RequestsScreenController::chooseKind(const QString& kind)
{
    m_kind = kind.isEmpty() ? std::nullopt : std::optional<QString>(kind);
    emit changed();
    search(m_text);
}

void RequestsScreenController::search(const QString& text)
{
    m_text = text;
    m_typing.cancel();
    detach(_search(text), kScreenLog);
}

QCoro::Task<void> RequestsScreenController::_search(QString text)
{
    // Counting up before the length check lets a cleared field outdate a search that is still
    // running: " a " trims to one character and empties the results at once.
    const quint64 g = ++m_generation;
    const QString q = text.trimmed();
    if (q.size() < 2) {
        m_results.reset();
        m_error.clear();
        m_busy = false;
        emit changed();
        co_return;
    }
    m_busy = true;
    m_error.clear();
    emit changed();
    // The copy lives in the coroutine's frame, so it can be read after the wait even when the
    // controller is gone. It must be tested before any member.
    const auto alive = m_alive;
    std::exception_ptr other;
    std::optional<QList<models::TmdbResult>> answer;
    std::optional<QString> failure;
    try {
        auto api = m_registry->read(apiProvider);
        auto searching = api->tmdbSearch(q, m_kind);
        answer = co_await std::move(searching);
    } catch (const ApiException& e) {
        // Without a status there is no server answer to quote, so a fixed sentence stands in.
        failure = e.status() ? e.message() : QStringLiteral("Can't reach Ombla right now.");
    } catch (...) {
        // Kept until the end so that busy is cleared before the exception goes on to detach().
        other = std::current_exception();
    }
    // An older search's outcome never replaces a newer one.
    if (*alive && m_shown && m_generation == g) {
        if (answer)
            m_results = *answer;
        if (failure)
            m_error = *failure;
        m_busy = false;
        emit changed();
    }
    if (other)
        std::rethrow_exception(other);
}

void RequestsScreenController::refreshMine()
{
    m_registry->invalidate(requestsProvider);
}

QVariant RequestsScreenController::qmlResults() const
{
    return m_results ? QVariant::fromValue(*m_results) : QVariant();
}

} // namespace ombla

#include "moc_requests_screen.cpp"
