// The player's control bar over a playing clip, against the same screen
// with the bar hidden, in the same run: a 1440x900 window on the run's X
// display (Xvfb with Mesa's software GL) shows MpvPlayback's picture and
// the control bar bound to it. Shown and hidden phases alternate; in the
// shown phase the bar is kept awake and its seek bar follows the position.
// Reports the 95th percentile of the render time of a frame (scene graph
// sync to swap) in each phase and their ratio, shown / hidden.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench_player_controls CLIP
//   options: --rounds N (4), --smoke (1 short round, no verdict)

#include "app/qml_setup.h"
#include "event_loop.h"
#include "playback/mpv_playback.h"
#include "support/async_test.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QMutex>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSGRendererInterface>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <vector>

namespace {

using namespace ombla;
using namespace std::chrono_literals;

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "player_controls: %s\n", what);
    std::exit(2);
}

void runFor(int ms, const std::function<void()>& each = {})
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms) {
        if (each)
            each();
        ombla::bench::waitForEvents(5);
    }
}

double p95(std::vector<double> v)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[static_cast<size_t>(0.95 * static_cast<double>(v.size() - 1))];
}

// Render times of the frames, measured on the render thread.
class FrameClock
{
public:
    explicit FrameClock(QQuickWindow& w)
    {
        m_clock.start();
        QObject::connect(
            &w, &QQuickWindow::beforeSynchronizing, &w,
            [this] { m_start = m_clock.nsecsElapsed(); }, Qt::DirectConnection);
        QObject::connect(
            &w, &QQuickWindow::frameSwapped, &w,
            [this] {
                const double ms = (m_clock.nsecsElapsed() - m_start) / 1e6;
                QMutexLocker lock(&m_mutex);
                if (m_into)
                    m_into->push_back(ms);
            },
            Qt::DirectConnection);
    }
    void recordInto(std::vector<double>* into)
    {
        QMutexLocker lock(&m_mutex);
        m_into = into;
    }

private:
    QElapsedTimer m_clock;
    qint64 m_start = 0;
    QMutex m_mutex;
    std::vector<double>* m_into = nullptr;
};

const char* kScene = R"(
import QtQuick
import Ombla
Item {
    property var playback: null
    property alias controls: bar.controlsState
    PlayerControls {
        id: bar
        anchors.fill: parent
        playback: parent.playback
        title: "Night Harbor"
        subtitle: ""
        backAction: function() {}
        playPauseAction: function() {}
        seekAction: function(ms) {}
        skipAction: function(ms) {}
        toggleFullScreenAction: function() {}
    }
}
)";

// Runs a task on the event loop to its end.
template <typename T> T finish(QCoro::Task<T> task)
{
    try {
        return ombla::test::run(std::move(task), 30000);
    } catch (const std::runtime_error&) {
        fail("a libmpv call did not answer");
    }
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "xcb");
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    int rounds = 4;
    int phaseMs = 2500;
    bool smoke = false;
    QString clip;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == QLatin1String("--smoke"))
            smoke = true;
        else if (args[i] == QLatin1String("--rounds") && i + 1 < args.size())
            rounds = args[++i].toInt();
        else
            clip = args[i];
    }
    if (smoke) {
        rounds = 1;
        phaseMs = 1000;
    }
    if (clip.isEmpty())
        fail("usage: bench_player_controls [--rounds N] [--smoke] CLIP");

    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQuickWindow window;
    window.resize(1440, 900);
    window.setColor(Qt::black);
    window.show();
    if (!ombla::bench::spinUntil([&] { return window.isExposed(); }, 10000))
        fail("no window on the display");

    MpvSettings s;
    s.ao = QStringLiteral("null");
    auto player = std::make_unique<MpvPlayback>(clip, QList<TrackOption>{}, 100, s);
    QQuickItem* video = player->buildVideo(SubtitleStyle{}, window.contentItem());
    video->setSize(window.size());

    QQmlComponent component(&engine);
    component.setData(kScene, QUrl(QStringLiteral("qrc:/bench/PlayerControlsScene.qml")));
    std::unique_ptr<QObject> made(component.create());
    auto* scene = qobject_cast<QQuickItem*>(made.get());
    if (!scene)
        fail(qPrintable(component.errorString()));
    scene->setParentItem(window.contentItem());
    scene->setSize(window.size());
    scene->setProperty("playback", QVariant::fromValue<QObject*>(player.get()));
    QObject* controls = scene->property("controls").value<QObject*>();
    if (!controls)
        fail("the bar has no state");

    if (!ombla::bench::spinUntil([&] { return player->state().duration > 0ms; }))
        fail("the clip did not open");
    FrameClock frames(window);
    std::vector<double> shown, hidden;
    for (int r = 0; r < rounds; ++r) {
        finish(player->seek(0ms));
        finish(player->play());
        // Shown: woken every 400 ms, the seek bar following the position.
        QElapsedTimer poked;
        poked.start();
        QMetaObject::invokeMethod(controls, "poke");
        frames.recordInto(&shown);
        runFor(phaseMs, [&] {
            if (poked.elapsed() >= 400) {
                QMetaObject::invokeMethod(controls, "poke");
                poked.restart();
            }
        });
        frames.recordInto(nullptr);
        // Hidden: after its 3 s and the fade, the same picture alone.
        if (!ombla::bench::spinUntil([&] { return !controls->property("isVisible").toBool(); },
                                     10000))
            fail("the bar did not hide");
        runFor(400);
        frames.recordInto(&hidden);
        runFor(phaseMs);
        frames.recordInto(nullptr);
        std::printf("round %d: %zu shown frames, %zu hidden frames\n", r + 1, shown.size(),
                    hidden.size());
    }
    // The render thread stops drawing (and timing) before the clock goes.
    window.hide();
    frames.recordInto(nullptr);
    player->dispose();
    const double a = p95(shown), b = p95(hidden);
    const double ratio = b > 0 ? a / b : 0.0;
    std::printf(
        "frame render p95: bar shown %.2f ms, hidden %.2f ms, ratio %.2f (target <= 1.25)\n", a, b,
        ratio);
    if (shown.empty() || hidden.empty())
        fail("no frames were drawn");
    if (smoke)
        return 0;
    const bool ok = ratio <= 1.25;
    std::printf("%s\n", ok ? "PASS" : "FAIL");
    return ok ? 0 : 1;
}
