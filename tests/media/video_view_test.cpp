// The picture and subtitles of the video view: libmpv's software renderer
// without a display, the OpenGL item under Xvfb, the app-drawn text
// subtitles, and keep-awake against a fake screen saver.
#include "media_support.h"
#include "playback/mpv_video_item.h"
#include "playback/screen_keep_awake.h"
#include "support/async_test.h"
#include "support/qt_print.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQuickItem>
#include <QQuickView>
#include <QSGRendererInterface>

#include <mpv/render.h>

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

using namespace ombla;
using namespace ombla::test;
using namespace std::chrono_literals;

namespace {

bool near(QRgb px, QColor want, int tolerance = 40)
{
    return std::abs(qRed(px) - want.red()) <= tolerance &&
           std::abs(qGreen(px) - want.green()) <= tolerance &&
           std::abs(qBlue(px) - want.blue()) <= tolerance;
}

MpvSettings renderedSettings()
{
    MpvSettings s;
    s.ao = QStringLiteral("null");
    return s; // vo=libmpv, the file waits for a renderer
}

TEST(MpvRender, SoftwareFrameWithoutADisplay)
{
    auto p = std::make_unique<MpvPlayback>(clip("red43.mkv"), QList<TrackOption>{}, 100,
                                           renderedSettings());
    mpv_render_context* ctx = nullptr;
    mpv_render_param params[] = {
        {MPV_RENDER_PARAM_API_TYPE, const_cast<char*>(MPV_RENDER_API_TYPE_SW)},
        {MPV_RENDER_PARAM_INVALID, nullptr}};
    ASSERT_TRUE(waitUntil([&] { return p->handle() != nullptr; })) << "libmpv starts on a worker";
    ASSERT_GE(mpv_render_context_create(&ctx, p->handle()->get(), params), 0);
    EXPECT_FALSE(waitUntil([&] { return p->state().duration > 0ms; }, 500))
        << "nothing opens before a renderer is there";
    p->rendererReady();
    ASSERT_TRUE(waitUntil([&] { return p->state().duration > 0ms; }));

    // 320x180 target: the 4:3 picture sits in the middle with black bars.
    int size[2] = {320, 180};
    char format[] = "rgb0";
    std::size_t stride = 320 * 4;
    std::vector<unsigned char> pixels(stride * 180, 0x7f);
    mpv_render_param frame[] = {{MPV_RENDER_PARAM_SW_SIZE, size},
                                {MPV_RENDER_PARAM_SW_FORMAT, format},
                                {MPV_RENDER_PARAM_SW_STRIDE, &stride},
                                {MPV_RENDER_PARAM_SW_POINTER, pixels.data()},
                                {MPV_RENDER_PARAM_INVALID, nullptr}};
    const auto at = [&](int x, int y) {
        const unsigned char* px = &pixels[y * stride + x * 4];
        return qRgb(px[0], px[1], px[2]);
    };
    ASSERT_TRUE(waitUntil([&] {
        if (mpv_render_context_update(ctx) & MPV_RENDER_UPDATE_FRAME)
            mpv_render_context_render(ctx, frame);
        return near(at(160, 90), Qt::red);
    })) << std::hex
        << at(160, 90);
    EXPECT_TRUE(near(at(10, 90), Qt::black)) << std::hex << at(10, 90);
    EXPECT_TRUE(near(at(310, 90), Qt::black));
    mpv_render_context_free(ctx);
    p->dispose();
}

// A window showing the item; the picture is read back from the window.
struct ViewRig
{
    QQuickView view;
    std::unique_ptr<MpvPlayback> player;
    QQuickItem* video = nullptr;

