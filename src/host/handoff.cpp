#include "host/handoff.h"

#include "host/common/links.h"
#include "host/host_window.h"

#include <cwchar>

namespace ombla::host {

namespace {

// EnumWindows callback; `lparam` is the address of the HWND to fill.
BOOL CALLBACK FindMainWindowProc(HWND window, LPARAM lparam)
{
    wchar_t className[64] = {};
    wchar_t title[64] = {};
    // Neither call sends a message to another process's window, so a hung
    // window cannot stall the search.
    ::GetClassNameW(window, className, 64);
    ::GetWindowTextW(window, title, 64);
    if (std::wcscmp(className, kMainWindowClass) == 0 && std::wcscmp(title, L"Ombla") == 0) {
        *reinterpret_cast<HWND*>(lparam) = window;
        return FALSE;
    }
    return TRUE;
}

} // namespace

const std::string* FirstLink(const std::vector<std::string>& arguments)
{
    for (const std::string& a : arguments)
        if (isOmblaLink(a))
            return &a;
    return nullptr;
}

HWND FindMainWindow()
{
    HWND found = nullptr;
    ::EnumWindows(&FindMainWindowProc, reinterpret_cast<LPARAM>(&found));
    return found;
}

bool HandOffToRunningWindow(const std::vector<std::string>& arguments)
{
    HWND running = FindMainWindow();
    if (!running)
        return false;

    if (const std::string* link = FirstLink(arguments)) {
        COPYDATASTRUCT data{};
        data.dwData = kHandoffTag;
        data.cbData = static_cast<DWORD>(link->size());
        data.lpData = const_cast<char*>(link->data());
        DWORD_PTR ignored = 0;
        // The result and a time-out are both ignored: the window comes forward either way.
        ::SendMessageTimeoutW(running, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data),
                              SMTO_ABORTIFHUNG, kHandoffTimeoutMs, &ignored);
    }

    // ShowWindowAsync rather than ShowWindow: the window belongs to another
    // process, and a synchronous restore of a hung window would wait for
    // it without limit.
    if (::IsIconic(running))
        ::ShowWindowAsync(running, SW_RESTORE);
    ::SetForegroundWindow(running);
    return true;
}

void WaitForTheProgramItReplaces()
{
    wchar_t flag[8] = {};
    const DWORD n = ::GetEnvironmentVariableW(L"OMBLA_RESTART_WAIT", flag, 8);
    if (n == 0 || n >= 8)
        return;
    ::SetEnvironmentVariableW(L"OMBLA_RESTART_WAIT", nullptr);
    if (std::wcscmp(flag, L"1") != 0)
        return;
    const ULONGLONG end = ::GetTickCount64() + kReplaceWaitMs;
    while (FindMainWindow() && ::GetTickCount64() < end)
        ::Sleep(50);
}

} // namespace ombla::host
