/*
 * Checks the main window's set-up, the full-screen control and the phone layout rule on real
 * QWindow objects. The control holds no window itself but asks a callback for it, so the tests can
 * hand it a live window, none, or one destroyed in between. Set-up and control calls are tasks,
 * which test::run drives to their end before the next check.
 */
#include "core/window_control.h"
#include "support/async_test.h"

#include <QWindow>

#include <gtest/gtest.h>

#include <memory>

using namespace ombla;

namespace {

TEST(WindowControl, SetupShowsAndFullScreenTogglesOnlyItsOwnFlag)
{
    QWindow window;
    window.resize(800, 500);
    test::run(setupMainWindow(&window));
    EXPECT_TRUE(window.isVisible());
    EXPECT_EQ(mainWindow(), &window);

    DesktopWindowControl control([&] { return &window; });
    EXPECT_FALSE(test::run(control.isFullScreen()));
    // The maximised flag is set first so that there is a second state which entering and leaving
    // full screen could lose.
    window.setWindowStates(Qt::WindowMaximized);
    test::run(control.setFullScreen(true));
    EXPECT_TRUE(test::run(control.isFullScreen()));
    test::run(control.setFullScreen(false));
    EXPECT_FALSE(test::run(control.isFullScreen()));
    EXPECT_TRUE(window.windowStates().testFlag(Qt::WindowMaximized))
        << "leaving full screen returns to the maximised window";
}

TEST(WindowControl, WithoutAWindowEverythingIsAQuietNoOp)
{
    DesktopWindowControl control([]() -> QWindow* { return nullptr; });
    test::run(control.setFullScreen(true));
    EXPECT_FALSE(test::run(control.isFullScreen()));
    test::run(setupMainWindow(nullptr));

    // A window that is gone by the time the request runs.
    auto window = std::make_unique<QWindow>();
    // QPointer turns null when its window is destroyed, so after the reset below the callback
    // answers null instead of a dangling pointer.
    QPointer<QWindow> weak = window.get();
    DesktopWindowControl late([weak]() -> QWindow* { return weak.data(); });
    window.reset();
    test::run(late.setFullScreen(true));
    EXPECT_FALSE(test::run(late.isFullScreen()));
}

TEST(PhoneLayout, NarrowerThan600LogicalPixels)
{
    EXPECT_TRUE(isPhoneLayout(0.0));
    EXPECT_TRUE(isPhoneLayout(599.9));
    EXPECT_FALSE(isPhoneLayout(600.0));
    EXPECT_FALSE(isPhoneLayout(1440.0));
    // The cast picks the window overload, as a bare nullptr has no window type. No window counts
    // as not a phone.
    EXPECT_FALSE(isPhoneLayout(static_cast<const QWindow*>(nullptr)));
    QWindow narrow;
    // The window is never shown; the width given here, 390, is enough for the rule.
    narrow.resize(390, 844);
    EXPECT_TRUE(isPhoneLayout(&narrow));
}

} // namespace
