// Test engine for the wine tests: a `data\app.dll` that implements the
// engine ABI (src/host/engine_abi.h) through the same glue `app` uses
// (host/common/engine_api.h), but instead of a user interface it has a
// plain child window, runs the application's side of the channels
// (host/common/app_channels.h, the code `app` runs) and
// records every call and reply as JSON lines in the file named by
// OMBLA_TEST_LOG (else engine-log.jsonl in the data folder).
//
// Tests drive it through its view window: WM_COPYDATA tagged "OTST" with a
// command text (see RunCommand). OMBLA_TEST_ENGINE_FAIL=create|view makes
// the engine or its view fail; OMBLA_TEST_ENGINE_NO_FRAME=1 keeps it from
// ever drawing a frame.
#include "host/common/app_channels.h"
#include "host/common/engine_api.h"
#include "host/common/method_codec.h"

#include <windows.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace ombla::host;

namespace {

// The probe's engine command sends the same number; ViewProc runs no command from WM_COPYDATA with
// any other tag.
constexpr ULONG_PTR kCommandTag = 0x4F545354; // "OTST"
// Posted by setNextFrameCallback to the view, where it stands for a drawn frame and leads to
// OnFrame.
constexpr UINT kFrameMessage = WM_APP + 1;
const wchar_t* kViewClass = L"OmblaTestEngineView";

// A 1x1 PNG and a 1x1 32-bit DIB of the same colour.
const char* kPngHex = "89504e470d0a1a0a0000000d49484452000000010000000108060000001f15c489000000"
                      "0d49444154789c63a889f9ff1f00060602d7f96fd1020000000049454e44ae426082";

// The header is followed directly by the pixel: 40 + 4 = 44 bytes. A row of one 32-bit pixel
// already fills the four bytes that DIB rows are aligned to, so it needs no padding.
Bytes SmallDib()
{
    BITMAPINFOHEADER h{};
    h.biSize = sizeof h;
    h.biWidth = 1;
    h.biHeight = 1;
    h.biPlanes = 1;
    h.biBitCount = 32;
    h.biCompression = BI_RGB;
    const std::uint8_t pixel[4] = {0xff, 0x5c, 0x7c, 0xff}; // BGRA
    Bytes out(sizeof h + sizeof pixel);
    std::memcpy(out.data(), &h, sizeof h);
    std::memcpy(out.data() + sizeof h, pixel, sizeof pixel);
    return out;
}

// Leaves the quoting to describeValue, so plain strings and channel values are written to the log
// in the same form.
std::string Quote(std::string_view s)
{
    return describeValue(Value(s));
}

class Log
{
public:
    // The first file that opens is kept, so a second engine in the same process goes on writing to
    // the same log. Appending keeps the lines of earlier runs.
    void Open(const std::string& path)
    {
        if (!m_file)
            m_file = std::fopen(path.c_str(), "ab");
    }
    // Lines written before Open, or after it failed, are dropped without an error.
    void Line(const std::string& json)
    {
        if (!m_file)
            return;
        std::fputs(json.c_str(), m_file);
        std::fputc('\n', m_file);
        std::fflush(m_file); // the test reads while the program runs
    }

private:
    std::FILE* m_file = nullptr;
};

Log g_log;
// Set once by CreateTestEngine and shared by later engines of the process.
HHOOK g_shellHook = nullptr;

// Unset, empty and too long all give an empty string. A value of 1023 characters still fits; for
// one of 1024 the call returns the needed size, 1025, which fails the check against the buffer.
std::string Env(const char* name)
{
    char buffer[1024];
    DWORD n = ::GetEnvironmentVariableA(name, buffer, sizeof buffer);
    return n > 0 && n < sizeof buffer ? std::string(buffer, n) : std::string();
}

// Windows' default handling of an unhandled WM_APPCOMMAND on a top-level
// window ends in the shell hook; recording it shows the key went that way.
LRESULT CALLBACK ShellHook(int code, WPARAM wparam, LPARAM lparam)
{
    if (code == HSHELL_APPCOMMAND)
        g_log.Line("{\"ev\":\"shell_appcommand\",\"cmd\":" +
                   std::to_string(GET_APPCOMMAND_LPARAM(lparam)) + "}");
    // Passed on for every code, so that recording doesn't change what other hooks see.
    return ::CallNextHookEx(g_shellHook, code, wparam, lparam);
}

LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam);

} // namespace

