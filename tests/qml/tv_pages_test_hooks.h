#pragma once

// Test-only hooks for the TV pages: the real test server, couch profiles of
// its accounts on this device (tokens in memory, the first one signed in),
// a router of the cases' own, and the server's request record.

#include "account/auth_controller.h"
#include "core/json.h"
#include "core/json_file.h"
#include "core/prefs_store.h"
#include "core/token_store.h"
#include "integration/support/test_server.h"
#include "nav/router.h"
#include "nav/router_provider.h"
#include "registry/registry.h"
#include "services/live_channel.h"
#include "services/together/together_controller.h"
#include "state/paths_entries.h"
#include "state/window_control_entry.h"
#include "support/async_test.h"
#include "tv/profile_files.h"
#include "tv/profile_secrets.h"
#include "tv/profiles.h"
#include "tv/tv_input_pad.h"
#include "tv/tv_invites.h"
#include "tv/tv_mode.h"

#include <QEventLoop>
#include <QJSValue>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QObject>
#include <QQmlEngine>
#include <QTemporaryDir>
#include <QTimer>
#include <QVariant>

#include <memory>

namespace ombla::test {

// The test window stays as it is when TV mode starts.
class TvPagesWindow final : public WindowControl
{
public:
    QCoro::Task<void> setFullScreen(bool) override { co_return; }
    QCoro::Task<bool> isFullScreen() override { co_return false; }
};

class TvPagesTestHooks : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString location READ location NOTIFY moved)
public:
    ~TvPagesTestHooks() override { stop(); }

    // profiles: [{name: "olive", id: 1, token: true, pin: "1234"}], in file
    // order; the first with a token is signed in. caps: the capabilities the
    // accounts' server announces.
    Q_INVOKABLE void start(const QVariantList& profiles, const QStringList& caps = {})
    {
        stop();
        if (!m_server)
            m_server = std::make_unique<TestServer>();
        m_server->reset();
        // The accounts' server announces them too, so a refreshed user
        // keeps them.
        if (!caps.isEmpty()) {
            Json list = Json::array();
            for (const QString& c : caps)
                list.push_back(c.toStdString());
            m_server->control("POST", QStringLiteral("config"), Json{{"capabilities", list}});
        }
        m_dir = std::make_unique<QTemporaryDir>();
        const AppPaths paths(m_dir->path());
        const QString base = m_server->baseUrl();
        PrefsStore store(paths.prefsFile());
        AppPrefs prefs = store.load();
        prefs.serverUrl = base;
        prefs.deviceUid = QStringLiteral("tv-test");
        // Downloads stay in the case's folder: in the user's videos folder
        // another case, or a test run beside this one, finds them and
        // takes them for its own finished downloads.
        prefs.downloadDir = m_dir->filePath(QStringLiteral("videos"));
        store.save(prefs);

        Json capsJson = Json::array();
        for (const QString& c : caps)
            capsJson.push_back(c.toStdString());
        Json list = Json::array();
        QList<std::pair<QString, QString>> tokens;
        std::optional<std::pair<QString, Json>> first;
        bool primary = true;
        for (const QVariant& v : profiles) {
            const QVariantMap p = plain(v).toMap();
            const QString name = p.value(QStringLiteral("name")).toString();
            const qint64 id = p.value(QStringLiteral("id")).toLongLong();
            Json user{{"id", id},
                      {"username", name.toStdString()},
                      {"display_name", (name.left(1).toUpper() + name.mid(1)).toStdString()},
                      {"capabilities", capsJson}};
            const QString key = TvProfile::keyFor(id);
            list.push_back(Json{{"key", key.toStdString()},
                                {"server", base.toStdString()},
                                {"user", user},
                                {"device_uid", "tv-test"},
                                {"primary", primary}});
            primary = false;
            if (p.value(QStringLiteral("token")).toBool()) {
                const QString token = QStringLiteral("tok-") + name;
                tokens.push_back({profileAccountName(key, base), token});
                if (!first)
                    first = std::make_pair(token, user);
            }
        }
        if (!list.empty())
            JsonFile::writeSync(paths.profilesFile(), Json{{"profiles", list}});
        m_secrets = std::make_shared<MemoryProfileSecrets>();
        for (const auto& [name, token] : tokens)
            run(m_secrets->write(name, token));
        m_router = std::make_unique<Router>();
        QObject::connect(m_router.get(), &Router::changed, this, &TvPagesTestHooks::moved);
        m_registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, paths),
            reg::overrideValue(tokenStoreProvider,
                               std::shared_ptr<TokenStore>(std::make_shared<MemoryTokenStore>())),
            reg::overrideValue(profileSecretsProvider, std::shared_ptr<ProfileSecrets>(m_secrets)),
            reg::overrideValue(routerProvider, m_router.get()),
            reg::overrideValue(windowControlProvider,
                               std::shared_ptr<WindowControl>(std::make_shared<TvPagesWindow>())),
            // No controllers: the pages' cases drive the TV by its actions.
            reg::overrideValue(gamepadInputProvider, std::shared_ptr<GamepadSource>()),
        });
        m_previous = reg::Registry::current();
        reg::Registry::setCurrent(m_registry.get());
        if (first)
            run(m_registry->holder(authProvider).adopt(first->first, first->second));
        m_router->go(QStringLiteral("/tv"));
    }
    Q_INVOKABLE void stop()
    {
        if (!m_registry)
            return;
        m_live.reset();
        reg::Registry::setCurrent(m_previous);
        m_registry.reset();
        m_router.reset();
        m_secrets.reset();
        m_dir.reset();
    }
    // The server goes away, as when the network is gone; the next start
    // brings a new one.
    Q_INVOKABLE void stopServer() { m_server.reset(); }
    Q_INVOKABLE void setPin(const QString& key, const QString& pin)
    {
        m_registry->holder(profilesProvider).setPin(key, pin);
    }
    // TV mode on, as the shell's switch turns it on: a TV root in the
    // case's view starts its services.
    Q_INVOKABLE void enterTv() { run(m_registry->holder(tvModeProvider).enter()); }
    // The live channel of the signed-in account, as start-up opens it.
    Q_INVOKABLE void goLive() { m_live = startLiveChannel(*m_registry); }
    Q_INVOKABLE bool liveOpen() const
    {
        const auto channel = m_registry->read(liveChannelProvider);
        return channel && channel->isConnected();
    }
    // Whether the server still holds that token (its own record).
    Q_INVOKABLE bool serverHasToken(const QString& token)
    {
        const Json world = m_server->control("GET", QStringLiteral("world"), Json());
        for (const Json& t : json::member(world, "tokens")) {
            if (json::member(t, "token") == token.toStdString())
                return true;
        }
        return false;
    }
    Q_INVOKABLE void openTray() { m_registry->holder(tvInviteTrayProvider).open(); }
    Q_INVOKABLE bool trayOpen() const { return m_registry->read(tvInviteTrayProvider); }
    // The invitations of the other profiles, polled now.
    Q_INVOKABLE void refreshInvites() { run(m_registry->holder(tvInvitesProvider).refresh()); }
    Q_INVOKABLE int inviteCount() const
    {
        return int(m_registry->read(tvInviteEntriesProvider).size());
    }
    QString location() const { return m_router ? m_router->location() : QString(); }
    // The router, for a case that shows its pages in the app's navigator.
    // The hooks own it: the script engine must not collect it.
    Q_INVOKABLE QObject* router() const
    {
        if (m_router)
            QQmlEngine::setObjectOwnership(m_router.get(), QQmlEngine::CppOwnership);
        return m_router.get();
    }
    Q_INVOKABLE QString signedInAs() const
    {
        const AuthState s = m_registry->read(authProvider);
        return s.user ? s.user->username : QString();
    }
    Q_INVOKABLE QStringList couch() const { return m_registry->read(profilesProvider).couch; }
    Q_INVOKABLE void seat(const QStringList& keys)
    {
        m_registry->holder(profilesProvider).setCouch(keys);
    }
    // A session snapshot as the live channel would bring it.
    Q_INVOKABLE void applyTogether(const QVariant& session)
    {
        m_registry->holder(togetherProvider)
            .applySession(models::TogetherSession::fromJson(json::fromVariant(plain(session))));
    }
    Q_INVOKABLE int requestCount(const QString& method, const QString& path)
    {
        int n = 0;
        for (const Json& r : m_server->requests(path))
            n += json::member(r, "method") == method.toStdString() ? 1 : 0;
        return n;
    }
    // A control of the test server, as the cases of other pages use it.
    Q_INVOKABLE QVariant control(const QString& method, const QString& path, const QVariant& body)
    {
        return json::toVariant(
            m_server->control(method.toLatin1(), path, json::fromVariant(plain(body))));
    }

    // Another account acts on the server with its own token; the status.
    Q_INVOKABLE int peer(const QString& token, const QString& method, const QString& path,
                         const QVariant& body)
    {
        QNetworkRequest request(QUrl(m_server->baseUrl() + path));
        request.setRawHeader("Authorization", "Bearer " + token.toUtf8());
        request.setHeader(QNetworkRequest::ContentTypeHeader, QStringLiteral("application/json"));
        const QByteArray bytes = QByteArray::fromStdString(json::fromVariant(plain(body)).dump());
        QNetworkReply* reply = m_peer.sendCustomRequest(request, method.toLatin1(), bytes);
        // Bounded: the test server answers on loopback at once.
        QEventLoop loop;
        QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
        QTimer::singleShot(10000, &loop, &QEventLoop::quit);
        loop.exec();
        const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        reply->deleteLater();
        return status;
    }

Q_SIGNALS:
    void moved();

private:
    static QVariant plain(const QVariant& v)
    {
        return v.canConvert<QJSValue>() ? v.value<QJSValue>().toVariant() : v;
    }
    std::unique_ptr<TestServer> m_server;
    QNetworkAccessManager m_peer;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::shared_ptr<MemoryProfileSecrets> m_secrets;
    std::unique_ptr<Router> m_router;
    std::unique_ptr<reg::Registry> m_registry;
    reg::Registry* m_previous = nullptr;
    reg::Subscription m_live;
};

inline void registerTvPagesTestHooks()
{
    qmlRegisterSingletonType<TvPagesTestHooks>(
        "OmblaTest", 1, 0, "TvPagesTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new TvPagesTestHooks; });
}

} // namespace ombla::test
