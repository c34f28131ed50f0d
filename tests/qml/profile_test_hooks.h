#pragma once

// Test-only hooks for the profile, the account menu, the privacy rows, the
// avatar picker and the home feed row: the real test server (with the
// demo's people), a registry on the real clock signed in as olive whose
// user document comes from that server, the art cache, and a second server
// standing for a picture host at a full address.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/ombla_api.h"
#include "api/server_client.h"
#include "core/async.h"
#include "core/json.h"
#include "core/token_store.h"
#include "integration/support/test_server.h"
#include "picture_host.h"
#include "registry/registry.h"
#include "services/avatar_packs_entry.h"
#include "state/app_entries.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "ui/art_cache_entry.h"

#include <QObject>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

namespace ombla::test {

class ProfileTestAuth : public AuthController
{
    Q_OBJECT
public:
    AuthState build(reg::Ref&) override
    {
        AuthState s;
        s.token = QStringLiteral("tok-olive");
        s.user = models::User::fromJson(Json{{"id", 1}, {"username", "olive"}});
        return s;
    }
};

class ProfileTestHooks : public QObject
{
    Q_OBJECT
public:
    ~ProfileTestHooks() override { stop(); }

    // A fresh server world with the demo's people, olive's own keys set
    // as given (capabilities, features, privacy), and a registry whose
    // user document is loaded from it. Done when `ready` is true.
    Q_INVOKABLE void start(const QVariantMap& userKeys)
    {
        stop();
        if (!m_server)
            m_server = std::make_unique<TestServer>();
        m_server->reset();
        m_server->control("POST", QStringLiteral("social"), Json{{"seed", "demo"}});
        setUser(userKeys, false);
        m_base = m_server->baseUrl();
        m_dir = std::make_unique<QTemporaryDir>();
        m_client = createServerClient(
            QStringLiteral("1.4.0; linux"), [this]() { return m_base; },
            []() -> std::optional<QString> { return QStringLiteral("tok-olive"); },
            QStringLiteral("Ombla/1.4.0 (linux)"), {});
        auto api = std::shared_ptr<OmblaApi>(std::make_shared<HttpOmblaApi>(m_client));
        m_registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(m_dir->path())),
            reg::overrideValue(apiProvider, api),
            reg::overrideValue(tokenStoreProvider,
                               std::shared_ptr<TokenStore>(std::make_shared<MemoryTokenStore>(
                                   QStringLiteral("tok-olive")))),
            reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>([] {
                                  return std::make_unique<ProfileTestAuth>();
                              })),
        });
        m_previous = reg::Registry::current();
        reg::Registry::setCurrent(m_registry.get());
        m_registry->holder(prefsProvider).update([this](const AppPrefs& p) {
            return p.copyWith({.serverUrl = m_base});
        });
        m_registry->read(artCacheProvider);
        refreshMe();
    }
    Q_INVOKABLE void stop()
    {
        m_second.stop();
        if (!m_registry)
            return;
        reg::Registry::setCurrent(m_previous);
        m_registry.reset();
        m_client.reset();
        m_dir.reset();
    }
    // Olive's own keys on the server; with `reload`, the app loads her
    // user document again, as a people event would make it.
    Q_INVOKABLE void setUser(const QVariantMap& keys, bool reload = true)
    {
        Json body = json::fromVariant(keys);
        body["username"] = "olive";
        m_server->control("POST", QStringLiteral("user"), body);
        if (reload)
            refreshMe();
    }
    Q_INVOKABLE void refreshMe()
    {
        m_meLoaded = false;
        QPointer<ProfileTestHooks> self(this);
        detach(_refresh(self, &m_registry->holder(authProvider)), QStringLiteral("test"));
    }
    // The user document has been loaded since the last start or setUser.
    Q_INVOKABLE bool meLoaded() const { return m_meLoaded; }
    Q_INVOKABLE bool signedIn() const
    {
        return m_registry && m_registry->read(authProvider).token.has_value();
    }
    Q_INVOKABLE void goOffline() { m_base = QStringLiteral("http://127.0.0.1:1"); }
    Q_INVOKABLE void goOnline() { m_base = m_server->baseUrl(); }
    // Recorded requests of a path as [{method, json, ...}].
    Q_INVOKABLE QVariant requests(const QString& path)
    {
        return m_server ? json::toVariant(m_server->requests(path)) : QVariant();
    }
    Q_INVOKABLE void control(const QString& method, const QString& path, const QVariant& body)
    {
        m_server->control(method.toLatin1(), path, json::fromVariant(body));
    }
    // A rule for the next answer (POST /__test/next).
    Q_INVOKABLE void next(const QVariant& rule) { m_server->next(json::fromVariant(rule)); }
    Q_INVOKABLE void openGate(const QString& gate)
    {
        m_server->control("POST", QStringLiteral("gate"), Json{{"gate", gate.toStdString()}});
    }
    // The avatar packs are asked for again, as the admin page makes them.
    Q_INVOKABLE void discardPacks() { m_registry->invalidate(avatarPacksProvider); }
    // A second server, as a picture host at a full address: its base.
    Q_INVOKABLE QString startSecondServer() { return m_second.start(); }
    // For each request of the second server to path, how many
    // authorization headers it carried.
    Q_INVOKABLE QVariantList secondServerAuthorizations(const QString& path) const
    {
        return m_second.authorizations(path);
    }

private:
    static QCoro::Task<void> _refresh(QPointer<ProfileTestHooks> self, AuthController* auth)
    {
        auto refreshing = auth->refreshMe();
        co_await std::move(refreshing);
        if (self)
            self->m_meLoaded = true;
    }

    std::unique_ptr<TestServer> m_server;
    PictureHost m_second;
    QString m_base;
    bool m_meLoaded = false;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<http::HttpClient> m_client;
    std::unique_ptr<reg::Registry> m_registry;
    reg::Registry* m_previous = nullptr;
};

inline void registerProfileTestHooks()
{
    qmlRegisterSingletonType<ProfileTestHooks>(
        "OmblaTest", 1, 0, "ProfileTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new ProfileTestHooks; });
}

} // namespace ombla::test
