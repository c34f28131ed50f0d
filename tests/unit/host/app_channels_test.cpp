// The application's side of `ombla/links` and `ombla/media_keys` against a
// fake host that speaks the engine ABI's C callbacks, as Ombla.exe does.
#include "host/common/app_channels.h"
#include "host/common/engine_messenger.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace ombla::host;

namespace {

// Listens on a channel through the ABI's callback and answers every call
// with `answer` (or keeps the responder when `defer` is set).
struct FakeHost
{
    EngineMessenger& messenger;
    std::string channel;
    std::vector<MethodCall> calls;
    MethodResult answer = MethodResult::success();
    bool defer = false;
    std::vector<OmblaResponder*> deferred;

    // Registers the object's own address with the messenger and never takes it back. The object
    // must therefore stay where it is, neither copied nor moved, for as long as messages can
    // arrive on the channel.
    FakeHost(EngineMessenger& m, std::string name) : messenger(m), channel(std::move(name))
    {
        messenger.setHostHandler(channel, &FakeHost::onMessage, this);
    }

    // Static because the ABI takes a plain C function pointer; `user` brings the object back. The
    // call is recorded before it is answered, so a test can look at `calls` even when the reply is
    // deferred.
    static void onMessage(void* user, const uint8_t* message, size_t size, OmblaResponder* r)
    {
        auto* self = static_cast<FakeHost*>(user);
        std::optional<MethodCall> call = decodeMethodCall(ByteView(message, size));
        EXPECT_TRUE(call.has_value());
        if (call)
            self->calls.push_back(*call);
        // Returning without respond() leaves the call open in the messenger, where
        // pendingResponders() counts it until the test answers it.
        if (self->defer) {
            self->deferred.push_back(r);
            return;
        }
        Bytes reply = encodeEnvelope(self->answer);
        EXPECT_TRUE(self->messenger.respond(r, reply));
    }
};

// Collects the application's replies to host calls.
struct ReplySink
{
    // An entry is nullopt when the reply did not decode, while an empty reply decodes as
    // NotImplemented. The two cases stay apart.
    std::vector<std::optional<MethodResult>> replies;
    static void onReply(void* user, const uint8_t* reply, size_t size)
    {
        static_cast<ReplySink*>(user)->replies.push_back(decodeEnvelope(ByteView(reply, size)));
    }
};

// Plays the host calling the application: encodes the call and hands over the sink as the `user`
// pointer of the reply callback. When the handler answers at once, the reply is in the sink before
// this returns. The sink has to live until the last reply.
bool deliver(EngineMessenger& m, std::string_view channel, std::string_view method,
             const Value& args, ReplySink& sink)
{
    Bytes message = encodeMethodCall(method, args);
    return m.deliverFromHost(channel, message, &ReplySink::onReply, &sink);
}

} // namespace

TEST(AppChannels, CopyImageSendsPngThenDibAndReadsTheAnswer)
{
    EngineMessenger messenger;
    LinksChannel links(messenger);
    FakeHost host(messenger, "ombla/links");

    const std::vector<std::pair<MethodResult, bool>> answers = {
        {MethodResult::success(Value(true)), true}, {MethodResult::success(Value(false)), false},
        {MethodResult::success(Value(1)), false}, // only the boolean true counts
        {MethodResult::notImplemented(), false},    {MethodResult::error("busy"), false},
    };
    for (const auto& [answer, expected] : answers) {
        host.answer = answer;
        // Empty again in each round, so the assertion below proves that the callback ran for this
        // very answer, also when the host failed or had no such method.
        std::optional<bool> got;
        links.copyImage(Bytes{0x89, 'P'}, Bytes{40, 0}, [&](bool ok) { got = ok; });
        ASSERT_TRUE(got.has_value());
        EXPECT_EQ(*got, expected) << describeResult(answer);
    }
    ASSERT_FALSE(host.calls.empty());
    EXPECT_EQ(host.calls[0].method, "copyImage");
    // Bytes are described in hex: 0x89 and 'P' (0x50) give "8950", and 40 and 0 give "2800". The
    // text also pins the order of the keys, png before dib.
    EXPECT_EQ(describeValue(host.calls[0].arguments),
              R"({"png":{"$bytes":"8950"},"dib":{"$bytes":"2800"}})");

    host.answer = MethodResult::success(Value(true));
    // Without a bitmap the "dib" key is left out altogether; it is not sent as null.
    links.copyImage(Bytes{1}, std::nullopt, [](bool) {});
    EXPECT_EQ(describeValue(host.calls.back().arguments), R"({"png":{"$bytes":"01"}})");
}

