/*
 * Keeps the chat of the current session: its messages, who is typing and whether something is
 * unread. A change of session empties the state and loads the history, while live events add
 * messages and typing marks. Every build, switch and disposal raises m_generation; a history load
 * carries the number it started with and throws its result away when that no longer matches.
 * Coroutines that use the controller after an await hold a QPointer to it, as it may be gone by
 * then.
 */
#include "services/together/together_chat.h"

#include "account/service_inputs.h"
#include "api/api_exception.h"
#include "api/ombla_api.h"
#include "core/async.h"
#include "services/live_channel.h"
#include "services/together/together_controller.h"
#include "services/together/together_inputs.h"

#include <QPointer>

#include <algorithm>

namespace ombla {

namespace {

bool _holds(const QList<models::ChatMessage>& list, const QString& id)
{
    return std::any_of(list.begin(), list.end(),
                       [&](const models::ChatMessage& m) { return m.id == id; });
}

// Takes the task by value, so that it lives in this coroutine's frame until it has finished. No
// sentence becomes an invalid QVariant.
QCoro::Task<QVariant> _sentenceVariant(QCoro::Task<std::optional<QString>> task)
{
    const std::optional<QString> sentence = co_await std::move(task);
    co_return sentence ? QVariant(*sentence) : QVariant();
}

} // namespace

void trimChat(QList<models::ChatMessage>& messages)
{
    // Removes from the front, where the oldest entries are: with three too many, the first three
    // go.
    if (messages.size() > ChatController::kMaxMessages)
        messages.remove(0, messages.size() - ChatController::kMaxMessages);
}

ChatState ChatController::build(reg::Ref& ref)
{
    QPointer<ChatController> self(this);
    // Released before the new subscription is made, so that a rebuild does not hold two at once.
    m_liveSub.reset();
    m_liveSub = listenLiveEvents(ref, this, &ChatController::onLiveEvent);
    ref.listen(togetherProvider,
               [self](const std::optional<TogetherState>& prev, const TogetherState& next) {
                   // The session state also changes for other reasons, such as new participants;
                   // comparing the ids keeps those from emptying the chat.
                   if (self && (!prev || prev->sessionId() != next.sessionId()))
                       self->switchTo(next.sessionId());
               });
    ref.onDispose([self]() {
        if (!self)
            return;
        self->m_liveSub.reset();
        self->m_typingTimers.clear();
        self->m_historyKick.cancel();
        // Makes a history load that is still under way discard its result.
        ++self->m_generation;
    });
    m_typingTimers.clear();
    m_lastTypedMs.reset();
    const quint64 generation = ++m_generation;
    // Read once for the initial state; later changes arrive through the listener above.
    const auto id = ref.read(togetherProvider).sessionId();
    if (id) {
        const QString sid = *id;
        // After build returns, when the state it gives is in place.
        m_historyKick = Timer::singleShot(0, [self, sid, generation]() {
            // If the session was switched before this timer fired, switchTo() has already started
            // a load with a newer number, and this one is dropped.
            if (self && self->m_generation == generation)
                detach(self->loadHistory(sid, generation), QStringLiteral("chat"));
        });
    }
    ChatState s;
    s.sessionId = id;
    return s;
}

std::optional<qint64> ChatController::myId()
{
    return ref().read(togetherUserIdProvider);
}

void ChatController::switchTo(std::optional<QString> sessionId)
{
    if (sessionId == state().sessionId)
        return;
    // Timers of the old session must not fire into the new one's typing list.
    m_typingTimers.clear();
    const quint64 generation = ++m_generation;
    ChatState fresh;
    fresh.sessionId = sessionId;
    // Has to come before the load, which compares its session id with the state and merges into
    // the messages there.
    setState(fresh);
    if (sessionId)
        detach(loadHistory(*sessionId, generation), QStringLiteral("chat"));
}

QCoro::Task<void> ChatController::loadHistory(QString sessionId, quint64 generation)
{
    QPointer<ChatController> self(this);
    try {
        auto api = ref().read(serviceApiProvider);
        const QList<models::ChatMessage> history = co_await api->togetherChatHistory(sessionId);
        // The controller may have been destroyed, unmounted or moved to another session during the
        // await; touching the state is allowed only after all of these are ruled out.
        if (!self || !self->mounted() || self->m_generation != generation ||
            self->state().sessionId != sessionId)
            co_return;
        ChatState next = self->state();
        for (const models::ChatMessage& m : history) {
            // Skipping known ids lets the history be loaded repeatedly: a further load adds just
            // the messages not yet held.
            if (!_holds(next.messages, m.id))
                next.messages.push_back(m);
        }
        trimChat(next.messages);
        self->setState(std::move(next));
    } catch (...) {
        // The next hello loads it again.
    }
}

void ChatController::onLiveEvent(const LiveEvent& event)
{
    if (event.type == u"hello") {
        // Runs under the current generation, so it does not cancel a load already under way; the
        // id check in loadHistory() keeps the two from adding a message twice.
        if (state().sessionId)
            detach(loadHistory(*state().sessionId, m_generation), QStringLiteral("chat"));
    } else if (event.type == u"chat") {
        // The message may sit under "message" or be the event's data itself.
        const Json& body = json::member(event.data, "message");
        addMessage(models::ChatMessage::fromJson(body.is_object() ? body : event.data));
    } else if (event.type == u"typing") {
        if (!state().sessionId || !event.data.is_object())
            return;
        const Json& sid = json::member(event.data, "session_id");
        const Json& uid = json::member(event.data, "user_id");
        if (!sid.is_string() ||
            QString::fromStdString(sid.get<std::string>()) != *state().sessionId)
            return;
        if (!uid.is_number())
            return;
        // A JSON number may arrive as a float: 42.0 is read as user 42.
        const qint64 user =
            uid.is_number_integer() ? uid.get<qint64>() : static_cast<qint64>(uid.get<double>());
        // While the own id is unknown the optional is empty and equals no user, so every mark is
        // let through.
        if (user == myId())
            return;
        markTyping(user);
    }
}

void ChatController::addMessage(const models::ChatMessage& message)
{
    // Outside a session nothing is shown, so nothing is kept or marked
    // unread for a chat that no view can reach.
    if (!state().sessionId || message.sessionId != *state().sessionId)
        return;
    // A message sent from here can arrive twice, as the answer in send() and as a live event;
    // whichever comes first is kept.
    if (_holds(state().messages, message.id))
        return;
    ChatState next = state();
    // The message is what the sender was typing, so their mark ends with it.
    dropTyping(next, message.user.id);
    next.messages.push_back(message);
    trimChat(next.messages);
    const auto me = myId();
    // Once set, the flag stays until markRead(). Own messages do not set it, nor does anything
    // that arrives while the chat is visible; with the own id unknown, a message counts as someone
    // else's.
    if (!next.unread)
        next.unread = (!me || message.user.id != *me) && !isChatVisible();
    setState(std::move(next));
}

// Edits the caller's copy of the state, so the mark disappears from view only when the caller sets
// that copy.
void ChatController::dropTyping(ChatState& next, qint64 userId)
{
    m_typingTimers.erase(userId);
    next.typing.removeIf([&](const models::UserRef& u) { return u.id == userId; });
}

void ChatController::markTyping(qint64 userId)
{
    models::UserRef who;
    who.id = userId;
    // Stands in when the session has no participant with this id.
    who.displayName = QStringLiteral("Someone");
    const auto& session = ref().read(togetherProvider).session;
    if (session) {
        if (const auto p = session->participant(userId))
            who = p->user;
    }
    QPointer<ChatController> self(this);
    // A further signal from the same user puts a new timer in place of the old one, so the mark's
    // time starts again.
    m_typingTimers[userId] = Timer::singleShot(kTypingMarkMs, [self, userId]() {
        if (!self)
            return;
        ChatState next = self->state();
        self->dropTyping(next, userId);
        self->setState(std::move(next));
    });
    ChatState next = state();
    const auto at = std::find_if(next.typing.begin(), next.typing.end(),
                                 [&](const models::UserRef& u) { return u.id == userId; });
    if (at != next.typing.end())
        *at = who;
    else
        next.typing.push_back(who);
    setState(std::move(next));
}

// Gives the sentence to show on failure. No sentence means the message was sent or there was
// nothing to send, so a blank text is not an error.
QCoro::Task<std::optional<QString>> ChatController::send(QString text)
{
    QPointer<ChatController> self(this);
    const QString trimmed = text.trimmed();
    const auto sessionId = state().sessionId;
    if (!sessionId || trimmed.isEmpty())
        co_return std::nullopt;
    // QString counts UTF-16 units, the measure the server holds messages to.
    if (trimmed.size() > kMaxUnits)
        co_return QStringLiteral("Messages can be up to 500 characters.");
    auto api = ref().read(serviceApiProvider);
    try {
        const models::ChatMessage sent = co_await api->togetherChatSend(*sessionId, trimmed);
        if (!self || !self->mounted())
            co_return std::nullopt;
        // The sent message ends the typing mark, so the next keystroke may signal again without
        // waiting out the interval.
        self->m_lastTypedMs.reset();
        // addMessage() compares session ids itself, so an answer that comes after a switch is not
        // added to the other chat.
        self->addMessage(sent);
        co_return std::nullopt;
    } catch (const ApiException& e) {
        // Must precede the comparison with 429, which dereferences the status.
        if (!e.status())
            co_return QStringLiteral("Couldn't send: you're offline.");
        if (*e.status() == 429)
            co_return QStringLiteral("Slow down a little 🙂");
        co_return QStringLiteral("Couldn't send that message.");
    }
}

QCoro::QmlTask ChatController::sendText(const QString& text)
{
    return _sentenceVariant(send(text));
}

void ChatController::typed()
{
    const auto sessionId = state().sessionId;
    if (!sessionId)
        return;
    const qint64 now = Scheduler::instance().monotonicMs();
    if (m_lastTypedMs && now - *m_lastTypedMs < kTypingSignalMs)
        return;
    // Set before the request goes out, so keystrokes during it do not send more signals.
    m_lastTypedMs = now;
    detach(signalTyping(*sessionId), QStringLiteral("chat"));
}

QCoro::Task<void> ChatController::signalTyping(QString sessionId)
{
    try {
        auto api = ref().read(serviceApiProvider);
        co_await api->togetherTyping(sessionId);
    } catch (...) {
        // A lost typing mark is harmless; the next keystroke sends another.
    }
}

void ChatController::markRead()
{
    // Avoids publishing a state in which nothing changed.
    if (!state().unread)
        return;
    ChatState next = state();
    next.unread = false;
    setState(std::move(next));
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<ChatController> chatProvider("chatProvider");

} // namespace ombla

#include "moc_together_chat.cpp"
