#pragma once

// The session chat's state and read mark.

#include "api/models/chat_models.h"
#include "core/broadcast.h"
#include "registry/registry.h"
#include "services/sse_parser.h"

#include <QHash>

#include <functional>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

struct ChatState
{
    Q_GADGET
    Q_PROPERTY(QVariant sessionId READ qmlSessionId)
    Q_PROPERTY(QList<ombla::models::ChatMessage> messages MEMBER messages)
    Q_PROPERTY(bool unread MEMBER unread)
public:
    std::optional<QString> sessionId;
    QList<models::ChatMessage> messages;
    QHash<qint64, models::UserRef> typing;
    bool unread = false;

    QVariant qmlSessionId() const { return models::qmlOptional(sessionId); }
    bool operator==(const ChatState&) const = default;
};

class ChatController : public reg::StateHolder<ChatState>
{
    Q_OBJECT
public:
    ChatState build(reg::Ref& ref) override;
    // Whether the chat is open on screen; the player sets it.
    std::function<bool()> isOpen = []() { return false; };
    Q_INVOKABLE void markRead();
    void onLiveEvent(const LiveEvent& event);

private:
    QCoro::Task<void> loadHistory(QString sessionId);
    Broadcast<LiveEvent>::Subscription m_liveSub;
};
inline const reg::StateProvider<ChatController> chatProvider("chatProvider");

} // namespace ombla
