/*
 * Runs the engine inside the top-level window and carries traffic between Windows messages and two
 * method channels. Opening builds the engine, then the channels, then attaches the view, and the
 * window is revealed by the engine's next frame. Window messages go to the engine first, then to
 * the cases here, and last to the base class. Closing drops the media keys channel and the engine,
 * while the links channel object stays until the destructor. Calls from the application are
 * answered through the sink passed along with them.
 */
#include "host/main_window.h"

#include "host/common/links.h"

#include <array>
#include <cstring>
#include <optional>
#include <utility>

namespace ombla::host {

namespace {

// WM_APPCOMMAND commands and the actions `key` carries.
constexpr std::array<std::pair<int, MediaKeyAction>, 10> kMediaKeys{{
    {APPCOMMAND_BROWSER_BACKWARD, MediaKeyAction::Back},
    {APPCOMMAND_BROWSER_HOME, MediaKeyAction::Home},
    {APPCOMMAND_MEDIA_NEXTTRACK, MediaKeyAction::Next},
    {APPCOMMAND_MEDIA_PREVIOUSTRACK, MediaKeyAction::Previous},
    {APPCOMMAND_MEDIA_STOP, MediaKeyAction::Stop},
    {APPCOMMAND_MEDIA_PLAY_PAUSE, MediaKeyAction::Toggle},
    {APPCOMMAND_MEDIA_PLAY, MediaKeyAction::Play},
    {APPCOMMAND_MEDIA_PAUSE, MediaKeyAction::Pause},
    {APPCOMMAND_MEDIA_FAST_FORWARD, MediaKeyAction::Forward},
    {APPCOMMAND_MEDIA_REWIND, MediaKeyAction::Rewind},
}};

// A command missing from the table, such as a volume key, gives nothing, and its message then goes
// on to the base class.
std::optional<MediaKeyAction> MediaKeyForCommand(int command)
{
    for (const auto& [c, action] : kMediaKeys)
        if (c == command)
            return action;
    return std::nullopt;
}

// A byte array under `key` of a map argument; anything else counts as absent.
const Bytes* BytesArgument(const Value& arguments, std::string_view key)
{
    const Value* v = arguments.find(key);
    return v ? v->get<Bytes>() : nullptr;
}

} // namespace

MainWindow::MainWindow(const EngineProject& project) : m_project(project) {}

MainWindow::~MainWindow()
{
    // The window, if still open, goes first, while this object's handlers
    // still exist; then the links channel, then the base part.
    Close();
    m_linksChannel.reset();
}

bool MainWindow::OnOpened()
{
    if (!HostWindow::OnOpened())
        return false;

    const RECT frame = GetClientArea();
    m_engineView = std::make_unique<EngineViewController>(
        frame.right - frame.left, frame.bottom - frame.top, m_project, GetHandle());
    // False here makes Open fail, and wWinMain then exits with code 1 without entering its message
    // loop.
    if (!m_engineView->engine() || !m_engineView->view())
        return false;
    const std::shared_ptr<Engine>& engine = m_engineView->engine();

    engine->RegisterPlugins();

    m_mediaKeysChannel = std::make_unique<MethodChannel>(engine, "ombla/media_keys");
    // The handler captures this object by raw pointer, which holds because the channel storing it
    // is a member and goes no later than the object.
    m_mediaKeysChannel->SetMethodCallHandler(
        [this](const MethodCall& call, MethodResultSink& result) {
            HandleMediaKeysCall(call, result);
        });

    m_linksChannel = std::make_unique<MethodChannel>(engine, "ombla/links");
    m_linksChannel->SetMethodCallHandler([this](const MethodCall& call, MethodResultSink& result) {
        HandleLinksCall(call, result);
    });

    SetContent(m_engineView->view());

    // Shown only once the engine has something to show.
    engine->SetNextFrameCallback([this]() { Reveal(); });
    // Requested after the callback is in place, so the frame it causes can trigger the reveal.
    engine->ForceRedraw();
    return true;
}

void MainWindow::OnClosing()
{
    // Goes before the engine because the channel's destructor can unregister its handler only
    // while the engine is still there to lock.
    m_mediaKeysChannel.reset();
    m_engineView.reset(); // shuts the engine down
}

LRESULT MainWindow::HandleMessage(HWND window, UINT message, WPARAM wparam, LPARAM lparam) noexcept
{
    // The view is null until OnOpened builds it and again after OnClosing. A result from the
    // engine ends the handling, so the cases below see only what it left alone.
    if (m_engineView && m_engineView->engine()) {
        if (std::optional<LRESULT> result =
                m_engineView->engine()->HandleTopLevelWindowProc(window, message, wparam, lparam))
            return *result;
    }

    switch (message) {
    case WM_FONTCHANGE:
        if (m_engineView && m_engineView->engine())
            m_engineView->engine()->ReloadSystemFonts();
        break;

    case WM_COPYDATA: {
        const auto* data = reinterpret_cast<const COPYDATASTRUCT*>(lparam);
        // Other programs can send this message too, so the tag must match. A null pointer is
        // accepted only with a zero length, which keeps the span below valid.
        if (data && data->dwData == kHandoffTag && m_linksChannel &&
            (data->lpData || data->cbData == 0)) {
            const std::span<const std::uint8_t> bytes(
                static_cast<const std::uint8_t*>(data->lpData), data->cbData);
            // Besides the size limit the link must be valid UTF-8.
            if (isAcceptableHandoff(bytes)) {
                // The link is copied into a string because the sender's memory may be read only
                // while this message is being handled.
                m_linksChannel->InvokeMethod(
                    "open",
                    Value(std::string(reinterpret_cast<const char*>(bytes.data()), bytes.size())));
                return 1;
            }
        }
        break;
    }

    case WM_APPCOMMAND: {
        const std::optional<MediaKeyAction> action =
            MediaKeyForCommand(GET_APPCOMMAND_LPARAM(lparam));
        // Until the application has sent setActive with true, media keys fall through to the base
        // class. TRUE tells Windows that the command was processed.
        if (action && m_mediaKeysChannel && m_mediaKeysActive) {
            m_mediaKeysChannel->InvokeMethod("key", Value(mediaKeyActionName(*action)));
            return TRUE;
        }
        break;
    }
    }
    return HostWindow::HandleMessage(window, message, wparam, lparam);
}

void MainWindow::HandleLinksCall(const MethodCall& call, MethodResultSink& result)
{
    if (call.method == "initialLinks") {
        // Links on the command line reach the app as start arguments.
        result.Success(Value(ValueList{}));
        return;
    }
    if (call.method != "copyImage") {
        result.NotImplemented(); // announcePeer, stopPeer and anything else
        return;
    }

    bool placed = false;
    const Bytes* png = BytesArgument(call.arguments, "png");
    const Bytes* dib = BytesArgument(call.arguments, "dib");
    // A dib without a png leaves the clipboard untouched and answers false. Opening with this
    // window's handle makes the window the owner once the clipboard is emptied.
    if (png && !png->empty() && ::OpenClipboard(GetHandle())) {
        ::EmptyClipboard();
        placed = PutOnClipboard(::RegisterClipboardFormatW(L"PNG"), *png);
        // The call stands left of the || so that the dib is placed even after the png succeeded;
        // the other way round, short-circuiting would skip it.
        if (dib && !dib->empty())
            placed = PutOnClipboard(CF_DIB, *dib) || placed;
        ::CloseClipboard();
    }
    result.Success(Value(placed));
}

void MainWindow::HandleMediaKeysCall(const MethodCall& call, MethodResultSink& result)
{
    if (call.method == "setActive") {
        const bool* flag = call.arguments.get<bool>();
        m_mediaKeysActive = flag && *flag; // only the boolean true switches on
    }
    // nowPlaying and any other method: success, nothing else happens.
    result.Success();
}

bool MainWindow::PutOnClipboard(UINT format, const Bytes& bytes)
{
    // Registering a clipboard format returns 0 on failure.
    if (format == 0)
        return false;
    // SetClipboardData requires memory allocated as moveable, hence the lock and unlock around the
    // copy.
    HGLOBAL block = ::GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    if (!block)
        return false;
    void* target = ::GlobalLock(block);
    if (!target) {
        ::GlobalFree(block);
        return false;
    }
    std::memcpy(target, bytes.data(), bytes.size());
    ::GlobalUnlock(block);
    // Ownership passes to the system only on success, so the block is freed here on failure and
    // must not be touched afterwards otherwise.
    if (!::SetClipboardData(format, block)) {
        ::GlobalFree(block);
        return false;
    }
    return true; // the clipboard owns the block now
}

} // namespace ombla::host
