#pragma once

// The chat's server side for the state and view tests: the scripted
// together API with sending and typing, and sends that can be held until
// the test lets them go.

#include "services/together/packs_entries.h"
#include "together_rig.h"

#include <QFuture>
#include <QPromise>

#include <qcoro/qcorofuture.h>

namespace ombla::test {

// Sends wait here while held.
class SendGate
{
public:
    bool held() const { return m_promise != nullptr; }
    void hold()
    {
        if (m_promise)
            return;
        m_promise = std::make_unique<QPromise<void>>();
        m_promise->start();
        m_future = m_promise->future();
    }
    QFuture<void> future() const { return m_future; }
    void release()
    {
        if (!m_promise)
            return;
        m_promise->finish();
        m_promise.reset();
    }

private:
    std::unique_ptr<QPromise<void>> m_promise;
    QFuture<void> m_future;
};

class ChatApi : public FakeTogetherApi
{
public:
    std::shared_ptr<SendGate> gate = std::make_shared<SendGate>();
    // With none scripted, a send answers the stored message as a server would.
    qint64 me = kMe;
    int nextId = 1;

    QCoro::Task<models::ChatMessage> togetherChatSend(QString id, QString text) override
    {
        if (script["chat_send"].empty()) {
            Json m{{"id", "sent-" + std::to_string(nextId++)},
                   {"session_id", id.toStdString()},
                   {"text", text.toStdString()},
                   {"user", Json{{"id", me}, {"display_name", "Me"}}}};
            queue("chat_send", TogetherAnswer{m});
        }
        return sent(
            gate, next("chat_send", Json{{"id", id.toStdString()}, {"text", text.toStdString()}}));
    }
    static QCoro::Task<models::ChatMessage> sent(std::shared_ptr<SendGate> gate, TogetherAnswer s)
    {
        if (gate->held())
            co_await gate->future();
        const Json b = co_await body(std::move(s));
        co_return models::ChatMessage::fromJson(b);
    }
    QCoro::Task<void> togetherTyping(QString id) override
    {
        return none(next("typing", Json{{"id", id.toStdString()}}));
    }
};

// A fixed catalogue in place of the server's.
class FixedPacks : public PacksNotifier
{
public:
    explicit FixedPacks(models::PacksCatalog c) : m_catalog(std::move(c)) {}
    models::PacksCatalog build(reg::Ref&) override { return m_catalog; }
    void set(models::PacksCatalog c) { setState(std::move(c)); }

private:
    models::PacksCatalog m_catalog;
};

inline models::PacksCatalog serverPackWith(const QStringList& codes)
{
    models::PacksCatalog c;
    models::Pack p;
    p.id = QStringLiteral("p1");
    p.name = QStringLiteral("Ours");
    for (const QString& code : codes) {
        models::PackItem i;
        i.id = QStringLiteral("i-") + code;
        i.name = code;
        i.shortcode = code;
        i.url = QStringLiteral("/packs/") + code + QStringLiteral(".png");
        p.items.push_back(i);
    }
    c.emoji.push_back(p);
    return c;
}

} // namespace ombla::test
