/*
 * Runs the real chat provider for QML tests against a scripted API and hand-fed live events. The
 * start() call builds the rig, joins session "A" and only then reads the chat provider, so the
 * chat is built with its session in place. Incoming messages enter through the live channel's
 * event stream, while outgoing ones land in the scripted API, which records calls and plays queued
 * failures. A real timer runs work that is already due, but virtual time moves only through
 * advance().
 */
#pragma once

// Test-only hooks for the chat views: a registry of their own with a
// scripted chat server, a session "A" of Ana (2), Bob (3) and the signed-in
// user (7), the built-in pack emoji and optionally a server pack.

#include "registry/registry.h"
#include "services/together/together_chat.h"
#include "ui/chat/recent_emoji.h"
#include "unit/together/chat_rig.h"

#include <QJSValue>
#include <QJsonDocument>
#include <QObject>
#include <QQmlEngine>
#include <QTimer>

#include <memory>

namespace ombla::test {

class ChatTestHooks : public QObject
{
    Q_OBJECT
public:
    ChatTestHooks()
    {
        // Connected once here, not in start(), so restarting does not stack up connections and
        // pump several times per tick.
        QObject::connect(&m_pump, &QTimer::timeout, this, [this]() {
            if (m_rig)
                m_rig->clock->runDue();
        });
    }
    ~ChatTestHooks() override { stop(); }

    // The chat's timers run on a virtual clock that advance() steps; due
    // work (the registry's flushes, answers) is pumped every few ms.
    Q_INVOKABLE void start(bool serverPack = false)
    {
        stop();
        // Kept here as well as in the registry, so the test can script answers and inspect calls
        // on the very object the chat uses.
        m_api = std::make_shared<ChatApi>();
        const models::PacksCatalog catalog =
            serverPack ? serverPackWith({QStringLiteral("party_parrot")}) : models::PacksCatalog{};
        m_rig = std::make_unique<TogetherRig>(std::vector<reg::Override>{
            reg::overrideValue(serviceApiProvider, std::shared_ptr<OmblaApi>(m_api)),
            reg::overrideWith(packsProvider,
                              std::function<std::unique_ptr<PacksNotifier>()>(
                                  [catalog] { return std::make_unique<FixedPacks>(catalog); })),
        });
        Json session = sessionJson("A", 1, "joined", "playing");
        // Bob has to be added before the session is applied, as applySession() gets the finished
        // document.
        session["participants"].push_back(participantJson(3, "joined", false, "Bob"));
        m_rig->together().applySession(sessionOf(session));
        m_previous = reg::Registry::current();
        reg::Registry::setCurrent(m_rig->registry.get());
        // Builds the chat now instead of when a view first asks, so live events sent straight
        // after start() have a listener. The runDue() below then runs what building it queued.
        m_rig->registry->read(chatProvider);
        m_rig->clock->runDue();
        m_pump.start(5);
    }
    Q_INVOKABLE void stop()
    {
        if (!m_rig)
            return;
        // The pump stops before the rig goes, and the old registry is current again before the
        // rig's own is destroyed.
        m_pump.stop();
        reg::Registry::setCurrent(m_previous);
        m_rig.reset();
        m_api.reset();
    }
    Q_INVOKABLE void advance(int ms)
    {
        if (m_rig)
            m_rig->clock->advance(ms);
    }
    Q_INVOKABLE void live(const QString& type, const QVariant& data)
    {
        // An object literal from QML can arrive wrapped in a QJSValue, which QJsonDocument does
        // not convert, so it is unwrapped first. The map from say() passes through unchanged.
        const QVariant plain =
            data.canConvert<QJSValue>() ? data.value<QJSValue>().toVariant() : data;
        m_rig->channel->events().add(LiveEvent{
            type,
            Json::parse(
                QJsonDocument::fromVariant(plain).toJson(QJsonDocument::Compact).toStdString())});
    }
    // A live message of user `from` in session A.
    Q_INVOKABLE void say(const QString& id, int from, const QString& text)
    {
        // Indexed by user id: 2 is Ana and 3 is Bob, while 4 and above, such as the signed-in 7,
        // become "Me". All messages share one created_at, so tests tell them apart by id.
        static const char* names[] = {"", "", "Ana", "Bob"};
        live(QStringLiteral("chat"),
             QVariantMap{{"id", id},
                         {"session_id", "A"},
                         {"text", text},
                         {"created_at", "2026-01-02T13:07:00Z"},
                         {"user", QVariantMap{{"id", from},
                                              {"display_name", from < 4 ? names[from] : "Me"}}}});
    }
    Q_INVOKABLE int count(const QString& op) const
    {
        return m_api ? m_api->count(op.toStdString()) : 0;
    }
    Q_INVOKABLE QString lastSent() const
    {
        // Searches from the newest call back, so other calls made since the last send are skipped.
        // Nothing sent gives an empty string.
        for (auto it = m_api->calls.rbegin(); it != m_api->calls.rend(); ++it)
            if (it->op == "chat_send")
                return QString::fromStdString(it->args["text"].get<std::string>());
        return {};
    }
    // 0: no answer from the server at all.
    Q_INVOKABLE void failNextSend(int status)
    {
        // Status 503 queues an exception carrying 503, while 0 queues one with no status.
        m_api->queue("chat_send",
                     answerFailing(ApiException(status ? std::optional<int>(status) : std::nullopt,
                                                QStringLiteral("x"), QStringLiteral("x"))));
    }
    Q_INVOKABLE void holdSends() { m_api->gate->hold(); }
    Q_INVOKABLE void releaseSends() { m_api->gate->release(); }
    Q_INVOKABLE int messageCount() const
    {
        return int(m_rig->registry->holder(chatProvider).state().messages.size());
    }
    Q_INVOKABLE void usedEmoji(const QString& text)
    {
        m_rig->registry->holder(recentEmojiProvider).used(text);
    }
    Q_INVOKABLE void setServerPack(bool on)
    {
        // The cast holds because start() overrides packsProvider with FixedPacks.
        auto& packs = static_cast<FixedPacks&>(m_rig->registry->holder(packsProvider));
        packs.set(on ? serverPackWith({QStringLiteral("party_parrot")}) : models::PacksCatalog{});
    }
    // Gadget messages for the bubbles: [{id, from, text}].
    Q_INVOKABLE QVariant messages(const QVariantList& list) const
    {
        // Built directly, without the registry. The name defaults to "Ana" whatever the id, so a
        // message from 3 needs its own name to show as Bob.
        QList<models::ChatMessage> out;
        for (const QVariant& v : list) {
            const QVariantMap m = v.toMap();
            models::ChatMessage c;
            c.id = m["id"].toString();
            c.sessionId = QStringLiteral("A");
            c.user.id = m["from"].toLongLong();
            c.user.displayName = m.value("name", QStringLiteral("Ana")).toString();
            c.text = m["text"].toString();
            out.push_back(c);
        }
        return QVariant::fromValue(out);
    }

private:
    std::shared_ptr<ChatApi> m_api;
    std::unique_ptr<TogetherRig> m_rig;
    QTimer m_pump;
    reg::Registry* m_previous = nullptr;
};

inline void registerChatTestHooks()
{
    qmlRegisterSingletonType<ChatTestHooks>(
        "OmblaTest", 1, 0, "ChatTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new ChatTestHooks; });
}

} // namespace ombla::test
