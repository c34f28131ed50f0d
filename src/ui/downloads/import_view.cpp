/*
 * Connects the registry's import to QML. State flows one way: the constructor listens to the
 * import provider, and _take() copies each new state into m_state and the row model before
 * changed() makes the bindings read again. Requests flow the other way, straight to the
 * controller. With no registry or no controller, the requests do nothing.
 */
#include "ui/downloads/import_view.h"

#include "core/async.h"
#include "ui/downloads/import_picker.h"

#include <QQmlEngine>

namespace ombla {

namespace {

const QString kImportViewLog = QStringLiteral("import");

// Taking the task by value keeps it alive in this coroutine while it is awaited.
QCoro::Task<QVariant> _importAwaited(QCoro::Task<void> task)
{
    co_await std::move(task);
    co_return QVariant();
}

QCoro::Task<void> _noImport()
{
    co_return;
}

} // namespace

ImportView::ImportView(QObject* parent) : QObject(parent), m_registry(reg::Registry::current())
{
    // m_rows is a member, so a QML engine that took ownership would delete memory it never
    // allocated.
    QQmlEngine::setObjectOwnership(&m_rows, QQmlEngine::CppOwnership);
    if (!m_registry)
        return;
    m_controller = &m_registry->holder(importProvider);
    m_import = m_registry->listen(
        importProvider,
        [this](const std::optional<ImportState>&, const ImportState& next) { _take(next); }, true);
}

bool ImportView::busy() const
{
    const ImportPhase p = m_state.phase;
    return p == ImportPhase::scanning || p == ImportPhase::matching || p == ImportPhase::importing;
}

void ImportView::_take(const ImportState& state)
{
    QList<ImportRowView> rows;
    rows.reserve(state.rows.size());
    for (const ImportRow& r : state.rows)
        rows.push_back(ImportRowView::of(r));
    m_state = state;
    m_rows.setItems(std::move(rows));
    // Emitted last, so that the getters and the rows already agree when QML reads them.
    Q_EMIT changed();
}

void ImportView::opening(const QStringList& paths)
{
    if (!m_controller)
        return;
    // Only a finished import is cleared, and before the new paths go in; during an unfinished one
    // the paths join it.
    if (m_controller->state().phase == ImportPhase::done)
        m_controller->reset();
    if (!paths.isEmpty())
        detach(m_controller->addPaths(paths), kImportViewLog);
}

void ImportView::closed()
{
    if (m_controller && m_controller->state().phase == ImportPhase::done)
        m_controller->reset();
}

QCoro::QmlTask ImportView::add(const QStringList& paths)
{
    if (!m_controller)
        return _importAwaited(_noImport());
    return _importAwaited(m_controller->addPaths(paths));
}

QCoro::QmlTask ImportView::pick(bool folder)
{
    if (!m_controller || !m_registry)
        return _importAwaited(_noImport());
    return _importAwaited(
        pickImportFiles(m_controller, m_registry->read(importPickerProvider), folder));
}

QCoro::QmlTask ImportView::importAll()
{
    if (!m_controller)
        return _importAwaited(_noImport());
    return _importAwaited(m_controller->importAll());
}

void ImportView::setLink(const QString& path, bool link)
{
    if (m_controller)
        m_controller->setLink(path, link);
}

void ImportView::setMove(bool move)
{
    if (m_controller)
        m_controller->setMove(move);
}

} // namespace ombla

#include "moc_import_view.cpp"
