// The host's side of one named method channel on the engine's messenger,
// with the method codec of host/common.
#pragma once

#include "host/common/method_codec.h"
#include "host/engine.h"

#include <functional>
#include <memory>
#include <string>
#include <string_view>

namespace ombla::host {

// Answers one call from the application, exactly once. A call left
// unanswered when this goes away is answered "not implemented".
class MethodResultSink
{
public:
    MethodResultSink(std::weak_ptr<Engine> engine, OmblaResponder* responder)
        : m_engine(std::move(engine)), m_responder(responder)
    {}
    ~MethodResultSink();
    MethodResultSink(const MethodResultSink&) = delete;
    MethodResultSink& operator=(const MethodResultSink&) = delete;

    void Success(const Value& value = {});
    void Error(const std::string& code, const std::string& message = {});
    void NotImplemented();

private:
    void Send(const MethodResult& result);

    std::weak_ptr<Engine> m_engine;
    OmblaResponder* m_responder;
};

class MethodChannel
{
public:
    using Handler = std::function<void(const MethodCall& call, MethodResultSink& result)>;

    MethodChannel(std::weak_ptr<Engine> engine, std::string name);
    ~MethodChannel(); // removes the handler while the engine still runs
    MethodChannel(const MethodChannel&) = delete;
    MethodChannel& operator=(const MethodChannel&) = delete;

    void SetMethodCallHandler(Handler handler);
    // Sends a call; no answer is awaited. Does nothing once the engine is gone.
    void InvokeMethod(std::string_view method, const Value& arguments);

private:
    static void OnMessage(void* user, const uint8_t* message, size_t size,
                          OmblaResponder* responder);

    std::weak_ptr<Engine> m_engine;
    std::string m_name;
    Handler m_handler;
};

} // namespace ombla::host
