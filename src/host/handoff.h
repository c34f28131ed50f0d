// The single-instance rule: a
// second start never runs a second program while a main window is open.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace ombla::host {

// The time a hung window gets to take a link.
constexpr UINT kHandoffTimeoutMs = 3000;

// The first argument that is an `ombla:` link, or null.
const std::string* FirstLink(const std::vector<std::string>& arguments);

// The running main window: class HOST_MAIN_WINDOW and title "Ombla", or null.
HWND FindMainWindow();

// When a main window runs: hands it the first link (if any) with
// WM_COPYDATA, restores it when minimised, brings it to the front and
// answers true; the caller then exits with code 0. False when no main
// window runs and this start must open its own.
bool HandOffToRunningWindow(const std::vector<std::string>& arguments);

} // namespace ombla::host