// The engine behind the ABI. Commands reach RunCommand through the view and go out over the two
// channels, and the replies end up in the log. Frames go the other way: the host leaves a callback
// with setNextFrameCallback, and a message posted to the view makes OnFrame call it.
class TestEngine : public EngineBackend
{
public:
    // The handlers capture nothing and write only to the global log, so they don't depend on the
    // state of this object. For a link, "bytes" is its length in bytes rather than characters: a
    // link with one two-byte UTF-8 letter counts one more than its characters.
    TestEngine()
        : links(std::make_unique<LinksChannel>(messenger())),
          keys(std::make_unique<MediaKeysChannel>(messenger()))
    {
        links->setOpenHandler([](const std::string& link) {
            g_log.Line("{\"ev\":\"open\",\"link\":" + Quote(link) +
                       ",\"bytes\":" + std::to_string(link.size()) + "}");
        });
        keys->setKeyHandler([](MediaKeyAction action) {
            g_log.Line("{\"ev\":\"key\",\"action\":" + Quote(mediaKeyActionName(action)) + "}");
        });
    }

    // The count of pending responders is taken first, while both channels still exist. The members
    // are destroyed only after this body, so messages that DestroyWindow sends to ViewProc still
    // find a whole engine.
    ~TestEngine() override
    {
        g_log.Line("{\"ev\":\"destroy\",\"pending\":" +
                   std::to_string(messenger().pendingResponders()) + "}");
        if (view)
            ::DestroyWindow(view);
    }

    void* createView(void* parent, int32_t width, int32_t height) override;
    void setNextFrameCallback(OmblaFrameCallback callback, void* user) override;
    void registerPlugins() override { g_log.Line("{\"ev\":\"plugins\"}"); }
    bool processMessage(void* window, uint32_t message, uint64_t wparam, int64_t lparam,
                        int64_t* result) override;
    void forceRedraw() override
    {
        g_log.Line("{\"ev\":\"redraw\"}");
        if (view)
            ::InvalidateRect(view, nullptr, TRUE);
    }
    void reloadSystemFonts() override { g_log.Line("{\"ev\":\"fonts_reloaded\"}"); }

    std::unique_ptr<LinksChannel> links;
    std::unique_ptr<MediaKeysChannel> keys;
    // Null until createView has made the window; forceRedraw and setNextFrameCallback check it for
    // that reason.
    HWND view = nullptr;
    // Good for one frame: OnFrame clears it before calling it, and the host has to set it again
    // for another.
    OmblaFrameCallback frame = nullptr;
    void* frameUser = nullptr;
    bool firstFrame = true;
    // Filled by the claim command, emptied by unclaim and looked up in processMessage.
    std::set<UINT> claimed; // messages process_message takes for itself

    void LogReply(std::string_view channel, std::string_view method, const MethodResult& r)
    {
        g_log.Line("{\"ev\":\"reply\",\"channel\":" + Quote(channel) +
                   ",\"method\":" + Quote(method) + ",\"result\":" + describeResult(r) + "}");
    }

    // Sends a call without the typed wrappers, so a test can pass arguments of the wrong shape.
    // The call is logged before it is made, which keeps "call" ahead of "reply" even if the answer
    // comes at once. The callback holds its own copies of the names because it may run after this
    // method has returned, but it also uses this engine, which must still exist then.
    void Invoke(AppMethodChannel& channel, const std::string& method, const Value& args)
    {
        g_log.Line("{\"ev\":\"call\",\"channel\":" + Quote(channel.name()) +
                   ",\"method\":" + Quote(method) + ",\"args\":" + describeValue(args) + "}");
        std::string name = channel.name();
        channel.invokeMethod(method, args, [this, name, method](const MethodResult& r) {
            LogReply(name, method, r);
        });
    }