    explicit ViewRig(const QString& file)
    {
        QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
        view.resize(640, 360);
        view.setColor(Qt::darkGreen);
        player = std::make_unique<MpvPlayback>(file, QList<TrackOption>{}, 100, renderedSettings());
        video = player->buildVideo(SubtitleStyle{}, view.contentItem());
        video->setSize(QSizeF(640, 360));
        view.show();
    }
    // The window's picture; a blank one while the window is not shown.
    QImage grab()
    {
        QImage shot = view.grabWindow();
        if (shot.size() == QSize(640, 360))
            return shot;
        QImage blank(640, 360, QImage::Format_RGB32);
        blank.fill(Qt::gray);
        return blank;
    }
};

bool glScene()
{
    return QGuiApplication::platformName() == QLatin1String("xcb");
}

TEST(MpvView, PictureCentredWithBarsAndUpright)
{
    if (!glScene())
        GTEST_SKIP() << "needs the X display of the media run";
    {
        ViewRig rig(clip("red43.mkv"));
        ASSERT_TRUE(waitUntil([&] { return rig.player->state().duration > 0ms; }))
            << "the renderer's context lets the file open";
        QImage shot;
        ASSERT_TRUE(waitUntil([&] {
            shot = rig.grab();
            return near(shot.pixel(320, 180), Qt::red);
        })) << std::hex
            << shot.pixel(320, 180);
        EXPECT_TRUE(near(shot.pixel(20, 180), Qt::black)) << "bars are black, not the window's";
        EXPECT_TRUE(near(shot.pixel(620, 180), Qt::black));
    }
    ViewRig rig(clip("topbottom.mkv"));
    QImage shot;
    ASSERT_TRUE(waitUntil([&] {
        shot = rig.grab();
        return near(shot.pixel(320, 60), Qt::red);
    })) << std::hex
        << shot.pixel(320, 60) << " centre " << shot.pixel(320, 180) << " low "
        << shot.pixel(320, 300) << " opened " << (rig.player->state().duration > 0ms);
    EXPECT_TRUE(near(shot.pixel(320, 300), Qt::blue)) << std::hex << shot.pixel(320, 300);
}

// The scene graph may let go of its renderers (a hidden window without a
// persistent scene graph) and make new ones: libmpv's video output goes
// with the old render context, and the picture comes back where it was.
TEST(MpvView, PictureComesBackWhereItWasAfterTheSceneGraphLetGo)
{
    if (!glScene())
        GTEST_SKIP() << "needs the X display of the media run";
    // Set on the render thread, also while the rig goes.
    std::atomic<bool> invalidated{false};
    ViewRig rig(clip("red43.mkv"));
    ASSERT_TRUE(waitUntil([&] { return near(rig.grab().pixel(320, 180), Qt::red); }));
    run(rig.player->seek(2s));
    ASSERT_TRUE(waitUntil([&] {
        return !rig.player->state().buffering &&
               std::abs(rig.player->state().position.count() - 2000) <= 40;
    }));
    QObject::connect(
        &rig.view, &QQuickWindow::sceneGraphInvalidated, &rig.view, [&] { invalidated = true; },
        Qt::DirectConnection);
    rig.view.setPersistentSceneGraph(false);
    rig.view.setPersistentGraphics(false);
    rig.view.hide();
    rig.view.releaseResources();
    ASSERT_TRUE(waitUntil([&] { return invalidated.load(); }, 5000)) << "the scene graph let go";
    rig.view.show();
    QImage shot;
    ASSERT_TRUE(waitUntil([&] {
        shot = rig.grab();
        return near(shot.pixel(320, 180), Qt::red);
    })) << std::hex
        << shot.pixel(320, 180);
    EXPECT_EQ(rig.player->state().error.value_or(QString()), QString());
    EXPECT_TRUE(waitUntil([&] {
        return !rig.player->state().buffering &&
               std::abs(rig.player->state().position.count() - 2000) <= 40;
    })) << rig.player->state().position.count();
    EXPECT_FALSE(rig.player->state().playing) << "paused as it was";
}

TEST(MpvView, TextSubtitlesAreTheViewsAndStyled)
{
    auto p = nullPlayer(clip("tracks.mkv"));
    ASSERT_TRUE(waitUntil([&] { return p->state().subtitleTracks.size() == 2; }));
    run(p->selectSubtitle(p->state().subtitleTracks[1]));
    run(p->seek(2s));
    ASSERT_TRUE(waitUntil([&] { return p->viewDrawsSubtitles(); }));
    ASSERT_TRUE(waitUntil([&] { return p->subtitleText() == "Hello from the subtitle"; }))
        << p->subtitleText().toStdString();
    EXPECT_EQ(run(p->property("sub-visibility")).value.toBool(), false)
        << "libmpv does not draw the same line again";

    // The overlay draws white text with a dark outline, centred, inside the
    // side insets and above the bottom inset.
    QQuickItem host;
    host.setSize(QSizeF(640, 360));
    SubtitleOverlay overlay(SubtitleStyle{}, &host);
    overlay.setText("Hello from the subtitle");
    QImage image(640, 360, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    overlay.paint(&painter);
    painter.end();
    int white = 0, dark = 0, minX = 640, maxX = 0, maxY = 0;
    for (int y = 0; y < 360; ++y)
        for (int x = 0; x < 640; ++x) {
            const QRgb px = image.pixel(x, y);
            if (qAlpha(px) < 200)
                continue;
            if (near(px, Qt::white, 10))
                ++white;
            else if (qRed(px) < 60)
                ++dark;
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            maxY = std::max(maxY, y);
        }
    EXPECT_GT(white, 200);
    EXPECT_GT(dark, 200) << "the outline";
    EXPECT_GE(minX, 32);
    EXPECT_LE(maxX, 640 - 32);
    EXPECT_LE(maxY, 360 - 56 + 4) << "above the control bar's room";
    EXPECT_NEAR((minX + maxX) / 2.0, 320, 4);
}

// The desktop's screen saver service, as the session bus offers it.
class FakeScreenSaver : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.ScreenSaver")
public:
    QStringList calls;
    uint next = 41;
public Q_SLOTS:
    uint Inhibit(const QString& app, const QString& reason)
    {
        calls << QStringLiteral("Inhibit %1: %2").arg(app, reason);
        return ++next;
    }
    void UnInhibit(uint cookie) { calls << QStringLiteral("UnInhibit %1").arg(cookie); }
};

TEST(KeepAwake, HeldWhilePlayingOnAPrivateBus)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || qEnvironmentVariableIsEmpty("OMBLA_PRIVATE_BUS"))
        GTEST_SKIP() << "runs inside its own D-Bus session";
    FakeScreenSaver saver;
    ASSERT_TRUE(bus.registerService("org.freedesktop.ScreenSaver"));
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/ScreenSaver", &saver,
                                   QDBusConnection::ExportAllSlots));
    {
        auto p = nullPlayer(clip("tracks.mkv"));
        QQuickItem host;
        std::unique_ptr<QQuickItem> video(p->buildVideo(SubtitleStyle{}, &host));
        ASSERT_TRUE(waitUntil([&] { return p->state().duration > 0ms; }));
        run(p->play());
        ASSERT_TRUE(waitUntil([&] { return saver.calls.size() == 1; }));
        EXPECT_EQ(saver.calls[0], "Inhibit Ombla: Playing video");
        run(p->pause());
        ASSERT_TRUE(waitUntil([&] { return saver.calls.size() == 2; }));
        EXPECT_EQ(saver.calls[1], "UnInhibit 42");
        run(p->play());
        ASSERT_TRUE(waitUntil([&] { return saver.calls.size() == 3; }));
        p->dispose();
    }
    // The view went while holding: it lets go.
    ASSERT_TRUE(waitUntil([&] { return saver.calls.size() == 4; }));
    EXPECT_EQ(saver.calls[3], "UnInhibit 43");
    bus.unregisterObject("/org/freedesktop/ScreenSaver");
    bus.unregisterService("org.freedesktop.ScreenSaver");
}

