// Probe of the wine tests: looks at and pokes the running Ombla from
// another process, as Windows and other programs would. One command per
// run; prints one JSON object on standard output; exit code 0 unless the
// command itself could not be carried out.
//
// The holding commands (clipboard-hold, hung-window, foreign-window) print
// their first line once they hold, then hold until the test lets go by
// closing their standard input; <ms> only bounds a hold the test lost.
//
//   find                        the main window: found, visible, iconic, rect, ...
//   wait-window <ms>            until a main window exists
//   wait-restored <ms>          until the main window is no longer minimised
//   wait-front <ms>             until the main window is the foreground window
//   wait-idle <ms>              until the main window's process waits for input with
//                               nothing queued (WaitForInputIdle); then as `find`
//   copydata <hex> [tag]        WM_COPYDATA to the main window (tag in hex, default OMBL)
//   appcommand <n>              WM_APPCOMMAND with command n; prints the result
//   send <message>              a message without pointers (WM_FONTCHANGE, ...)
//   minimize | close
//   engine <command text>       a command to the test engine's view window
//   clipboard                   sequence number, formats, PNG/DIB bytes, text
//   clipboard-sentinel          puts the text "sentinel" on the clipboard
//   clipboard-hold <ms>         keeps the clipboard open (prints "held" first)
//   hung-window <ms>            a HOST_MAIN_WINDOW "Ombla" that never reads messages;
//                               prints "sent_at" (ms) when a message is first sent to it
//   foreign-window <ms>         an "Ombla" window of another class, shown in front
//   resources <exe>             icon 101 and the manifest of a program file
//   launch <exe> [args...]      runs a program to its end: exit code, milliseconds and
//                               "exit_at" (ms, on the clock of "sent_at")
//   noop                        nothing (to time a bare start)
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

