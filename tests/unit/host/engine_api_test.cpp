// The engine ABI's table as the host sees it (engine_abi.h), served by
// EngineBackend and its messenger (host/common/engine_api.h).
#include "host/common/app_channels.h"
#include "host/common/engine_api.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ombla::host;

namespace {

// Kept outside the backend so that the "destroy" event can still be read once the backend itself
// is gone.
struct Recorder
{
    std::vector<std::string> events;
    std::vector<std::string> args;
};
// A global because the create function gets no user pointer. Each test points it at its own
// Recorder before any engine is created, and the backend's destructor needs it as well.
Recorder* g_recorder = nullptr;

class FakeBackend : public EngineBackend
{
public:
    // The base class is built before the members, so messenger() is ready when the channel
    // registers on it.
    FakeBackend() : links(messenger()) {}
    ~FakeBackend() override { g_recorder->events.push_back("destroy"); }

    void* createView(void* parent, int32_t width, int32_t height) override
    {
        g_recorder->events.push_back("view " + std::to_string(width) + "x" +
                                     std::to_string(height));
        return parent; // any non-null handle
    }
    void setNextFrameCallback(OmblaFrameCallback callback, void* user) override
    {
        // Calling back before returning lets the test read the frame count straight after the
        // call.
        callback(user); // "next frame" at once
    }
    bool processMessage(void*, uint32_t message, uint64_t, int64_t, int64_t* result) override
    {
        // One message number is handled and gives 7. For others the function returns false and
        // leaves *result as it was.
        if (message != 0x0319)
            return false;
        *result = 7;
        return true;
    }

    LinksChannel links;
};

// Copies the arguments into strings, so the record does not depend on how long the caller's array
// lives.
EngineBackend* createFake(const char* dataDir, const char* const* args, size_t count)
{
    g_recorder->events.push_back(std::string("create ") + dataDir);
    for (size_t i = 0; i < count; ++i)
        g_recorder->args.emplace_back(args[i]);
    return new FakeBackend;
}

EngineBackend* createNothing(const char*, const char* const*, size_t)
{
    return nullptr;
}

// The handler below has a single user pointer, which already carries the function table, so the
// engine it must answer to is kept here.
OmblaEngine* g_engine = nullptr;

// A host-side handler that answers copyImage with true.
void answerTrue(void* user, const uint8_t* message, size_t size, OmblaResponder* responder)
{
    auto* api = static_cast<const OmblaEngineApi*>(user);
    std::optional<MethodCall> call = decodeMethodCall(ByteView(message, size));
    // A failed ASSERT returns from this function, so the lines below never read an empty call.
    ASSERT_TRUE(call);
    EXPECT_EQ(call->method, "copyImage");
    Bytes reply = encodeEnvelope(MethodResult::success(Value(true)));
    EXPECT_TRUE(api->send_response(g_engine, responder, reply.data(), reply.size()));
}

void countFrame(void* user)
{
    ++*static_cast<int*>(user);
}

void keepReply(void* user, const uint8_t* reply, size_t size)
{
    *static_cast<std::optional<MethodResult>*>(user) = decodeEnvelope(ByteView(reply, size));
}

} // namespace

TEST(EngineApi, VersionAndFailure)
{
    Recorder rec;
    g_recorder = &rec;
    // A version other than the built one gets no table at all, so the host cannot call through a
    // layout it does not know.
    EXPECT_EQ(engineApiFor(OMBLA_ENGINE_ABI_VERSION + 1, &createFake, nullptr), nullptr);
    const OmblaEngineApi* api = engineApiFor(OMBLA_ENGINE_ABI_VERSION, &createNothing, nullptr);
    ASSERT_NE(api, nullptr);
    EXPECT_EQ(api->abi_version, OMBLA_ENGINE_ABI_VERSION);
    EXPECT_EQ(api->struct_size, sizeof(OmblaEngineApi));
    // When the factory gives no backend, the host sees a null engine.
    EXPECT_EQ(api->engine_create("data", nullptr, 0), nullptr);
    api->resync_output_streams(); // none given: harmless
}

TEST(EngineApi, TableServesTheBackend)
{
    Recorder rec;
    g_recorder = &rec;
    const OmblaEngineApi* api = engineApiFor(OMBLA_ENGINE_ABI_VERSION, &createFake, nullptr);
    ASSERT_NE(api, nullptr);
    const char* args[] = {"--tv", "ombla:x"};
    OmblaEngine* engine = api->engine_create("C:\\Ombla\\data", args, 2);
    ASSERT_NE(engine, nullptr);
    g_engine = engine;
    int parent = 0;
    // The address of a local int serves as the window handle, as the fake only passes it back.
    // Getting the same address shows that the parent went through the table unchanged.
    EXPECT_EQ(api->view_create(engine, &parent, 1432, 873), &parent);
    EXPECT_EQ(rec.args, (std::vector<std::string>{"--tv", "ombla:x"}));

    int64_t result = 0;
    EXPECT_TRUE(api->process_message(engine, nullptr, 0x0319, 0, 0, &result));
    EXPECT_EQ(result, 7);
    EXPECT_FALSE(api->process_message(engine, nullptr, 0x0010, 0, 0, &result));

    int frames = 0;
    api->set_next_frame_callback(engine, &countFrame, &frames);
    EXPECT_EQ(frames, 1);

    // The application's copyImage reaches the host's handler and back.
    api->set_message_handler(engine, "ombla/links", &answerTrue, const_cast<OmblaEngineApi*>(api));
    // The handle is the backend's own address behind an opaque type, and the test relies on that
    // to reach the application's side of the channel.
    auto* backend = reinterpret_cast<FakeBackend*>(engine);
    std::optional<bool> placed;
    // The call goes out through the messenger to answerTrue, which replies through the table's
    // send_response. All of it happens before copyImage returns, so `placed` can be checked at
    // once.
    backend->links.copyImage(Bytes{1}, std::nullopt, [&](bool ok) { placed = ok; });
    EXPECT_EQ(placed, true);

    // The host's `open` reaches the application's handler; its reply comes back.
    std::string opened;
    backend->links.setOpenHandler([&](const std::string& l) { opened = l; });
    Bytes open = encodeMethodCall("open", Value("ombla:join?code=ABC"));
    // Stays empty if the reply callback never runs, which the assertion below tells apart from a
    // reply of any kind.
    std::optional<MethodResult> reply;
    EXPECT_TRUE(
        api->send_message(engine, "ombla/links", open.data(), open.size(), &keepReply, &reply));
    EXPECT_EQ(opened, "ombla:join?code=ABC");
    ASSERT_TRUE(reply);
    EXPECT_EQ(reply->kind, MethodResult::Kind::Success);
    // No reply awaited: a null callback is fine.
    EXPECT_TRUE(
        api->send_message(engine, "ombla/links", open.data(), open.size(), nullptr, nullptr));

    // A responder that is unknown is refused, not freed twice.
    EXPECT_FALSE(
        api->send_response(engine, reinterpret_cast<OmblaResponder*>(&parent), nullptr, 0));

    // Destroying the engine deletes the backend. `rec` is still alive here, so its destructor can
    // add the last event.
    api->engine_destroy(engine);
    EXPECT_EQ(rec.events.back(), "destroy");
    EXPECT_EQ(rec.events.front(), "create C:\\Ombla\\data");
    g_engine = nullptr;
}
