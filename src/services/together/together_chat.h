#pragma once

// The session chat as every chat view sees it: the current session's
// messages, who of the others is typing, and the unread mark.

#include "api/models/chat_models.h"
#include "core/broadcast.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "services/sse_parser.h"

#include <QVariant>

#include <functional>
#include <map>
#include <optional>

#include <qcoro/qcoroqmltask.h>
#include <qcoro/qcorotask.h>

namespace ombla {

struct ChatState
{
    Q_GADGET
    Q_PROPERTY(QVariant sessionId READ qmlSessionId)
    Q_PROPERTY(QList<ombla::models::ChatMessage> messages MEMBER messages)
    Q_PROPERTY(QList<ombla::models::UserRef> typing MEMBER typing)
    Q_PROPERTY(bool unread MEMBER unread)
public:
    std::optional<QString> sessionId;
    // Arrival order, the newest last; never more than kMaxMessages.
    QList<models::ChatMessage> messages;
    // The others typing now, one per user id, in the order they began.
    QList<models::UserRef> typing;
    bool unread = false;

    QVariant qmlSessionId() const { return models::qmlOptional(sessionId); }
    bool operator==(const ChatState&) const = default;
};

class ChatController : public reg::StateHolder<ChatState>
{
    Q_OBJECT
public:
    static constexpr int kMaxMessages = 200;
    static constexpr int kMaxUnits = 500;
    static constexpr qint64 kTypingMarkMs = 4500;
    static constexpr qint64 kTypingSignalMs = 3000;

    ChatState build(reg::Ref& ref) override;
    // Whether the user can see the chat now; the player installs its own.
    std::function<bool()> isChatVisible = []() { return false; };
    Q_INVOKABLE void markRead();
    // None when sent or when there was nothing to send, else the sentence
    // for the composer. Failures other than the server's are passed on.
    QCoro::Task<std::optional<QString>> send(QString text);
    // send() for the views: resolves with null or the sentence.
    Q_INVOKABLE QCoro::QmlTask sendText(const QString& text);
    // Every edit of a composer; tells the server at most once per 3 s.
    Q_INVOKABLE void typed();
    void onLiveEvent(const LiveEvent& event);

private:
    void switchTo(std::optional<QString> sessionId);
    QCoro::Task<void> loadHistory(QString sessionId, quint64 generation);
    QCoro::Task<void> signalTyping(QString sessionId);
    void addMessage(const models::ChatMessage& message);
    void markTyping(qint64 userId);
    void dropTyping(ChatState& next, qint64 userId);
    std::optional<qint64> myId();

    Broadcast<LiveEvent>::Subscription m_liveSub;
    std::map<qint64, Timer> m_typingTimers;
    Timer m_historyKick;
    // On the monotonic clock, so a wall-clock step back cannot silence it.
    std::optional<qint64> m_lastTypedMs;
    // Bumped by every switch and rebuild; a history answer of an older one
    // is dropped even when the same session came back meanwhile.
    quint64 m_generation = 0;
};
extern const reg::StateProvider<ChatController> chatProvider;

// The last kMaxMessages of a list.
void trimChat(QList<models::ChatMessage>& messages);

} // namespace ombla