namespace {

const wchar_t* kMainClass = L"HOST_MAIN_WINDOW";
const wchar_t* kTitle = L"Ombla";

std::string Utf8(const wchar_t* w)
{
    int n = ::WideCharToMultiByte(CP_UTF8, 0, w, -1, nullptr, 0, nullptr, nullptr);
    if (n <= 1)
        return {};
    std::string s(static_cast<size_t>(n - 1), '\0');
    ::WideCharToMultiByte(CP_UTF8, 0, w, -1, s.data(), n, nullptr, nullptr);
    return s;
}

std::string Hex(const void* p, size_t n)
{
    static const char* digits = "0123456789abcdef";
    std::string out;
    auto b = static_cast<const unsigned char*>(p);
    for (size_t i = 0; i < n; ++i) {
        out += digits[b[i] >> 4];
        out += digits[b[i] & 15];
    }
    return out;
}

std::vector<unsigned char> FromHex(const std::string& hex)
{
    std::vector<unsigned char> out;
    for (size_t i = 0; i + 1 < hex.size(); i += 2)
        out.push_back(
            static_cast<unsigned char>(std::strtoul(hex.substr(i, 2).c_str(), nullptr, 16)));
    return out;
}

std::string JsonText(const std::string& s)
{
    std::string out = "\"";
    for (char c : s) {
        if (c == '"' || c == '\\')
            out += '\\';
        if (static_cast<unsigned char>(c) < 0x20) {
            char buf[8];
            std::snprintf(buf, sizeof buf, "\\u%04x", c);
            out += buf;
            continue;
        }
        out += c;
    }
    return out + "\"";
}

struct Found
{
    HWND window = nullptr;
    int count = 0; // main windows of other processes
};

BOOL CALLBACK FindProc(HWND window, LPARAM lparam)
{
    auto* found = reinterpret_cast<Found*>(lparam);
    wchar_t cls[64] = {}, title[64] = {};
    ::GetClassNameW(window, cls, 64);
    ::GetWindowTextW(window, title, 64);
    DWORD pid = 0;
    ::GetWindowThreadProcessId(window, &pid);
    if (pid != ::GetCurrentProcessId() && std::wcscmp(cls, kMainClass) == 0 &&
        std::wcscmp(title, kTitle) == 0) {
        if (!found->window)
            found->window = window;
        ++found->count;
    }
    return TRUE;
}

Found FindMain()
{
    Found found;
    ::EnumWindows(&FindProc, reinterpret_cast<LPARAM>(&found));
    return found;
}

std::string Describe(const Found& f)
{
    if (!f.window)
        return "{\"found\":false,\"count\":0}";
    RECT r{}, c{};
    ::GetWindowRect(f.window, &r);
    ::GetClientRect(f.window, &c);
    HWND view = ::FindWindowExW(f.window, nullptr, L"OmblaTestEngineView", nullptr);
    RECT v{};
    if (view)
        ::GetWindowRect(view, &v);
    // What is in front instead, when it is not the main window: a failed
    // check then names the window that took it.
    HWND front = ::GetForegroundWindow();
    wchar_t frontClass[64] = {};
    if (front)
        ::GetClassNameW(front, frontClass, 64);
    char buf[640];
    std::snprintf(
        buf, sizeof buf,
        "{\"found\":true,\"hwnd\":%lld,\"count\":%d,\"visible\":%s,\"iconic\":%s,"
        "\"foreground\":%s,\"front\":%s,\"rect\":[%ld,%ld,%ld,%ld],\"client\":[%ld,%ld],"
        "\"view\":[%ld,%ld]}",
        static_cast<long long>(reinterpret_cast<INT_PTR>(f.window)), f.count,
        ::IsWindowVisible(f.window) ? "true" : "false", ::IsIconic(f.window) ? "true" : "false",
        front == f.window ? "true" : "false", JsonText(Utf8(frontClass)).c_str(), r.left, r.top,
        r.right - r.left, r.bottom - r.top, c.right, c.bottom, v.right - v.left,
        v.bottom - v.top);
    return buf;
}

HWND HelperWindow()
{
    return ::CreateWindowExW(0, L"STATIC", L"probe", WS_OVERLAPPED, 0, 0, 10, 10, nullptr, nullptr,
                             nullptr, nullptr);
}

int Fail(const char* why)
{
    std::printf("{\"error\":%s}\n", JsonText(why).c_str());
    return 1;
}

LRESULT CALLBACK PumpProc(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    return ::DefWindowProcW(w, m, wp, lp);
}

HWND MakeWindow(const wchar_t* cls)
{
    WNDCLASSW wc{};
    wc.lpfnWndProc = &PumpProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = cls;
    ::RegisterClassW(&wc);
    return ::CreateWindowExW(0, cls, kTitle, WS_OVERLAPPEDWINDOW, 50, 50, 300, 200, nullptr,
                             nullptr, wc.hInstance, nullptr);
}

std::string ClipboardState()
{
    std::string out = "{\"seq\":" + std::to_string(::GetClipboardSequenceNumber());
    HWND helper = HelperWindow();
    if (!::OpenClipboard(helper))
        return out + ",\"open\":false}";
    out += ",\"open\":true,\"formats\":[";
    UINT f = 0;
    bool first = true;
    const UINT png = ::RegisterClipboardFormatW(L"PNG");
    std::string pngHex = "null", dibHex = "null", text = "null";
    while ((f = ::EnumClipboardFormats(f)) != 0) {
        if (!first)
            out += ',';
        first = false;
        out += std::to_string(f);
    }
    out += "]";
    auto read = [](UINT format) -> std::string {
        HANDLE h = ::GetClipboardData(format);
        if (!h)
            return "null";
        std::string quoted(1, '"');
        quoted += Hex(::GlobalLock(h), ::GlobalSize(h));
        quoted += '"';
        ::GlobalUnlock(h);
        return quoted;
    };
    if (::IsClipboardFormatAvailable(png))
        pngHex = read(png);
    if (::IsClipboardFormatAvailable(CF_DIB))
        dibHex = read(CF_DIB);
    if (::IsClipboardFormatAvailable(CF_UNICODETEXT)) {
        HANDLE h = ::GetClipboardData(CF_UNICODETEXT);
        if (h) {
            text = JsonText(Utf8(static_cast<const wchar_t*>(::GlobalLock(h))));
            ::GlobalUnlock(h);
        }
    }
    ::CloseClipboard();
    return out + ",\"png\":" + pngHex + ",\"dib\":" + dibHex + ",\"text\":" + text + "}";
}

// Milliseconds on the performance counter, which every process of the
// machine shares: times taken in two probes compare.
double NowMs()
{
    LARGE_INTEGER frequency, now;
    ::QueryPerformanceFrequency(&frequency);
    ::QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart) / static_cast<double>(frequency.QuadPart);
}

DWORD WINAPI ReadInputToEnd(void*)
{
    HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    char buffer[256];
    DWORD n = 0;
    while (::ReadFile(input, buffer, sizeof buffer, &n, nullptr) && n > 0) {
    }
    return 0;
}

// The test's hand on a hold: signalled once standard input ends.
class Release
{
public:
    Release() : m_thread(::CreateThread(nullptr, 0, &ReadInputToEnd, nullptr, 0, nullptr)) {}
    ~Release() { ::CloseHandle(m_thread); }

