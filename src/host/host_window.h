// `HostWindow`: a plain top-level window of the class
// HOST_MAIN_WINDOW, created at a size scaled to its monitor, with a title
// bar that follows the user's app theme and one child filling its client
// area.
#pragma once

#include <windows.h>

#include <string>

namespace ombla::host {

// The class a second start looks for.
inline constexpr const wchar_t* kMainWindowClass = L"HOST_MAIN_WINDOW";
inline constexpr int kIconResourceId = 101;

class HostWindow
{
public:
    struct Point
    {
        unsigned int x;
        unsigned int y;
    };
    struct Size
    {
        unsigned int width;
        unsigned int height;
    };

    HostWindow();
    // Virtual slots in embedding order: destructor, HandleMessage,
    // OnOpened, OnClosing.
    virtual ~HostWindow();
    HostWindow(const HostWindow&) = delete;
    HostWindow& operator=(const HostWindow&) = delete;

    // Origin and size in logical pixels (96 dots per inch). True when the
    // window exists and OnOpened succeeded. The window stays hidden.
    bool Open(const std::wstring& title, const Point& origin, const Size& size);
    void Close();
    void Reveal();
    void SetContent(HWND content);
    void SetExitOnClose(bool exitOnClose) { m_exitOnClose = exitOnClose; }
    HWND GetHandle() const { return m_window; }
    RECT GetClientArea() const;

    // Dark title bar when "AppsUseLightTheme" is 0; unchanged when unreadable.
    static void ApplyTheme(HWND window);

protected:
    virtual LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept;
    virtual bool OnOpened() { return true; }
    virtual void OnClosing() {}

private:
    static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wparam,
                                       LPARAM lparam) noexcept;

    HWND m_window = nullptr;
    HWND m_content = nullptr;
    bool m_exitOnClose = false;
};

} // namespace ombla::host
