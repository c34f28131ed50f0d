/*
 * Carries method calls between the app and its host program over named message channels.
 * AppMethodChannel encodes a call, sends it under its name and decodes the reply; in the other
 * direction it decodes an incoming call, runs one handler and replies with its result.
 * LinksChannel and MediaKeysChannel each own such a channel, register their handleCall in the
 * constructor, and check what arrives before passing it to a handler set from outside. The
 * messenger is held by reference and must outlive the channels.
 */
#include "host/common/app_channels.h"

#include <utility>

namespace ombla::host {

AppMethodChannel::AppMethodChannel(EngineMessenger& messenger, std::string name)
    : m_messenger(messenger), m_name(std::move(name))
{}

AppMethodChannel::~AppMethodChannel()
{
    // The registered handler can hold a pointer to the object that owns this channel, as both
    // classes below do, so it must be gone before that object is.
    m_messenger.setAppHandler(m_name, {});
}

void AppMethodChannel::invokeMethod(std::string_view method, const Value& arguments,
                                    ResultHandler done)
{
    Bytes message = encodeMethodCall(method, arguments);
    // The callback holds `done` and not the channel, so a late reply does not touch a channel
    // already destroyed.
    m_messenger.sendToHost(m_name, message, [done = std::move(done)](ByteView reply) {
        if (!done)
            return;
        std::optional<MethodResult> result = decodeEnvelope(reply);
        done(result ? *result : MethodResult::error("bad_envelope"));
    });
}

void AppMethodChannel::setCallHandler(CallHandler handler)
{
    if (!handler) {
        m_messenger.setAppHandler(m_name, {});
        return;
    }
    m_messenger.setAppHandler(
        m_name, [handler = std::move(handler)](ByteView message, EngineMessenger::Reply reply) {
            std::optional<MethodCall> call = decodeMethodCall(message);
            // A message that does not decode gets a reply too, so the host's caller is not left
            // waiting.
            MethodResult result =
                call ? handler(*call) : MethodResult::error("bad_call", "undecodable method call");
            reply(encodeEnvelope(result));
        });
}

LinksChannel::LinksChannel(EngineMessenger& messenger) : m_channel(messenger, std::string(kName))
{
    m_channel.setCallHandler([this](const MethodCall& call) { return handleCall(call); });
}

void LinksChannel::initialLinks(std::function<void(std::vector<std::string>)> done)
{
    m_channel.invokeMethod(
        "initialLinks", Value(), [done = std::move(done)](const MethodResult& r) {
            std::vector<std::string> links;
            // A failed call, or a value that is no list, ends as an empty list, and entries that
            // are not strings are skipped: "a", 5, "b" gives two links.
            if (auto list = r.value.get<ValueList>(); list && r.kind == MethodResult::Kind::Success)
                for (const Value& v : *list)
                    if (auto s = v.get<std::string>())
                        links.push_back(*s);
            if (done)
                done(std::move(links));
        });
}

void LinksChannel::copyImage(Bytes png, std::optional<Bytes> dib, std::function<void(bool)> done)
{
    ValueMap args;
    args.emplace_back(Value("png"), Value(std::move(png)));
    if (dib)
        args.emplace_back(Value("dib"), Value(std::move(*dib)));
    m_channel.invokeMethod("copyImage", Value(std::move(args)),
                           [done = std::move(done)](const MethodResult& r) {
                               // Null when the value is not a bool, so only a successful reply
                               // that holds true counts as copied.
                               const bool* placed = r.value.get<bool>();
                               if (done)
                                   done(r.kind == MethodResult::Kind::Success && placed && *placed);
                           });
}

void LinksChannel::announcePeer(const Value& arguments, AppMethodChannel::ResultHandler done)
{
    m_channel.invokeMethod("announcePeer", arguments, std::move(done));
}

void LinksChannel::stopPeer(AppMethodChannel::ResultHandler done)
{
    m_channel.invokeMethod("stopPeer", Value(), std::move(done));
}

void LinksChannel::setOpenHandler(std::function<void(const std::string&)> handler)
{
    m_onOpen = std::move(handler);
}

MethodResult LinksChannel::handleCall(const MethodCall& call)
{
    if (call.method != "open")
        return MethodResult::notImplemented();
    const std::string* link = call.arguments.get<std::string>();
    // The size is in bytes, and a link of exactly the limit is already refused. Empty, oversized
    // and badly encoded links share one error, and m_onOpen sees none of them.
    if (!link || link->empty() || link->size() >= kMaxLinkBytes || !isValidUtf8(*link))
        return MethodResult::error("bad_link");
    if (m_onOpen)
        m_onOpen(*link);
    return MethodResult::success();
}

MediaKeysChannel::MediaKeysChannel(EngineMessenger& messenger)
    : m_channel(messenger, std::string(kName))
{
    m_channel.setCallHandler([this](const MethodCall& call) { return handleCall(call); });
}

void MediaKeysChannel::setActive(bool active, AppMethodChannel::ResultHandler done)
{
    m_channel.invokeMethod("setActive", Value(active), std::move(done));
}

void MediaKeysChannel::nowPlaying(const NowPlaying& item, AppMethodChannel::ResultHandler done)
{
    ValueMap args;
    args.emplace_back(Value("title"), Value(item.title));
    args.emplace_back(Value("subtitle"), Value(item.subtitle));
    args.emplace_back(Value("position_s"), Value(item.positionS));
    args.emplace_back(Value("duration_s"), Value(item.durationS));
    args.emplace_back(Value("playing"), Value(item.playing));
    m_channel.invokeMethod("nowPlaying", Value(std::move(args)), std::move(done));
}

void MediaKeysChannel::setKeyHandler(std::function<void(MediaKeyAction)> handler)
{
    m_onKey = std::move(handler);
}

MethodResult MediaKeysChannel::handleCall(const MethodCall& call)
{
    if (call.method != "key")
        return MethodResult::notImplemented();
    const std::string* name = call.arguments.get<std::string>();
    // An argument that is no string and a name that does not parse both end as unknown_key, so
    // m_onKey receives parsed actions only.
    std::optional<MediaKeyAction> action = name ? parseMediaKeyAction(*name) : std::nullopt;
    if (!action)
        return MethodResult::error("unknown_key");
    if (m_onKey)
        m_onKey(*action);
    return MethodResult::success();
}

} // namespace ombla::host
