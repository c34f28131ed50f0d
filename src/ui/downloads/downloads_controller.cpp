/*
 * Feeds the downloads page from the shared downloads state and passes its commands on to the
 * download engine. Every state goes through _take, which compares it with what was last published
 * and signals the parts that differ, then hands the queue rows to the model. Commands don't touch
 * these fields; their effect shows once a new state arrives. Those that QML can await run through
 * _awaitAndLog, so a failure ends in the log.
 */
#include "ui/downloads/downloads_controller.h"

#include "account/auth_controller.h"
#include "core/app_log.h"
#include "downloads/download_engine.h"
#include "downloads/downloads_state.h"

#include <QQmlEngine>

namespace ombla {

namespace {

const QString kLog = QStringLiteral("downloads-page");

// Both parameters are taken by value so that they live in the coroutine's frame across the wait. A
// standard exception is logged and swallowed, and QML gets an empty result whether the task failed
// or not.
QCoro::Task<QVariant> _awaitAndLog(QCoro::Task<void> task, QString what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception& e) {
        appLog().warn(kLog, what, Json{{"error", e.what()}});
    }
    co_return QVariant();
}

// Gives the commands a task to return when there is no engine or registry, so that QML can await
// them all the same.
QCoro::Task<void> _nothing()
{
    co_return;
}

} // namespace

DownloadsController::DownloadsController(QObject* parent)
    : QObject(parent), m_registry(reg::Registry::current())
{
    // The model is a member: the page's views read it, the page never owns it.
    QQmlEngine::setObjectOwnership(&m_queue, QQmlEngine::CppOwnership);
    // Connected before the subscription below, so resets caused by its states are counted from the
    // first.
    connect(&m_queue, &QAbstractItemModel::modelReset, this, [this] {
        ++m_resets;
        Q_EMIT resetsChanged();
    });
    if (!m_registry)
        return;
    m_downloads = m_registry->listen(
        downloadsProvider,
        [this](const std::optional<DownloadsState>&, const DownloadsState& next) { _take(next); },
        true);
}

QVariantList DownloadsController::groups() const
{
    QVariantList out;
    for (const auto& g : m_groups)
        out.push_back(QVariant::fromValue(g));
    return out;
}

void DownloadsController::_take(const DownloadsState& state)
{
    const auto active = state.active();
    const HeaderButtons header = headerButtons(active);
    // Tests the whole list, so it stays true when just completed jobs are left.
    const bool hasJobs = !state.jobs.empty();
    if (header != m_header || hasJobs != m_hasJobs) {
        m_header = header;
        m_hasJobs = hasJobs;
        Q_EMIT summaryChanged();
    }
    if (const qint64 used = state.usedBytes(); used != m_usedBytes) {
        m_usedBytes = used;
        Q_EMIT usedBytesChanged();
    }
    if (auto groups = completedGroups(state.completed()); groups != m_groups) {
        m_groups = std::move(groups);
        Q_EMIT groupsChanged();
    }
    // A tick moves a few jobs of a long queue: the rows of the others are
    // kept rather than worded again.
    QList<QueueRow> rows;
    rows.reserve(static_cast<qsizetype>(active.size()));
    // A reference into the model, so the rows must be built before setItems replaces its items.
    const auto& before = m_queue.items();
    for (std::size_t i = 0; i < active.size(); ++i) {
        // Compared by position: when A leaves the queue A, B, C, both B and C have moved up and
        // are worded again, while a progress change in B alone rewords B.
        const bool same = i < m_lastActive.size() && m_lastActive[i] == active[i];
        rows.push_back(same ? before[static_cast<qsizetype>(i)] : QueueRow::of(active[i]));
    }
    m_queue.setItems(std::move(rows));
    // Stored together with the rows: before[i] must be the wording of m_lastActive[i] at the next
    // state, or a kept row would show another job.
    m_lastActive = active;
}

// The return leaves the calling method, so this fits void methods only. The engine is read anew at
// each call, and without one the command does nothing.
#define OMBLA_WITH_ENGINE(call)                                                                    \
    do {                                                                                           \
        if (!m_registry)                                                                           \
            return;                                                                                \
        if (auto engine = m_registry->read(engineProvider))                                        \
            engine->call;                                                                          \
    } while (false)

void DownloadsController::pauseAll()
{
    OMBLA_WITH_ENGINE(pauseAll());
}

void DownloadsController::resumeAll()
{
    OMBLA_WITH_ENGINE(resumeAll());
}

void DownloadsController::pause(const QString& jobId)
{
    OMBLA_WITH_ENGINE(pause(jobId));
}

void DownloadsController::resume(const QString& jobId)
{
    OMBLA_WITH_ENGINE(resume(jobId));
}

void DownloadsController::reorder(const QString& jobId, int index)
{
    OMBLA_WITH_ENGINE(reorder(jobId, index));
}

#undef OMBLA_WITH_ENGINE

QCoro::QmlTask DownloadsController::cancel(const QString& jobId)
{
    auto engine = m_registry ? m_registry->read(engineProvider) : nullptr;
    // Without an engine the returned task simply finishes, and nothing is logged.
    if (!engine)
        return _awaitAndLog(_nothing(), {});
    return _awaitAndLog(engine->cancel(jobId), QStringLiteral("cancel failed"));
}

QCoro::QmlTask DownloadsController::deleteCompleted(const QString& jobId)
{
    auto engine = m_registry ? m_registry->read(engineProvider) : nullptr;
    if (!engine)
        return _awaitAndLog(_nothing(), {});
    return _awaitAndLog(engine->deleteCompleted(jobId), QStringLiteral("delete failed"));
}

QCoro::QmlTask DownloadsController::signIn()
{
    if (!m_registry)
        return _awaitAndLog(_nothing(), {});
    // Logs the account out; no sign-in is opened from here.
    return _awaitAndLog(m_registry->holder(authProvider).logout(),
                        QStringLiteral("sign-out for sign-in failed"));
}

} // namespace ombla

#include "moc_downloads_controller.cpp"
