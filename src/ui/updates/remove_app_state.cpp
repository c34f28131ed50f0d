/*
 * Backs the removal dialog: it measures the downloads when created, runs the removal on request,
 * and on quitting wipes the app data and ends the app. The work runs in static coroutines that own
 * a share of the uninstaller and see the dialog only through a QPointer, or not at all. Closing
 * the dialog therefore does not pull objects from under running work; a late result is just
 * dropped. m_busy and m_outcome together decide whether another removal may start.
 */
#include "ui/updates/remove_app_state.h"

#include "core/app_log.h"
#include "core/async.h"
#include "core/format.h"
#include "state/prefs_entries.h"
#include "updates/app_removal.h"

namespace ombla {

namespace {

const QString kRemovalLog = QStringLiteral("uninstall");

} // namespace

RemoveAppState::RemoveAppState(QObject* parent) : QObject(parent)
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    // Read once, so the note keeps naming this folder for as long as the dialog lives.
    m_downloadDir = registry->read(prefsProvider).downloadDir;
    m_uninstaller = registry->read(uninstallerProvider);
    // The uninstaller can be null; then nothing is measured, and remove() and quit() do nothing.
    if (m_uninstaller)
        detach(_measure(QPointer<RemoveAppState>(this), m_uninstaller), kRemovalLog);
}

QCoro::Task<void> RemoveAppState::_measure(QPointer<RemoveAppState> self,
                                           std::shared_ptr<Uninstaller> uninstaller)
{
    std::optional<qint64> size;
    try {
        auto measuring = uninstaller->downloadsSize();
        size = co_await std::move(measuring);
    } catch (const std::exception&) {
        // Unmeasured: the checkbox shows no size.
    }
    // The dialog may have closed meanwhile; then nothing changes.
    if (!self || !size)
        co_return;
    self->m_size = size;
    Q_EMIT self->changed();
}

QString RemoveAppState::outcome() const
{
    if (!m_outcome)
        return {};
    switch (*m_outcome) {
    case RemovalOutcome::noUninstaller:
        return QStringLiteral("noUninstaller");
    case RemovalOutcome::dragToTrash:
        return QStringLiteral("dragToTrash");
    case RemovalOutcome::uninstallerStarted:
        return QStringLiteral("uninstallerStarted");
    }
    return {};
}

QString RemoveAppState::downloadsLabel() const
{
    const QString label = QStringLiteral("Also delete downloaded movies");
    // Tests whether a size was measured, not its value, so a measured 0 bytes still gets its
    // parentheses.
    return m_size ? label + QStringLiteral(" (") + formatBytes(double(*m_size)) + u')' : label;
}

QString RemoveAppState::downloadsNote() const
{
    return QStringLiteral("In ") + m_downloadDir +
           QStringLiteral(". Only what Ombla downloaded or imported.");
}

void RemoveAppState::remove()
{
    // Refuses a second run while one is under way or after one has finished. A failed run leaves
    // m_outcome empty, so the user can try again.
    if (m_busy || m_outcome || !m_uninstaller)
        return;
    m_busy = true;
    m_error.clear();
    Q_EMIT changed();
    // Both choices are passed by value, so toggling a checkbox later does not alter a removal
    // already started.
    detach(_remove(QPointer<RemoveAppState>(this), m_uninstaller, m_deleteDownloads, m_forget),
           kRemovalLog);
}

QCoro::Task<void> RemoveAppState::_remove(QPointer<RemoveAppState> self,
                                          std::shared_ptr<Uninstaller> uninstaller, bool downloads,
                                          bool forget)
{
    std::optional<RemovalOutcome> outcome;
    bool failed = false;
    try {
        auto removing = uninstaller->remove(downloads, forget);
        outcome = co_await std::move(removing);
    } catch (const std::exception& e) {
        // Removal stops before deleting anything when the stored sign-in
        // stays; the user must learn that nothing happened.
        appLog().warn(kRemovalLog, QStringLiteral("removal stopped"), {{"error", e.what()}});
        failed = true;
    }
    // The QPointer turns null when the dialog is destroyed during the wait, so it must be tested
    // before any member is touched.
    if (!self)
        co_return;
    self->m_busy = false;
    if (failed)
        self->m_error = QStringLiteral("Couldn't remove Ombla: the sign-in on this computer "
                                       "couldn't be cleared. Nothing was deleted.");
    else
        self->m_outcome = outcome;
    Q_EMIT self->changed();
}

void RemoveAppState::quit()
{
    if (m_uninstaller)
        detach(_quit(m_uninstaller), kRemovalLog);
}

QCoro::Task<void> RemoveAppState::_quit(std::shared_ptr<Uninstaller> uninstaller)
{
    auto wiping = uninstaller->deleteAppData();
    // The wipe has to finish before the exit below, which would otherwise cut it short.
    co_await std::move(wiping);
    if (uninstaller->host().exit)
        uninstaller->host().exit();
}

} // namespace ombla

#include "moc_remove_app_state.cpp"
