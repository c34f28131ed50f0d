/*
 * Implements the function table of the engine ABI as thin adapters: each turns the opaque engine
 * pointer back into the C++ backend and forwards the call. engineApiFor is the way in. It keeps
 * the factory and the resync function in two globals that the create and resync entries read
 * later, so it has to succeed before the table can create an engine. Message calls go on to the
 * backend's messenger, and null pointers from the C side are handled here.
 */
#include "host/common/engine_api.h"

namespace ombla::host {

namespace {

EngineFactory g_factory = nullptr;
void (*g_resync)() = nullptr;

// OmblaEngine is opaque to the host: on this side it is the backend.
EngineBackend* backend(OmblaEngine* engine)
{
    // Reverses the cast in engineCreate. The factory returns an EngineBackend*, so both casts use
    // that same base type even when the object is of a derived class.
    return reinterpret_cast<EngineBackend*>(engine);
}

OmblaEngine* engineCreate(const char* dataDir, const char* const* args, size_t count)
{
    return reinterpret_cast<OmblaEngine*>(g_factory ? g_factory(dataDir ? dataDir : "", args, count)
                                                    : nullptr);
}

void* viewCreate(OmblaEngine* engine, void* parent, int32_t width, int32_t height)
{
    return engine ? backend(engine)->createView(parent, width, height) : nullptr;
}

void engineDestroy(OmblaEngine* engine)
{
    delete backend(engine);
}

void registerPlugins(OmblaEngine* engine)
{
    if (engine)
        backend(engine)->registerPlugins();
}

int32_t processMessage(OmblaEngine* engine, void* window, uint32_t message, uint64_t wparam,
                       int64_t lparam, int64_t* result)
{
    // Stands in for a null `result`, so a backend can write *result without checking it.
    int64_t ignored = 0;
    return engine && backend(engine)->processMessage(window, message, wparam, lparam,
                                                     result ? result : &ignored);
}

void setNextFrameCallback(OmblaEngine* engine, OmblaFrameCallback callback, void* user)
{
    if (engine)
        backend(engine)->setNextFrameCallback(callback, user);
}

void forceRedraw(OmblaEngine* engine)
{
    if (engine)
        backend(engine)->forceRedraw();
}

void reloadSystemFonts(OmblaEngine* engine)
{
    if (engine)
        backend(engine)->reloadSystemFonts();
}

void resyncOutputStreams()
{
    if (g_resync)
        g_resync();
}

void setMessageHandler(OmblaEngine* engine, const char* channel, OmblaMessageCallback callback,
                       void* user)
{
    if (engine && channel)
        backend(engine)->messenger().setHostHandler(channel, callback, user);
}

int32_t sendMessage(OmblaEngine* engine, const char* channel, const uint8_t* message, size_t size,
                    OmblaReplyCallback reply, void* user)
{
    // A null message with size 0 is a valid empty message; a null message with size 5 is refused.
    if (!engine || !channel || (!message && size))
        return 0;
    return backend(engine)->messenger().deliverFromHost(channel, ByteView(message, size), reply,
                                                        user);
}

int32_t sendResponse(OmblaEngine* engine, OmblaResponder* responder, const uint8_t* reply,
                     size_t size)
{
    if (!engine || (!reply && size))
        return 0;
    return backend(engine)->messenger().respond(responder, ByteView(reply, size));
}

// The entries are matched by position, so they must keep the order of the struct's members.
const OmblaEngineApi kApi = {
    OMBLA_ENGINE_ABI_VERSION,
    sizeof(OmblaEngineApi),
    &engineCreate,
    &viewCreate,
    &engineDestroy,
    &registerPlugins,
    &processMessage,
    &setNextFrameCallback,
    &forceRedraw,
    &reloadSystemFonts,
    &resyncOutputStreams,
    &setMessageHandler,
    &sendMessage,
    &sendResponse,
};

} // namespace

const OmblaEngineApi* engineApiFor(std::uint32_t hostVersion, EngineFactory factory,
                                   void (*resyncOutputStreams)())
{
    // The checks come before the globals are written: a refused call leaves the earlier factory in
    // place.
    if (hostVersion != OMBLA_ENGINE_ABI_VERSION || !factory)
        return nullptr;
    g_factory = factory;
    g_resync = resyncOutputStreams;
    return &kApi;
}

} // namespace ombla::host
