#pragma once

// Test-only hooks for the people page: the real test server with the demo's
// people world, a registry signed in as olive with the social capabilities,
// the virtual clock for the toast, and a second account (a scripted peer)
// that acts over HTTP with its own token.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/ombla_api.h"
#include "api/server_client.h"
#include "core/async.h"
#include "core/json.h"
#include "core/scheduler.h"
#include "integration/support/test_server.h"
#include "registry/registry.h"
#include "services/circles.h"
#include "services/people_list.h"
#include "state/paths_entries.h"

#include <QClipboard>
#include <QEventLoop>
#include <QGuiApplication>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>

#include <memory>

namespace ombla::test {

class PeopleTestAuth : public AuthController
{
public:
    explicit PeopleTestAuth(QStringList caps) : m_caps(std::move(caps)) {}
    AuthState build(reg::Ref&) override
    {
        AuthState s;
        s.token = QStringLiteral("tok-olive");
        models::User u;
        u.id = 1;
        u.username = QStringLiteral("olive");
        u.displayName = QStringLiteral("Olive");
        Json caps = Json::array();
        for (const QString& c : m_caps)
            caps.push_back(c.toStdString());
        u.raw["capabilities"] = caps;
        s.user = u;
        return s;
    }

private:
    QStringList m_caps;
};

class PeopleTestHooks : public QObject
{
    Q_OBJECT
public:
    ~PeopleTestHooks() override { stop(); }

    // A fresh server world with the demo's people (or the fixture's own
    // when `demo` is false) and a registry with those capabilities.
    Q_INVOKABLE void start(const QStringList& caps, bool demo = true)
    {
        stop();
        if (!m_server)
            m_server = std::make_unique<TestServer>();
        m_server->reset();
        if (demo)
            m_server->control("POST", QStringLiteral("social"), Json{{"seed", "demo"}});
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
            []() -> std::optional<QString> { return QStringLiteral("tok-olive"); },
            QStringLiteral("Ombla/1.4.0 (linux)"), {});
        auto api = std::shared_ptr<OmblaApi>(std::make_shared<HttpOmblaApi>(m_client));
        m_registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(m_dir->path())),
            reg::overrideValue(apiProvider, api),
            reg::overrideWith(authProvider,
                              std::function<std::unique_ptr<AuthController>()>(
                                  [caps] { return std::make_unique<PeopleTestAuth>(caps); })),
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
    // The app cannot reach the server any more.
    Q_INVOKABLE void goOffline() { m_base = QStringLiteral("http://127.0.0.1:1"); }
    // Recorded requests of a path as [{method, json, ...}].
    Q_INVOKABLE QVariant requests(const QString& path)
    {
        return m_server ? json::toVariant(m_server->requests(path)) : QVariant();
    }
    Q_INVOKABLE void control(const QString& method, const QString& path, const QVariant& body)
    {
        if (m_server)
            m_server->control(method.toLatin1(), path, json::fromVariant(body));
    }
    // The next answer to method and path is this status and message.
    Q_INVOKABLE void failNext(const QString& method, const QString& path, int status,
                              const QString& message)
    {
        Json body{{"error", "x"}};
        if (!message.isEmpty())
            body["message"] = message.toStdString();
        m_server->next(Json{{"method", method.toStdString()},
                            {"path", path.toStdString()},
                            {"status", status},
                            {"body", body}});
    }
    // Another account acts on the server with its own token: answers
    // {status, body}.
    Q_INVOKABLE QVariantMap peer(const QString& token, const QString& method, const QString& path,
                                 const QVariant& body)
    {
        QNetworkRequest request(QUrl(m_server->baseUrl() + path));
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const QByteArray bytes = body.isValid()
                                     ? QByteArray::fromStdString(json::fromVariant(body).dump())
                                     : QByteArray();
        QNetworkReply* reply = m_peer.sendCustomRequest(request, method.toLatin1(), bytes);
        // Bounded: the test server answers on loopback at once.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        const QByteArray answer = reply->readAll();
        reply->deleteLater();
        QVariant parsed;
        if (!answer.isEmpty()) {
            const Json j = Json::parse(answer.toStdString(), nullptr, false);
            if (!j.is_discarded())
                parsed = json::toVariant(j);
        }
        return {{QStringLiteral("status"), status}, {QStringLiteral("body"), parsed}};
    }
    // A people notice as a people event would raise it.
    Q_INVOKABLE void notice(const QString& text)
    {
        m_registry->holder(peopleNoticeProvider).raise(text);
    }
    Q_INVOKABLE void advance(int ms) { (*m_clock)->advance(ms); }
    Q_INVOKABLE QString clipboard() const { return QGuiApplication::clipboard()->text(); }
    // Every people list fetches again, as a people event makes them.
    Q_INVOKABLE void bump() { m_registry->holder(peopleVersionProvider).bump(); }
    // The circles list fetches again, as a circle event makes it.
    Q_INVOKABLE void refreshCircles()
    {
        detach(m_registry->holder(circlesProvider).refresh(), QStringLiteral("test"));
    }

private:
    std::unique_ptr<TestServer> m_server;
    QNetworkAccessManager m_peer;
    QTimer m_pump;
    QString m_base;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScopedVirtualScheduler> m_clock;
    std::shared_ptr<http::HttpClient> m_client;
    std::unique_ptr<reg::Registry> m_registry;
    reg::Registry* m_previous = nullptr;
};

inline void registerPeopleTestHooks()
{
    qmlRegisterSingletonType<PeopleTestHooks>(
        "OmblaTest", 1, 0, "PeopleTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new PeopleTestHooks; });
}

} // namespace ombla::test
