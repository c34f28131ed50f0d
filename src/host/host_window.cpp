/*
 * Implements a top-level window that hosts one child window as its content. Open creates the
 * window hidden and passes the object along as the creation parameter; WindowProc stores that
 * pointer in the window on WM_NCCREATE and from then on routes messages to HandleMessage. Close
 * and WM_DESTROY can each lead to the other, and clearing m_window first is what ends that loop. A
 * count of live objects, shared by all windows, decides when the window class may go.
 */
#include "host/host_window.h"

#include <dwmapi.h>
#include <shellscalingapi.h>

namespace ombla::host {

namespace {

// Windows 10 20H1 and later; older SDK headers lack the name.
constexpr DWORD kDwmwaUseImmersiveDarkMode = 20;
constexpr UINT kDefaultDpi = 96;

// Counts HostWindow objects, not open windows: an object whose window is closed still keeps the
// class registered for its next Open.
int g_aliveWindows = 0;

// Registers HOST_MAIN_WINDOW on first use and unregisters it again when
// the last HostWindow goes.
class WindowClassRegistrar
{
public:
    static WindowClassRegistrar& Get()
    {
        static WindowClassRegistrar registrar;
        return registrar;
    }

    const wchar_t* GetWindowClass(WNDPROC procedure)
    {
        // `procedure` matters only on the call that registers. After a failed registration the
        // name is returned all the same, so the error shows up in CreateWindowExW, and the next
        // call tries again.
        if (!m_registered) {
            WNDCLASSW windowClass{};
            windowClass.style = CS_HREDRAW | CS_VREDRAW;
            windowClass.lpfnWndProc = procedure;
            windowClass.cbClsExtra = 0;
            windowClass.cbWndExtra = 0;
            windowClass.hInstance = ::GetModuleHandleW(nullptr);
            windowClass.hIcon =
                ::LoadIconW(windowClass.hInstance, MAKEINTRESOURCEW(kIconResourceId));
            windowClass.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
            // Without a class brush the default handling does not erase the client area, which the
            // content window covers.
            windowClass.hbrBackground = nullptr;
            windowClass.lpszMenuName = nullptr;
            windowClass.lpszClassName = kMainWindowClass;
            m_registered = ::RegisterClassW(&windowClass) != 0;
        }
        return kMainWindowClass;
    }