// The owner goes while its hold is still being granted (the loop has not
// run since the ask): the hold is let go once its cookie arrives.
TEST(KeepAwake, AHoldStillBeingGrantedIsLetGoWhenItsOwnerGoes)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || qEnvironmentVariableIsEmpty("OMBLA_PRIVATE_BUS"))
        GTEST_SKIP() << "runs inside its own D-Bus session";
    FakeScreenSaver saver;
    ASSERT_TRUE(bus.registerService("org.freedesktop.ScreenSaver"));
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/ScreenSaver", &saver,
                                   QDBusConnection::ExportAllSlots));
    {
        ScreenKeepAwake keepAwake(bus);
        keepAwake.setWanted(true);
    }
    ASSERT_TRUE(waitUntil([&] { return saver.calls.size() == 2; })) << saver.calls.size();
    EXPECT_EQ(saver.calls[0], "Inhibit Ombla: Playing video");
    EXPECT_EQ(saver.calls[1], "UnInhibit 42");
    bus.unregisterObject("/org/freedesktop/ScreenSaver");
    bus.unregisterService("org.freedesktop.ScreenSaver");
}

// The answer has come and been handed on once, to the watcher of the call,
// but that watcher has not run yet when the owner goes: a watcher made only
// then is never told, so the hold must be let go through the one that asked.
TEST(KeepAwake, AHoldAnsweredButNotYetHandledIsLetGoWhenItsOwnerGoes)
{
    QDBusConnection bus = QDBusConnection::sessionBus();
    if (!bus.isConnected() || qEnvironmentVariableIsEmpty("OMBLA_PRIVATE_BUS"))
        GTEST_SKIP() << "runs inside its own D-Bus session";
    FakeScreenSaver saver;
    ASSERT_TRUE(bus.registerService("org.freedesktop.ScreenSaver"));
    ASSERT_TRUE(bus.registerObject("/org/freedesktop/ScreenSaver", &saver,
                                   QDBusConnection::ExportAllSlots));
    {
        ScreenKeepAwake keepAwake(bus);
        keepAwake.setWanted(true);
        // One pass over the events posted so far: the call's answer is
        // handed on, and what that posts waits for the next pass.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::MetaCall);
        EXPECT_FALSE(keepAwake.holding());
    }
    EXPECT_TRUE(waitUntil([&] { return saver.calls.size() == 2; })) << saver.calls.size();
    EXPECT_EQ(saver.calls.value(1), "UnInhibit 42");
    bus.unregisterObject("/org/freedesktop/ScreenSaver");
    bus.unregisterService("org.freedesktop.ScreenSaver");
}

