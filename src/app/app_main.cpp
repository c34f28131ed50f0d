#include "app/app_main.h"

#include "account/api_entries.h"
#include "api/crash_upload.h"
#include "app/qml_setup.h"
#include "app/single_instance.h"
#include "app/start_values.h"
#include "core/app_log.h"
#include "core/app_paths.h"
#include "core/async.h"
#include "core/crash_reporting.h"
#include "core/device_info.h"
#include "core/mono_clock.h"
#include "core/theme.h"
#include "core/token_store.h"
#include "core/window_control.h"
#include "downloads/download_names_start.h"
#include "growth/invite_links_start.h"
#include "looks/look_frame.h"
#include "peers/lan_share_start.h"
#include "registry/registry.h"
#include "state/crash_known_values.h"
#include "travel/travel_store.h"
#include "tv/boot_profile.h"
#include "tv/profile_secrets.h"
#include "tv/tv_system.h"
#include "ui/art_cache_start.h"

#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QPointer>
#include <QQmlApplicationEngine>
#include <QQuickStyle>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QStandardPaths>
#include <QTimeZone>

#include <cstdio>

namespace ombla {

namespace {
const QString kAppMainLog = QStringLiteral("app");
// How long a replacing copy waits for the support folder.
constexpr int kRestartWaitMs = 10'000;

QQuickWindow* _window(QQmlApplicationEngine& engine)
{
    const auto roots = engine.rootObjects();
    return roots.isEmpty() ? nullptr : qobject_cast<QQuickWindow*>(roots.front());
}

// Links that arrive from another start before the registry exists wait
// here; afterwards they go straight to the link intake.
struct HandedLinks
{
    reg::Registry* registry = nullptr;
    QStringList pending;

