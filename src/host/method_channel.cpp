/*
 * Carries method calls between the application and host handlers over the engine's messenger. An
 * incoming message is decoded, handed to the handler with a sink, and the sink sends back one
 * encoded reply. Channels and sinks hold the engine weakly, so once it is gone their operations do
 * nothing.
 */
#include "host/method_channel.h"

namespace ombla::host {

MethodResultSink::~MethodResultSink()
{
    if (m_responder)
        NotImplemented();
}

void MethodResultSink::Success(const Value& value)
{
    Send(MethodResult::success(value));
}

void MethodResultSink::Error(const std::string& code, const std::string& message)
{
    Send(MethodResult::error(code,
                             message.empty() ? std::nullopt : std::optional<std::string>(message)));
}

void MethodResultSink::NotImplemented()
{
    Send(MethodResult::notImplemented());
}

void MethodResultSink::Send(const MethodResult& result)
{
    OmblaResponder* responder = m_responder;
    // Cleared before anything is sent, so a second answer, or the destructor after an answer,
    // finds no responder and stops.
    m_responder = nullptr;
    std::shared_ptr<Engine> engine = m_engine.lock();
    if (!responder || !engine)
        return;
    const Bytes reply = encodeEnvelope(result);
    engine->api()->send_response(engine->handle(), responder, reply.data(), reply.size());
}

MethodChannel::MethodChannel(std::weak_ptr<Engine> engine, std::string name)
    : m_engine(std::move(engine)), m_name(std::move(name))
{}

MethodChannel::~MethodChannel()
{
    if (std::shared_ptr<Engine> engine = m_engine.lock())
        engine->api()->set_message_handler(engine->handle(), m_name.c_str(), nullptr, nullptr);
}

void MethodChannel::SetMethodCallHandler(Handler handler)
{
    std::shared_ptr<Engine> engine = m_engine.lock();
    if (!engine)
        return;
    m_handler = std::move(handler);
    // The engine keeps this object's address as user data until the destructor unregisters it, so
    // a channel must stay in place. An empty handler unregisters as well.
    engine->api()->set_message_handler(engine->handle(), m_name.c_str(),
                                       m_handler ? &MethodChannel::OnMessage : nullptr, this);
}

void MethodChannel::InvokeMethod(std::string_view method, const Value& arguments)
{
    std::shared_ptr<Engine> engine = m_engine.lock();
    if (!engine)
        return;
    const Bytes message = encodeMethodCall(method, arguments);
    engine->api()->send_message(engine->handle(), m_name.c_str(), message.data(), message.size(),
                                nullptr, nullptr);
}

void MethodChannel::OnMessage(void* user, const uint8_t* message, size_t size,
                              OmblaResponder* responder)
{
    auto* self = static_cast<MethodChannel*>(user);
    MethodResultSink result(self->m_engine, responder);
    std::optional<MethodCall> call = decodeMethodCall(ByteView(message, size));
    if (!call) {
        result.Error("bad_call", "undecodable method call");
        return;
    }
    // The sink lives on this stack frame, so a handler must answer before it returns; otherwise
    // the sink's destructor replies "not implemented".
    if (self->m_handler)
        self->m_handler(*call, result);
}

} // namespace ombla::host
