#pragma once

// Test-only hooks for the phone layout against the real test server: two
// devices of olive's account through its relay, a TV ("Den TV") whose
// remote receiver runs as in TV mode and a phone ("Pocket") whose registry
// is the views'. The TV's moves go to the focus of the window the case
// hands over as the TV's screen; its typed text and player calls are kept
// for the case to read. Everything runs on the real clock, so the case
// waits on states with bounded tries.

#include "account/api_entries.h"
#include "api/ombla_api.h"
#include "companion/companion_start.h"
#include "core/json.h"
#include "integration/support/test_server.h"
#include "support/relay_client.h"
#include "tv/tv_remote.h"

#include <QJSValue>
#include <QObject>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>
#include <QVariant>

#include <memory>

namespace ombla::test {

class PhoneRelayHooks : public QObject
{
    Q_OBJECT
public:
    ~PhoneRelayHooks() override { stop(); }

    // A fresh server world and both devices signed in with their live
    // channels open; false when either did not come up in time.
    Q_INVOKABLE bool start(QQuickItem* tvScreen)
    {
        stop();
        if (!m_server)
            m_server = std::make_unique<TestServer>();
        m_server->reset();
        offerRemote(*m_server);
        m_previous = reg::Registry::current();
        m_tvScreen = tvScreen;
        m_tv = std::make_unique<RelayClient>(*m_server, QStringLiteral("Den TV"));
        m_phone = std::make_unique<RelayClient>(*m_server, QStringLiteral("Pocket"));
        if (!m_tv->open() || !m_phone->open())
            return false;
        m_receiver = m_tv->registry().read(tvRemoteProvider);
        // The TV root's sink: the open player takes everything, else the
        // moves go to the screen's focus.
        m_receiver->start([this](TvAction a) {
            m_actions << tvAction::name(a);
            dispatchTvAction(a, {}, {}, m_tv->registry().read(tvPlayerProvider).get(),
                             m_tvScreen ? m_tvScreen->window() : nullptr);
        });
        m_tv->registry()
            .holder(tvTextTargetProvider)
            .set(TvTextReceiver{[this](const QString& t) { m_typed << t; }, this});
        m_companion = startCompanionCommands(m_tv->registry());
        reg::Registry::setCurrent(&m_phone->registry());
        return true;
    }
    Q_INVOKABLE void stop()
    {
        if (!m_tv)
            return;
        m_companion = {};
        m_receiver.reset();
        m_phone.reset();
        m_tv.reset();
        m_bridge.reset();
        m_actions.clear();
        m_typed.clear();
        reg::Registry::setCurrent(m_previous);
    }

    // The pairing code the TV shows.
    Q_INVOKABLE QString code()
    {
        return run(m_tv->registry().read(tvApiProvider)->remoteCode()).code;
    }
    Q_INVOKABLE QStringList tvActions() const { return m_actions; }
    Q_INVOKABLE QStringList tvTyped() const { return m_typed; }
    // A player opens on the TV (its calls are kept), or closes.
    Q_INVOKABLE void tvPlayer(bool open)
    {
        m_bridge = open ? std::make_shared<RecordingTvBridge>() : nullptr;
        m_tv->registry().holder(tvPlayerProvider).set(m_bridge);
    }
    Q_INVOKABLE QStringList tvPlayerCalls() const
    {
        return m_bridge ? m_bridge->log : QStringList{};
    }
    // The TV's heartbeat with this now_playing (null: nothing plays).
    Q_INVOKABLE void tvHeartbeat(const QVariant& nowPlaying)
    {
        run(m_tv->registry()
                .read(apiProvider)
                ->heartbeat(Json{{"app_version", "1.4.0"},
                                 {"now_playing", json::fromVariant(plain(nowPlaying))}}));
    }
    // The TV's live stream closes; tvOnline() turns false once the server
    // counts it gone.
    Q_INVOKABLE void tvOffline() { m_tv->goOffline(); }
    Q_INVOKABLE bool tvOnline() { return _tvDevice()["online"] == true; }
    Q_INVOKABLE qint64 tvDeviceId() { return _tvDevice().value("device_id", qint64(0)); }
    // A watch-together session of olive's on the TV's film (title 1) that
    // gus (no display name) has joined, with `lines` earlier chat lines of
    // his; its id.
    Q_INVOKABLE QString together(int lines)
    {
        const Json s = m_server->control("POST", QStringLiteral("together/session"),
                                         Json{{"host", "olive"},
                                              {"title_id", 1},
                                              {"participants", {{{"user", "gus"}}}},
                                              {"status", "playing"}});
        const QString id = json::qstr(s.value("id", std::string()));
        m_server->control("POST", QStringLiteral("together/chat"),
                          Json{{"session_id", json::str(id)}, {"user", "gus"}, {"count", lines}});
        return id;
    }
    // A chat line olive sends from the TV.
    Q_INVOKABLE void tvChat(const QString& session, const QString& text)
    {
        run(m_tv->registry().read(apiProvider)->togetherChatSend(session, text));
    }

private:
    Json _tvDevice()
    {
        const Json remote = m_server->control("GET", QStringLiteral("remote"));
        for (const Json& d : remote["devices"])
            if (d["name"] == "Den TV")
                return d;
        return Json::object();
    }
    static QVariant plain(const QVariant& v)
    {
        return v.canConvert<QJSValue>() ? v.value<QJSValue>().toVariant() : v;
    }

    std::unique_ptr<TestServer> m_server;
    std::unique_ptr<RelayClient> m_tv;
    std::unique_ptr<RelayClient> m_phone;
    std::shared_ptr<TvRemote> m_receiver;
    std::shared_ptr<RecordingTvBridge> m_bridge;
    std::shared_ptr<void> m_companion;
    QPointer<QQuickItem> m_tvScreen;
    QStringList m_actions;
    QStringList m_typed;
    reg::Registry* m_previous = nullptr;
};

inline void registerPhoneRelayHooks()
{
    qmlRegisterSingletonType<PhoneRelayHooks>(
        "OmblaTest", 1, 0, "PhoneRelayHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new PhoneRelayHooks; });
}

} // namespace ombla::test
