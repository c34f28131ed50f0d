#include "app/app_main.h"

#include "app/qml_setup.h"
#include "core/app_log.h"
#include "core/async.h"
#include "registry/registry.h"

#include <QDir>
#include <QGuiApplication>
#include <QQmlApplicationEngine>
#include <QStandardPaths>

namespace ombla {

int appMain(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Ombla"));
    QGuiApplication::setOrganizationName(QStringLiteral("Ombla"));
    QGuiApplication::setApplicationVersion(QStringLiteral(OMBLA_APP_VERSION));

    reg::Registry registry;
    reg::Registry::setCurrent(&registry);

    QQmlApplicationEngine engine;
    prepareQmlEngine(engine);
    QObject::connect(
        &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
        []() { QCoreApplication::exit(1); }, Qt::QueuedConnection);
    engine.load(QUrl(QStringLiteral("qrc:/Ombla/Main.qml")));
    const int code = app.exec();
    reg::Registry::setCurrent(nullptr);
    return code;
}

} // namespace ombla
