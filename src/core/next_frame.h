#pragma once

#include <functional>

class QQuickWindow;

namespace ombla {

// Runs fn once after the app's window has drawn its next frame. The root
// view names the window; before it does (and in tests without a window)
// fn runs after the current piece of work instead.
void afterNextFrame(std::function<void()> fn);
void setFrameWindow(QQuickWindow* window);

} // namespace ombla
