// The single-instance rule: a
// second start never runs a second program while a main window is open.
#pragma once

#include <windows.h>

#include <string>
#include <vector>

namespace ombla::host {

// The time a hung window gets to take a link.
constexpr UINT kHandoffTimeoutMs = 3000;
// How long a start that replaces the running program waits for its window.
constexpr DWORD kReplaceWaitMs = 10000;

// The first argument that is an `ombla:` link, or null.
const std::string* FirstLink(const std::vector<std::string>& arguments);

// The running main window: class HOST_MAIN_WINDOW and title "Ombla", or null.
HWND FindMainWindow();

// When a main window runs: hands it the first link (if any) with
// WM_COPYDATA, restores it when minimised, brings it to the front and
// answers true; the caller then exits with code 0. False when no main
// window runs and this start must open its own.
bool HandOffToRunningWindow(const std::vector<std::string>& arguments);

// A start that TV mode's "restart the app" made (OMBLA_RESTART_WAIT=1 in
// its environment, which this clears for whatever it starts later) waits
// up to kReplaceWaitMs for the running main window to close, so it takes
// over from that program instead of handing over to it.
void WaitForTheProgramItReplaces();

} // namespace ombla::host
