// Entry of Ombla.exe: prepare the process, hand over to a
// running window when there is one, else open the main window with the
// engine and run the message loop.
#include "host/engine.h"
#include "host/handoff.h"
#include "host/main_window.h"
#include "host/utils.h"

#include <windows.h>

#include <objbase.h>

using namespace ombla::host;

int APIENTRY wWinMain(HINSTANCE, HINSTANCE, wchar_t*, int)
{
    // Started from a terminal, write to it; under a debugger, to a console of our own.
    if (!::AttachConsole(ATTACH_PARENT_PROCESS) && ::IsDebuggerPresent())
        OpenDebugConsole();

    ::CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED);

    EngineProject project(DataFolderBesideProgram());
    std::vector<std::string> arguments = ReadCommandLine();

    // Unlike a plain second start: with a main window open, every start (with or
    // without a link) hands over and exits, so there is never a second
    // download engine, prefs writer or outbox on the same folders. A start
    // meant to replace the running program first waits for it to go.
    WaitForTheProgramItReplaces();
    if (HandOffToRunningWindow(arguments)) {
        ::CoUninitialize();
        return 0;
    }

    project.setStartArguments(std::move(arguments));

    MainWindow window(project);
    if (!window.Open(L"Ombla", HostWindow::Point{10, 10}, HostWindow::Size{1440, 900})) {
        ::CoUninitialize();
        return 1;
    }
    window.SetExitOnClose(true);

    MSG message;
    while (::GetMessageW(&message, nullptr, 0, 0) > 0) { // -1 (an error) ends the loop too
        ::TranslateMessage(&message);
        ::DispatchMessageW(&message);
    }

    ::CoUninitialize();
    return 0;
}