    // Commands: initialLinks; copyImage <png|emptypng|pngtext|-> [dib];
    // copyImageNotAMap; copyImageTyped; setActive <true|false|1|none|text>;
    // nowPlaying; announcePeer; stopPeer; mediaKeysOther;
    // claim <message>; unclaim; dpichanged <x> <y> <w> <h>.
    bool RunCommand(const std::string& text)
    {
        // Logged before it is parsed, so an unknown command also shows in the log. The return
        // value becomes the result of the WM_COPYDATA message: it tells only whether the verb is
        // known, while the outcome of a call is in its later log line.
        g_log.Line("{\"ev\":\"command\",\"text\":" + Quote(text) + "}");
        std::istringstream in(text);
        std::string verb;
        in >> verb;
        if (verb == "initialLinks") {
            links->initialLinks([this](std::vector<std::string> l) {
                ValueList list;
                for (auto& s : l)
                    list.emplace_back(s);
                g_log.Line("{\"ev\":\"initial_links\",\"links\":" +
                           describeValue(Value(std::move(list))) + "}");
            });
            return true;
        }
        if (verb == "copyImage") {
            std::string png, dib;
            in >> png >> dib;
            // A word that is missing or not recognised leaves its key out of the map: "copyImage
            // png dib" sends both, "copyImage - dib" only the DIB, and "copyImage" alone an empty
            // map. "emptypng" differs from "-" in that the key is there with no bytes, and
            // "pngtext" puts a string where bytes belong.
            ValueMap args;
            if (png == "png")
                args.emplace_back(Value("png"), Value(*fromHex(kPngHex)));
            else if (png == "emptypng")
                args.emplace_back(Value("png"), Value(Bytes{}));
            else if (png == "pngtext")
                args.emplace_back(Value("png"), Value("not bytes"));
            if (dib == "dib")
                args.emplace_back(Value("dib"), Value(SmallDib()));
            Invoke(links->channel(), "copyImage", Value(std::move(args)));
            return true;
        }
        if (verb == "copyImageTyped") { // the typed call `app` makes
            links->copyImage(*fromHex(kPngHex), SmallDib(), [](bool placed) {
                g_log.Line(std::string("{\"ev\":\"copy_image\",\"placed\":") +
                           (placed ? "true" : "false") + "}");
            });
            return true;
        }
        if (verb == "copyImageNotAMap") {
            // The PNG bytes are the whole argument here, with no map around them.
            Invoke(links->channel(), "copyImage", Value(*fromHex(kPngHex)));
            return true;
        }
        if (verb == "setActive") {
            std::string arg;
            in >> arg;
            // "none", like any word not listed, leaves the value default-constructed. "1" and
            // "text" send an integer and the string "true", to show what the receiver makes of
            // something that is not a bool.
            Value v;
            if (arg == "true")
                v = Value(true);
            else if (arg == "false")
                v = Value(false);
            else if (arg == "1")
                v = Value(1);
            else if (arg == "text")
                v = Value("true");
            Invoke(keys->channel(), "setActive", v);
            return true;
        }
        if (verb == "nowPlaying") {
            // Fixed values, so a test knows what to expect; both times are passed as doubles, even
            // the whole 3600.0.
            ValueMap m;
            m.emplace_back(Value("title"), Value("Film"));
            m.emplace_back(Value("subtitle"), Value("S1 E2"));
            m.emplace_back(Value("position_s"), Value(12.5));
            m.emplace_back(Value("duration_s"), Value(3600.0));
            m.emplace_back(Value("playing"), Value(true));
            Invoke(keys->channel(), "nowPlaying", Value(std::move(m)));
            return true;
        }
        if (verb == "announcePeer" || verb == "stopPeer") {
            // The verb is also the method name. Only announcePeer carries a port; stopPeer sends
            // an empty map.
            ValueMap m;
            if (verb == "announcePeer")
                m.emplace_back(Value("port"), Value(8123));
            Invoke(links->channel(), verb, Value(std::move(m)));
            return true;
        }
        if (verb == "mediaKeysOther") {
            Invoke(keys->channel(), "somethingElse", Value());
            return true;
        }
        if (verb == "claim") {
            // The number is read as decimal: "claim 793" takes WM_APPCOMMAND (0x319). Without a
            // number m stays 0 and message 0 is claimed.
            UINT m = 0;
            in >> m;
            claimed.insert(m);
            return true;
        }
        if (verb == "unclaim") {
            claimed.clear();
            return true;
        }
        if (verb == "dpichanged") {
            RECT r{};
            long x = 0, y = 0, w = 0, h = 0;
            in >> x >> y >> w >> h;
            // The command gives a size, but a RECT holds corners: "dpichanged 10 20 300 200"
            // becomes 10, 20, 310, 220. The 144 sent with it is 150% of the standard 96 DPI.
            r = {x, y, x + w, y + h};
            // In-process, so the rectangle's address is valid for the receiver.
            ::SendMessageW(::GetAncestor(view, GA_ROOT), WM_DPICHANGED, MAKEWPARAM(144, 144),
                           reinterpret_cast<LPARAM>(&r));
            return true;
        }
        g_log.Line("{\"ev\":\"unknown_command\"}");
        return false;
    }

