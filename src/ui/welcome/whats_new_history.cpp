/*
 * Offers the release notes as a list for the history dialog, marking the entry of the running
 * version. refresh() rebuilds the list at construction and whenever the notes provider changes.
 */
#include "ui/welcome/whats_new_history.h"

#include "growth/release_notes.h"
#include "state/device_entry.h"

#include <QVariantMap>

namespace ombla {

WhatsNewHistoryState::WhatsNewHistoryState(QObject* parent) : QObject(parent)
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    m_notes =
        registry->listen(releaseNotesProvider, [this](const auto&, const auto&) { refresh(); });
    refresh();
}

void WhatsNewHistoryState::refresh()
{
    auto* registry = reg::Registry::current();
    if (!registry)
        return;
    const auto notes = registry->read(releaseNotesProvider);
    m_loading = notes.isLoading();
    m_entries.clear();
    // Entries are filled only once loading has ended without an error, so during a reload the list
    // is empty even if an earlier value is held.
    if (!m_loading && notes.hasValue() && !notes.hasError()) {
        const QString running = notesVersion(registry->read(deviceInfoProvider).appVersion);
        for (const ReleaseNotes& n : *notes.value)
            m_entries.push_back(QVariantMap{{QStringLiteral("version"), n.version},
                                            {QStringLiteral("body"), n.body},
                                            {QStringLiteral("current"), n.version == running}});
    }
    Q_EMIT changed();
}

} // namespace ombla

#include "moc_whats_new_history.cpp"
