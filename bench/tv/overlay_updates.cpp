// What one position update of the player costs the TV overlay, beside the
// desktop control bar fed the very same updates, in one run. Two windows
// of the TV canvas (1920x1080) each show one of them over a fed player:
// 5 updates a second for 60 s of playing (300 updates), the time stepped
// on a virtual clock so both see the same positions and timers, the
// frames real. Each update is timed from the player's notice to the
// frame it caused being swapped; the two sides take turns, update by
// update, so both meet the same machine load. Both are woken once a
// second of the fed time, as a viewer pressing keys keeps them up.
// Reports the median and p95 per update of each and their ratios,
// overlay / bar (target: median ratio <= 1.5).
//
//   bench_tv_overlay_updates           3 rounds of 60 s of updates
//   bench_tv_overlay_updates --smoke   1 round of 10 s (ctest bench-smoke)

#include "app/qml_setup.h"
#include "core/scheduler.h"
#include "event_loop.h"
#include "frame_stats.h"
#include "registry/registry.h"
#include "state/paths_entries.h"
#include "unit/player/player_rig.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

using namespace ombla;
using namespace std::chrono_literals;

[[noreturn]] void fail(const QString& what)
{
    std::fprintf(stderr, "tv_overlay_updates: %s\n", qPrintable(what));
    std::exit(2);
}

const char* kOverlay = R"(
import QtQuick
import Ombla
Rectangle {
    color: "black"
    property var playback: null
    property alias state: overlay.overlay
    TvPlayerOverlay {
        id: overlay
        anchors.fill: parent
        playback: parent.playback
        title: "Signal Lane"
        subtitle: "S1:E2 \u201CCall-In\u201D"
        nextLabel: "S01E03 \u00B7 Static"
    }
}
)";

const char* kBar = R"(
import QtQuick
import Ombla
Rectangle {
    color: "black"
    property var playback: null
    property alias state: bar.controlsState
    PlayerControls {
        id: bar
        anchors.fill: parent
        playback: parent.playback
        title: "Signal Lane"
        subtitle: "S1:E2 \u201CCall-In\u201D"
        nextLabel: "S01E03 \u00B7 Static"
        nextAction: function() {}
        backAction: function() {}
        playPauseAction: function() {}
        seekAction: function(ms) {}
        skipAction: function(ms) {}
        toggleFullScreenAction: function() {}
    }
}
)";

// One side: a window showing one view over its own fed player.
struct Side
{
    Side(QQmlEngine& engine, const char* qml, const char* name)
    {
        window.resize(1920, 1080);
        window.setColor(Qt::black);
        QQmlComponent component(&engine);
        component.setData(qml, QUrl(QStringLiteral("qrc:/bench/%1.qml").arg(QLatin1String(name))));
        view.reset(qobject_cast<QQuickItem*>(component.create()));
        if (!view)
            fail(component.errorString());
        view->setParentItem(window.contentItem());
        view->setSize(window.size());
        player.change({.position = 0ms, .duration = 45min, .playing = true});
        view->setProperty("playback", QVariant::fromValue<QObject*>(&player));
        state = view->property("state").value<QObject*>();
        if (!state)
            fail(QStringLiteral("%1 has no state").arg(QLatin1String(name)));
        QObject::connect(&window, &QQuickWindow::frameSwapped, [this] { ++frames; });
        window.show();
        if (!bench::spinUntil([&] { return window.isExposed() && frames > 0; }, 10000))
            fail(QStringLiteral("no frame of %1").arg(QLatin1String(name)));
    }
    ~Side() { view.reset(); }

    // One update to the given position, timed to its frame, in ms.
    double update(Millis position)
    {
        const int before = frames;
        QElapsedTimer t;
        t.start();
        player.change({.position = position});
        window.update();
        if (!bench::spinUntil([&] { return frames > before; }, 5000))
            fail(QStringLiteral("an update brought no frame"));
        return double(t.nsecsElapsed()) / 1e6;
    }

    QQuickWindow window;
    // It reports what it is given and takes every command at once.
    test::ScriptedPlayer player;
    std::unique_ptr<QQuickItem> view;
    QObject* state = nullptr;
    int frames = 0;
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    int rounds = 3;
    int seconds = 60;
    for (int i = 1; i < argc; ++i) {
        if (QByteArray(argv[i]) == "--smoke") {
            rounds = 1;
            seconds = 10;
        }
    }
    QTemporaryDir dir;
    reg::Registry registry({reg::overrideValue(appPathsProvider, AppPaths(dir.path()))});
    reg::Registry::setCurrent(&registry);
    // Both views' timers (auto-hide, fades of their own) run on this clock.
    ScopedVirtualScheduler clock;
    {
        QQmlEngine engine;
        prepareQmlEngine(engine);
        Side overlay(engine, kOverlay, "TvOverlayScene");
        Side bar(engine, kBar, "ControlBarScene");

        std::vector<double> tv, desk;
        const int updates = seconds * 5;
        for (int r = 0; r < rounds; ++r) {
            for (int i = 0; i < updates; ++i) {
                if (i % 5 == 0) {
                    QMetaObject::invokeMethod(overlay.state, "poke");
                    QMetaObject::invokeMethod(bar.state, "poke");
                }
                // Both must be up, or the figure would be of a hidden view.
                if (!overlay.state->property("isVisible").toBool() ||
                    !bar.state->property("isVisible").toBool())
                    fail(QStringLiteral("a view went out of sight"));
                const Millis at{qint64(r * updates + i) * 200};
                tv.push_back(overlay.update(at));
                desk.push_back(bar.update(at));
                clock->advance(200);
            }
        }
        const double tvMedian = bench::median(tv), deskMedian = bench::median(desk);
        const double tvP95 = bench::p95(tv), deskP95 = bench::p95(desk);
        std::printf("updates: %zu each (5 a second, %d s x %d rounds)\n", tv.size(), seconds,
                    rounds);
        std::printf("TV overlay    median %.3f ms  p95 %.3f ms\n", tvMedian, tvP95);
        std::printf("desktop bar   median %.3f ms  p95 %.3f ms\n", deskMedian, deskP95);
        const double ratio = deskMedian > 0 ? tvMedian / deskMedian : 0;
        std::printf("ratio overlay / bar: median %.2f  p95 %.2f  (target median <= 1.5)\n", ratio,
                    deskP95 > 0 ? tvP95 / deskP95 : 0);
        std::fflush(stdout);
    }
    reg::Registry::setCurrent(nullptr);
    return 0;
}
