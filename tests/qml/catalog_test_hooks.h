#pragma once

// Test-only hooks for the catalog screens: the real test server as a child
// process and a registry of their own whose API client talks to it, so the
// grids and search run against a real peer. The server can be stopped to
// see the offline answers.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/ombla_api.h"
#include "api/server_client.h"
#include "integration/support/test_server.h"
#include "registry/registry.h"
#include "services/catalog_entries.h"
#include "services/fun_prefs.h"
#include "state/app_entries.h"
#include "state/paths_entries.h"

#include <QObject>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

namespace ombla::test {

class CatalogTestAuth : public AuthController
{
public:
    AuthState build(reg::Ref&) override
    {
        AuthState s;
        s.token = QStringLiteral("tok-olive");
        return s;
    }
};

class CatalogTestHooks : public QObject
{
    Q_OBJECT
public:
    ~CatalogTestHooks() override { stop(); }

    // A fresh server world, support folder and registry.
    Q_INVOKABLE void start()
    {
        stop();
        if (!m_server)
            m_server = std::make_unique<TestServer>();
        m_server->reset();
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
            reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>([] {
                                  return std::make_unique<CatalogTestAuth>();
                              })),
        });
        m_previous = reg::Registry::current();
        reg::Registry::setCurrent(m_registry.get());
    }
    Q_INVOKABLE void stop()
    {
        if (!m_registry)
            return;
        reg::Registry::setCurrent(m_previous);
        m_registry.reset();
        m_client.reset();
        m_dir.reset();
    }
    // Whether the catalog's saved answers have all reached the disk.
    Q_INVOKABLE bool writesSettled()
    {
        return !m_registry || m_registry->read(catalogProvider)->cache().pendingWrites() == 0;
    }
    // A Downloaded choice the user made on an earlier run, for grids whose
    // catalog is big enough to start with downloads only otherwise.
    Q_INVOKABLE void rememberDownloaded(const QString& kind, bool on)
    {
        if (m_registry)
            m_registry->holder(funPrefsProvider).setDownloadedFilter(kind, on);
    }
    // Stops the server process: the client meets a refused connection.
    Q_INVOKABLE void stopServer() { m_server.reset(); }
    // The recorded requests of a path: each {query, status, time_ms}.
    Q_INVOKABLE QVariant requests(const QString& path)
    {
        return m_server ? json::toVariant(m_server->requests(path)) : QVariant();
    }
    Q_INVOKABLE void clearRequests()
    {
        if (m_server)
            m_server->control("DELETE", QStringLiteral("requests"));
    }
    Q_INVOKABLE void control(const QString& method, const QString& path, const QVariant& body)
    {
        if (m_server)
            m_server->control(method.toLatin1(), path, json::fromVariant(body));
    }

private:
    std::unique_ptr<TestServer> m_server;
    QString m_base;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<http::HttpClient> m_client;
    std::unique_ptr<reg::Registry> m_registry;
    reg::Registry* m_previous = nullptr;
};

inline void registerCatalogTestHooks()
{
    qmlRegisterSingletonType<CatalogTestHooks>(
        "OmblaTest", 1, 0, "CatalogTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new CatalogTestHooks; });
}

} // namespace ombla::test
