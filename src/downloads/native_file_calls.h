#pragma once

// The few operating-system file calls that the import and the file-name
// migration need beyond what Qt offers, in plain C++ without Qt, so that
// the same unit is cross-built for Windows and checked there (Debian has no
// Qt for Windows to build the rest with).

#include <string>
#include <string_view>

namespace ombla::native {

#ifdef _WIN32
using PathChar = wchar_t;
#else
using PathChar = char;
#endif

// Windows' own path rules on a path text, whatever platform runs them:
// "/" becomes "\", runs of separators collapse (the two of a network share
// stay), "." segments go and ".." takes back the segment before it but never
// the drive or the share.
std::u16string normalizeWindowsPath(std::u16string_view path);

// The form that lifts Windows' 260-character limit: paths of 240 UTF-16
// units or more get "\\?\" (a share "\\?\UNC\" in place of its leading
// "\\") after normalising; shorter and already prefixed paths stay.
std::u16string windowsLongPath(std::u16string_view path);

enum class System { posix, windows };

// Whether an error code of that system says that two paths lie on different
// volumes (a rename cannot join them): ERROR_NOT_SAME_DEVICE (17) on
// Windows, EXDEV (18) on POSIX. 17 is EEXIST on POSIX, so the tables are
// kept apart.
bool isOtherVolume(int code, System system);
// Whether it says the volume is full: ERROR_HANDLE_DISK_FULL (39) and
// ERROR_DISK_FULL (112) on Windows, ENOSPC and EDQUOT on POSIX.
bool isDiskFull(int code, System system);
// Whether it says that something already lies at the target.
bool isAlreadyThere(int code, System system);

constexpr System thisSystem()
{
#ifdef _WIN32
    return System::windows;
#else
    return System::posix;
#endif
}

// Renames a file and never replaces one at the target, also when one
// appears between a check and the call. 0 on success, else the system's
// error code (errno, or GetLastError on Windows). Never copies: a target on
// another volume fails with the "other volume" code.
int renameNoReplace(const PathChar* from, const PathChar* to);
// One atomic rename that replaces the target when it exists; 0 or the code.
int renameReplace(const PathChar* from, const PathChar* to);

} // namespace ombla::native
