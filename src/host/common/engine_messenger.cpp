/*
 * Routes messages by channel name in both directions. A message from the application gets a
 * responder, which waits in m_pending until respond takes it out; a message from the host gets a
 * reply closure that works at most once and only while the messenger lives. In either direction, a
 * channel without a handler is answered at once with empty bytes.
 */
#include "host/common/engine_messenger.h"

#include <utility>

// Declared opaque in engine_abi.h; only the engine side sees inside.
struct OmblaResponder
{
    ombla::host::EngineMessenger::Reply onReply;
};

namespace ombla::host {

EngineMessenger::EngineMessenger() : m_alive(std::make_shared<bool>(true)) {}

EngineMessenger::~EngineMessenger()
{
    *m_alive = false;
}

void EngineMessenger::setHostHandler(std::string_view channel, OmblaMessageCallback callback,
                                     void* user)
{
    if (!callback) {
        if (auto it = m_hostHandlers.find(channel); it != m_hostHandlers.end())
            m_hostHandlers.erase(it);
        return;
    }
    m_hostHandlers[std::string(channel)] = {callback, user};
}

bool EngineMessenger::deliverFromHost(std::string_view channel, ByteView message,
                                      OmblaReplyCallback reply, void* user)
{
    std::weak_ptr<bool> alive = m_alive;
    auto answered = std::make_shared<bool>(false);
    // Captures no `this`, because the application may keep the reply longer than the messenger
    // exists. The weak pointer and the flag then turn a late call into a no-op.
    Reply toHost = [alive, answered, reply, user](ByteView bytes) {
        auto on = alive.lock();
        if (!on || !*on || *answered)
            return;
        *answered = true;
        if (reply)
            reply(user, bytes.data(), bytes.size());
    };
    auto it = m_appHandlers.find(channel);
    if (it == m_appHandlers.end()) {
        toHost({});
        return true;
    }
    AppHandler handler = it->second; // the handler may replace itself while it runs
    handler(message, std::move(toHost));
    return true;
}

bool EngineMessenger::respond(OmblaResponder* responder, ByteView reply)
{
    // Looks the pointer up by value without reading through it, so a responder that was already
    // answered just gives false.
    auto it = m_pending.find(responder);
    if (it == m_pending.end())
        return false;
    // The entry is gone before the callback runs, so the callback may send new messages, and a
    // second answer finds nothing.
    std::unique_ptr<OmblaResponder> owned = std::move(it->second);
    m_pending.erase(it);
    if (owned->onReply)
        owned->onReply(reply);
    return true;
}

void EngineMessenger::sendToHost(std::string_view channel, ByteView message, Reply onReply)
{
    auto it = m_hostHandlers.find(channel);
    if (it == m_hostHandlers.end()) {
        if (onReply)
            onReply({});
        return;
    }
    // A copy, since the callback may replace or remove this channel's handler while it runs.
    HostHandler handler = it->second;
    auto responder = std::make_unique<OmblaResponder>();
    responder->onReply = std::move(onReply);
    OmblaResponder* raw = responder.get();
    // Stored before the callback is called, because the host may call respond from inside it.
    m_pending.emplace(raw, std::move(responder));
    handler.callback(handler.user, message.data(), message.size(), raw);
}

void EngineMessenger::setAppHandler(std::string_view channel, AppHandler handler)
{
    if (!handler) {
        if (auto it = m_appHandlers.find(channel); it != m_appHandlers.end())
            m_appHandlers.erase(it);
        return;
    }
    m_appHandlers[std::string(channel)] = std::move(handler);
}

bool EngineMessenger::hasHostHandler(std::string_view channel) const
{
    return m_hostHandlers.find(channel) != m_hostHandlers.end();
}

} // namespace ombla::host
