#pragma once

// Test-only hooks for the admin pages: the real test server with the
// default fixture, a registry signed in as olive (the owner) with its live
// channel open, the virtual clock for the pages' timers, the server's
// control surface and record, and records as the views get them.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/models/catalog_models.h"
#include "api/models/device_models.h"
#include "api/ombla_api.h"
#include "api/server_client.h"
#include "core/async.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "integration/support/test_server.h"
#include "registry/registry.h"
#include "services/live_channel.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "ui/admin/admin_files.h"
#include "ui/art_cache_entry.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>

#include <memory>

namespace ombla::test {

class AdminPagesAuth : public AuthController
{
public:
    AdminPagesAuth(QString token, Json user) : m_token(std::move(token)), m_user(std::move(user)) {}
    AuthState build(reg::Ref&) override
    {
        AuthState s;
        s.token = m_token;
        s.user = models::User::fromJson(m_user);
        return s;
    }

private:
    QString m_token;
    Json m_user;
};

class AdminPagesTestHooks : public QObject
{
    Q_OBJECT
public:
    ~AdminPagesTestHooks() override { stop(); }

    // A fresh world and a registry signed in as olive (the owner), or as
    // "ada" (an admin), with its live channel connecting; `capabilities`
    // are the server's as the user document lists them.
    Q_INVOKABLE void start(const QString& user = QStringLiteral("olive"),
                           const QStringList& capabilities = {})
    {
        const bool ada = user == u"ada";
        startAs(ada ? QStringLiteral("tok-ada") : QStringLiteral("tok-olive"),
                QVariantMap{{"id", ada ? 2 : 1},
                            {"username", ada ? "ada" : "olive"},
                            {"display_name", ada ? "Ada" : "Olive"},
                            {"role", ada ? "admin" : "owner"},
                            {"capabilities", capabilities}});
    }
    // The same, signed in with another fixture token as that user.
    Q_INVOKABLE void startAs(const QString& token, const QVariant& user)
    {
        stop();
        m_token = token;
        if (!m_server)
            m_server = std::make_unique<TestServer>();
        m_server->reset();
        m_base = m_server->baseUrl();
        m_dir = std::make_unique<QTemporaryDir>();
        m_clock = std::make_unique<ScopedVirtualScheduler>();
        // Work queued for now runs as the event loop turns; time itself
        // moves only when the test advances it.
        m_pump.setInterval(5);
        QObject::connect(&m_pump, &QTimer::timeout, this, [this]() {
            if (m_clock)
                (*m_clock)->runDue();
        });
        m_pump.start();
        m_client = createServerClient(
            QStringLiteral("1.4.0; linux"), [this]() { return m_base; },
            [token]() -> std::optional<QString> { return token; },
            QStringLiteral("Ombla/1.4.0 (linux)"), {});
        auto api = std::shared_ptr<OmblaApi>(std::make_shared<HttpOmblaApi>(m_client));
        AppPrefs prefs;
        prefs.serverUrl = m_base;
        m_picks.clear();
        m_picksAsked = 0;
        AdminFiles files = systemAdminFiles();
        files.pickImage = [self = QPointer(this)]() { return pickOne(self); };
        files.pickSubtitle = files.pickImage;
        files.pickImages = [self = QPointer(this)]() { return pickMany(self); };
        files.pickSounds = files.pickImages;
        m_registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(m_dir->path())),
            reg::overrideValue(prefsProvider, prefs),
            reg::overrideValue(apiProvider, api),
            reg::overrideValue(adminFilesProvider, files),
            reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>(
                                                [token, user = json::fromVariant(user)] {
                                                    return std::make_unique<AdminPagesAuth>(token,
                                                                                            user);
                                                })),
        });
        m_previous = reg::Registry::current();
        reg::Registry::setCurrent(m_registry.get());
        m_registry->read(liveChannelProvider)->start();
    }
    Q_INVOKABLE void stop()
    {
        if (!m_registry)
            return;
        reg::Registry::setCurrent(m_previous);
        m_pump.stop();
        m_registry.reset();
        m_otherApi.reset();
        m_other.reset();
        m_client.reset();
        m_clock.reset();
        m_dir.reset();
    }
    // Another app, signed in with a fixture token that has no admin
    // rights, asks for an account for someone else.
    Q_INVOKABLE void askToJoinFrom(const QString& token, const QString& name,
                                   const QString& username)
    {
        m_other = createServerClient(
            QStringLiteral("1.4.0; linux"), [this]() { return m_base; },
            [token]() -> std::optional<QString> { return token; },
            QStringLiteral("Ombla/1.4.0 (linux)"), {});
        m_otherApi = std::make_shared<HttpOmblaApi>(m_other);
        detach(m_otherApi->requestAccess(QString(), QString(), name,
                                         QStringLiteral("their-password"), username),
               QStringLiteral("test"));
    }
    // Where the signed-in account keeps its cached reactions.
    Q_INVOKABLE QString reactionsCacheDir() const
    {
        return m_registry ? m_registry->read(accountPathsProvider).catalogCacheDir() +
                                QStringLiteral("/reactions")
                          : QString();
    }
    // The app cannot reach the server any more.
    Q_INVOKABLE void goOffline() { m_base = QStringLiteral("http://127.0.0.1:1"); }
    Q_INVOKABLE QVariant requests(const QString& path)
    {
        return m_server ? json::toVariant(m_server->requests(path)) : QVariant();
    }
    Q_INVOKABLE QVariant control(const QString& method, const QString& path, const QVariant& body)
    {
        if (!m_server)
            return {};
        return json::toVariant(m_server->control(method.toLatin1(), path, json::fromVariant(body)));
    }
    Q_INVOKABLE void next(const QVariant& rule)
    {
        if (m_server)
            m_server->next(json::fromVariant(rule));
    }
    // Whether the signed-in user's live stream is open on the server.
    Q_INVOKABLE bool liveOpen()
    {
        const Json live = m_server->control("GET", QStringLiteral("live"), Json());
        for (const Json& s : json::member(live, "streams"))
            if (json::member(s, "token") == m_token.toStdString())
                return true;
        return false;
    }
    // What the admin file pickers answer next, one list of paths per pick
    // (an empty one is a cancelled dialog); a pick without an answer is
    // cancelled too. picksAsked counts the picks since start().
    Q_INVOKABLE void answerPick(const QStringList& paths) { m_picks << paths; }
    Q_INVOKABLE int picksAsked() const { return m_picksAsked; }
    // A small file of this name in the run's own folder, for a pick.
    Q_INVOKABLE QString writeFile(const QString& name, const QString& text)
    {
        const QString path = QDir(m_dir->path()).filePath(name);
        QFile f(path);
        if (f.open(QIODevice::WriteOnly))
            f.write(text.toUtf8());
        return path;
    }
    // Artwork views load through this registry's cache from now on.
    Q_INVOKABLE void startArtCache() { m_registry->read(artCacheProvider); }
    Q_INVOKABLE void advance(int ms) { (*m_clock)->advance(ms); }
    // An ISO time so many seconds before the virtual clock's now.
    Q_INVOKABLE QString ago(int seconds) const
    {
        return QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs())
            .toUTC()
            .addSecs(-seconds)
            .toString(Qt::ISODateWithMs);
    }
    // Records as the views get them.
    Q_INVOKABLE QVariant device(const QVariant& json) const
    {
        return QVariant::fromValue(models::DeviceSummary::fromJson(json::fromVariant(json)));
    }
    Q_INVOKABLE QVariant card(const QVariant& json) const
    {
        return QVariant::fromValue(models::TitleCard::fromJson(json::fromVariant(json)));
    }

