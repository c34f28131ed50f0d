// The TV root in a real window on the virtual clock: the canvas's scale
// rule, the start and stop of TV mode's inputs, the idle return and the
// lock it leaves behind a PIN, media keys in and out of TV mode with the
// guard after a keyboard key, key learning, and the television remote's
// digits; the settings page's rows and the remote set-up's learning
// through the root.

#include "app/qml_setup.h"
#include "core/json_file.h"
#include "core/scheduler.h"
#include "nav/router_provider.h"
#include "state/paths_entries.h"
#include "state/window_control_entry.h"
#include "support/async_test.h"
#include "support/wait_until.h"
#include "tv/boot_profile.h"
#include "tv/profiles.h"
#include "tv/screens/tv_settings_screen.h"
#include "tv/tv_cec.h"
#include "tv/tv_couch.h"
#include "tv/tv_dialogs.h"
#include "tv/tv_input_pad.h"
#include "tv/tv_invites.h"
#include "tv/tv_keys.h"
#include "tv/tv_mode.h"
#include "tv/tv_player.h"
#include "tv/tv_prefs.h"
#include "tv/tv_remote.h"
#include "tv/tv_shell.h"
#include "tv/tv_system.h"
#include "unit/app/auth_fixture.h"

#include <QDBusConnection>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Both calls finish at once and touch no window, so code that awaits them is never held up and the
// kit's window keeps the 1920 by 1080 it was given.
class ShownWindow final : public WindowControl
{
public:
    QCoro::Task<void> setFullScreen(bool) override { co_return; }
    QCoro::Task<bool> isFullScreen() override { co_return false; }
};

// Keeps every call in order, so a case can compare whole lists: {true, false} means switched on
// once and off once, and a repeated call would fail the comparison. Cases play the system's part
// through the inherited onKey.
class RecordingHost final : public MediaKeysHost
{
public:
    QList<bool> actives;
    QList<Json> summaries;
    void setActive(bool active) override { actives << active; }
    void nowPlaying(const Json& summary) override { summaries << summary; }
};

// Takes every action and notes its name, so the log's size shows how many presses got through and
// its last entry shows which. Seeks, volume and track changes leave no trace here, so a case can't
// check them through the log.
class RecordingBridge final : public TvPlayerBridge
{
public:
    QStringList log;
    // What status() reports until a case changes it. paused being false is what must come out as
    // playing being true in the now-playing summary, and the null subtitle has to come through as
    // null.
    Json state = Json{{"paused", false},
                      {"position_s", 12.5},
                      {"duration_s", 100},
                      {"now_playing", {{"title", "Film"}, {"subtitle", nullptr}}}};
    bool handle(TvAction action) override
    {
        log << tvAction::name(action);
        return true;
    }
    void toggle() override { log << QStringLiteral("toggle"); }
    void play() override { log << QStringLiteral("play"); }
    void pause() override { log << QStringLiteral("pause"); }
    void seekTo(double) override {}
    void seekBy(double) override {}
    void volume(std::optional<double>, std::optional<double>) override {}
    void track(const QString&, const std::optional<QString>&) override {}
    Json status() override { return state; }
};

// One entry of the profiles file. The server is the same address the kit writes to the
// preferences, and key and id go together: "u1" is user 1, the one the kit signs in.
Json profileJson(const char* key, qint64 id, const char* name, bool primary)
{
    return Json{{"key", key},
                {"server", "http://s"},
                {"user", {{"id", id}, {"display_name", name}}},
                {"primary", primary}};
}

