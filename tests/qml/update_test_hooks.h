#pragma once

// Test-only hooks for the update views: a registry of their own on the
// virtual clock, a fixed app version, a signed-in user whose role a test
// picks, and the updater's state published through the real holder.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "account/server_compat.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "core/token_store.h"
#include "core/uninstaller.h"
#include "nav/route_location.h"
#include "registry/registry.h"
#include "state/app_entries.h"
#include "state/device_entry.h"
#include "state/paths_entries.h"
#include "state/uninstall_entry.h"
#include "ui/updates/compat_views.h"
#include "updates/quit_hook.h"
#include "updates/updater_state.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QVariantMap>

#include <memory>

namespace ombla::test {

class UpdateTestAuth : public AuthController
{
public:
    AuthState build(reg::Ref&) override { return {}; }
    void as(const QString& role)
    {
        AuthState s;
        if (!role.isEmpty()) {
            s.token = QStringLiteral("update-test");
            s.user = models::User::fromJson(
                Json{{"id", 7}, {"username", "olive"}, {"role", json::str(role)}});
        }
        setState(s);
    }
};

// Records the arming instead of watching a window.
class UpdateTestQuitHook final : public QuitHook
{
public:
    void arm(std::function<void()> action) override { armed = static_cast<bool>(action); }
    void disarm() override { armed = false; }
    bool armed = false;
};

// A feed that never answers and an installer that can install: enough for
// the views to treat this copy as one that updates itself.
class UpdateTestFeed final : public UpdateFeed
{
public:
    QCoro::Task<models::UpdateCheck> latest(QString, QString, QString) override
    {
        co_return models::UpdateCheck{};
    }
    QCoro::Task<void> download(models::AppRelease, QString, CancelToken, DownloadProgress) override
    {
        co_return;
    }
};

class UpdateTestInstaller final : public UpdateInstaller
{
public:
    bool supported() const override { return true; }
    std::optional<QString> installBlocker() const override { return std::nullopt; }
    PreparedUpdate prepare(const QString& file) const override { return {file}; }
    void launch(const PreparedUpdate&) const override {}
};

// Removal's server and keyring steps: the sign-out always works and signs
// the user out, the stored sign-in can be made to stay.
class UpdateTestApi final : public HttpOmblaApi
{
public:
    explicit UpdateTestApi(std::function<void()> signedOut)
        : HttpOmblaApi(nullptr), m_signedOut(std::move(signedOut))
    {}
    // As on the server: the sign-in ends, and the app shows the sign-in.
    QCoro::Task<void> logoutAndForgetDevice() override
    {
        m_signedOut();
        co_return;
    }

private:
    std::function<void()> m_signedOut;
};

class UpdateTestTokens final : public TokenStore
{
public:
    explicit UpdateTestTokens(bool fails) : m_fails(fails) {}
    QCoro::Task<std::optional<QString>> read() override { co_return m_token; }
    QCoro::Task<void> write(std::optional<QString> token) override
    {
        if (m_fails)
            throw std::runtime_error("the keyring is locked");
        m_token = token;
        co_return;
    }

private:
    bool m_fails;
    std::optional<QString> m_token = QStringLiteral("update-test");
};

class UpdateTestHooks : public QObject
{
    Q_OBJECT
public:
    ~UpdateTestHooks() override { stop(); }