TEST(AppChannels, InitialLinksKeepsOnlyTexts)
{
    EngineMessenger messenger;
    LinksChannel links(messenger);
    FakeHost host(messenger, "ombla/links");

    // The old content shows that the callback really ran and replaced it, since an empty result
    // would otherwise look the same as no call.
    std::vector<std::string> got{"stale"};
    host.answer = MethodResult::success(Value(ValueList{}));
    links.initialLinks([&](std::vector<std::string> l) { got = std::move(l); });
    EXPECT_TRUE(got.empty());

    // The number is skipped without spoiling the rest, and the two texts keep their order.
    host.answer = MethodResult::success(Value(ValueList{Value("ombla:a"), Value(3), Value("b")}));
    links.initialLinks([&](std::vector<std::string> l) { got = std::move(l); });
    EXPECT_EQ(got, (std::vector<std::string>{"ombla:a", "b"}));

    // A reply of the wrong type still reaches the callback, as an empty list, so the caller needs
    // no separate error path.
    host.answer = MethodResult::success(Value("not a list"));
    links.initialLinks([&](std::vector<std::string> l) { got = std::move(l); });
    EXPECT_TRUE(got.empty());
}

TEST(AppChannels, ChannelWithoutHostHandlerIsNotImplemented)
{
    EngineMessenger messenger;
    LinksChannel links(messenger);
    std::optional<MethodResult> got;
    // No FakeHost is registered here. The callback must still run, and at once, or the caller
    // would wait for an answer that nobody owes.
    links.announcePeer(Value(), [&](const MethodResult& r) { got = r; });
    ASSERT_TRUE(got);
    EXPECT_EQ(got->kind, MethodResult::Kind::NotImplemented);
}

TEST(AppChannels, OpenDeliversOnlyAcceptableLinks)
{
    EngineMessenger messenger;
    LinksChannel links(messenger);
    std::vector<std::string> opened;
    links.setOpenHandler([&](const std::string& l) { opened.push_back(l); });

    ReplySink sink;
    // The scheme takes 6 bytes and the filler the rest, so the link is kMaxLinkBytes - 1 = 4095
    // bytes long, the longest that passes. One more byte is refused.
    const std::string longest = "ombla:" + std::string(kMaxLinkBytes - 1 - 6, 'a');
    EXPECT_TRUE(deliver(messenger, "ombla/links", "open", Value("ombla:join?code=ABC"), sink));
    deliver(messenger, "ombla/links", "open", Value(longest), sink);
    deliver(messenger, "ombla/links", "open", Value(longest + "a"), sink); // 4096 bytes
    deliver(messenger, "ombla/links", "open", Value("ombla:\xff"), sink);
    deliver(messenger, "ombla/links", "open", Value(7), sink);
    deliver(messenger, "ombla/links", "somethingElse", Value(), sink);

    EXPECT_EQ(opened, (std::vector<std::string>{"ombla:join?code=ABC", longest}));
    // Refused and unknown calls are answered too, one reply per call in sending order, so index 2
    // is the link that is a byte too long and index 5 the unknown method.
    ASSERT_EQ(sink.replies.size(), 6u);
    EXPECT_EQ(sink.replies[0]->kind, MethodResult::Kind::Success);
    EXPECT_EQ(sink.replies[2]->errorCode, "bad_link");
    EXPECT_EQ(sink.replies[3]->errorCode, "bad_link");
    EXPECT_EQ(sink.replies[4]->errorCode, "bad_link");
    EXPECT_EQ(sink.replies[5]->kind, MethodResult::Kind::NotImplemented);
}

TEST(AppChannels, KeyNamesReachTheHandler)
{
    EngineMessenger messenger;
    MediaKeysChannel keys(messenger);
    std::vector<MediaKeyAction> got;
    keys.setKeyHandler([&](MediaKeyAction a) { got.push_back(a); });

    ReplySink sink;
    deliver(messenger, "ombla/media_keys", "key", Value("toggle"), sink);
    deliver(messenger, "ombla/media_keys", "key", Value("rewind"), sink);
    deliver(messenger, "ombla/media_keys", "key", Value("volume_up"), sink);
    // "volume_up" is not a known name: it never reaches the handler, and the host gets an error
    // for it.
    EXPECT_EQ(got, (std::vector<MediaKeyAction>{MediaKeyAction::Toggle, MediaKeyAction::Rewind}));
    ASSERT_EQ(sink.replies.size(), 3u);
    EXPECT_EQ(sink.replies[2]->errorCode, "unknown_key");
}

