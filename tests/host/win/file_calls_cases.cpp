// The native file calls of the import (src/downloads/native_file_calls.h),
// mingw build, run under wine by tests/host/run_wine_tests.py:
//   file_calls_cases.exe <folder> <folder on another volume>
// Prints one line per case and exits 1 on any failure.
#include "downloads/native_file_calls.h"
#include "unit/downloads/long_path_cases.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>

using namespace ombla::native;

namespace {

// Counted by report; wmain prints the total and turns any non-zero count into exit code 1, so a
// failing case doesn't stop the ones after it.
int failures = 0;

void report(const char* name, bool ok, const std::string& detail = {})
{
    if (!ok)
        ++failures;
    std::printf("%s %s%s%s\n", ok ? "ok  " : "FAIL", name, detail.empty() ? "" : ": ",
                detail.c_str());
}

// wchar_t is 16 bits on Windows, so each UTF-16 unit is copied across one to one, surrogate pairs
// included.
std::wstring wide(const std::u16string& s)
{
    return std::wstring(s.begin(), s.end());
}

// For printing only: a character outside ASCII becomes '?', and a surrogate pair becomes two of
// them.
std::string narrow(const std::wstring& s)
{
    std::string out;
    for (wchar_t c : s)
        out += c < 128 ? char(c) : '?';
    return out;
}

// CREATE_ALWAYS empties a file that is already there. The handle is opened without sharing, so it
// has to be closed before a case can rename the file.
bool writeFile(const std::wstring& path, const char* text)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const BOOL ok = WriteFile(h, text, DWORD(std::strlen(text)), &written, nullptr);
    CloseHandle(h);
    return ok;
}

// Reads at most 256 bytes, enough for the short texts used here. Any failure to open gives
// "<missing>", which the cases compare against to show that a file is gone; an empty file gives ""
// instead.
std::string readFile(const std::wstring& path)
{
    HANDLE h = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return "<missing>";
    char buf[256];
    DWORD got = 0;
    ReadFile(h, buf, sizeof buf, &got, nullptr);
    CloseHandle(h);
    return std::string(buf, got);
}

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 3) {
        std::printf("usage: file_calls_cases <folder> <other volume folder>\n");
        return 2;
    }
    const std::wstring here = argv[1], other = argv[2];

    // Each entry of the table is a case of its own. The result is cut to 80 characters because the
    // paths may be long.
    for (const auto& c : ombla::native::cases::longPathCases()) {
        const std::u16string got = windowsLongPath(c.input);
        report(("long path: " + c.name).c_str(), got == c.expected,
               narrow(wide(got)).substr(0, 80));
    }

    // The rename cases form a chain: each starts from the files the one before it left behind, so
    // their order matters. Here a.mkv holds "new" and b.mkv holds "old".
    const std::wstring a = here + L"\\a.mkv", b = here + L"\\b.mkv";
    writeFile(a, "new");
    writeFile(b, "old");
    const int taken = renameNoReplace(a.c_str(), b.c_str());
    report("no-replace rename keeps a file at the target",
           isAlreadyThere(taken, System::windows) && readFile(a) == "new" && readFile(b) == "old",
           "code " + std::to_string(taken));

    // Needs a folder without c.mkv at the start. Afterwards a.mkv is gone and c.mkv holds "new".
    const std::wstring c = here + L"\\c.mkv";
    report("no-replace rename to a free name", renameNoReplace(a.c_str(), c.c_str()) == 0 &&
                                                   readFile(c) == "new" &&
                                                   readFile(a) == "<missing>");

    report("replacing rename", renameReplace(c.c_str(), b.c_str()) == 0 && readFile(b) == "new" &&
                                   readFile(c) == "<missing>");

    // b.mkv holds "new" by now, and must still hold it after the refused move.
    const std::wstring remote = other + L"\\b.mkv";
    const int across = renameNoReplace(b.c_str(), remote.c_str());
    report("another volume gives the other-volume code and no copy",
           isOtherVolume(across, System::windows) && readFile(b) == "new" &&
               readFile(remote) == "<missing>",
           "code " + std::to_string(across));

    // A folder deeper than MAX_PATH, reached through the long-path form.
    std::u16string deep(here.begin(), here.end());
    bool made = true;
    // Six levels of a backslash and 50 letters add 306 characters to the folder, so the path
    // passes 300 however short the folder is. CreateDirectoryW makes one level per call, hence the
    // loop; levels left by an earlier run are accepted.
    for (int i = 0; i < 6 && made; ++i) {
        deep += u"\\" + std::u16string(50, char16_t(u'a' + i));
        const std::wstring folder = wide(windowsLongPath(deep));
        made = CreateDirectoryW(folder.c_str(), nullptr) || GetLastError() == ERROR_ALREADY_EXISTS;
    }
    const std::wstring longFile = wide(windowsLongPath(deep + u"\\film.mkv"));
    const std::wstring longMoved = wide(windowsLongPath(deep + u"\\moved.mkv"));
    report("a path past MAX_PATH through the long form",
           made && longFile.size() > 300 && writeFile(longFile, "deep") &&
               renameNoReplace(longFile.c_str(), longMoved.c_str()) == 0 &&
               readFile(longMoved) == "deep");

    // Checks the sorting of the codes alone, without having to fill a disk.
    report("disk-full codes", isDiskFull(ERROR_DISK_FULL, System::windows) &&
                                  isDiskFull(ERROR_HANDLE_DISK_FULL, System::windows) &&
                                  isOtherVolume(ERROR_NOT_SAME_DEVICE, System::windows));

    std::printf("%d failed\n", failures);
    return failures == 0 ? 0 : 1;
}