    // Swaps in the update views' own registry and the virtual clock; views
    // made after this call bind to them.
    // supported: a feed and an installer, as a Windows build has them.
    // tokenFails: the stored sign-in cannot be cleared.
    Q_INVOKABLE void start(bool supported = false, bool tokenFails = false)
    {
        stop();
        m_dir = std::make_unique<QTemporaryDir>();
        m_clock = std::make_unique<ScopedVirtualScheduler>();
        (*m_clock)->setWallMs(
            QDateTime(QDate(2026, 11, 20), QTime(12, 0), Qt::UTC).toMSecsSinceEpoch());
        m_opened.clear();
        m_exits = 0;
        m_quitHook = std::make_shared<UpdateTestQuitHook>();
        DeviceInfo device;
        device.appVersion = QStringLiteral("1.4.0");
        device.platform = QStringLiteral("linux");
        UninstallHost host;
        host.platform = QStringLiteral("linux");
        host.executable = m_dir->path() + QStringLiteral("/bin/ombla");
        host.exit = [this]() { ++m_exits; };
        const QString support = m_dir->path() + QStringLiteral("/Ombla/Ombla");
        QDir().mkpath(support);
        QDir().mkpath(downloadDir());
        QFile prefs(support + QStringLiteral("/prefs.json"));
        if (prefs.open(QIODevice::WriteOnly))
            prefs.write(QStringLiteral(R"({"device_uid":"d","download_dir":"%1"})")
                            .arg(downloadDir())
                            .toUtf8());
        prefs.close();
        std::vector<reg::Override> overrides{
            reg::overrideValue(appPathsProvider,
                               AppPaths(m_dir->path() + QStringLiteral("/Ombla/Ombla"))),
            reg::overrideValue(deviceInfoProvider, device),
            reg::overrideValue(uninstallHostProvider, host),
            reg::overrideValue(quitHookProvider, std::shared_ptr<QuitHook>(m_quitHook)),
            reg::overrideValue(
                apiProvider, std::shared_ptr<OmblaApi>(std::make_shared<UpdateTestApi>([this]() {
                    if (m_registry)
                        static_cast<UpdateTestAuth&>(m_registry->holder(authProvider))
                            .as(QString());
                }))),
            reg::overrideValue(
                tokenStoreProvider,
                std::shared_ptr<TokenStore>(std::make_shared<UpdateTestTokens>(tokenFails))),
            reg::overrideValue(openDownloadPageProvider,
                               OpenDownloadPage([this](const QString& a) { m_opened << a; })),
            reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>(
                                                [] { return std::make_unique<UpdateTestAuth>(); })),
        };
        if (supported) {
            overrides.push_back(reg::overrideValue(
                updateFeedProvider,
                std::shared_ptr<UpdateFeed>(std::make_shared<UpdateTestFeed>())));
            overrides.push_back(reg::overrideValue(
                updateInstallerProvider,
                std::shared_ptr<UpdateInstaller>(std::make_shared<UpdateTestInstaller>())));
        }
        m_registry = std::make_unique<reg::Registry>(std::move(overrides));
        m_previous = reg::Registry::current();
        reg::Registry::setCurrent(m_registry.get());
    }
    // Puts the test main's registry and clock back.
    Q_INVOKABLE void stop()
    {
        if (!m_registry)
            return;
        reg::Registry::setCurrent(m_previous);
        m_registry.reset();
        m_clock.reset();
        m_dir.reset();
    }
    // "" signs out; else "owner", "admin" or "member".
    Q_INVOKABLE void signIn(const QString& role)
    {
        static_cast<UpdateTestAuth&>(m_registry->holder(authProvider)).as(role);
        advance(0);
    }
    // Fields: phase, version, notes, size, progress, mandatory, critical,
    // sinceHours (mandatory since that many hours ago), installOnQuit,
    // installing, message, hint, justUpdated, justUpdatedNotes, channel,
    // createdAt (ISO 8601).
    Q_INVOKABLE void publish(const QVariantMap& f)
    {
        UpdateState s;
        static const QStringList phases = {"idle",  "checking", "waiting", "downloading",
                                           "ready", "failed",   "upToDate"};
        s.phase = static_cast<UpdatePhase>(
            std::max<qsizetype>(0, phases.indexOf(f.value("phase", "idle").toString())));
        if (f.contains("version")) {
            models::AppRelease r;
            r.version = f.value("version").toString();
            r.notes = f.value("notes").toString();
            r.size = f.value("size", 0).toLongLong();
            r.channel = f.value("channel", "stable").toString();
            if (f.contains("createdAt"))
                r.createdAt = QDateTime::fromString(f.value("createdAt").toString(), Qt::ISODate);
            s.release = r;
        }
        s.progress = f.value("progress", 0.0).toDouble();
        s.mandatory = f.value("mandatory", false).toBool();
        s.critical = f.value("critical", false).toBool();
        if (f.contains("sinceHours"))
            s.mandatorySince = wallNow().addSecs(-qint64(f.value("sinceHours").toDouble() * 3600));
        s.installOnQuit = f.value("installOnQuit", false).toBool();
        s.installing = f.value("installing", false).toBool();
        if (f.contains("message"))
            s.message = f.value("message").toString();
        if (f.contains("hint"))
            s.hint = f.value("hint").toString();
        if (f.contains("justUpdated")) {
            models::AppRelease r;
            r.version = f.value("justUpdated").toString();
            r.notes = f.value("justUpdatedNotes").toString();
            s.justUpdated = r;
        }
        m_registry->holder(updaterProvider).publishForTest(s);
        advance(0);
    }
    Q_INVOKABLE QString phase() { return wireName(m_registry->read(updaterProvider).phase); }
    Q_INVOKABLE bool installOnQuit() { return m_registry->read(updaterProvider).installOnQuit; }
    Q_INVOKABLE bool justUpdated()
    {
        return m_registry->read(updaterProvider).justUpdated.has_value();
    }
    Q_INVOKABLE bool quitHookArmed() { return m_quitHook && m_quitHook->armed; }
    Q_INVOKABLE void setRoute(const QString& location)
    {
        m_registry->holder(routeLocationProvider).set(location);
        advance(0);
    }
    // A 426 answer, with the server's minimum or without one.
    Q_INVOKABLE void appTooOld(const QString& minApp)
    {
        std::optional<Json> body;
        if (!minApp.isEmpty())
            body = Json{{"error", "app_too_old"}, {"min_app", json::str(minApp)}};
        m_registry->holder(compatProvider).appTooOld(body);
        advance(0);
    }
    // What the server says of itself ("version", "owner_name", ...).
    Q_INVOKABLE void setServer(const QVariantMap& info)
    {
        m_registry->holder(compatProvider).setServer(json::fromVariant(info));
        advance(0);
    }
    Q_INVOKABLE QString downloadDir() const
    {
        return m_dir ? m_dir->path() + QStringLiteral("/Videos") : QString();
    }
    // A downloaded film of the given size (a sparse file) with its metadata.
    Q_INVOKABLE void addDownload(const QString& name, double bytes)
    {
        const QString folder = downloadDir() + u'/' + name;
        QDir().mkpath(folder);
        QFile meta(folder + u'/' + name + QStringLiteral(".omblameta.json"));
        if (meta.open(QIODevice::WriteOnly))
            meta.write("{}");
        QFile film(folder + u'/' + name + QStringLiteral(".mkv"));
        if (film.open(QIODevice::WriteOnly))
            film.resize(qint64(bytes));
    }
    Q_INVOKABLE bool supportExists() const { return QFileInfo::exists(supportDir()); }
    Q_INVOKABLE QStringList openedPages() const { return m_opened; }
    Q_INVOKABLE int exits() const { return m_exits; }
    Q_INVOKABLE QString supportDir() const
    {
        return m_dir ? m_dir->path() + QStringLiteral("/Ombla/Ombla") : QString();
    }
    // Moves the virtual clock, running the registry's queued work too.
    Q_INVOKABLE void advance(double ms)
    {
        (*m_clock)->advance(qint64(ms));
        m_registry->flush();
        (*m_clock)->runDue();
        m_registry->flush();
    }

private:
    QDateTime wallNow() const
    {
        return QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::UTC);
    }

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScopedVirtualScheduler> m_clock;
    std::unique_ptr<reg::Registry> m_registry;
    std::shared_ptr<UpdateTestQuitHook> m_quitHook;
    reg::Registry* m_previous = nullptr;
    QStringList m_opened;
    int m_exits = 0;
};

// Registers the hooks as the singleton `UpdateTestHooks` of `import OmblaTest`.
inline void registerUpdateTestHooks()
{
    qmlRegisterSingletonType<UpdateTestHooks>(
        "OmblaTest", 1, 0, "UpdateTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new UpdateTestHooks; });
}

} // namespace ombla::test