TEST(AppChannels, SetActiveAndNowPlayingArguments)
{
    EngineMessenger messenger;
    MediaKeysChannel keys(messenger);
    FakeHost host(messenger, "ombla/media_keys");
    keys.setActive(true);
    // The values are given by position and go out under the keys title, subtitle, position_s,
    // duration_s and playing, in that order.
    keys.nowPlaying({"Film", "S1", 12.5, 100, true});
    ASSERT_EQ(host.calls.size(), 2u);
    EXPECT_EQ(host.calls[0].method, "setActive");
    EXPECT_TRUE(host.calls[0].arguments == Value(true));
    EXPECT_EQ(host.calls[1].method, "nowPlaying");
    EXPECT_EQ(
        describeValue(host.calls[1].arguments),
        R"({"title":"Film","subtitle":"S1","position_s":12.5,"duration_s":100,"playing":true})");
}

TEST(AppChannels, DeferredRepliesAreAnsweredOnce)
{
    auto messenger = std::make_unique<EngineMessenger>();
    LinksChannel links(*messenger);
    FakeHost host(*messenger, "ombla/links");
    host.defer = true;

    int calls = 0;
    std::optional<bool> got;
    links.copyImage(Bytes{1}, std::nullopt, [&](bool ok) {
        ++calls;
        got = ok;
    });
    EXPECT_FALSE(got);
    ASSERT_EQ(host.deferred.size(), 1u);
    EXPECT_EQ(messenger->pendingResponders(), 1u);

    Bytes yes = encodeEnvelope(MethodResult::success(Value(true)));
    // The first respond() runs the application's callback before it returns and uses the responder
    // up. The second finds nothing to answer, returns false and must not run the callback again,
    // which the count of 1 confirms.
    EXPECT_TRUE(messenger->respond(host.deferred[0], yes));
    EXPECT_FALSE(messenger->respond(host.deferred[0], yes)); // already answered
    EXPECT_EQ(calls, 1);
    EXPECT_EQ(got, true);

    // A reply still owed when the engine goes away is dropped, never delivered.
    links.copyImage(Bytes{1}, std::nullopt, [&](bool) { ++calls; });
    // Locals are destroyed in reverse order, so `calls` is gone before the messenger is. Running
    // the callback during the messenger's destruction would write to a dead variable.
    EXPECT_EQ(messenger->pendingResponders(), 1u);
}

TEST(AppChannels, RemovedHandlersAnswerEmpty)
{
    EngineMessenger messenger;
    ReplySink sink;
    {
        // The inner scope ends the channel while the messenger lives on. Its handler has to go
        // with it, or the key message below would call into a destroyed object.
        MediaKeysChannel keys(messenger);
    }
    deliver(messenger, "ombla/media_keys", "key", Value("toggle"), sink);
    ASSERT_EQ(sink.replies.size(), 1u);
    EXPECT_EQ(sink.replies[0]->kind, MethodResult::Kind::NotImplemented);

    FakeHost host(messenger, "ombla/links");
    EXPECT_TRUE(messenger.hasHostHandler("ombla/links"));
    // A null callback takes the handler off the channel.
    messenger.setHostHandler("ombla/links", nullptr, nullptr);
    EXPECT_FALSE(messenger.hasHostHandler("ombla/links"));
}

TEST(AppChannels, AppReplyAfterEngineDestroyedIsDropped)
{
    ReplySink sink;
    // Outlives the messenger on purpose: the handler copies its reply function out here instead of
    // answering.
    EngineMessenger::Reply kept;
    {
        EngineMessenger messenger;
        messenger.setAppHandler("ombla/links",
                                [&](ByteView, EngineMessenger::Reply reply) { kept = reply; });
        deliver(messenger, "ombla/links", "open", Value("ombla:x"), sink);
    }
    // The function itself is still callable. It has to notice that the messenger is gone and do
    // nothing, so the sink stays empty.
    ASSERT_TRUE(kept);
    kept(encodeEnvelope(MethodResult::success()));
    EXPECT_TRUE(sink.replies.empty());
}
