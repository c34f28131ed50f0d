#pragma once

// Test-only hooks for the recap story, the home banner and the scrapbook: the real test
// server with named recap fixtures, a registry signed in as one of its
// users with the capabilities a test asks for, and the virtual clock (with
// the wall date a test sets) that the story's timelines run on.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/ombla_api.h"
#include "api/server_client.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "integration/support/test_server.h"
#include "registry/registry.h"
#include "services/circles.h"
#include "state/paths_entries.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QKeyEvent>
#include <QObject>
#include <QQmlEngine>
#include <QQuickItem>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>

#include <memory>

namespace ombla::test {

class RecapTestAuth : public AuthController
{
public:
    RecapTestAuth(QString token, models::User user)
        : m_token(std::move(token)), m_user(std::move(user))
    {}
    AuthState build(reg::Ref&) override
    {
        AuthState s;
        s.token = m_token;
        s.user = m_user;
        return s;
    }

private:
    QString m_token;
    models::User m_user;
};

class RecapTestHooks : public QObject
{
    Q_OBJECT
public:
    RecapTestHooks()
    {
        m_pump.setInterval(5);
        QObject::connect(&m_pump, &QTimer::timeout, this, [this]() {
            if (m_clock)
                (*m_clock)->runDue();
        });
    }
    ~RecapTestHooks() override { stop(); }

    // A fresh server world whose recaps are the named fixtures by year
    // ({"2028": "full"}), and a registry signed in as `user` ("olive" the
    // owner, "ada" the admin, "sam" a member) with these capabilities; the
    // wall clock starts at `wallMs` (0: now).
    Q_INVOKABLE void start(const QVariantMap& years, const QString& user, const QStringList& caps,
                           double wallMs = 0)
    {
        stop();
        if (!m_server)
            m_server = std::make_unique<TestServer>();
        m_server->reset();
        setRecaps(years);
        m_base = m_server->baseUrl();
        m_dir = std::make_unique<QTemporaryDir>();
        m_clock = std::make_unique<ScopedVirtualScheduler>(
            wallMs > 0 ? qint64(wallMs) : QDateTime::currentMSecsSinceEpoch());
        // Work queued for now runs as the event loop turns; time itself
        // moves only when the test advances it.
        m_pump.start();
        struct Known
        {
            const char* name;
            qint64 id;
            const char* display;
            const char* role;
        };
        const Known known[] = {{"olive", 1, "Olive", "owner"},
                               {"ada", 2, "Ada", "admin"},
                               {"sam", 3, "Sam", "member"}};
        models::User u;
        for (const Known& k : known) {
            if (user == QLatin1String(k.name)) {
                u.id = k.id;
                u.username = QString::fromLatin1(k.name);
                u.displayName = QString::fromLatin1(k.display);
                u.role = QString::fromLatin1(k.role);
            }
        }
        Json capList = Json::array();
        for (const QString& c : caps)
            capList.push_back(c.toStdString());
        u.raw["capabilities"] = capList;
        const QString token = QStringLiteral("tok-") + user;
        m_client = createServerClient(
            QStringLiteral("1.4.0; linux"), [this]() { return m_base; },
            [token]() -> std::optional<QString> { return token; },
            QStringLiteral("Ombla/1.4.0 (linux)"), {});
        auto api = std::shared_ptr<OmblaApi>(std::make_shared<HttpOmblaApi>(m_client));
        m_registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(m_dir->path())),
            reg::overrideValue(apiProvider, api),
            reg::overrideWith(authProvider,
                              std::function<std::unique_ptr<AuthController>()>([token, u] {
                                  return std::make_unique<RecapTestAuth>(token, u);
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
        m_pump.stop();
        m_registry.reset();
        m_client.reset();
        m_clock.reset();
        m_dir.reset();
    }
    // The world's recaps from now on: named fixtures by year.
    Q_INVOKABLE void setRecaps(const QVariantMap& years)
    {
        m_server->control("POST", QStringLiteral("recaps"),
                          Json{{"years", json::fromVariant(years)}});
    }
    Q_INVOKABLE void setRecapList(const QVariantList& recaps)
    {
        m_server->control("POST", QStringLiteral("recaps"),
                          Json{{"recaps", json::fromVariant(recaps)}});
    }
    // The world's keepsakes: the body of POST /__test/keepsakes.
    Q_INVOKABLE void setKeepsakes(const QVariantMap& body)
    {
        m_server->control("POST", QStringLiteral("keepsakes"), json::fromVariant(body));
    }
    Q_INVOKABLE void advance(int ms) { (*m_clock)->advance(ms); }
    Q_INVOKABLE bool wholeServer() const
    {
        return m_registry && m_registry->read(wholeServerProvider);
    }
    // Recorded requests of a path as [{method, query, ...}].
    Q_INVOKABLE QVariant requests(const QString& path)
    {
        return m_server ? json::toVariant(m_server->requests(path)) : QVariant();
    }
    // A key held down: the press the keyboard repeats while it stays down.
    Q_INVOKABLE void repeatKey(QQuickItem* item, int key)
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, QString(), true);
        QCoreApplication::sendEvent(item->window(), &press);
    }

private:
    std::unique_ptr<TestServer> m_server;
    QTimer m_pump;
    QString m_base;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScopedVirtualScheduler> m_clock;
    std::shared_ptr<http::HttpClient> m_client;
    std::unique_ptr<reg::Registry> m_registry;
    reg::Registry* m_previous = nullptr;
};

inline void registerRecapTestHooks()
{
    qmlRegisterSingletonType<RecapTestHooks>(
        "OmblaTest", 1, 0, "RecapTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new RecapTestHooks; });
}

} // namespace ombla::test
