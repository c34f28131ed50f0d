/*
 * A QML case calls start(), which makes a registry with overridden providers the current one, and
 * stop() puts the earlier one back. The general API and the trips API share one client, so their
 * calls reach the same test server with the same token. The server stays up between cases and is
 * reset at each start(), while the folder, the client and the registry are made anew. The record
 * builders at the end touch none of this state and also work before start().
 */
#pragma once

// Test-only hooks for the admin shell and the travel-box views: the real
// test server with the trips world, a registry signed in as olive with a
// chosen role and capabilities, trip records built from JSON, and the
// recorded requests.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/ombla_api.h"
#include "api/server_client.h"
#include "core/json.h"
#include "integration/support/test_server.h"
#include "registry/registry.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "travel/server_discovery.h"
#include "travel/trips_entries.h"

#include <QObject>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

namespace ombla::test {

// Built through the model's own JSON parser, so views get a user filled the way a server's answer
// fills it. build() and setRole() both use it, so the id and the names stay the same and just the
// role and the capabilities differ.
inline models::User travelTestUser(const QString& role, const QStringList& caps)
{
    Json c = Json::array();
    for (const QString& cap : caps)
        c.push_back(cap.toStdString());
    return models::User::fromJson(Json{{"id", 1},
                                       {"username", "olive"},
                                       {"display_name", "Olive"},
                                       {"role", json::str(role)},
                                       {"capabilities", c}});
}

class TravelTestAuth : public AuthController
{
public:
    TravelTestAuth(QString role, QStringList caps)
        : m_role(std::move(role)), m_caps(std::move(caps))
    {}
    // Running build() again gives the constructor's role and capabilities, not those a later
    // setRole() put in.
    AuthState build(reg::Ref&) override
    {
        AuthState s;
        // Must stay the same text as the token callback in TravelTestHooks::start(), or the
        // signed-in state and the requests would name different accounts.
        s.token = QStringLiteral("tok-olive");
        s.user = travelTestUser(m_role, m_caps);
        return s;
    }

private:
    QString m_role;
    QStringList m_caps;
};

// Finds the same boxes every time: one to pair, one paired already, and a
// home server that is no box.
class TravelTestDiscovery final : public ServerDiscovery
{
public:
    // The argument is ignored and nothing is awaited, so the result is ready when the call
    // returns.
    QCoro::Task<QList<DiscoveredServer>> find(qint64) override
    {
        // The home server sits between the two satellites and has no state entry, so a view has to
        // pick boxes by role and not by position.
        QList<DiscoveredServer> found = {
            {QStringLiteral("Spare box"),
             QStringLiteral("https://10.0.0.9:8443"),
             {{QStringLiteral("role"), QStringLiteral("satellite")},
              {QStringLiteral("state"), QStringLiteral("unpaired")}}},
            {QStringLiteral("Home"),
             QStringLiteral("http://10.0.0.2:8080"),
             {{QStringLiteral("role"), QStringLiteral("home")}}},
            {QStringLiteral("Blue Box"),
             QStringLiteral("https://10.0.0.7:8443"),
             {{QStringLiteral("role"), QStringLiteral("satellite")},
              {QStringLiteral("state"), QStringLiteral("paired")}}},
        };
        co_return found;
    }
};

class TravelTestHooks : public QObject
{
    Q_OBJECT
public:
    // Without this, hooks destroyed in the middle of a case would leave the current registry
    // pointing at a deleted one.
    ~TravelTestHooks() override { stop(); }