    void OnFrame()
    {
        // Cleared before the command runs, so the links are asked for once per engine, however
        // many frames follow.
        if (firstFrame) {
            firstFrame = false;
            RunCommand("initialLinks"); // what `app` asks at start
        }
        // Copied and cleared before the call because the callback may ask for the next frame from
        // inside it. Clearing afterwards would wipe out that new request.
        OmblaFrameCallback callback = frame;
        void* user = frameUser;
        frame = nullptr;
        g_log.Line("{\"ev\":\"frame\"}");
        if (callback)
            callback(user);
        // The host's answer to the frame (showing the window) has run to its
        // end: a test that saw WS_VISIBLE alone may have looked part-way
        // through ShowWindow, before the activation that follows it.
        g_log.Line("{\"ev\":\"frame_handled\"}");
    }
};

namespace {

// The engine pointer lives in the window's user data, which WM_NCCREATE fills in. It is still null
// for that message and for anything before it, so the cases that use the engine check it first.
LRESULT CALLBACK ViewProc(HWND window, UINT message, WPARAM wparam, LPARAM lparam)
{
    auto* engine = reinterpret_cast<TestEngine*>(::GetWindowLongPtrW(window, GWLP_USERDATA));
    switch (message) {
    case WM_NCCREATE: {
        auto* create = reinterpret_cast<CREATESTRUCTW*>(lparam);
        ::SetWindowLongPtrW(window, GWLP_USERDATA,
                            reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        // Goes on to DefWindowProcW, whose result lets the creation continue; returning 0 here
        // would make CreateWindowExW fail.
        break;
    }
    case WM_COPYDATA: {
        auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        // The text is copied by its length because the sender adds no terminating zero, and the
        // data may be read only while this message is being handled.
        if (engine && data && data->dwData == kCommandTag)
            return engine->RunCommand(
                std::string(static_cast<const char*>(data->lpData), data->cbData));
        break;
    }
    case kFrameMessage:
        if (engine)
            engine->OnFrame();
        return 0;
    case WM_SIZE:
        // WM_SIZE packs the client area into lparam, the width in the low word and the height in
        // the high word.
        g_log.Line("{\"ev\":\"view_size\",\"width\":" + std::to_string(LOWORD(lparam)) +
                   ",\"height\":" + std::to_string(HIWORD(lparam)) + "}");
        return 0;
    case WM_SETFOCUS:
        g_log.Line("{\"ev\":\"view_focus\"}");
        return 0;
    case WM_PAINT: {
        // BeginPaint also marks the area as painted; without it Windows would keep sending
        // WM_PAINT.
        PAINTSTRUCT ps;
        HDC dc = ::BeginPaint(window, &ps);
        HBRUSH brush = ::CreateSolidBrush(RGB(0x14, 0x12, 0x1c));
        ::FillRect(dc, &ps.rcPaint, brush);
        ::DeleteObject(brush);
        ::EndPaint(window, &ps);
        return 0;
    }
    }
    return ::DefWindowProcW(window, message, wparam, lparam);
}

EngineBackend* CreateTestEngine(const char* dataDir, const char* const* args, size_t count)
{
    std::string logPath = Env("OMBLA_TEST_LOG");
    // The log opens before anything can fail, so a run told to fail at "create" still leaves its
    // create line.
    g_log.Open(logPath.empty() ? std::string(dataDir) + "\\engine-log.jsonl" : logPath);

    ValueList list;
    for (size_t i = 0; i < count; ++i)
        list.emplace_back(args[i]);
    // The awareness of the thread the host creates the engine on: 0 is unaware, 1 system aware, 2
    // per monitor.
    const int awareness =
        static_cast<int>(::GetAwarenessFromDpiAwarenessContext(::GetThreadDpiAwarenessContext()));
    g_log.Line("{\"ev\":\"create\",\"data_dir\":" + Quote(dataDir) +
               ",\"args\":" + describeValue(Value(std::move(list))) +
               ",\"dpi_awareness\":" + std::to_string(awareness) + "}");
    if (Env("OMBLA_TEST_ENGINE_FAIL") == "create")
        return nullptr;
    // Covers this thread only, so it sees the app commands of windows whose messages are handled
    // here. The check keeps a second engine from adding another hook, which would log each command
    // twice.
    if (!g_shellHook)
        g_shellHook = ::SetWindowsHookExW(WH_SHELL, &ShellHook, nullptr, ::GetCurrentThreadId());
    return new TestEngine;
}

} // namespace

void* TestEngine::createView(void* parent, int32_t width, int32_t height)
{
    // The class icon of the host's window is checked here, in its process:
    // wine does not answer GetClassLongPtr for another process's class.
    HWND host = static_cast<HWND>(parent);
    const auto classIcon = reinterpret_cast<HICON>(::GetClassLongPtrW(host, GCLP_HICON));
    // The null module name means the program, not this DLL. LoadIconW returns the same shared
    // handle each time it loads the same icon, so comparing handles is enough to tell whether the
    // class uses icon 101.
    const HICON icon101 = ::LoadIconW(::GetModuleHandleW(nullptr), MAKEINTRESOURCEW(101));
    g_log.Line("{\"ev\":\"view_create\",\"width\":" + std::to_string(width) +
               ",\"height\":" + std::to_string(height) + ",\"class_icon_is_101\":" +
               (classIcon && classIcon == icon101 ? "true" : "false") + "}");
    // Comes after the log line, so a test can tell a view that was asked for and refused from one
    // never asked for.
    if (Env("OMBLA_TEST_ENGINE_FAIL") == "view")
        return nullptr;
    WNDCLASSW wc{};
    wc.lpfnWndProc = &ViewProc;
    wc.hInstance = ::GetModuleHandleW(nullptr);
    wc.lpszClassName = kViewClass;
    wc.hCursor = ::LoadCursorW(nullptr, IDC_ARROW);
    ::RegisterClassW(&wc); // fails harmlessly when already registered
    // The last argument is what WM_NCCREATE stores as the engine pointer. Messages sent during
    // creation reach ViewProc before this call returns, while the view member is still unset. The
    // instance must be the one the class was registered with, or the class isn't found.
    view = ::CreateWindowExW(0, kViewClass, L"", WS_CHILD | WS_VISIBLE, 0, 0, width, height, host,
                             nullptr, ::GetModuleHandleW(nullptr), this);
    return view;
}

void TestEngine::setNextFrameCallback(OmblaFrameCallback callback, void* user)
{
    frame = callback;
    frameUser = user;
    // Posted rather than called, so the callback runs later from the message loop and not inside
    // the host's own call. Before the view exists, or with OMBLA_TEST_ENGINE_NO_FRAME set, the
    // callback is stored but nothing triggers it.
    if (view && Env("OMBLA_TEST_ENGINE_NO_FRAME").empty())
        ::PostMessageW(view, kFrameMessage, 0, 0);
}

bool TestEngine::processMessage(void*, uint32_t message, uint64_t, int64_t, int64_t* result)
{
    // Only these messages are logged, which keeps the ordinary window traffic out of the log.
    // Logging doesn't claim them: the decision is made below.
    switch (message) {
    case WM_COPYDATA:
    case WM_APPCOMMAND:
    case WM_FONTCHANGE:
    case WM_DPICHANGED:
    case WM_DWMCOLORIZATIONCOLORCHANGED:
        g_log.Line("{\"ev\":\"top_message\",\"msg\":" + std::to_string(message) + "}");
    }
    // Any message number can be claimed, logged above or not. The 7 is a fixed answer that a test
    // can recognise as coming from the engine; for an unclaimed message the result is left
    // untouched.
    if (claimed.count(message)) {
        *result = 7;
        return true;
    }
    return false;
}

// C linkage keeps the exported name unmangled, so it can be looked up by name.
extern "C" OMBLA_ENGINE_EXPORT const OmblaEngineApi* ombla_engine_get_api(uint32_t version)
{
    return engineApiFor(version, &CreateTestEngine, nullptr);
}