    // Waits up to `ms` for the release; with `pump`, reads this thread's
    // messages meanwhile. True once released.
    bool Wait(DWORD ms, bool pump) const
    {
        if (!pump)
            return ::WaitForSingleObject(m_thread, ms) == WAIT_OBJECT_0;
        const DWORD start = ::GetTickCount();
        for (;;) {
            const DWORD spent = ::GetTickCount() - start;
            if (spent >= ms)
                return false;
            const DWORD r =
                ::MsgWaitForMultipleObjects(1, &m_thread, FALSE, ms - spent, QS_ALLINPUT);
            if (r == WAIT_OBJECT_0)
                return true;
            if (r != WAIT_OBJECT_0 + 1)
                return false;
            MSG m;
            while (::PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE))
                ::DispatchMessageW(&m);
        }
    }

private:
    HANDLE m_thread;
};

} // namespace

int wmain(int argc, wchar_t** argv)
{
    if (argc < 2)
        return Fail("no command");
    const std::wstring command = argv[1];
    auto arg = [&](int i) -> std::string { return i < argc ? Utf8(argv[i]) : std::string(); };

    if (command == L"noop") {
        std::printf("{}\n");
        return 0;
    }
    if (command == L"find") {
        std::printf("%s\n", Describe(FindMain()).c_str());
        return 0;
    }
    if (command == L"wait-window" || command == L"wait-restored" || command == L"wait-front") {
        const DWORD limit = static_cast<DWORD>(std::atoi(arg(2).c_str()));
        const DWORD start = ::GetTickCount();
        for (;;) {
            Found f = FindMain();
            bool ok = f.window != nullptr;
            if (command == L"wait-restored")
                ok = ok && !::IsIconic(f.window);
            if (command == L"wait-front")
                ok = ok && ::GetForegroundWindow() == f.window;
            if (ok) {
                std::printf("%s\n", Describe(f).c_str());
                return 0;
            }
            if (::GetTickCount() - start > limit) {
                std::printf("{\"error\":\"timed out\",\"last\":%s}\n", Describe(f).c_str());
                return 1;
            }
            ::Sleep(25);
        }
    }

    if (command == L"hung-window" || command == L"foreign-window") {
        const bool hung = command == L"hung-window";
        HWND w = MakeWindow(hung ? kMainClass : L"Chrome_WidgetWin_1");
        if (!w)
            return Fail("no window");
        if (!hung) { // a browser tab named "Ombla", in front
            ::ShowWindow(w, SW_SHOW);
            ::SetForegroundWindow(w);
        }
        std::printf("{\"ready\":true}\n");
        std::fflush(stdout);
        const DWORD limit = static_cast<DWORD>(std::atoi(arg(2).c_str()));
        Release release;
        if (!hung) {
            release.Wait(limit, true);
            return 0;
        }
        // Never reads its messages; only looks whether one was sent, which
        // GetQueueStatus tells without taking it.
        const DWORD start = ::GetTickCount();
        bool seen = false;
        while (!release.Wait(5, false) && ::GetTickCount() - start < limit) {
            if (!seen && (HIWORD(::GetQueueStatus(QS_SENDMESSAGE)) & QS_SENDMESSAGE)) {
                seen = true;
                std::printf("{\"sent_at\":%.1f}\n", NowMs());
                std::fflush(stdout);
            }
        }
        return 0;
    }

    if (command == L"launch") {
        // Times a program from its creation to its exit inside wine, without
        // the Unix side's start-up of `wine` itself.
        std::wstring line = L"\"" + std::wstring(argv[2]) + L"\"";
        for (int i = 3; i < argc; ++i)
            line += L" \"" + std::wstring(argv[i]) + L"\"";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        PROCESS_INFORMATION pi{};
        LARGE_INTEGER frequency, begin, end;
        ::QueryPerformanceFrequency(&frequency);
        ::QueryPerformanceCounter(&begin);
        if (!::CreateProcessW(nullptr, line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                              &si, &pi))
            return Fail("cannot start");
        const DWORD waited = ::WaitForSingleObject(pi.hProcess, 30000);
        ::QueryPerformanceCounter(&end);
        DWORD code = 0;
        ::GetExitCodeProcess(pi.hProcess, &code);
        ::CloseHandle(pi.hThread);
        ::CloseHandle(pi.hProcess);
        if (waited != WAIT_OBJECT_0)
            return Fail("still running after 30 s");
        std::printf("{\"exit\":%lu,\"ms\":%.1f,\"exit_at\":%.1f}\n", code,
                    1000.0 * static_cast<double>(end.QuadPart - begin.QuadPart) /
                        static_cast<double>(frequency.QuadPart),
                    1000.0 * static_cast<double>(end.QuadPart) /
                        static_cast<double>(frequency.QuadPart));
        return 0;
    }
    if (command == L"clipboard") {
        std::printf("%s\n", ClipboardState().c_str());
        return 0;
    }
    if (command == L"clipboard-sentinel") {
        HWND helper = HelperWindow();
        if (!::OpenClipboard(helper))
            return Fail("clipboard busy");
        ::EmptyClipboard();
        const wchar_t text[] = L"sentinel";
        HGLOBAL g = ::GlobalAlloc(GMEM_MOVEABLE, sizeof text);
        std::memcpy(::GlobalLock(g), text, sizeof text);
        ::GlobalUnlock(g);
        ::SetClipboardData(CF_UNICODETEXT, g);
        ::CloseClipboard();
        std::printf("{\"seq\":%lu}\n", ::GetClipboardSequenceNumber());
        return 0;
    }
    if (command == L"clipboard-hold") {
        HWND helper = HelperWindow();
        if (!::OpenClipboard(helper))
            return Fail("clipboard busy");
        std::printf("{\"held\":true}\n");
        std::fflush(stdout);
        Release().Wait(static_cast<DWORD>(std::atoi(arg(2).c_str())), false);
        ::CloseClipboard();
        return 0;
    }
    if (command == L"resources") {
        HMODULE m = ::LoadLibraryExW(argv[2], nullptr,
                                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
        if (!m)
            return Fail("cannot load");
        const bool icon = ::FindResourceW(m, MAKEINTRESOURCEW(101), RT_GROUP_ICON) != nullptr;
        std::string manifest;
        if (HRSRC r = ::FindResourceW(m, MAKEINTRESOURCEW(1), RT_MANIFEST)) {
            HGLOBAL g = ::LoadResource(m, r);
            manifest.assign(static_cast<const char*>(::LockResource(g)), ::SizeofResource(m, r));
        }
        std::printf("{\"icon101\":%s,\"manifest\":%s}\n", icon ? "true" : "false",
                    JsonText(manifest).c_str());
        return 0;
    }

    Found f = FindMain();
    if (!f.window)
        return Fail("no main window");

    if (command == L"wait-idle") {
        DWORD pid = 0;
        ::GetWindowThreadProcessId(f.window, &pid);
        HANDLE process = ::OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, pid);
        if (!process)
            return Fail("cannot open the main window's process");
        const DWORD r =
            ::WaitForInputIdle(process, static_cast<DWORD>(std::atoi(arg(2).c_str())));
        ::CloseHandle(process);
        if (r != 0)
            return Fail(r == WAIT_TIMEOUT ? "timed out" : "WaitForInputIdle failed");
        std::printf("%s\n", Describe(FindMain()).c_str());
        return 0;
    }
    if (command == L"copydata") {
        std::vector<unsigned char> bytes = FromHex(arg(2));
        const std::string tag = arg(3);
        COPYDATASTRUCT data{};
        data.dwData = tag.empty() ? 0x4F4D424C : std::strtoul(tag.c_str(), nullptr, 16);
        data.cbData = static_cast<DWORD>(bytes.size());
        data.lpData = bytes.empty() ? nullptr : bytes.data();
        LRESULT r = ::SendMessageW(f.window, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        std::printf("{\"result\":%lld}\n", static_cast<long long>(r));
        return 0;
    }
    if (command == L"appcommand") {
        const int cmd = std::atoi(arg(2).c_str());
        LRESULT r = ::SendMessageW(f.window, WM_APPCOMMAND, reinterpret_cast<WPARAM>(f.window),
                                   MAKELPARAM(0, cmd | FAPPCOMMAND_KEY));
        std::printf("{\"result\":%lld}\n", static_cast<long long>(r));
        return 0;
    }
    if (command == L"send") {
        const UINT message = static_cast<UINT>(std::strtoul(arg(2).c_str(), nullptr, 0));
        LRESULT r = ::SendMessageW(f.window, message, 0, 0);
        std::printf("{\"result\":%lld}\n", static_cast<long long>(r));
        return 0;
    }
    if (command == L"minimize") {
        ::ShowWindow(f.window, SW_MINIMIZE);
        std::printf("{\"iconic\":%s}\n", ::IsIconic(f.window) ? "true" : "false");
        return 0;
    }
    if (command == L"close") {
        ::PostMessageW(f.window, WM_CLOSE, 0, 0);
        std::printf("{}\n");
        return 0;
    }
    if (command == L"engine") {
        HWND view = ::FindWindowExW(f.window, nullptr, L"OmblaTestEngineView", nullptr);
        if (!view)
            return Fail("no engine view");
        std::string text;
        for (int i = 2; i < argc; ++i)
            text += (i > 2 ? " " : "") + Utf8(argv[i]);
        COPYDATASTRUCT data{};
        data.dwData = 0x4F545354; // "OTST"
        data.cbData = static_cast<DWORD>(text.size());
        data.lpData = text.data();
        LRESULT r = ::SendMessageW(view, WM_COPYDATA, 0, reinterpret_cast<LPARAM>(&data));
        std::printf("{\"result\":%lld}\n", static_cast<long long>(r));
        return 0;
    }
    return Fail("unknown command");
}
