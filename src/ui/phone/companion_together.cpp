/*
 * Runs the chat, sounds and reactions of one watch-together session. componentComplete() starts
 * listening for live events before _load() asks for the history, so messages sent meanwhile are
 * not missed. Live events, the history and the replies to sent messages all meet in m_messages,
 * where addOnce() keeps one copy per id. Server calls run as detached coroutines that take a watch
 * on m_alive before waiting and check it before touching a member afterwards. QML has to set the
 * session and media file before completion, since _load() runs once.
 */
#include "ui/phone/companion_together.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/api_exception.h"
#include "api/models/model_reading.h"
#include "services/live_channel.h"
#include "services/together/packs_entries.h"

#include <QPointer>

namespace ombla {

namespace companionTogether {

QStringList reactions()
{
    // The first entry is two code points: U+FE0F asks for the emoji form of the character before
    // it. react() passes the string on whole, so the pair must stay together.
    return {QStringLiteral("\u2764\ufe0f"), QStringLiteral("\U0001F602"),
            QStringLiteral("\U0001F631"),   QStringLiteral("\U0001F62D"),
            QStringLiteral("\U0001F60D"),   QStringLiteral("\U0001F525"),
            QStringLiteral("\U0001F440"),   QStringLiteral("\U0001F92F")};
}

// Messages are compared by id alone and appended at the end, so the list keeps the order of
// arrival and is not sorted.
bool addOnce(QList<models::ChatMessage>& messages, const models::ChatMessage& message)
{
    for (const auto& m : messages) {
        if (m.id == message.id)
            return false;
    }
    messages << message;
    return true;
}

QVariantList shownMessages(const QList<models::ChatMessage>& messages, qint64 me)
{
    QVariantList out;
    // With 45 messages held, the 30 shown start at index 15. With 10 the signed subtraction gives
    // -20, which the max raises to 0.
    const qsizetype from = std::max<qsizetype>(0, messages.size() - kShownMessages);
    for (qsizetype i = from; i < messages.size(); ++i) {
        const auto& m = messages[i];
        QString label;
        // An id of 0 stands for nobody signed in, as myId() returns it, and never earns the "You"
        // label.
        if (me != 0 && m.user.id == me)
            label = QStringLiteral("You");
        else
            label = m.user.displayName.isEmpty() ? QStringLiteral("Someone") : m.user.displayName;
        out << QVariantMap{{QStringLiteral("id"), m.id},
                           {QStringLiteral("label"), label},
                           {QStringLiteral("name"), m.user.name()},
                           {QStringLiteral("avatar"), m.user.avatar.value_or(QString())},
                           {QStringLiteral("text"), m.text}};
    }
    return out;
}

} // namespace companionTogether

namespace {
const QString kTogetherLog = QStringLiteral("companion");

qint64 myId(reg::Registry* registry)
{
    if (!registry)
        return 0;
    const AuthState auth = registry->read(authProvider);
    return auth.user ? auth.user->id : 0;
}
} // namespace

CompanionTogether::CompanionTogether(QObject* parent) : QObject(parent) {}

CompanionTogether::~CompanionTogether() = default;

void CompanionTogether::componentComplete()
{
    m_registry = reg::Registry::current();
    if (!m_registry)
        return;
    // The callback holds a QPointer, which turns null once this object is destroyed, so an event
    // delivered later is dropped.
    QPointer<CompanionTogether> self(this);
    if (const auto channel = m_registry->read(liveChannelProvider)) {
        m_live = channel->events().listen([self](const LiveEvent& e) {
            if (self)
                self->onEvent(e);
        });
    }
    // Sounds are not stored here: the signal makes QML call sounds() again, which reads the packs
    // afresh.
    m_packsWatch = m_registry->listen(packsProvider,
                                      [this](const auto&, const auto&) { Q_EMIT soundsChanged(); });
    detach(_load(), kTogetherLog);
}

void CompanionTogether::onEvent(const LiveEvent& event)
{
    if (event.type != QLatin1String("chat"))
        return;
    models::ChatMessage message;
    // An event whose data can't be read as a message is dropped without a word on the status line.
    try {
        message = models::ChatMessage::fromJson(event.data);
    } catch (const std::exception&) {
        return;
    }
    // Chat events of other sessions are ignored, and so is the echo of a message that _chat() has
    // already added.
    if (message.sessionId == m_sessionId && companionTogether::addOnce(m_messages, message))
        Q_EMIT messagesChanged();
}

QCoro::Task<void> CompanionTogether::_load()
{
    const auto alive = m_alive.watch();
    const auto api = m_registry->read(apiProvider);
    if (!api)
        co_return;
    // Copied before the first wait, so a property changed meanwhile can't pair the history of one
    // session with the media file of another.
    const QString session = m_sessionId;
    const qint64 file = m_mediaFileId;
    try {
        auto history = api->togetherChatHistory(session);
        QList<models::ChatMessage> loaded = co_await std::move(history);
        if (!alive)
            co_return;
        // Messages that came live while the history loaded stay, once.
        QList<models::ChatMessage> next = std::move(loaded);
        // History goes first, then the live messages it lacks: ids 1, 2, 3 loaded and 3, 4 held
        // give 1, 2, 3, 4.
        for (const auto& m : m_messages)
            companionTogether::addOnce(next, m);
        m_messages = std::move(next);
        Q_EMIT messagesChanged();
    } catch (const std::exception&) {
        // Not shown: the chat starts empty.
    }
    if (!alive)
        co_return;
    // A try of its own, so a failed history doesn't keep the episode from being looked up.
    try {
        auto media = api->media(file);
        const Json answer = co_await std::move(media);
        if (!alive)
            co_return;
        // Until this is set, react() sends its reactions without an episode.
        m_episodeId = models::reading::numberOnly(json::member(answer, "episode_id"));
    } catch (const std::exception&) {
        // Not shown: reactions then go without an episode.
    }
}

QVariantList CompanionTogether::messages() const
{
    return companionTogether::shownMessages(m_messages, myId(m_registry));
}

QVariantList CompanionTogether::sounds() const
{
    QVariantList out;
    if (!m_registry)
        return out;
    const auto packs = m_registry->read(packsProvider).allSounds();
    if (packs.isEmpty())
        return out;
    // Only the first pack is used, cut off at kShownSounds; without a registry or a pack the list
    // is empty.
    for (const auto& item : packs.first().items) {
        if (out.size() >= companionTogether::kShownSounds)
            break;
        out << QVariantMap{{QStringLiteral("id"), item.id},
                           {QStringLiteral("name"), item.name},
                           {QStringLiteral("icon"), item.emojiIcon.value_or(QString())}};
    }
    return out;
}

void CompanionTogether::_setStatus(const QString& status)
{
    m_status = status;
    Q_EMIT statusChanged();
}

void CompanionTogether::chat(const QString& text)
{
    const QString trimmed = text.trimmed();
    if (trimmed.isEmpty() || !m_registry)
        return;
    detach(_chat(trimmed), kTogetherLog);
}

QCoro::Task<void> CompanionTogether::_chat(QString text)
{
    const auto alive = m_alive.watch();
    try {
        const auto api = m_registry->read(apiProvider);
        // Thrown so that a missing client ends in the same catch, and the same status line, as a
        // refused call.
        if (!api)
            throw ApiException(std::nullopt, QStringLiteral("network"),
                               QStringLiteral("Can't reach the Ombla server."));
        auto sending = api->togetherChatSend(m_sessionId, text);
        const models::ChatMessage sent = co_await std::move(sending);
        // The live event may have brought this message before the reply did; addOnce() then
        // returns false and nothing is emitted. Success leaves the status line alone.
        if (alive && companionTogether::addOnce(m_messages, sent))
            Q_EMIT messagesChanged();
    } catch (const ApiException&) {
        if (alive)
            _setStatus(QStringLiteral("Couldn't send that message."));
    }
}

// The result of the call is discarded, so one template serves calls of any result type. Every
// parameter is taken by value because the coroutine outlives the caller that detached it;
// references to the caller's strings would dangle.
template <typename T>
QCoro::Task<void> CompanionTogether::_say(std::shared_ptr<OmblaApi> api, QCoro::Task<T> call,
                                          QString done, QString failed)
{
    // The client stays alive with the call it runs.
    const auto keep = std::move(api);
    const auto alive = m_alive.watch();
    try {
        co_await std::move(call);
        if (alive)
            _setStatus(done);
    } catch (const ApiException&) {
        if (alive)
            _setStatus(failed);
    }
}

void CompanionTogether::sound(const QString& itemId, const QString& name)
{
    const QString failed = QStringLiteral("Couldn't play that one right now.");
    const auto api = m_registry ? m_registry->read(apiProvider) : nullptr;
    // Reported at once, with the same words as a failed call, since there is no client to run one.
    if (!api) {
        _setStatus(failed);
        return;
    }
    detach(_say(api, api->togetherSound(m_sessionId, itemId), QStringLiteral("Played ") + name,
                failed),
           kTogetherLog);
}

void CompanionTogether::react(const QString& emoji)
{
    // Haptics: none on the desktop builds.
    const QString failed = QStringLiteral("Couldn't send that reaction.");
    const auto api = m_registry ? m_registry->read(apiProvider) : nullptr;
    if (!api) {
        _setStatus(failed);
        return;
    }
    // Episode, session, title and position are read at the moment of the press; later changes
    // don't affect a reaction already under way.
    detach(_say(api, api->postReaction(emoji, m_episodeId, m_sessionId, m_titleId, m_position),
                QStringLiteral("Sent ") + emoji, failed),
           kTogetherLog);
}

} // namespace ombla
