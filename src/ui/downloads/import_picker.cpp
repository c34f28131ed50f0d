/*
 * Opens the system's file or folder dialog from a QML component and lets a coroutine wait for the
 * answer. pickImportFiles awaits the picker it is given; the default one goes through
 * openSystemDialog, which hands the dialog a relay and suspends until that relay emits finished.
 * setImportPickerEngine has to run before the first dialog is opened. Failures travel up as
 * exceptions to pickImportFiles, which logs them and tells the controller.
 */
#include "ui/downloads/import_picker.h"

#include "core/app_log.h"
#include "services/import_controller.h"
#include "ui/downloads/import_sheet_rules.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickWindow>

#include <memory>
#include <stdexcept>

#include <qcoro/qcorosignal.h>

namespace ombla {

namespace {

const QString kPickLog = QStringLiteral("import");
// A QPointer turns null when the engine is destroyed, so one test covers both an engine never set
// and one already gone.
QPointer<QQmlEngine> s_engine;

// The window a dialog belongs to: the focused one, else the first.
QQuickWindow* dialogWindow()
{
    if (auto* w = qobject_cast<QQuickWindow*>(QGuiApplication::focusWindow()))
        return w;
    for (QWindow* w : QGuiApplication::topLevelWindows())
        if (auto* q = qobject_cast<QQuickWindow*>(w); q && q->isVisible())
            return q;
    return nullptr;
}

} // namespace

void ImportPickRelay::finish(const QVariant& urls)
{
    QList<QUrl> out;
    // The answer may be a single address, a typed list or a generic list of variants. A single
    // empty address means nothing was picked.
    if (urls.metaType() == QMetaType::fromType<QUrl>()) {
        if (!urls.toUrl().isEmpty())
            out << urls.toUrl();
    } else if (urls.metaType() == QMetaType::fromType<QList<QUrl>>()) {
        out = urls.value<QList<QUrl>>();
    } else {
        for (const QVariant& v : urls.toList())
            out << v.toUrl();
    }
    // Emitted even for an empty answer, because the waiting coroutine resumes only on this signal.
    Q_EMIT finished(out);
}

void setImportPickerEngine(QQmlEngine* engine)
{
    s_engine = engine;
}

QCoro::Task<QList<QUrl>> openSystemDialog(QString qrcFile, QVariantMap properties)
{
    QQuickWindow* window = dialogWindow();
    if (!s_engine || !window)
        throw std::runtime_error("no window to open a file dialog in");
    QQmlComponent component(s_engine, QUrl(qrcFile));
    // The relay, component and dialog live in the coroutine's frame, so they last until the answer
    // arrives. The dialog is declared last and so destroyed first, while its relay still exists.
    auto relay = std::make_unique<ImportPickRelay>();
    properties.insert(QStringLiteral("relay"),
                      QVariant::fromValue(static_cast<QObject*>(relay.get())));
    properties.insert(QStringLiteral("window"), QVariant::fromValue(static_cast<QObject*>(window)));
    std::unique_ptr<QObject> dialogs(component.createWithInitialProperties(properties));
    if (!dialogs)
        throw std::runtime_error("the file dialog could not be made: " +
                                 component.errorString().toStdString());
    // The unique_ptr is the owner, so the QML garbage collector must not delete the object as
    // well.
    QQmlEngine::setObjectOwnership(dialogs.get(), QQmlEngine::CppOwnership);
    QMetaObject::invokeMethod(dialogs.get(), "open");
    co_return co_await qCoro(relay.get(), &ImportPickRelay::finished);
}

QCoro::Task<QStringList> systemImportPicker(bool folder)
{
    const QList<QUrl> urls = co_await openSystemDialog(
        QStringLiteral("qrc:/Ombla/SystemImportPicker.qml"), {{QStringLiteral("folder"), folder}});
    // Addresses that are not local files are dropped, so a choice made only of those looks like a
    // cancelled dialog.
    co_return localPathsOf(urls);
}

QCoro::Task<std::optional<QString>> systemFolderDialog(QString title)
{
    const QList<QUrl> urls = co_await openSystemDialog(
        QStringLiteral("qrc:/Ombla/SystemImportPicker.qml"),
        {{QStringLiteral("folder"), true}, {QStringLiteral("folderTitle"), std::move(title)}});
    const QStringList paths = localPathsOf(urls);
    if (paths.isEmpty())
        co_return std::nullopt;
    co_return paths.first();
}

// The picker is taken by value so that it survives the suspension, and the controller by QPointer
// because it may be destroyed while the dialog is open.
QCoro::Task<void> pickImportFiles(QPointer<ImportController> controller, ImportPicker picker,
                                  bool folder)
{
    QStringList paths;
    // Calling an empty std::function would throw, so a missing picker counts as a failure from the
    // start.
    bool failed = !picker;
    if (picker) {
        try {
            paths = co_await picker(folder);
        } catch (const std::exception& e) {
            appLog().warn(kPickLog, QStringLiteral("the file picker failed"),
                          Json{{"error", e.what()}});
            failed = true;
        }
    }
    // Checked only after the wait, and before either outcome touches the controller.
    if (!controller)
        co_return;
    if (failed) {
        controller->reportError();
        co_return;
    }
    if (!paths.isEmpty())
        co_await controller->addPaths(paths);
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<ImportPicker> importPickerProvider("importPickerProvider", [](reg::Ref&) {
    return ImportPicker(systemImportPicker);
});

} // namespace ombla

#include "moc_import_picker.cpp"
