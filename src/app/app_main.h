#pragma once

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

class QQmlApplicationEngine;

namespace ombla {

namespace reg {
class Registry;
}

// The application's entry: the Linux launcher and the Windows host both
// come through here with the process's start arguments.
int appMain(int argc, char** argv);

// The start-up sequence after the application object exists, up to the
// root view running in the main window. The registry it makes is handed
// back through registry and lives as long as the caller keeps it.
QCoro::Task<void> startApp(QQmlApplicationEngine& engine, QString supportFolder,
                           QStringList arguments, std::unique_ptr<reg::Registry>& registry);

// The platform's application-support folder.
QString platformSupportFolder();

} // namespace ombla