    // A fresh trips world and a registry signed in as olive with this role
    // and these capabilities.
    Q_INVOKABLE void start(const QString& role, const QStringList& caps)
    {
        // Has to come first: with a registry still running, m_previous would be set below to this
        // object's own old registry, which the assignment to m_registry has just destroyed.
        stop();
        // Started at the first start() and kept from then on. The fixture path hangs on
        // OMBLA_SOURCE_DIR; with the variable unset it would begin at the root folder.
        if (!m_server)
            m_server = std::make_unique<TestServer>(
                QStringList{QStringLiteral("--fixture"),
                            qEnvironmentVariable("OMBLA_SOURCE_DIR") +
                                QStringLiteral("/tests/server/fixtures/trips.json")});
        m_server->reset();
        m_dir = std::make_unique<QTemporaryDir>();
        AppPrefs prefs;
        prefs.serverUrl = m_server->baseUrl();
        const QString base = m_server->baseUrl();
        // Both callbacks hold their own values and no pointer to the hooks, so the client can be
        // used without regard to this object's life.
        m_client = createServerClient(
            QStringLiteral("1.4.0; linux"), [base]() { return base; },
            []() -> std::optional<QString> { return QStringLiteral("tok-olive"); },
            QStringLiteral("Ombla/1.4.0 (linux)"), {});
        auto api = std::shared_ptr<OmblaApi>(std::make_shared<HttpOmblaApi>(m_client));
        auto trips = std::shared_ptr<TripsApi>(std::make_shared<HttpTripsApi>(m_client));
        // Auth is given as a factory and not as a value, so the registry makes the controller when
        // it needs one. The factory copies role and caps because the parameters are references
        // that end with start().
        m_registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(m_dir->path())),
            reg::overrideValue(prefsProvider, prefs),
            reg::overrideValue(apiProvider, api),
            reg::overrideValue(tripsApiProvider, trips),
            reg::overrideValue(
                serverDiscoveryProvider,
                std::shared_ptr<ServerDiscovery>(std::make_shared<TravelTestDiscovery>())),
            reg::overrideWith(authProvider,
                              std::function<std::unique_ptr<AuthController>()>([role, caps] {
                                  return std::make_unique<TravelTestAuth>(role, caps);
                              })),
        });
        // Read before setCurrent() replaces it, since stop() needs it to undo the switch.
        m_previous = reg::Registry::current();
        reg::Registry::setCurrent(m_registry.get());
    }
    Q_INVOKABLE void stop()
    {
        // Makes a second stop() do nothing; otherwise it would set m_previous again over whatever
        // registry had become current since.
        if (!m_registry)
            return;
        // The order matters: first nothing may find this registry as the current one, then it
        // goes, and last the client and the folder its providers were given. m_server is left
        // alone, so requests() can still be read afterwards.
        reg::Registry::setCurrent(m_previous);
        m_registry.reset();
        m_client.reset();
        m_dir.reset();
    }
    // A refreshed user record with another role.
    Q_INVOKABLE void setRole(const QString& role, const QStringList& caps)
    {
        // Changes the user on the running controller, so views see a role change within one
        // session and not a new sign-in. Without a registry the call does nothing.
        if (m_registry)
            m_registry->holder(authProvider).setUser(travelTestUser(role, caps));
    }
    Q_INVOKABLE QVariant requests(const QString& path)
    {
        // Before the first start() QML gets undefined.
        return m_server ? json::toVariant(m_server->requests(path)) : QVariant();
    }
    Q_INVOKABLE void control(const QString& method, const QString& path, const QVariant& body)
    {
        if (m_server)
            m_server->control(method.toLatin1(), path, json::fromVariant(body));
    }
    Q_INVOKABLE void next(const QVariant& rule)
    {
        if (m_server)
            m_server->next(json::fromVariant(rule));
    }
    // Records as the views get them.
    Q_INVOKABLE QVariant trip(const QVariant& json) const
    {
        // The value from QML is turned into JSON and then parsed by the model, so a case writes
        // the fields as the server would. The four builders below work the same way.
        return QVariant::fromValue(models::Trip::fromJson(json::fromVariant(json)));
    }
    Q_INVOKABLE QVariant member(const QVariant& json) const
    {
        return QVariant::fromValue(models::TripMember::fromJson(json::fromVariant(json)));
    }
    Q_INVOKABLE QVariant titleDetail(const QVariant& json) const
    {
        return QVariant::fromValue(models::TitleDetail::fromJson(json::fromVariant(json)));
    }
    Q_INVOKABLE QVariant episode(const QVariant& json) const
    {
        return QVariant::fromValue(models::EpisodeLite::fromJson(json::fromVariant(json)));
    }
    Q_INVOKABLE QVariant box(const QVariant& json) const
    {
        return QVariant::fromValue(models::PairedBox::fromJson(json::fromVariant(json)));
    }
    // An ISO time so many seconds ago.
    Q_INVOKABLE QString ago(int seconds) const
    {
        // At 12:00:00 UTC, ago(90) gives a time ending in 11:58:30Z. A negative number gives a
        // time ahead of now.
        return QDateTime::currentDateTimeUtc().addSecs(-seconds).toString(Qt::ISODate);
    }

private:
    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<http::HttpClient> m_client;
    std::unique_ptr<reg::Registry> m_registry;
    // Not owned, and stop() does not clear it, so it means something just while m_registry is set.
    reg::Registry* m_previous = nullptr;
};

// Registers the hooks as the singleton `TravelTestHooks` of `import OmblaTest`.
inline void registerTravelTestHooks()
{
    // Must run before a case's QML imports the module. The engine owns the object made here and
    // deletes it when it goes, which also runs stop().
    qmlRegisterSingletonType<TravelTestHooks>(
        "OmblaTest", 1, 0, "TravelTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new TravelTestHooks; });
}

} // namespace ombla::test