// A registry wired as start-up wires it, signed in as the first of the
// given profiles, and a window holding the TV root around one field and
// one button.
struct RootKit
{
    // extra: further entries replaced for the case; launched: started as a TV.
    explicit RootKit(int profiles, bool enterTv = true, std::vector<reg::Override> extra = {},
                     bool launched = false)
    {
        // Both files are written before the registry is built, so whatever reads them first
        // already finds the server and the profiles.
        JsonFile::writeSync(AppPaths(dir.path()).prefsFile(), Json{{"server_url", "http://s"}});
        Json list = Json::array();
        const char* names[] = {"Olive", "Sam", "Kit"};
        // Gives keys "u1", "u2" and so on with ids 1, 2 and so on, the first one primary. names
        // has three entries, so a case may ask for at most three profiles.
        for (int i = 0; i < profiles; ++i)
            list.push_back(profileJson(QStringLiteral("u%1").arg(i + 1).toUtf8().constData(), i + 1,
                                       names[i], i == 0));
        JsonFile::writeSync(AppPaths(dir.path()).profilesFile(), Json{{"profiles", list}});
        std::vector<reg::Override> overrides{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(tvLaunchProvider, launched),
            reg::overrideValue(tokenStoreProvider,
                               std::shared_ptr<TokenStore>(std::make_shared<FlakyTokenStore>())),
            reg::overrideValue(apiProvider,
                               std::shared_ptr<OmblaApi>(std::make_shared<ScriptedApi>())),
            reg::overrideValue(windowControlProvider,
                               std::shared_ptr<WindowControl>(std::make_shared<ShownWindow>())),
            reg::overrideValue(mediaKeysHostProvider, std::shared_ptr<MediaKeysHost>(host)),
            // No gamepads: the root polls them every 16 ms of the clock, and
            // these cases move the clock by hours, which made half a million
            // polls of the machine's devices for nothing they check.
            reg::overrideValue(gamepadInputProvider, std::shared_ptr<GamepadSource>()),
        };
        for (auto& o : extra)
            overrides.push_back(std::move(o));
        registry = std::make_unique<reg::Registry>(std::move(overrides));
        // Objects made later, such as the settings page in its case, are handed no registry, so
        // the current one has to be set before the QML or a page is created.
        reg::Registry::setCurrent(registry.get());
        // run() waits for the sign-in to finish before the router is read. User 1 belongs to the
        // entry "u1", which makes that the active profile and leaves "u2" and "u3" as the others.
        run(registry->holder(authProvider).adopt(QStringLiteral("t"), userJson(1, "olive")));
        router = registry->read(routerProvider);
        prepareQmlEngine(engine);
        QQmlComponent c(&engine);
        // The aliases let child() find the field and the button by property name, while the two
        // TvFocusable items are found by object name. Those two share y 300 with a gap of 100
        // between them, so Right from the first has the second straight ahead. pressed records
        // what reached the button, in order.
        c.setData(R"(
import QtQuick
import Ombla
TvRootState {
    width: 1920; height: 1080
    property alias field: field
    property alias button: button
    property var pressed: []
    TextInput { id: field; width: 400; height: 40; text: "12" }
    TvFocusable { objectName: "tv-left"; x: 0; y: 300; width: 200; height: 100 }
    TvFocusable { objectName: "tv-right"; x: 300; y: 300; width: 200; height: 100 }
    Item {
        id: button
        y: 100; width: 200; height: 60
        focus: true
        // Sees every key, takes only digits: the rest go on to the root.
        Keys.onPressed: function(e) {
            parent.pressed = parent.pressed.concat(["down " + e.key])
            e.accepted = e.key >= Qt.Key_0 && e.key <= Qt.Key_9
        }
        Keys.onReleased: function(e) {
            parent.pressed = parent.pressed.concat(["up " + e.key])
            e.accepted = e.key >= Qt.Key_0 && e.key <= Qt.Key_9
        }
    }
}
)",
                  QUrl(QStringLiteral("qrc:/tv_root_test.qml")));
        root.reset(qobject_cast<QQuickItem*>(c.create()));
        // A constructor can't use the ASSERT macros, because they return a value-less result from
        // the function. So a failed load is only noted here and the rest skipped, and each case
        // must check kit.root itself before using it.
        EXPECT_TRUE(root) << c.errorString().toStdString();
        if (!root)
            return;
        window.resize(1920, 1080);
        // This sets only the visual parent. Ownership stays with the unique_ptr, so the item must
        // be gone before the window and the engine are.
        root->setParentItem(window.contentItem());
        window.show();
        window.requestActivate();
        // An item has active focus only while its window is active, so without this wait the focus
        // set on the next line, and every key sent later, could miss its target.
        EXPECT_TRUE(QTest::qWaitForWindowActive(&window));
        child("button")->forceActiveFocus();
        if (enterTv)
            this->enterTv();
    }
    // root is the last member and would be destroyed first anyway, but only after this body has
    // run. Resetting it here takes the item down while the registry is still current, and only
    // then is the current pointer cleared.
    ~RootKit()
    {
        root.reset();
        reg::Registry::setCurrent(nullptr);
    }
    // run() finishes the change of mode itself; runDue() then carries out what that put on the
    // virtual clock for now, without moving the time. Cases can check the started inputs straight
    // afterwards.
    void enterTv()
    {
        run(registry->holder(tvModeProvider).enter());
        clock->runDue();
    }
    TvRootState* state() { return qobject_cast<TvRootState*>(root.get()); }
    // Looks up a property of the root, so it works only for the names aliased in the QML, "field"
    // and "button". Any other name gives null.
    QQuickItem* child(const char* name) { return root->property(name).value<QQuickItem*>(); }
    QString path() { return router->location(); }
    // sendEvent delivers the key before it returns, so a check may follow at once. text matters
    // where a key is told by its character: the learning case passes "a" and gets 97.
    void key(Qt::Key k, QEvent::Type type = QEvent::KeyPress, const QString& text = {})
    {
        QKeyEvent e(type, k, Qt::NoModifier, text);
        QCoreApplication::sendEvent(&window, &e);
    }
    // A full press at one moment of the virtual clock, with no text. Cases that care about only
    // the press or only the release call key() instead.
    void press(Qt::Key k)
    {
        key(k);
        key(k, QEvent::KeyRelease);
    }
    void openPlayer() { registry->holder(tvPlayerProvider).set(bridge); }

    // Declared first, so the virtual clock is in place before anything that schedules work and is
    // destroyed after all the other members. The order of the members below matters for the same
    // reason: the registry, engine and window outlive the root.
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    std::shared_ptr<RecordingHost> host = std::make_shared<RecordingHost>();
    std::shared_ptr<RecordingBridge> bridge = std::make_shared<RecordingBridge>();
    std::unique_ptr<reg::Registry> registry;
    // Borrowed from the registry and not deleted here; it must not be used once the registry is
    // gone.
    Router* router = nullptr;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QQuickItem> root;
};

