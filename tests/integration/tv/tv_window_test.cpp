// A run started with --tv in a real window on the X display: TV mode
// comes up full screen on the TV pages; leaving for the desktop brings the
// primary profile back, the desktop pages and the window as it was, and a
// real Ctrl+Shift+T on the app's shortcut view enters TV mode again.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "app/qml_setup.h"
#include "core/json_file.h"
#include "integration/support/test_server.h"
#include "nav/router_provider.h"
#include "state/app_entries.h"
#include "state/paths_entries.h"
#include "state/window_control_entry.h"
#include "support/async_test.h"
#include "support/wait_until.h"
#include "tv/boot_profile.h"
#include "tv/profiles.h"
#include "tv/tv_mode.h"
#include "tv/tv_mode_start.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

TEST(TvWindow, ExitToDesktopInARunStartedAsATv)
{
    // Full screen and keyboard focus come from a real window system here, so the test leaves at
    // once on other platforms.
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        GTEST_SKIP() << "needs the X display (ctest integration.tv_window)";
    TestServer server;
    QTemporaryDir dir;
    // The same string goes into the prefs, the profiles and the names of the secrets.
    // profileAccountName() builds the name from key and address, so a different spelling would
    // leave a profile without its token.
    const QString url = server.baseUrl();
    const AppPaths paths(dir.path());
    JsonFile::writeSync(
        paths.prefsFile(),
        Json{{"server_url", json::str(url)}, {"cached_user", {{"id", 1}, {"username", "olive"}}}});
    // The key doubles as the user name; the id is what the test later uses to tell the accounts
    // apart.
    const auto profile = [&](const char* key, int id, bool primary) {
        return Json{{"key", key},
                    {"server", json::str(url)},
                    {"user", {{"id", id}, {"username", key}}},
                    {"primary", primary}};
    };
    JsonFile::writeSync(paths.profilesFile(),
                        Json{{"profiles", {profile("u1", 1, true), profile("u2", 2, false)}}});
    auto secrets = std::make_shared<MemoryProfileSecrets>();
    // The primary profile gets the same token as the boot token below, the second one its own, so
    // that switching accounts also switches the bearer.
    run(secrets->write(profileAccountName("u1", url), QStringLiteral("tok-olive")));
    run(secrets->write(profileAccountName("u2", url), QStringLiteral("tok-ada")));

    // Declared before the registry, whose window control keeps a reference to it; locals are
    // destroyed in reverse order, so the window outlives that use.
    QQuickWindow window;
    window.setGeometry(100, 100, 800, 600);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    reg::Registry registry({
        reg::overrideValue(appPathsProvider, paths),
        reg::overrideValue(tvLaunchProvider, true),
        reg::overrideValue(bootTokenProvider, std::optional<QString>(QStringLiteral("tok-olive"))),
        reg::overrideValue(tokenStoreProvider,
                           std::shared_ptr<TokenStore>(
                               std::make_shared<MemoryTokenStore>(QStringLiteral("tok-olive")))),
        reg::overrideValue(profileSecretsProvider, std::shared_ptr<ProfileSecrets>(secrets)),
        reg::overrideValue(windowControlProvider,
                           std::shared_ptr<WindowControl>(std::make_shared<DesktopWindowControl>(
                               [&window]() -> QWindow* { return &window; }))),
    });
    // Set before the router and TV mode are used, and cleared at the end because it points at a
    // local.
    reg::Registry::setCurrent(&registry);
    Router* router = registry.read(routerProvider);
    // Tests the flag among all window states, so full screen is found even when combined with
    // another state such as maximized.
    const auto fullScreen = [&] { return window.windowStates().testFlag(Qt::WindowFullScreen); };

    startTvMode(registry);
    // The mode and the window are waited for together, since the window system applies full screen
    // some time after the request.
    ASSERT_TRUE(waitUntil([&] { return registry.read(tvModeProvider).active && fullScreen(); }));
    registry.flush();
    EXPECT_EQ(router->location(), "/tv");
    // Moves away from the primary profile first; otherwise its return on leaving would prove
    // nothing.
    ASSERT_TRUE(run(registry.holder(profilesProvider).switchTo("u2")));
    EXPECT_EQ(registry.read(authProvider).user->id, 2);

    run(registry.holder(tvModeProvider).exitToDesktop());
    registry.flush();
    EXPECT_EQ(registry.read(tvModeProvider), (TvModeState{false, false}));
    EXPECT_EQ(registry.read(authProvider).user->id, 1) << "the primary profile is back";
    // With the primary profile active there is no separate account key, so the entry is empty
    // rather than "u1".
    EXPECT_EQ(registry.read(activeAccountKeyProvider), std::nullopt);
    EXPECT_EQ(router->location(), "/");
    ASSERT_TRUE(waitUntil([&] { return !fullScreen(); }));

    // The app's own shortcut view, pressed on the keyboard.
    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQmlComponent component(&engine, QUrl(QStringLiteral("qrc:/Ombla/TvModeShortcut.qml")));
    std::unique_ptr<QObject> shortcut(component.create());
    ASSERT_TRUE(shortcut) << component.errorString().toStdString();
    // Sets only the visual parent, which places the item in the window so that its shortcut can
    // match there. Ownership stays with the unique_ptr.
    qobject_cast<QQuickItem*>(shortcut.get())->setParentItem(window.contentItem());
    window.requestActivate();
    // Shortcuts match only in the active window, so a key sent earlier would be lost.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return registry.read(tvModeProvider).active && fullScreen(); }));
    registry.flush();
    EXPECT_EQ(router->location(), "/tv");
    QTest::keyClick(&window, Qt::Key_T, Qt::ControlModifier | Qt::ShiftModifier);
    ASSERT_TRUE(waitUntil([&] { return !registry.read(tvModeProvider).active && !fullScreen(); }))
        << "entered by hand, so the shortcut leaves again";
    // Destroyed by hand while the current registry is still set, and before the engine that
    // created it goes out of scope.
    shortcut.reset();
    reg::Registry::setCurrent(nullptr);
}

} // namespace
} // namespace ombla::test
