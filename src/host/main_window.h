// `MainWindow`: the HostWindow that runs the engine with
// `app`, shows its view, and serves the channels `ombla/links` and
// `ombla/media_keys`.
#pragma once

#include "host/common/method_codec.h"
#include "host/engine.h"
#include "host/host_window.h"
#include "host/method_channel.h"

#include <memory>

namespace ombla::host {

class MainWindow : public HostWindow
{
public:
    explicit MainWindow(const EngineProject& project);
    ~MainWindow() override;

protected:
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wparam,
                          LPARAM lparam) noexcept override;
    bool OnOpened() override;
    void OnClosing() override;

private:
    void HandleLinksCall(const MethodCall& call, MethodResultSink& result);
    void HandleMediaKeysCall(const MethodCall& call, MethodResultSink& result);
    // Places a copy of the bytes on the clipboard, which must be open.
    bool PutOnClipboard(UINT format, const Bytes& bytes);

    EngineProject m_project;
    std::unique_ptr<EngineViewController> m_engineView;
    std::unique_ptr<MethodChannel> m_mediaKeysChannel; // lives as long as the engine
    bool m_mediaKeysActive = false;
    std::unique_ptr<MethodChannel> m_linksChannel; // lives as long as this object
};

} // namespace ombla::host