// The rule is checked twice: as plain numbers through scaleFor, then on a real canvas, where a
// probe anchored to the lower right corner shows both the child's own layout and where it lands on
// screen.
TEST(TvCanvas, ScaleRuleAndTheSameLayoutAtEverySize)
{
    // The expected scale is the smaller of w / 1920 and h / 1080, so neither logical side falls
    // below the design size. 1440 by 1080 gives 0.75 and 1, so 0.75 is taken and the height
    // becomes 1080 / 0.75 = 1440. An empty canvas gives 1, which keeps the divisions below from
    // dividing by zero.
    const struct
    {
        qreal w, h, scale, logicalW, logicalH;
    } cases[] = {
        {1920, 1080, 1, 1920, 1080},
        {3840, 2160, 2, 1920, 1080},
        {1280, 720, 2.0 / 3, 1920, 1080},
        {1920, 1200, 1, 1920, 1200},
        {1440, 1080, 0.75, 1920, 1440},
        {2560, 1080, 1, 2560, 1080},
        {0, 0, 1, 0, 0},
    };
    for (const auto& c : cases) {
        const qreal s = TvCanvas::scaleFor(c.w, c.h);
        EXPECT_DOUBLE_EQ(s, c.scale) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(c.w / s, c.logicalW) << c.w << "x" << c.h;
        EXPECT_DOUBLE_EQ(c.h / s, c.logicalH) << c.w << "x" << c.h;
    }

    reg::Registry registry;
    reg::Registry::setCurrent(&registry);
    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQmlComponent c(&engine);
    c.setData(R"(
import QtQuick
import Ombla
TvCanvas {
    scaled: true
    Item {
        Rectangle {
            objectName: "probe"
            anchors.right: parent.right; anchors.bottom: parent.bottom
            anchors.margins: 96
            width: parent.width / 4; height: 140
        }
    }
}
)",
              QUrl(QStringLiteral("qrc:/tv_canvas_test.qml")));
    std::unique_ptr<QQuickItem> canvas(qobject_cast<QQuickItem*>(c.create()));
    ASSERT_TRUE(canvas) << c.errorString().toStdString();
    auto* probe = canvas->findChild<QQuickItem*>(QStringLiteral("probe"));
    // Resizes the canvas and returns two rectangles for the probe: first in its parent's
    // coordinates, which are the logical ones, then mapped to the canvas, which includes the
    // scale. Comparing the two tells a changed layout from a changed scale.
    auto layoutAt = [&](qreal w, qreal h) {
        canvas->setSize(QSizeF(w, h));
        return std::pair(QRectF(probe->position(), probe->size()),
                         probe->mapRectToItem(canvas.get(), probe->boundingRect()));
    };
    const auto [hd, hdOnScreen] = layoutAt(1920, 1080);
    // The parent is 1920 by 1080 here, so the width is 1920 / 4 = 480, the left edge 1920 - 96 -
    // 480 = 1344 and the top 1080 - 96 - 140 = 844.
    EXPECT_EQ(hd, QRectF(1344, 844, 480, 140));
    EXPECT_EQ(hdOnScreen, hd);
    const auto [uhd, uhdOnScreen] = layoutAt(3840, 2160);
    EXPECT_EQ(uhd, hd) << "the same layout";
    EXPECT_EQ(uhdOnScreen, QRectF(2688, 1688, 960, 280)) << "drawn twice as large";
    EXPECT_DOUBLE_EQ(canvas->property("factor").toDouble(), 2);
    EXPECT_TRUE(canvas->clip());
    const auto [tall, tallOnScreen] = layoutAt(1920, 1200);
    EXPECT_EQ(tall, QRectF(1344, 964, 480, 140)) << "16:10 gains height";
    const auto [wide, wideOnScreen] = layoutAt(2560, 1080);
    EXPECT_EQ(wide, QRectF(1824, 844, 640, 140)) << "a wide screen gains width";

    canvas->setProperty("scaled", false);
    canvas->setSize(QSizeF(3840, 2160));
    // With no scale the parent is 3840 by 2160 itself: the width is 960, the left edge 3840 - 96 -
    // 960 = 2784 and the top 2160 - 96 - 140 = 1924. The height stays 140, where the scaled canvas
    // drew 280.
    EXPECT_EQ(layoutAt(3840, 2160).second, QRectF(2784, 1924, 960, 140))
        << "out of TV mode the child fills the canvas as it is";
    // The canvas has to go before the registry stops being current and before the engine, a local
    // declared earlier, is destroyed.
    canvas.reset();
    reg::Registry::setCurrent(nullptr);
}

