// The engine side of the engine ABI (src/host/engine_abi.h) as one C++
// class: an engine implementation (the Windows build of `app`, the test
// engine of the wine tests) derives from EngineBackend and hands its
// factory to engineApiFor; the table's channel functions are served by the
// backend's EngineMessenger, the same code for every implementation.
#pragma once

#include "host/common/engine_messenger.h"
#include "host/engine_abi.h"

#include <cstddef>
#include <cstdint>

namespace ombla::host {

class EngineBackend
{
public:
    virtual ~EngineBackend() = default; // engine_destroy deletes the backend

    EngineMessenger& messenger() { return m_messenger; }

    // view_create: the view as a child window of `parent` (HWND); null on failure.
    virtual void* createView(void* parent, std::int32_t width, std::int32_t height) = 0;
    // set_next_frame_callback: call `callback` once after the next frame.
    virtual void setNextFrameCallback(OmblaFrameCallback callback, void* user) = 0;
    virtual void registerPlugins() {}
    // process_message: true (and *result) when the engine handled the message.
    virtual bool processMessage(void* /*window*/, std::uint32_t /*message*/,
                                std::uint64_t /*wparam*/, std::int64_t /*lparam*/,
                                std::int64_t* /*result*/)
    {
        return false;
    }
    virtual void forceRedraw() {}
    virtual void reloadSystemFonts() {}

private:
    EngineMessenger m_messenger;
};

// engine_create: a new backend for the data folder and start arguments, or null.
using EngineFactory = EngineBackend* (*)(const char* dataDir, const char* const* args,
                                         std::size_t count);

// The table for `hostVersion`, or null when it is not OMBLA_ENGINE_ABI_VERSION.
// `resyncOutputStreams` may be null. The table is one per library and serves
// the factory of the latest call (a library has one engine implementation).
const OmblaEngineApi* engineApiFor(std::uint32_t hostVersion, EngineFactory factory,
                                   void (*resyncOutputStreams)());

} // namespace ombla::host
