/* Ombla engine ABI: how the Windows host program `Ombla.exe` starts and
 * embeds the application `app` (app.dll in the folder `data` beside the
 * program). It takes the place of the engine embedding interface that
 * the host relies on.
 *
 * Plain C, no <windows.h>: window handles are `void*` (HWND), window
 * message parameters are fixed-width integers of the Win64 sizes.
 *
 * Entry: app.dll exports `ombla_engine_get_api`; the host loads the library
 * with LoadLibraryExW (so that the libraries beside app.dll are found) and
 * asks for the table of its own ABI version.
 *
 * Rules for every function in the table:
 * - Everything is called on the process's main thread, the thread that runs
 *   the host's message loop; callbacks arrive on that thread too.
 * - Each side owns what it allocates. Texts and byte blocks passed in are
 *   valid only for the duration of the call; the receiver copies what it
 *   keeps. Texts are UTF-8 with a terminating zero.
 * - Channel messages are bytes of the method codec (src/host/common/
 *   method_codec.h): a method call one way, a reply envelope the other way;
 *   an empty reply means "not implemented".
 */
#ifndef OMBLA_ENGINE_ABI_H
#define OMBLA_ENGINE_ABI_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#define OMBLA_ENGINE_ABI_VERSION 1u
#define OMBLA_ENGINE_GET_API_SYMBOL "ombla_engine_get_api"

#if defined(_WIN32)
#define OMBLA_ENGINE_EXPORT __declspec(dllexport)
#else
#define OMBLA_ENGINE_EXPORT __attribute__((visibility("default")))
#endif

typedef struct OmblaEngine OmblaEngine;       /* one running engine, owned by the app */
typedef struct OmblaResponder OmblaResponder; /* one pending reply, owned by the app */

/* A message from the application to the host on a channel the host
 * listens on. The host must answer it exactly once with send_response,
 * during the call or later; `responder` stays valid until then (or until
 * the engine is destroyed). */
typedef void (*OmblaMessageCallback)(void* user, const uint8_t* message, size_t size,
                                     OmblaResponder* responder);

/* The application's reply to a message the host sent. */
typedef void (*OmblaReplyCallback)(void* user, const uint8_t* reply, size_t size);

/* Called once, after the engine's next frame. */
typedef void (*OmblaFrameCallback)(void* user);

typedef struct OmblaEngineApi
{
    uint32_t abi_version; /* OMBLA_ENGINE_ABI_VERSION */
    uint32_t struct_size; /* sizeof(OmblaEngineApi) of the app's build */

    /* Starts the engine with the application. `data_dir` is the folder that
     * holds app.dll and its assets; `args` are the start arguments (the
     * command-line arguments after the program path). NULL on failure. */
    OmblaEngine* (*engine_create)(const char* data_dir, const char* const* args, size_t arg_count);

    /* Creates the engine's view as a child window of `parent` (HWND) of the
     * given size in physical pixels and returns its HWND, or NULL. */
    void* (*view_create)(OmblaEngine* engine, void* parent, int32_t width, int32_t height);

    /* Shuts the engine down and destroys its view. Pending responders are
     * released; no callback of this engine runs afterwards. */
    void (*engine_destroy)(OmblaEngine* engine);

    /* Registers the application's plug-ins (the app loads its own modules;
     * kept so the host follows the embedding order). */
    void (*register_plugins)(OmblaEngine* engine);

    /* First chance at a message of the host's top-level window. Returns
     * nonzero and sets *result when the engine handled it. */
    int32_t (*process_message)(OmblaEngine* engine, void* window, uint32_t message, uint64_t wparam,
                               int64_t lparam, int64_t* result);

    void (*set_next_frame_callback)(OmblaEngine* engine, OmblaFrameCallback callback, void* user);
    void (*force_redraw)(OmblaEngine* engine);
    void (*reload_system_fonts)(OmblaEngine* engine);

    /* Re-reads the process's standard output and error handles after the
     * host opened a console. Needs no engine. */
    void (*resync_output_streams)(void);

    /* Channels. A NULL callback removes the host's handler of `channel`. */
    void (*set_message_handler)(OmblaEngine* engine, const char* channel,
                                OmblaMessageCallback callback, void* user);
    /* Sends a method call to the application. `reply` may be NULL when no
     * answer is awaited. Returns nonzero when the message was taken. */
    int32_t (*send_message)(OmblaEngine* engine, const char* channel, const uint8_t* message,
                            size_t size, OmblaReplyCallback reply, void* user);
    /* Answers a message from the application (see OmblaMessageCallback).
     * Returns zero for a responder that is unknown or already answered. */
    int32_t (*send_response)(OmblaEngine* engine, OmblaResponder* responder, const uint8_t* reply,
                             size_t size);
} OmblaEngineApi;

/* Returns the table for `host_abi_version`, or NULL when the app does not
 * speak that version. */
typedef const OmblaEngineApi* (*OmblaEngineGetApiFn)(uint32_t host_abi_version);

#ifdef __cplusplus
}
#endif

#endif /* OMBLA_ENGINE_ABI_H */