// Remote, couch and invites are fetched once, before TV mode begins, and checked again after it is
// entered and left. This shows that the same objects are started and then stopped.
TEST(TvRoot, StartsAndStopsTheInputsWithTvMode)
{
    RootKit kit(1, false);
    ASSERT_TRUE(kit.root);
    auto remote = kit.registry->read(tvRemoteProvider);
    auto couch = kit.registry->read(tvCouchProvider);
    auto* invites = &kit.registry->holder(tvInvitesProvider);
    EXPECT_FALSE(kit.state()->started());
    EXPECT_TRUE(kit.host->actives.isEmpty()) << "no player, no TV mode: media keys stay off";

    kit.enterTv();
    EXPECT_TRUE(kit.state()->started());
    EXPECT_TRUE(remote->running() && couch->running() && invites->running());
    EXPECT_EQ(kit.host->actives, QList<bool>{true});

    run(kit.registry->holder(tvModeProvider).leave());
    // leave() has finished by now, but the root stops its inputs as work on the clock, so that has
    // to run before the checks.
    kit.clock->runDue();
    EXPECT_FALSE(kit.state()->started());
    EXPECT_FALSE(remote->running() || couch->running() || invites->running());
    EXPECT_EQ(kit.host->actives, (QList<bool>{true, false}));
}

TEST(TvRoot, MediaKeysInAndOutOfTvModeAndTheGuardAfterAKey)
{
    RootKit kit(1, false);
    ASSERT_TRUE(kit.root);
    auto& host = *kit.host;
    // Media-key actions arrive on the next turn of the loop.
    auto mediaKey = [&](const char* name) {
        // Calls the handler as the system would. Without the turn of the clock after it the action
        // would still be waiting when the case looks at the log.
        host.onKey(QString::fromLatin1(name));
        kit.clock->runDue();
    };
    // Outside TV mode an open player still takes media keys.
    kit.openPlayer();
    EXPECT_EQ(host.actives, QList<bool>{true});
    mediaKey("toggle");
    EXPECT_EQ(kit.bridge->log, QStringList{tvAction::name(TvAction::playPause)});
    // Two seconds are enough for a now-playing summary to be sent. The case reads only the last
    // one, so it does not depend on how many were sent.
    kit.clock->advance(2000);
    ASSERT_FALSE(host.summaries.isEmpty());
    EXPECT_EQ(host.summaries.last(), (Json{{"title", "Film"},
                                           {"subtitle", nullptr},
                                           {"position_s", 12.5},
                                           {"duration_s", 100},
                                           {"playing", true}}));
    kit.registry->holder(tvPlayerProvider).set(nullptr);
    // Closing the player outside TV mode switches media keys off at once, with no turn of the
    // clock between.
    EXPECT_EQ(host.actives, (QList<bool>{true, false}));
    const auto sent = host.summaries.size();
    kit.clock->advance(4000);
    EXPECT_EQ(host.summaries.size(), sent) << "no now-playing while media keys are off";

    // In TV mode: a keyboard key the reader used holds media keys off for 300 ms.
    kit.enterTv();
    kit.openPlayer();
    // The toggle from the first half is still in the log, so it is cleared to let the sizes below
    // count from zero.
    kit.bridge->log.clear();
    // The button does not accept Right, so the key goes on to the root and from there to the
    // player. Press and release together must leave one entry, not two. This moment also starts
    // the 300 ms.
    kit.press(Qt::Key_Right);
    ASSERT_EQ(kit.bridge->log.size(), 1) << "the key reached the player";
    kit.clock->advance(200);
    mediaKey("toggle");
    EXPECT_EQ(kit.bridge->log.size(), 1) << "the same press arriving twice";
    // 200 + 100 puts the clock at exactly 300 ms after the key, and there the media key must pass
    // again: the limit itself is already outside the guard.
    kit.clock->advance(100);
    mediaKey("toggle");
    EXPECT_EQ(kit.bridge->log.last(), tvAction::name(TvAction::playPause));
}

// Searches depth first through the visual children, the item itself included, and returns the
// first match or null. Cases should check the result before using it.
QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name)
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}

