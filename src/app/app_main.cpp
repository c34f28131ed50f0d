#include "app/app_main.h"

#include "app/qml_setup.h"
#include "core/app_log.h"
#include "core/app_paths.h"
#include "core/async.h"
#include "core/theme.h"
#include "looks/look_frame.h"
#include "registry/registry.h"

#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QStandardPaths>

namespace ombla {

int appMain(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Ombla"));
    QGuiApplication::setOrganizationName(QStringLiteral("Ombla"));
    QGuiApplication::setApplicationVersion(QStringLiteral(OMBLA_APP_VERSION));
    // The app speaks US English only, whatever the system's language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    applyThemeFont();
    QQuickStyle::setStyle(QStringLiteral("Material"));

    const QString support = QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
    QDir().mkpath(support);
    reg::Registry registry({reg::overrideValue(appPathsProvider, AppPaths(support))});
    reg::Registry::setCurrent(&registry);
    // The palette of the saved look is in place before the first frame.
    registry.read(lookFrameProvider);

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
