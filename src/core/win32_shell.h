#pragma once

#ifdef _WIN32

#include <string>

// Small Windows shell requests of the foundation, free of Qt so they can be
// compiled on their own with the cross compiler. Failures are thrown as
// std::system_error.
namespace ombla::win32shell {

// Adds the app's notification-area icon (hidden message window, the
// program's own icon, tooltip appName) that shell notifications need.
void setupNotifier(const std::wstring& appName);
// A shell notification (shown as a toast on Windows 10 and 11) from the
// icon added by setupNotifier, with the system's notification sound.
void showNotification(const std::wstring& title, const std::wstring& body);

// Asks the desktop window manager for a dark title bar on the window.
void useDarkFrame(void* hwnd);

} // namespace ombla::win32shell

#endif