TEST(TvRoot, AnArrowKeyMovesToTheNearestControl)
{
    // The key goes through the root's reader to the same focus helper the
    // controls registered with.
    RootKit kit(1);
    ASSERT_TRUE(kit.root);
    QQuickItem* left = findItem(kit.root.get(), QStringLiteral("tv-left"));
    QQuickItem* right = findItem(kit.root.get(), QStringLiteral("tv-right"));
    ASSERT_TRUE(left && right);
    left->forceActiveFocus();
    kit.press(Qt::Key_Right);
    EXPECT_TRUE(right->hasActiveFocus());
    kit.press(Qt::Key_Left);
    EXPECT_TRUE(left->hasActiveFocus());
}

// The learner is a function held by a provider. While one is set, the root gives it the next press
// in place of the usual handling and then clears it, so a second key would find nobody waiting.
TEST(TvRoot, ALearnedKeyGoesNowhereElse)
{
    RootKit kit(1);
    ASSERT_TRUE(kit.root);
    QList<qint64> learned;
    kit.registry->holder(tvKeyLearnerProvider).set([&](qint64 k) { learned << k; });
    kit.key(Qt::Key_A, QEvent::KeyPress, QStringLiteral("a"));
    // 97 is the character code of "a", so a key with text is learned by its character and not by
    // its Qt key number.
    EXPECT_EQ(learned, QList<qint64>{97});
    EXPECT_FALSE(kit.registry->read(tvKeyLearnerProvider)) << "one key per request";
    EXPECT_TRUE(kit.root->property("pressed").toList().isEmpty()) << "the control never saw it";
    kit.key(Qt::Key_A, QEvent::KeyRelease);
    // Only the press is held back. The button therefore sees a release with no press before it,
    // which any control under the root has to put up with.
    EXPECT_EQ(kit.root->property("pressed").toStringList(),
              QStringList{QStringLiteral("up %1").arg(Qt::Key_A)})
        << "its release goes on";
}

TEST(TvRoot, TelevisionDigitsTypeAtTheEndOrPressTheControl)
{
    RootKit kit(1);
    ASSERT_TRUE(kit.root);
    QQuickItem* field = kit.child("field");
    field->forceActiveFocus();
    // The cursor is put before the "1" on purpose: typing at the cursor would give "512", while
    // the expected text is "125".
    field->setProperty("cursorPosition", 0);
    kit.state()->cecDigit(5);
    EXPECT_EQ(field->property("text").toString(), "125") << "at the end, wherever the cursor";

    kit.child("button")->forceActiveFocus();
    kit.state()->cecDigit(7);
    // An item that is no text field gets the digit as an ordinary key, press and release, so its
    // own key handlers work unchanged.
    EXPECT_EQ(kit.root->property("pressed").toStringList(),
              (QStringList{QStringLiteral("down %1").arg(Qt::Key_7),
                           QStringLiteral("up %1").arg(Qt::Key_7)}));
    // 12 lies outside 0 to 9 and must be dropped; the size stays at the two entries from the 7.
    kit.state()->cecDigit(12);
    EXPECT_EQ(kit.root->property("pressed").toList().size(), 2) << "no digit";
}