private:
    static QCoro::Task<QStringList> pickMany(QPointer<AdminPagesTestHooks> self)
    {
        if (!self)
            co_return QStringList();
        ++self->m_picksAsked;
        co_return self->m_picks.isEmpty() ? QStringList() : self->m_picks.takeFirst();
    }
    static QCoro::Task<std::optional<QString>> pickOne(QPointer<AdminPagesTestHooks> self)
    {
        const QStringList paths = co_await pickMany(self);
        co_return paths.isEmpty() ? std::nullopt : std::optional<QString>(paths.first());
    }

    QList<QStringList> m_picks;
    int m_picksAsked = 0;
    std::unique_ptr<TestServer> m_server;
    QTimer m_pump;
    QString m_base;
    QString m_token;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScopedVirtualScheduler> m_clock;
    std::shared_ptr<http::HttpClient> m_client;
    std::shared_ptr<http::HttpClient> m_other;
    std::shared_ptr<OmblaApi> m_otherApi;
    std::unique_ptr<reg::Registry> m_registry;
    reg::Registry* m_previous = nullptr;
};

inline void registerAdminPagesTestHooks()
{
    qmlRegisterSingletonType<AdminPagesTestHooks>(
        "OmblaTest", 1, 0, "AdminPagesTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new AdminPagesTestHooks; });
}

} // namespace ombla::test
