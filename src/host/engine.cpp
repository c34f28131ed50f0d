/*
 * Loads the application library and wraps its C function table in C++ objects. LoadEngineApi
 * settles the table once and keeps it in file-level state, which it shares with the stream resync
 * request so that the two may come in either order. EngineViewController goes from table to engine
 * to view and stops at the first step that fails, leaving the later handles null.
 */
#include "host/engine.h"

#include "host/utils.h"

namespace ombla::host {

namespace {

const OmblaEngineApi* g_api = nullptr;
bool g_loadTried = false;
bool g_resyncRequested = false;

} // namespace

std::wstring DataFolderBesideProgram()
{
    std::wstring path(MAX_PATH, L'\0');
    // A result equal to the buffer size means the path was cut, so the buffer doubles from 260 to
    // 520 characters and so on until the path fits.
    for (;;) {
        DWORD n = ::GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return L"data";
        if (n < path.size()) {
            path.resize(n);
            break;
        }
        path.resize(path.size() * 2); // truncated: try a larger buffer
    }
    // The separator is kept: `C:\Apps\Ombla.exe` becomes `C:\Apps\` and then `C:\Apps\data`.
    // Without a separator the result is the relative `data`.
    std::size_t slash = path.find_last_of(L"\\/");
    path.resize(slash == std::wstring::npos ? 0 : slash + 1);
    return path + L"data";
}

const OmblaEngineApi* LoadEngineApi(const std::wstring& dataFolder)
{
    if (g_loadTried)
        return g_api;
    // Set before the attempt, so a failure is final too: later calls get null without a retry,
    // whatever folder they pass.
    g_loadTried = true;
    // No system error boxes: a start that cannot load the app exits with 1.
    ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    const std::wstring library = dataFolder + L"\\app.dll";
    // The altered search path makes the libraries beside app.dll (Qt) load.
    HMODULE module = ::LoadLibraryExW(library.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
    if (!module)
        return nullptr;
    auto getApi = reinterpret_cast<OmblaEngineGetApiFn>(
        reinterpret_cast<void*>(::GetProcAddress(module, OMBLA_ENGINE_GET_API_SYMBOL)));
    const OmblaEngineApi* api = getApi ? getApi(OMBLA_ENGINE_ABI_VERSION) : nullptr;
    // A larger table passes because the fields used here still lie inside it; with a smaller one
    // the host would read past its end.
    if (!api || api->abi_version != OMBLA_ENGINE_ABI_VERSION ||
        api->struct_size < sizeof(OmblaEngineApi))
        return nullptr; // the library stays loaded: it may have started threads
    g_api = api;
    if (g_resyncRequested && g_api->resync_output_streams)
        g_api->resync_output_streams();
    return g_api;
}

void RequestOutputStreamsResync()
{
    // Remembered for LoadEngineApi, which makes the call itself when the library is not loaded
    // yet.
    g_resyncRequested = true;
    if (g_api && g_api->resync_output_streams)
        g_api->resync_output_streams();
}

Engine::~Engine()
{
    // m_nextFrame still exists while this runs, and the ABI promises no callback afterwards, so
    // OnNextFrame never gets a dangling `this`.
    m_api->engine_destroy(m_engine);
}

void Engine::RegisterPlugins()
{
    m_api->register_plugins(m_engine);
}

void Engine::SetNextFrameCallback(std::function<void()> callback)
{
    m_nextFrame = std::move(callback);
    m_api->set_next_frame_callback(m_engine, &Engine::OnNextFrame, this);
}

void Engine::OnNextFrame(void* user)
{
    auto* self = static_cast<Engine*>(user);
    // Moved out and cleared before the call, so the callback may set a new next-frame callback
    // without destroying the function that is running.
    std::function<void()> callback = std::move(self->m_nextFrame);
    self->m_nextFrame = nullptr;
    if (callback)
        callback();
}

void Engine::ForceRedraw()
{
    m_api->force_redraw(m_engine);
}

void Engine::ReloadSystemFonts()
{
    m_api->reload_system_fonts(m_engine);
}

std::optional<LRESULT> Engine::HandleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam,
                                                        LPARAM lparam)
{
    int64_t result = 0;
    if (m_api->process_message(m_engine, window, message, static_cast<uint64_t>(wparam),
                               static_cast<int64_t>(lparam), &result))
        return static_cast<LRESULT>(result);
    return std::nullopt;
}

EngineViewController::EngineViewController(int width, int height, const EngineProject& project,
                                           HWND parent)
{
    const OmblaEngineApi* api = LoadEngineApi(project.dataFolder());
    if (!api)
        return;
    const std::string dataFolder = WideToUtf8(project.dataFolder().c_str());
    // The pointers borrow from the strings in `project`, which outlive the engine_create call; the
    // ABI has the receiver copy what it keeps.
    std::vector<const char*> args;
    for (const std::string& a : project.startArguments())
        args.push_back(a.c_str());
    OmblaEngine* engine = api->engine_create(dataFolder.c_str(), args.data(), args.size());
    if (!engine)
        return;
    // Owned before the view is created, so an engine whose view fails is still destroyed with this
    // controller.
    m_engine = std::make_shared<Engine>(api, engine);
    m_view = static_cast<HWND>(api->view_create(engine, parent, width, height));
}

EngineViewController::~EngineViewController()
{
    m_engine.reset(); // shuts the engine down and destroys its view
    m_view = nullptr;
}

} // namespace ombla::host