TEST(TvRoot, IdleReturnsToWhoIsWatchingAndLocksBehindAPin)
{
    constexpr qint64 kMinute = 60'000;
    // Three profiles: after 30 to 31 minutes without input, back to "/tv".
    {
        RootKit kit(3);
        ASSERT_TRUE(kit.root);
        kit.router->go(QStringLiteral("/tv/home"));
        // The key comes after 29.5 minutes. At the next check 59.5 minutes have passed in all but
        // only 30 since the key, so the page stays only if the key restarted the count. Two
        // minutes more make it 32, which is past the limit.
        kit.clock->advance(29 * kMinute + 30'000);
        kit.press(Qt::Key_Down);
        kit.clock->advance(30 * kMinute);
        EXPECT_EQ(kit.path(), "/tv/home") << "a key 30 minutes ago keeps the page";
        kit.clock->advance(2 * kMinute);
        EXPECT_EQ(kit.path(), "/tv");
        EXPECT_FALSE(kit.registry->read(tvModeProvider).locked) << "no PIN, no lock";

        // With a player open nothing happens.
        kit.router->go(QStringLiteral("/tv/home"));
        kit.openPlayer();
        kit.clock->advance(40 * kMinute);
        EXPECT_EQ(kit.path(), "/tv/home");
    }
    // One profile stays where it is.
    {
        RootKit kit(1);
        ASSERT_TRUE(kit.root);
        kit.router->go(QStringLiteral("/tv/search"));
        kit.clock->advance(40 * kMinute);
        EXPECT_EQ(kit.path(), "/tv/search");
    }
    // The active profile has a PIN: the TV is locked until it is given.
    {
        RootKit kit(2);
        ASSERT_TRUE(kit.root);
        auto& profiles = kit.registry->holder(profilesProvider);
        // Reads the key without testing the optional, which relies on the kit having signed in and
        // so made a profile active. The PIN must be set before the idle time runs out, as the lock
        // depends on it.
        const QString key = *profiles.state().activeKey;
        profiles.setPin(key, QStringLiteral("2580"));
        kit.router->go(QStringLiteral("/tv/home"));
        kit.clock->advance(31 * kMinute);
        EXPECT_EQ(kit.path(), "/tv");
        EXPECT_TRUE(kit.registry->read(tvModeProvider).locked);
        // While locked, the home page, a title and even a player address all end on "/tv". The
        // page for adding a profile stays open to everyone, which the next step checks before
        // going back.
        for (const char* p : {"/tv/home", "/tv/title/4", "/play/9"}) {
            kit.router->go(QString::fromLatin1(p));
            EXPECT_EQ(kit.path(), "/tv") << p;
        }
        kit.router->go(QStringLiteral("/tv/add"));
        EXPECT_EQ(kit.path(), "/tv/add");
        kit.router->go(QStringLiteral("/tv"));

        auto& dialogs = kit.registry->holder(tvDialogsProvider);
        // On "/tv" with the lock on, Escape does not leave but asks for the PIN. The expected
        // title is built from the active profile's name, so it holds whichever name the sign-in
        // has left there.
        kit.press(Qt::Key_Escape);
        ASSERT_TRUE(kit.registry->read(tvDialogsProvider));
        EXPECT_EQ(kit.registry->read(tvDialogsProvider)->title,
                  profiles.state().active()->name() + "'s PIN");
        dialogs.dismiss();
        // Closing the pad may have effects in Qt's event queue as well as on the virtual clock.
        // Both are run before the check, so a late unlock would be caught.
        QCoreApplication::processEvents();
        kit.clock->runDue();
        EXPECT_EQ(kit.path(), "/tv") << "a closed pad keeps the lock";
        EXPECT_TRUE(kit.registry->read(tvModeProvider).locked);

        // Opens the pad a second time. The digits go straight to the dialog, and the fourth one is
        // enough: no confirming key follows.
        kit.press(Qt::Key_Escape);
        for (const char* d : {"2", "5", "8", "0"})
            dialogs.pinDigit(QString::fromLatin1(d));
        EXPECT_TRUE(waitUntil([&] { return !kit.registry->read(tvModeProvider).locked; }, 5000));
        // The right PIN leads back to the page that was open when the idle return struck, not to
        // "/tv/add", which was visited while locked.
        EXPECT_EQ(kit.path(), "/tv/home");

        // Leaving TV mode unlocks too.
        kit.router->go(QStringLiteral("/tv/search"));
        // Unlocking does not use up the PIN: another idle spell locks the TV again, which gives
        // leave() a lock to release.
        kit.clock->advance(31 * kMinute);
        EXPECT_TRUE(kit.registry->read(tvModeProvider).locked);
        run(kit.registry->holder(tvModeProvider).leave());
        EXPECT_FALSE(kit.registry->read(tvModeProvider).locked);
    }
}

TEST(TvSettings, CodesKeyNamesAndTheHdmiCecLine)
{
    const struct
    {
        const char* code;
        // Only a code of exactly six digits is split, so "123456" becomes "123 456". A wrong
        // length, a letter among the digits or an empty text comes back as it was.
        const char* shown;
    } codes[] = {{"123456", "123 456"},
                 {"12345", "12345"},
                 {"12a456", "12a456"},
                 {"1234567", "1234567"},
                 {"", ""}};
    for (const auto& row : codes)
        EXPECT_EQ(tvSettings::codeText(QString::fromLatin1(row.code)), row.shown) << row.code;

    const struct
    {
        qint64 key;
        // Known keys get a word or their character, with "Space" in place of an invisible blank.
        // An id without a name shows as the whole id in hexadecimal, base included, so two unknown
        // keys never read alike.
        const char* name;
    } keys[] = {
        {32, "Space"},
        {97, "a"},
        {tvKey::fromQt(Qt::Key_Return), "Enter"},
        {tvKey::fromQt(Qt::Key_F13), "F13"},
        {tvKey::kOwnBase + 0x3f, "Key 120000003f"},
        {tvKey::kQtBase + 0x0fffffff, "Key 110fffffff"},
    };
    for (const auto& row : keys)
        EXPECT_EQ(tvKeyName(row.key), row.name) << row.key;

    const QString on = QStringLiteral(
        "Arrows, OK, Back, play and pause from the TV remote. The video pauses when the TV turns "
        "off.");
    const struct
    {
        bool cec;
        // The switch is looked at first: with cec false the state makes no difference. With it
        // true, on and off give the same line, so only unavailable, failed and starting have texts
        // of their own.
        CecState state;
        QString text;
    } lines[] = {
        {false, CecState::on, QStringLiteral("Off: use a keyboard, gamepad or the app.")},
        {false, CecState::failed, QStringLiteral("Off: use a keyboard, gamepad or the app.")},
        {true, CecState::unavailable,
         QStringLiteral("Not on this device: it needs HDMI-CEC (a Raspberry Pi) and cec-utils.")},
        {true, CecState::failed,
         QStringLiteral("The TV isn't answering. Turn on CEC in the TV's settings (Anynet+, "
                        "SimpLink, Bravia Sync, EasyLink).")},
        {true, CecState::starting, QStringLiteral("Connecting to the TV...")},
        {true, CecState::on, on},
        {true, CecState::off, on},
    };
    for (const auto& row : lines)
        EXPECT_EQ(tvSettings::cecSubtitle(row.cec, row.state), row.text);
}

// A real LinuxTvSystem over made-up screens. The window at (100, 100), 800 by 600, lies wholly on
// "Desk", which is why the settings page is expected to offer only "Living room TV" as another
// display. The bus is passed as a function, so nothing is connected to here.
std::shared_ptr<TvSystem> twoScreens()
{
    TvSystemHost host;
    host.screens = []() {
        return QList<TvSystemHost::Screen>{
            {QStringLiteral("Desk"), QRect(0, 0, 1920, 1080), {}},
            {QStringLiteral("Living room TV"), QRect(1920, 0, 1920, 1080), {}}};
    };
    host.windowBounds = []() { return std::optional<QRect>(QRect(100, 100, 800, 600)); };
    return std::make_shared<LinuxTvSystem>(std::move(host),
                                           []() { return QDBusConnection::systemBus(); });
}

TEST(TvSettings, RowsFollowTheirConditions)
{
    const struct
    {
        // The first row has cec on but linuxTv off, the last one the reverse; neither shows the
        // wake row, which needs both. The middle row is started as a TV and is the one that cannot
        // leave TV mode.
        int profiles;
        bool linuxTv;
        bool cec;
        bool launched;
        bool screens;
        QStringList people;
        bool wakeRow;
        bool leave;
        QStringList displays;
    } table[] = {
        {1, false, true, false, false, {}, false, true, {}},
        {3, true, true, true, true, {"u2", "u3"}, true, false, {"Living room TV"}},
        {2, true, false, false, false, {"u2"}, false, true, {}},
    };
    for (const auto& row : table) {
        std::vector<reg::Override> extra{reg::overrideValue(linuxTvProvider, row.linuxTv)};
        if (row.screens)
            extra.push_back(reg::overrideValue(tvSystemProvider, twoScreens()));
        RootKit kit(row.profiles, true, std::move(extra), row.launched);
        ASSERT_TRUE(kit.root);
        kit.registry->holder(tvPrefsProvider).update([&](TvPrefs p) {
            return p.copyWith({.cec = row.cec});
        });
        // Built by hand and not by QML, so componentComplete has to be called here. The page is
        // declared after the kit and is therefore destroyed before it, while the registry is still
        // current.
        TvSettingsState page;
        page.componentComplete();
        kit.clock->runDue();
        QStringList people;
        for (const auto& p : page.people())
            people << p.toMap().value(QStringLiteral("key")).toString();
        EXPECT_EQ(people, row.people) << "only the others, never the active profile";
        EXPECT_TRUE(page.hasActive());
        EXPECT_EQ(page.linuxTv(), row.linuxTv);
        EXPECT_EQ(page.linuxTv() && page.cec(), row.wakeRow) << "the wake row";
        EXPECT_EQ(page.canLeave(), row.leave);
        EXPECT_EQ(page.displays(), row.displays);
        EXPECT_FALSE(page.remoteSupported()) << "the scripted server offers no remote.v1";
        if (row.linuxTv)
            EXPECT_EQ(page.cecSubtitle(),
                      tvSettings::cecSubtitle(row.cec, kit.registry->read(tvCecProvider)->state()));

        // The start-in-TV switch does not change whether "Leave TV mode" shows.
        page.setStartInTv(!page.startInTv());
        kit.clock->runDue();
        EXPECT_EQ(page.canLeave(), row.leave);
        EXPECT_EQ(kit.registry->read(tvPrefsProvider).startInTv, page.startInTv());
    }
}

TEST(TvRemoteSetup, LearnsTheNextKeyThroughTheRoot)
{
    RootKit kit(1);
    ASSERT_TRUE(kit.root);
    const qint64 f13 = tvKey::fromQt(Qt::Key_F13);
    // Changes one preference from outside the page, so that the file read later can show that
    // saving learned keys keeps the other settings.
    kit.registry->holder(tvPrefsProvider).update([](TvPrefs p) {
        return p.copyWith({.surround = true});
    });
    // Held by pointer because the end of the case destroys the page while it is still waiting for
    // a key.
    auto page = std::make_unique<TvRemoteSetupState>();
    page->componentComplete();
    // Reads the rows anew at each call, since learning changes them. An unknown action gives an
    // empty map, whose values read as empty texts, so the comparison fails instead of the lookup.
    const auto row = [&](const char* action) {
        for (const auto& r : page->rows()) {
            const auto m = r.toMap();
            if (m.value(QStringLiteral("name")).toString() == QLatin1String(action))
                return m;
        }
        return QVariantMap();
    };
    // Splits the shown list back into names. Even an empty text splits into one empty entry, so
    // last() has something to return.
    const auto keysOf = [&](const char* action) {
        return row(action).value(QStringLiteral("keys")).toString().split(QStringLiteral(", "));
    };
    ASSERT_EQ(page->rows().size(), 16);
    EXPECT_TRUE(keysOf("select").contains(QStringLiteral("Space")));
    const QString idle = page->hint();

    // F13 learned for select: listed, and then it acts as select.
    page->learn(QStringLiteral("select"));
    EXPECT_TRUE(page->waiting());
    EXPECT_EQ(page->hint(), "Press the button for OK on your remote…");
    EXPECT_EQ(row("select").value(QStringLiteral("trailing")).toString(), "Waiting…");
    EXPECT_EQ(row("up").value(QStringLiteral("trailing")).toString(), "Change");
    kit.press(Qt::Key_F13);
    EXPECT_FALSE(page->waiting());
    EXPECT_EQ(page->hint(), idle);
    EXPECT_EQ(keysOf("select").last(), "F13");
    // The page's list and the key map are checked separately: the first is what the reader sees,
    // the second is what decides the action.
    EXPECT_EQ(kit.registry->read(tvKeyMapProvider).actionFor(f13), TvAction::select);
    EXPECT_FALSE(kit.root->property("pressed").toStringList().contains(
        QStringLiteral("down %1").arg(Qt::Key_F13)))
        << "the learned press was swallowed";
    kit.press(Qt::Key_F13);
    EXPECT_TRUE(kit.root->property("pressed").toStringList().contains(
        QStringLiteral("down %1").arg(Qt::Key_F13)))
        << "the next press goes on as usual";

    // Enter learned for back leaves the select row and ends the back row.
    page->learn(QStringLiteral("back"));
    kit.press(Qt::Key_Return);
    // A key has one action at a time, so giving Enter to back must take it away from select. It is
    // added at the end, behind the keys back already had.
    EXPECT_FALSE(keysOf("select").contains(QStringLiteral("Enter")));
    EXPECT_EQ(keysOf("back").last(), "Enter");

    // Ten seconds without a key restore the hint; nothing is learned.
    page->learn(QStringLiteral("menu"));
    // Checks both sides of the limit: one millisecond before it the page still waits, and at
    // kWaitMs exactly it has given up and cleared the request.
    kit.clock->advance(TvRemoteSetupState::kWaitMs - 1);
    EXPECT_TRUE(page->waiting());
    kit.clock->advance(1);
    EXPECT_FALSE(page->waiting());
    EXPECT_FALSE(kit.registry->read(tvKeyLearnerProvider));
    EXPECT_EQ(row("menu").value(QStringLiteral("trailing")).toString(), "Change");

    // What tv.json holds: the learned ids beside the six preferences.
    const Json file =
        JsonFile::readSync(AppPaths(kit.dir.path()).tvPrefsFile()).value_or(Json::object());
    // JSON object keys are texts, so the numeric key ids are stored in decimal and looked up
    // through to_string.
    EXPECT_EQ(file["keys"][std::to_string(f13)], "select");
    EXPECT_EQ(file["keys"][std::to_string(tvKey::fromQt(Qt::Key_Return))], "back");
    for (const char* pref :
         {"start_in_tv", "open_at_login", "cec", "cec_wake_tv", "hwdec", "surround"})
        EXPECT_TRUE(file.contains(pref)) << pref;
    EXPECT_EQ(file["surround"], true);

    // Undoes both changes at once: Enter returns to select and F13 is dropped from it.
    page->reset();
    EXPECT_TRUE(kit.registry->read(tvKeyMapProvider).isDefault());
    EXPECT_TRUE(keysOf("select").contains(QStringLiteral("Enter")));
    EXPECT_FALSE(keysOf("select").contains(QStringLiteral("F13")));

    // Leaving while a key is awaited: the request goes in the next turn.
    page->learn(QStringLiteral("home"));
    page.reset();
    EXPECT_TRUE(kit.registry->read(tvKeyLearnerProvider)) << "not while the page is taken down";
    kit.clock->runDue();
    EXPECT_FALSE(kit.registry->read(tvKeyLearnerProvider));
    // Emptied so that the F13 just below is the only key it can hold. A request left behind by the
    // page would take that press, and the last check would then rest on the release alone.
    kit.root->setProperty("pressed", QVariantList());
    kit.press(Qt::Key_F13);
    EXPECT_FALSE(kit.root->property("pressed").toList().isEmpty()) << "no key swallowed";
}

} // namespace
} // namespace ombla::test
