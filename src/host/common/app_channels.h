// The application's side of the two method channels to the Windows host
//, in plain C++ so that `app` and the test engine of the wine
// tests run the same code.
//
// `ombla/links`: the application asks `initialLinks` and `copyImage`, and
// sends `announcePeer` and `stopPeer` (which this host answers "not
// implemented"); the host calls `open` with a link a second start handed
// over. `ombla/media_keys`: the application calls `setActive` and
// `nowPlaying`; the host calls `key` with a media-key action.
#pragma once

#include "host/common/engine_messenger.h"
#include "host/common/links.h"
#include "host/common/method_codec.h"

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ombla::host {

// One named channel on the application side.
class AppMethodChannel
{
public:
    using ResultHandler = std::function<void(const MethodResult&)>;
    // Answers a call from the host; not implemented unless it says otherwise.
    using CallHandler = std::function<MethodResult(const MethodCall&)>;

    AppMethodChannel(EngineMessenger& messenger, std::string name);
    ~AppMethodChannel();
    AppMethodChannel(const AppMethodChannel&) = delete;
    AppMethodChannel& operator=(const AppMethodChannel&) = delete;

    const std::string& name() const { return m_name; }

    // A reply that cannot be decoded reaches `done` as the error "bad_envelope".
    void invokeMethod(std::string_view method, const Value& arguments, ResultHandler done = {});
    void setCallHandler(CallHandler handler);

private:
    EngineMessenger& m_messenger;
    std::string m_name;
};

class LinksChannel
{
public:
    static constexpr std::string_view kName = "ombla/links";

    explicit LinksChannel(EngineMessenger& messenger);

    // The links the host holds for the application at start (none on
    // Windows: they come as start arguments). `done` gets an empty list
    // when the answer is not a list of texts.
    void initialLinks(std::function<void(std::vector<std::string>)> done);
    // Puts a picture on the clipboard: a PNG and optionally a DIB of the
    // same picture. `done` gets true when at least one format was placed.
    void copyImage(Bytes png, std::optional<Bytes> dib, std::function<void(bool)> done);
    void announcePeer(const Value& arguments, AppMethodChannel::ResultHandler done = {});
    void stopPeer(AppMethodChannel::ResultHandler done = {});

    // `open` from the host: a link of valid UTF-8 below kMaxLinkBytes;
    // anything else is dropped.
    void setOpenHandler(std::function<void(const std::string& link)> handler);

    AppMethodChannel& channel() { return m_channel; }

private:
    MethodResult handleCall(const MethodCall& call);

    AppMethodChannel m_channel;
    std::function<void(const std::string&)> m_onOpen;
};

class MediaKeysChannel
{
public:
    static constexpr std::string_view kName = "ombla/media_keys";

    struct NowPlaying
    {
        std::string title;
        std::string subtitle;
        double positionS = 0;
        double durationS = 0;
        bool playing = false;
    };

    explicit MediaKeysChannel(EngineMessenger& messenger);

    void setActive(bool active, AppMethodChannel::ResultHandler done = {});
    void nowPlaying(const NowPlaying& item, AppMethodChannel::ResultHandler done = {});

    // `key` from the host; names outside the action table are ignored.
    void setKeyHandler(std::function<void(MediaKeyAction)> handler);

    AppMethodChannel& channel() { return m_channel; }

private:
    MethodResult handleCall(const MethodCall& call);

    AppMethodChannel m_channel;
    std::function<void(MediaKeyAction)> m_onKey;
};

} // namespace ombla::host
