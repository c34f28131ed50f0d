#include "services/together/together_chat.h"

#include "account/service_inputs.h"
#include "api/ombla_api.h"
#include "core/async.h"
#include "services/live_channel.h"
#include "services/together/together_controller.h"
#include "services/together/together_inputs.h"

#include <QPointer>

namespace ombla {

ChatState ChatController::build(reg::Ref& ref)
{
    const auto id =
        ref.watch(togetherProvider, [](const TogetherState& s) { return s.sessionId(); });
    QPointer<ChatController> self(this);
    m_liveSub = listenLiveEvents(ref, this, &ChatController::onLiveEvent);
    ref.onDispose([self]() {
        if (self)
            self->m_liveSub.reset();
    });
    if (id)
        detach(loadHistory(*id), QStringLiteral("together"));
    ChatState s;
    s.sessionId = id;
    return s;
}

QCoro::Task<void> ChatController::loadHistory(QString sessionId)
{
    QPointer<ChatController> self(this);
    auto api = ref().read(serviceApiProvider);
    try {
        QList<models::ChatMessage> history = co_await api->togetherChatHistory(sessionId);
        if (!self || !self->mounted() || self->state().sessionId != sessionId)
            co_return;
        ChatState next = self->state();
        // Live messages that came in while the history loaded stay after it.
        for (const models::ChatMessage& m : next.messages) {
            if (!std::any_of(history.begin(), history.end(),
                             [&](const models::ChatMessage& h) { return h.id == m.id; }))
                history.push_back(m);
        }
        next.messages = std::move(history);
        self->setState(std::move(next));
    } catch (...) {
    }
}

void ChatController::onLiveEvent(const LiveEvent& event)
{
    if (event.type != u"chat" || !state().sessionId)
        return;
    const Json& body = json::member(event.data, "message");
    const models::ChatMessage m =
        models::ChatMessage::fromJson(body.is_object() ? body : event.data);
    if (!m.sessionId.isEmpty() && m.sessionId != *state().sessionId)
        return;
    ChatState next = state();
    next.messages.push_back(m);
    const auto me = ref().read(togetherUserIdProvider);
    if ((!me || m.user.id != *me) && !isOpen())
        next.unread = true;
    setState(std::move(next));
}

void ChatController::markRead()
{
    if (!state().unread)
        return;
    ChatState next = state();
    next.unread = false;
    setState(std::move(next));
}

} // namespace ombla

#include "moc_together_chat.cpp"
