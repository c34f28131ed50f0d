// The engine side of the channel functions of the engine ABI
// (src/host/engine_abi.h), shared by `app` and the test engine of the wine
// tests: one object per engine that keeps the host's channel handlers, the
// application's channel handlers and the replies still owed to the
// application.
//
// Single-threaded by contract: everything runs on the host's main thread.
#pragma once

#include "host/common/method_codec.h"
#include "host/engine_abi.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace ombla::host {

class EngineMessenger
{
public:
    // Called at most once with the reply bytes (empty: not implemented).
    using Reply = std::function<void(ByteView reply)>;
    // A message from the host to the application; answer it through `reply`.
    using AppHandler = std::function<void(ByteView message, Reply reply)>;

    EngineMessenger();
    ~EngineMessenger(); // drops the pending responders; no reply reaches anyone afterwards
    EngineMessenger(const EngineMessenger&) = delete;
    EngineMessenger& operator=(const EngineMessenger&) = delete;

    // --- the ABI side (engine_abi.h) ---
    void setHostHandler(std::string_view channel, OmblaMessageCallback callback, void* user);
    // A message the host sends to the application. A channel without an
    // application handler answers at once with an empty reply.
    bool deliverFromHost(std::string_view channel, ByteView message, OmblaReplyCallback reply,
                         void* user);
    // The host's answer to one of the application's messages.
    bool respond(OmblaResponder* responder, ByteView reply);

    // --- the application side ---
    // A channel without a host handler answers at once with an empty reply.
    void sendToHost(std::string_view channel, ByteView message, Reply onReply);
    // An empty handler removes it.
    void setAppHandler(std::string_view channel, AppHandler handler);

    bool hasHostHandler(std::string_view channel) const;
    std::size_t pendingResponders() const { return m_pending.size(); }

private:
    struct HostHandler
    {
        OmblaMessageCallback callback = nullptr;
        void* user = nullptr;
    };

    std::map<std::string, HostHandler, std::less<>> m_hostHandlers;
    std::map<std::string, AppHandler, std::less<>> m_appHandlers;
    std::map<OmblaResponder*, std::unique_ptr<OmblaResponder>> m_pending;
    // Replies handed out to the application check this before reaching the host.
    std::shared_ptr<bool> m_alive;
};

} // namespace ombla::host