TEST(BackgroundPause, OnlyHiddenOrSuspendedCountsAsAway)
{
    EXPECT_FALSE(MpvVideoItem::isAway(Qt::ApplicationActive));
    EXPECT_FALSE(MpvVideoItem::isAway(Qt::ApplicationInactive));
    EXPECT_TRUE(MpvVideoItem::isAway(Qt::ApplicationHidden));
    EXPECT_TRUE(MpvVideoItem::isAway(Qt::ApplicationSuspended));
}

// The app going to the background pauses a film watched alone; a view told
// not to (the player in a session) plays on. Both views hear the one change;
// once the lone one has paused, a round trip on the other shows it playing.
TEST(BackgroundPause, AloneTheFilmPausesInASessionItPlaysOn)
{
    auto alone = nullPlayer(clip("tracks.mkv"));
    QQuickItem aloneHost;
    std::unique_ptr<QQuickItem> aloneView(alone->buildVideo(SubtitleStyle{}, &aloneHost));
    ASSERT_TRUE(waitUntil([&] { return alone->state().duration > 0ms; }));
    // One start at a time: libmpv's start is not asked twice at once here.
    auto together = nullPlayer(clip("tracks.mkv"));
    QQuickItem togetherHost;
    std::unique_ptr<QQuickItem> togetherView(together->buildVideo(SubtitleStyle{}, &togetherHost));
    togetherView->setProperty("pauseInBackground", false);
    ASSERT_TRUE(waitUntil([&] { return together->state().duration > 0ms; }));
    run(alone->play());
    run(together->play());
    ASSERT_TRUE(waitUntil([&] { return alone->state().playing && together->state().playing; }));

    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationInactive);
    run(alone->setVolume(30));
    ASSERT_TRUE(waitUntil([&] { return alone->state().volume == 30; }));
    EXPECT_TRUE(alone->state().playing) << "another window in front is not away";

    Q_EMIT qGuiApp->applicationStateChanged(Qt::ApplicationHidden);
    ASSERT_TRUE(waitUntil([&] { return !alone->state().playing; }));
    run(together->setVolume(40));
    ASSERT_TRUE(waitUntil([&] { return together->state().volume == 40; }));
    EXPECT_TRUE(together->state().playing);
    alone->dispose();
    together->dispose();
}

} // namespace

#include "video_view_test.moc"