    void take(const QString& link)
    {
        if (registry)
            openHandedLink(*registry, link);
        else
            pending.push_back(link);
    }
    void attach(reg::Registry* r)
    {
        registry = r;
        for (const auto& l : std::exchange(pending, {}))
            openHandedLink(*registry, l);
    }
};

// The scrubber's known values outlive the registry they read; start-up
// detaches them before the registry goes.
std::optional<CrashKnownValues>& _knownValues()
{
    static std::optional<CrashKnownValues> values;
    return values;
}

QCoro::Task<void> _run(QQmlApplicationEngine* engine, QString support, QStringList arguments,
                       std::unique_ptr<reg::Registry>* registry, HandedLinks* links)
{
    auto task = startApp(*engine, support, arguments, *registry);
    co_await std::move(task);
    links->attach(registry->get());
}
} // namespace

QString platformSupportFolder()
{
    return QStandardPaths::writableLocation(QStandardPaths::AppDataLocation);
}

QCoro::Task<void> startApp(QQmlApplicationEngine& engine, QString support, QStringList arguments,
                           std::unique_ptr<reg::Registry>& registry)
{
    // The main window: dark frame, shown and focused; its failures are not
    // start-up's.
    QPointer<QQuickWindow> window = _window(engine);
    {
        auto prepared = setupMainWindow(window);
        co_await std::move(prepared);
    }

    QDir().mkpath(support);
    const AppPaths paths(support);
    {
        auto opened = appLog().init(support);
        co_await std::move(opened);
    }
    routeSyncLogToAppLog();

    const QString prefsFile = paths.prefsFile();
    const QString downloadDir = startup::_savedDownloadDir(prefsFile);
    {
        auto migrated = migrateDownloadFileNames(downloadDir, support);
        co_await std::move(migrated);
    }

    auto loading = DeviceInfo::load();
    const DeviceInfo device = co_await std::move(loading);
    appLog().info(kAppMainLog, QStringLiteral("started"),
                  {{"version", device.appVersion.toStdString()},
                   {"build", device.build.toStdString()},
                   {"platform", device.platform.toStdString()},
                   {"os", device.osVersion.toStdString()},
                   {"timezone", QString::fromUtf8(QTimeZone::systemTimeZoneId()).toStdString()}});

    auto& known = _knownValues();
    known.emplace(device, support);
    crashReporting::configure(device.build, known->provider(), support, device.appVersion);
    crashReporting::setSender(&crashUploadSender);
    {
        auto switched = crashReporting::setEnabled(startup::_crashReportsOn(prefsFile));
        co_await std::move(switched);
    }

    auto storage = std::make_shared<SecureStorage>();
    auto tokenStore = std::make_shared<SecureTokenStore>(storage);
    std::optional<QString> bootToken;
    try {
        auto reading = readBootToken(tokenStore, support);
        bootToken = co_await std::move(reading);
    } catch (const std::exception& e) {
        appLog().warn(kAppMainLog, QStringLiteral("stored sign-in not readable"),
                      {{"error", std::string(e.what())}});
    }

    const bool tvLaunch = startup::decideTvLaunch(arguments, startup::processEnv);
    auto secrets = std::make_shared<SecureProfileSecrets>(storage);
    const auto bootKey =
        bootProfileKey(paths, startup::_cachedUser(prefsFile), startup::_savedServerUrl(prefsFile));

    // The box link reads its credentials synchronously, so they are loaded
    // from the keyring before the registry exists.
    std::shared_ptr<TravelSecrets> travelSecrets;
    {
        auto loading = loadTravelSecrets(travelFileIn(support), storage);
        travelSecrets = co_await std::move(loading);
    }

    registry = std::make_unique<reg::Registry>(startOverrides(
        {paths, device, tokenStore, bootToken, tvLaunch, secrets, bootKey, travelSecrets}));
    reg::Registry::setCurrent(registry.get());
    known->attach(registry.get());
    // The palette of the saved look is in place before the first frame.
    registry->read(lookFrameProvider);

    registry->read(httpClientProvider);
    createArtCache(*registry);
    startDownloadEngine(*registry);
    detach(startInviteLinks(*registry, arguments), QStringLiteral("links"));
    startLanShare(*registry);

    if (QObject* root = window.data())
        root->setProperty("rootReady", true);
}

int appMain(int argc, char** argv)
{
    // The video view renders through libmpv's OpenGL API; Qt would pick
    // another graphics API on some systems (Direct3D on Windows).
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    QGuiApplication::setApplicationName(QStringLiteral("Ombla"));
    QGuiApplication::setOrganizationName(QStringLiteral("Ombla"));
    QGuiApplication::setApplicationVersion(QStringLiteral(OMBLA_APP_VERSION));
    // The app speaks US English only, whatever the system's language.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));

    const QStringList arguments = app.arguments().mid(1);
    const QString support = platformSupportFolder();

    // One process writes the support folder. A second start passes its
    // links to the one that runs and leaves.
    SingleInstance instance(support);
    // A copy TV mode started to replace itself waits for the old one to go.
    const bool replacing = qEnvironmentVariable(TvSystem::kRestartWaitEnv) == QLatin1String("1");
    qunsetenv(TvSystem::kRestartWaitEnv);
    if (!(replacing ? instance.acquireWaiting(kRestartWaitMs) : instance.acquire())) {
        if (SingleInstance::handOff(support, startup::linkArguments(arguments)))
            return 0;
        std::fprintf(stderr, "Ombla is already running, but did not answer.\n");
        return 1;
    }

    applyThemeFont();
    QQuickStyle::setStyle(QStringLiteral("Material"));

    std::unique_ptr<reg::Registry> registry;
    HandedLinks handed;
    QObject::connect(&instance, &SingleInstance::linkReceived, &app,
                     [&handed](const QString& link) { handed.take(link); });
    QObject::connect(&instance, &SingleInstance::raiseRequested, &app, raiseMainWindow);

    int code = 0;
    {
        QQmlApplicationEngine engine;
        prepareQmlEngine(engine);
        QObject::connect(
            &engine, &QQmlApplicationEngine::objectCreationFailed, &app,
            []() { QCoreApplication::exit(1); }, Qt::QueuedConnection);
        engine.load(QUrl(QStringLiteral("qrc:/Ombla/Main.qml")));
        if (engine.rootObjects().isEmpty())
            return 1;
        detach(_run(&engine, support, arguments, &registry, &handed), kAppMainLog);
        code = app.exec();
    }
    handed.registry = nullptr;
    if (auto& known = _knownValues())
        known->attach(nullptr);
    reg::Registry::setCurrent(nullptr);
    registry.reset();
    return code;
}

} // namespace ombla