    void UnregisterWindowClass()
    {
        if (!m_registered)
            return;
        ::UnregisterClassW(kMainWindowClass, ::GetModuleHandleW(nullptr));
        m_registered = false;
    }

private:
    bool m_registered = false;
};

UINT MonitorDpi(HMONITOR monitor)
{
    UINT dpiX = 0, dpiY = 0;
    // Falling back to 96 gives a scale of 1.0, so sizes are then used unscaled.
    if (FAILED(::GetDpiForMonitor(monitor, MDT_EFFECTIVE_DPI, &dpiX, &dpiY)) || dpiX == 0)
        return kDefaultDpi;
    return dpiX;
}

int Scale(unsigned int logical, double scale)
{
    return static_cast<int>(logical * scale); // truncated toward zero
}

// Present on Windows 10 1607 and later only, so it is looked up at run time.
void EnableFullDpiSupportIfAvailable(HWND window)
{
    // User32 is already loaded in a program with windows, and this call adds no reference, so
    // there is nothing to free.
    HMODULE user32 = ::GetModuleHandleW(L"User32.dll");
    if (!user32)
        return;
    using EnableNonClientDpiScalingFn = BOOL(WINAPI*)(HWND);
    auto enable = reinterpret_cast<EnableNonClientDpiScalingFn>(
        reinterpret_cast<void*>(::GetProcAddress(user32, "EnableNonClientDpiScaling")));
    if (enable)
        enable(window);
}

} // namespace

HostWindow::HostWindow()
{
    ++g_aliveWindows;
}

HostWindow::~HostWindow()
{
    // Counted down before Close, which looks at the class only when the count is zero.
    --g_aliveWindows;
    Close();
}

bool HostWindow::Open(const std::wstring& title, const Point& origin, const Size& size)
{
    // Opening again replaces the current window, since one object holds at most one.
    Close();

    const wchar_t* windowClass =
        WindowClassRegistrar::Get().GetWindowClass(&HostWindow::WindowProc);

    const POINT target{static_cast<LONG>(origin.x), static_cast<LONG>(origin.y)};
    // Yields the nearest monitor even when the origin lies off every screen, so there is a DPI to
    // ask for.
    HMONITOR monitor = ::MonitorFromPoint(target, MONITOR_DEFAULTTONEAREST);
    const double scale = MonitorDpi(monitor) / static_cast<double>(kDefaultDpi);

    // The style lacks WS_VISIBLE, so nothing shows until Reveal. m_window is not assigned here:
    // WindowProc has already set it by the time this call returns.
    HWND window = ::CreateWindowExW(0, windowClass, title.c_str(), WS_OVERLAPPEDWINDOW,
                                    Scale(origin.x, scale), Scale(origin.y, scale),
                                    Scale(size.width, scale), Scale(size.height, scale), nullptr,
                                    nullptr, ::GetModuleHandleW(nullptr), this);
    if (!window)
        return false;

    ApplyTheme(window);
    return OnOpened();
}

void HostWindow::Close()
{
    // Runs more than once per window: DestroyWindow sends WM_DESTROY, whose handler calls Close
    // again. OnClosing therefore has to tolerate repeated calls, also with no window open.
    OnClosing();
    if (m_window) {
        HWND window = m_window;
        // Cleared before DestroyWindow, so the nested Close finds no window and does not destroy
        // it a second time.
        m_window = nullptr;
        ::DestroyWindow(window);
    }
    if (g_aliveWindows == 0)
        WindowClassRegistrar::Get().UnregisterWindowClass();
}

void HostWindow::Reveal()
{
    if (m_window)
        ::ShowWindow(m_window, SW_SHOWNORMAL);
}

void HostWindow::SetContent(HWND content)
{
    // Stored even without a window, though only an open window adopts it here. Null stops the
    // resizing and focusing in HandleMessage.
    m_content = content;
    if (!m_window || !content)
        return;
    ::SetParent(content, m_window);
    const RECT frame = GetClientArea();
    ::MoveWindow(content, frame.left, frame.top, frame.right - frame.left, frame.bottom - frame.top,
                 TRUE);
    ::SetFocus(content);
}

RECT HostWindow::GetClientArea() const
{
    // Stays all zero when no window is open.
    RECT frame{};
    if (m_window)
        ::GetClientRect(m_window, &frame);
    return frame;
}

void HostWindow::ApplyTheme(HWND window)
{
    DWORD light = 0;
    DWORD size = sizeof(light);
    const LSTATUS status = ::RegGetValueW(
        HKEY_CURRENT_USER, L"Software\\Microsoft\\Windows\\CurrentVersion\\Themes\\Personalize",
        L"AppsUseLightTheme", RRF_RT_REG_DWORD, nullptr, &light, &size);
    // `light` is still 0 after a failed read, which would count as dark; returning leaves the
    // title bar as it is.
    if (status != ERROR_SUCCESS)
        return;
    const BOOL dark = light == 0 ? TRUE : FALSE;
    ::DwmSetWindowAttribute(window, kDwmwaUseImmersiveDarkMode, &dark, sizeof(dark));
}

LRESULT CALLBACK HostWindow::WindowProc(HWND window, UINT message, WPARAM wparam,
                                        LPARAM lparam) noexcept
{
    // Messages such as WM_GETMINMAXINFO arrive before this one, when no object is stored yet; they
    // fall through to the default handling at the end.
    if (message == WM_NCCREATE) {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        auto* self = static_cast<HostWindow*>(create->lpCreateParams);
        ::SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
        // EnableNonClientDpiScaling takes effect only when called while WM_NCCREATE is being
        // handled.
        EnableFullDpiSupportIfAvailable(window);
        // Set this early so that messages sent during creation, such as the first WM_SIZE, already
        // find the window.
        self->m_window = window;
        return ::DefWindowProcW(window, message, wparam, lparam);
    }
    auto* self = reinterpret_cast<HostWindow*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    if (message == WM_NCDESTROY) // the last message: the object may go at any time after
        ::SetWindowLongPtrW(window, GWLP_USERDATA, 0);
    if (self)
        return self->HandleMessage(window, message, wparam, lparam);
    return ::DefWindowProcW(window, message, wparam, lparam);
}

LRESULT HostWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    switch (message) {
    case WM_DESTROY:
        // The system is already destroying the window, so Close must only do the remaining
        // cleanup.
        m_window = nullptr;
        Close();
        // Close called from code gets here too through DestroyWindow, so with m_exitOnClose set it
        // also ends the message loop.
        if (m_exitOnClose)
            ::PostQuitMessage(0);
        return 0;

    case WM_DPICHANGED: {
        // The system's rectangle is already scaled for the new DPI. Applying it brings a WM_SIZE
        // when the size changes, and that refits the content.
        auto* suggested = reinterpret_cast<const RECT*>(lparam);
        if (suggested)
            ::SetWindowPos(window, nullptr, suggested->left, suggested->top,
                           suggested->right - suggested->left, suggested->bottom - suggested->top,
                           SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }

    case WM_SIZE:
        if (m_content) {
            const RECT frame = GetClientArea();
            ::MoveWindow(m_content, frame.left, frame.top, frame.right - frame.left,
                         frame.bottom - frame.top, TRUE);
        }
        return 0;

    case WM_ACTIVATE:
        // The default handling would focus the top-level window itself, and key presses would then
        // miss the content.
        if (m_content)
            ::SetFocus(m_content);
        return 0;

    case WM_DWMCOLORIZATIONCOLORCHANGED:
        // Reads the registry setting again, so an open window follows a light or dark switch that
        // comes with this message.
        ApplyTheme(window);
        return 0;
    }
    // The message's own window: after WM_DESTROY the stored handle is gone
    // while WM_NCDESTROY still needs the default handling.
    return ::DefWindowProcW(window, message, wparam, lparam);
}

} // namespace ombla::host
