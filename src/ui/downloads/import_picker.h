#pragma once

// Where the import sheet's "Add files…" and "Add a folder…" take their
// paths from: a replaceable registry entry, by default the system's file
// and folder dialogs.

#include "registry/registry.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QUrl>
#include <QVariant>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

class QQmlEngine;

namespace ombla {

class ImportController;

// Completes with the picked paths (none when the user cancelled); fails
// when no picker could be shown.
using ImportPicker = std::function<QCoro::Task<QStringList>(bool folder)>;

// The system's dialogs: a folder dialog with folder, else an open-file
// dialog for several videos. Only local files are answered.
QCoro::Task<QStringList> systemImportPicker(bool folder);
// The system's folder dialog under this title: the chosen folder, or none
// when the user cancelled; fails when no dialog could be shown.
QCoro::Task<std::optional<QString>> systemFolderDialog(QString title);

// The engine the system dialogs are made in; start-up sets it.
void setImportPickerEngine(QQmlEngine* engine);

// Makes the dialog component `qrcFile` (a file of the app's module, with
// the properties `relay` and `window` besides `properties`), calls its
// open() and completes with the addresses its relay answers: empty when
// the dialog was cancelled. Fails when no window or engine is there to
// show it in. The admin pages' pickers use it too.
QCoro::Task<QList<QUrl>> openSystemDialog(QString qrcFile, QVariantMap properties);

extern const reg::ValueProvider<ImportPicker> importPickerProvider;

// Asks the picker and adds what it gave to the import; a picker that fails
// puts its sentence in the import's error line. Completes when the paths
// were added, or at once when nothing was picked.
QCoro::Task<void> pickImportFiles(QPointer<ImportController> controller, ImportPicker picker,
                                  bool folder);

// Hands a system dialog's answer back to the coroutine that opened it.
class ImportPickRelay : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    // urls: a list of file addresses, or one folder address; empty when
    // the dialog was cancelled.
    Q_INVOKABLE void finish(const QVariant& urls);

Q_SIGNALS:
    void finished(QList<QUrl> urls);
};

} // namespace ombla
