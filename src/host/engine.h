// The host's view of the engine ABI (engine_abi.h): the engine project, the
// loaded `app` library, a running engine and the view controller that
// creates both (the engine view controller).
#pragma once

#include "host/engine_abi.h"

#include <windows.h>

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace ombla::host {

// The folder `data` beside the program and the application's start
// arguments.
class EngineProject
{
public:
    explicit EngineProject(std::wstring dataFolder) : m_dataFolder(std::move(dataFolder)) {}

    const std::wstring& dataFolder() const { return m_dataFolder; }
    const std::vector<std::string>& startArguments() const { return m_startArguments; }
    void setStartArguments(std::vector<std::string> arguments)
    {
        m_startArguments = std::move(arguments);
    }

private:
    std::wstring m_dataFolder;
    std::vector<std::string> m_startArguments;
};

// The folder `data` beside the running program.
std::wstring DataFolderBesideProgram();

// Loads `<data folder>\app.dll` once per process and returns its table for
// our ABI version, or null (missing library, missing entry, other version).
const OmblaEngineApi* LoadEngineApi(const std::wstring& dataFolder);

// Asks the engine library to re-read the standard streams once it is (or
// when it gets) loaded; OpenDebugConsole calls it.
void RequestOutputStreamsResync();

// One running engine. Channels hold it weakly, so a channel that outlives
// the engine (it keeps `ombla/links` until the window object goes)
// does nothing instead of calling into a dead engine.
class Engine
{
public:
    Engine(const OmblaEngineApi* api, OmblaEngine* engine) : m_api(api), m_engine(engine) {}
    ~Engine();
    Engine(const Engine&) = delete;
    Engine& operator=(const Engine&) = delete;

    const OmblaEngineApi* api() const { return m_api; }
    OmblaEngine* handle() const { return m_engine; }

    void RegisterPlugins();
    void SetNextFrameCallback(std::function<void()> callback);
    void ForceRedraw();
    void ReloadSystemFonts();
    // The engine's first chance at a top-level window message.
    std::optional<LRESULT> HandleTopLevelWindowProc(HWND window, UINT message, WPARAM wparam,
                                                    LPARAM lparam);

private:
    static void OnNextFrame(void* user);

    const OmblaEngineApi* m_api;
    OmblaEngine* m_engine;
    std::function<void()> m_nextFrame;
};

// Starts the engine with the application and creates its view inside
// `parent`. Either may fail: check engine() and view().
class EngineViewController
{
public:
    EngineViewController(int width, int height, const EngineProject& project, HWND parent);
    ~EngineViewController();
    EngineViewController(const EngineViewController&) = delete;
    EngineViewController& operator=(const EngineViewController&) = delete;

    const std::shared_ptr<Engine>& engine() const { return m_engine; }
    HWND view() const { return m_view; }

private:
    std::shared_ptr<Engine> m_engine;
    HWND m_view = nullptr;
};

} // namespace ombla::host
