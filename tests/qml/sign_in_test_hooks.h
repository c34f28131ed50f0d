/*
 * Builds sign-in pages whose preferences and servers exist only in memory. page() packs both into
 * a shared World, hands it to the new page through its seams and makes it the current one. Each
 * probe the page starts runs answer(), which records the address and waits on a Gate until
 * release() names that address. release() may come before or after the probe, as released
 * addresses are remembered until the next page() call. savedUrl() and savedRecents() read back
 * what the latest page stored.
 */
#pragma once

// Test-only sign-in pages for the QML tests: preferences in memory and
// servers that answer only when the test releases them, so a test decides
// exactly when each probe ends.

#include "api/api_exception.h"
#include "ui/signin/sign_in_look.h"
#include "ui/signin/sign_in_page.h"

#include <QObject>
#include <QQmlEngine>
#include <QSet>
#include <QStringList>
#include <QVariantMap>

#include <qcoro/qcorotask.h>

#include <coroutine>
#include <vector>

#include <map>
#include <memory>

namespace ombla::test {

class SignInTestHooks : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringList fetched READ fetched NOTIFY fetchedChanged)
    Q_PROPERTY(QString defaultUrl READ defaultUrl CONSTANT)
public:
    // The server of a world: what it says once released.
    struct Server
    {
        int status = 0; // 0: answers with facts; -1: no answer; else that status
        bool setupNeeded = false;
        bool accessRequests = false;
    };
    // Shared by pointer between the hooks, the page's seams and each waiting answer(), so it lives
    // as long as one of them still holds it.
    struct World
    {
        AppPrefs prefs;
        std::map<QString, Server> servers;
    };

    QStringList fetched() const { return m_fetched; }
    QString defaultUrl() const { return QString::fromLatin1(kDefaultServerUrl); }

    // A page over saved preferences {serverUrl, recents: [{url, name, icon}]}
    // and servers {url: {status, setupNeeded, accessRequests}}; it lives as
    // long as `owner`.
    Q_INVOKABLE ombla::SignInPage* page(QObject* owner, const QVariantMap& saved,
                                        const QVariantMap& servers)
    {
        auto world = std::make_shared<World>();
        if (saved.contains(QStringLiteral("serverUrl")))
            world->prefs.serverUrl = saved.value(QStringLiteral("serverUrl")).toString();
        for (const auto& v : saved.value(QStringLiteral("recents")).toList()) {
            const auto m = v.toMap();
            RecentServer r{m.value(QStringLiteral("url")).toString(),
                           m.value(QStringLiteral("name")).toString(), std::nullopt};
            if (m.contains(QStringLiteral("icon")))
                r.icon = m.value(QStringLiteral("icon")).toString();
            world->prefs.recentServers << r;
        }
        for (auto it = servers.begin(); it != servers.end(); ++it) {
            const auto m = it.value().toMap();
            // Keys left out convert to 0 and false, so an empty map describes a server that
            // answers with facts and needs no setup.
            world->servers[it.key()] = Server{m.value(QStringLiteral("status")).toInt(),
                                              m.value(QStringLiteral("setupNeeded")).toBool(),
                                              m.value(QStringLiteral("accessRequests")).toBool()};
        }
        // The bookkeeping restarts with each page: addresses released for an earlier page are held
        // again, and release() no longer reaches probes still waiting from that page.
        m_world = world;
        m_fetched.clear();
        m_released.clear();
        m_gates.clear();
        Q_EMIT fetchedChanged();

        SignInPageSeams s;
        s.prefs = [world]() { return world->prefs; };
        s.updatePrefs = [world](const std::function<AppPrefs(const AppPrefs&)>& change) {
            world->prefs = change(world->prefs);
        };
        QPointer<SignInTestHooks> self(this);
        s.fetch = [self, world](QString url) { return answer(self, world, std::move(url)); };
        return new SignInPage(s, owner);
    }

    // Lets the probes of that address end, now and later.
    Q_INVOKABLE void release(const QString& url)
    {
        m_released.insert(url);
        // The gates leave the map before a coroutine resumes, because resumed code may call back
        // into this object and change m_gates during the loop.
        auto gates = std::move(m_gates[url]);
        m_gates.erase(url);
        for (const auto& g : gates) {
            g->open = true;
            // The waiter is empty if the probe has not suspended yet; the open flag alone then
            // lets it through. Taking the handle out keeps it from being resumed twice.
            if (auto h = std::exchange(g->waiter, {}))
                h.resume();
        }
    }
    // What the platform says about reduced motion, from now on.
    Q_INVOKABLE void setReduceMotion(bool on)
    {
        setReduceMotionSource([on]() { return on; });
    }
    // What the page saved as the server address.
    Q_INVOKABLE QString savedUrl() const { return m_world ? m_world->prefs.serverUrl : QString(); }
    Q_INVOKABLE int savedRecents() const
    {
        return m_world ? int(m_world->prefs.recentServers.size()) : 0;
    }

Q_SIGNALS:
    void fetchedChanged();

private:
    struct Gate
    {
        bool open = false;
        std::coroutine_handle<> waiter;
    };
    struct GateWait
    {
        std::shared_ptr<Gate> gate;
        bool await_ready() const { return gate->open; }
        void await_suspend(std::coroutine_handle<> h) { gate->waiter = h; }
        void await_resume() const {}
    };

    // A static coroutine that owns its copies of the pointer, the world and the address. After the
    // wait it uses only the world and the address, so the hooks object may be gone by then.
    static QCoro::Task<ServerFacts> answer(QPointer<SignInTestHooks> self,
                                           std::shared_ptr<World> world, QString url)
    {
        auto gate = std::make_shared<Gate>();
        self->m_fetched << url;
        if (self->m_released.contains(url))
            gate->open = true;
        else
            self->m_gates[url].push_back(gate);
        // Emitted after the gate is stored, so a handler that calls release() at once finds it;
        // the gate is then open and co_await does not suspend.
        Q_EMIT self->fetchedChanged();
        GateWait wait{gate};
        co_await wait;
        const auto it = world->servers.find(url);
        if (it == world->servers.end() || it->second.status != 0) {
            // An address without an entry counts as -1. So -1 throws without a status, while 503
            // throws with status 503.
            const int status = it == world->servers.end() ? -1 : it->second.status;
            throw ApiException(status > 0 ? std::optional<int>(status) : std::nullopt,
                               QStringLiteral("x"), QStringLiteral("failed"));
        }
        ServerFacts f;
        f.info.name = QStringLiteral("Home of ") + url;
        f.info.setupNeeded = it->second.setupNeeded;
        f.info.accessRequests = it->second.accessRequests;
        co_return f;
    }

    std::map<QString, std::vector<std::shared_ptr<Gate>>> m_gates;
    std::shared_ptr<World> m_world;
    QStringList m_fetched;
    QSet<QString> m_released;
};

inline void registerSignInTestHooks()
{
    qmlRegisterSingletonType<SignInTestHooks>(
        "OmblaTest", 1, 0, "SignInTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new SignInTestHooks; });
}

} // namespace ombla::test
