/*
 * Shows shell notifications from a notification-area icon and darkens a window's title bar.
 * setupNotifier creates one hidden message-only window, kept in g_window, and ties an icon to it;
 * showNotification changes that same icon, so it throws until the window exists. useDarkFrame
 * needs none of that state and can be called on its own.
 */
#ifdef _WIN32

#include "core/win32_shell.h"

#include <windows.h>

#include <shellapi.h>

#include <cwchar>
#include <system_error>

namespace ombla::win32shell {

namespace {

constexpr UINT kIconId = 1;
constexpr UINT kCallbackMessage = WM_APP + 17;
HWND g_window = nullptr;

[[noreturn]] void _throwLast(const char* what)
{
    // Must run right after the failed call, since another API call may replace the thread's last
    // error.
    throw std::system_error(static_cast<int>(GetLastError()), std::system_category(), what);
}

LRESULT CALLBACK _windowProc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp)
{
    return DefWindowProcW(hwnd, msg, wp, lp);
}

void _copy(wchar_t* out, std::size_t size, const std::wstring& text)
{
    // wcsncpy writes no terminator when the text fills the count, so the last slot is set by hand.
    // For the 64-character title field at most 63 characters remain.
    wcsncpy(out, text.c_str(), size - 1);
    out[size - 1] = L'\0';
}

} // namespace

void setupNotifier(const std::wstring& appName)
{
    HINSTANCE module = GetModuleHandleW(nullptr);
    // After a failed attempt setup may be called again: the window is kept once made, and an
    // already registered class is accepted.
    if (!g_window) {
        WNDCLASSW wc{};
        wc.lpfnWndProc = _windowProc;
        wc.hInstance = module;
        wc.lpszClassName = L"OmblaNotifier";
        if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
            _throwLast("cannot register the notifier window class");
        g_window = CreateWindowExW(0, wc.lpszClassName, appName.c_str(), 0, 0, 0, 0, 0,
                                   HWND_MESSAGE, nullptr, module, nullptr);
        if (!g_window)
            _throwLast("cannot create the notifier window");
    }
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = g_window;
    data.uID = kIconId;
    data.uFlags = NIF_ICON | NIF_TIP | NIF_MESSAGE;
    data.uCallbackMessage = kCallbackMessage;
    data.hIcon = LoadIconW(module, MAKEINTRESOURCEW(101));
    if (!data.hIcon)
        data.hIcon = LoadIconW(nullptr, MAKEINTRESOURCEW(32512)); // IDI_APPLICATION
    _copy(data.szTip, sizeof(data.szTip) / sizeof(wchar_t), appName);
    if (!Shell_NotifyIconW(NIM_ADD, &data)) {
        // Already there from an earlier attempt: refresh it instead.
        if (!Shell_NotifyIconW(NIM_MODIFY, &data))
            _throwLast("cannot add the notification icon");
    }
    data.uVersion = NOTIFYICON_VERSION_4;
    Shell_NotifyIconW(NIM_SETVERSION, &data);
}

void showNotification(const std::wstring& title, const std::wstring& body)
{
    if (!g_window)
        throw std::system_error(std::make_error_code(std::errc::operation_not_permitted),
                                "notifier not set up");
    NOTIFYICONDATAW data{};
    data.cbSize = sizeof(data);
    data.hWnd = g_window;
    data.uID = kIconId;
    // Only the balloon fields are marked valid, so icon and tooltip stay. An empty body shows
    // nothing, as the shell takes empty text as a request to remove the notification.
    data.uFlags = NIF_INFO;
    data.dwInfoFlags = NIIF_INFO; // without NIIF_NOSOUND: not silent
    _copy(data.szInfoTitle, sizeof(data.szInfoTitle) / sizeof(wchar_t), title);
    _copy(data.szInfo, sizeof(data.szInfo) / sizeof(wchar_t), body);
    if (!Shell_NotifyIconW(NIM_MODIFY, &data))
        _throwLast("cannot show the notification");
}

void useDarkFrame(void* hwnd)
{
    // Looked up at run time: dwmapi's attribute 20 exists from Windows 10
    // 20H1 on, and the app must still start where it does not.
    HMODULE dwm = LoadLibraryW(L"dwmapi.dll");
    if (!dwm)
        _throwLast("dwmapi.dll not available");
    using SetAttribute = HRESULT(WINAPI*)(HWND, DWORD, LPCVOID, DWORD);
    auto set = reinterpret_cast<SetAttribute>(
        reinterpret_cast<void*>(GetProcAddress(dwm, "DwmSetWindowAttribute")));
    // Starts as a failure so that a missing function is reported like a refused call; the library
    // is released before the throw either way.
    HRESULT hr = E_FAIL;
    if (set) {
        const BOOL dark = TRUE;
        hr = set(static_cast<HWND>(hwnd), 20 /* DWMWA_USE_IMMERSIVE_DARK_MODE */, &dark,
                 sizeof(dark));
    }
    FreeLibrary(dwm);
    if (FAILED(hr))
        throw std::system_error(static_cast<int>(hr), std::system_category(), "dark frame refused");
}

} // namespace ombla::win32shell

#endif
