// Four rows of twenty hover cards rendered frame after frame while three
// downloads report progress every 500 ms, beside the same page idle. The
// cards watch only their own title's finished downloads, so a progress
// tick should rebuild none of them and cost the page nothing: the figure
// is the ratio of the two pages' 95th-percentile frame times, with the
// cards rebuilt per tick beside it.
#include "app/qml_setup.h"
#include "core/scheduler.h"
#include "downloads/downloads_state.h"
#include "registry/registry.h"
#include "state/paths_entries.h"
#include "window_frames.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

const char* kPage = R"(
import QtQuick
import Ombla
Column {
    id: page
    width: 1440
    spacing: 20
    property Item popoverLayer: page
    // Every offline shade's builds, summed.
    function builds() {
        var n = 0
        function walk(item) {
            if (item.builds !== undefined && item.titleId !== undefined)
                n += item.builds
            for (var i = 0; i < item.children.length; ++i)
                walk(item.children[i])
        }
        walk(page)
        return n
    }
    Repeater {
        model: 4
        ContentRow {
            id: row
            required property int index
            width: page.width
            title: "Row " + index
            count: 20
            delegate: HoverTitleCard {
                width: cardWidth
                titleCard: ({id: 1000 + row.index * 100 + cardIndex, name: "Card " + cardIndex,
                             kind: "movie"})
            }
        }
    }
}
)";

struct Scene
{
    Scene()
        : registry(
              {ombla::reg::overrideValue(ombla::appPathsProvider, ombla::AppPaths(dir.path()))})
    {
        ombla::reg::Registry::setCurrent(&registry);
        ombla::prepareQmlEngine(engine);
        window.resize(1440, 900);
        window.show();
        QQmlComponent component(&engine);
        component.setData(kPage, QUrl(QStringLiteral("qrc:/bench/CardRows.qml")));
        page.reset(component.create());
        auto* item = qobject_cast<QQuickItem*>(page.get());
        if (!item)
            throw std::runtime_error(component.errorString().toStdString());
        item->setParentItem(window.contentItem());
        frame();
    }
    ~Scene() { ombla::reg::Registry::setCurrent(nullptr); }

    // One frame of the whole page, measured.
    double frame() { return ombla::bench::drawFrame(window); }
    // Three downloads of titles the page does not show move on by 1 %.
    void tick()
    {
        ++ticks;
        std::vector<ombla::DownloadJob> jobs;
        for (int i = 0; i < 3; ++i) {
            ombla::DownloadJob j;
            j.id = QStringLiteral("bench-%1").arg(i);
            j.file.mediaFileId = 90 + i;
            j.file.titleId = 9000 + i;
            j.file.size = 1000;
            j.bytesDone = (ticks * 10) % 1000;
            j.status = ombla::DownloadStatus::downloading;
            jobs.push_back(j);
        }
        clock->advance(500);
        registry.holder(ombla::downloadsProvider).setJobs(std::move(jobs));
        registry.flush();
    }
    int builds()
    {
        QVariant n;
        QMetaObject::invokeMethod(page.get(), "builds", Q_RETURN_ARG(QVariant, n));
        return n.toInt();
    }

    QTemporaryDir dir;
    ombla::ScopedVirtualScheduler clock;
    ombla::reg::Registry registry;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> page;
    int ticks = 0;
};

Scene* g_scene = nullptr;
std::vector<double> g_idle, g_busy, g_tick;
int g_busyTicks = 0, g_busyBuilds = 0;

using ombla::bench::p95;

void BM_CardRowsIdleAndWhileDownloading(benchmark::State& state)
{
    const int before = g_scene->builds();
    const int ticksBefore = g_scene->ticks;
    // Idle and ticking frames alternate, so the load of a shared machine
    // falls on both alike.
    for (auto _ : state) {
        g_idle.push_back(g_scene->frame());
        QElapsedTimer t;
        t.start();
        g_scene->tick();
        const double tickMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
        g_tick.push_back(tickMs);
        g_busy.push_back(tickMs + g_scene->frame());
    }
    g_busyBuilds += g_scene->builds() - before;
    g_busyTicks += g_scene->ticks - ticksBefore;
}
BENCHMARK(BM_CardRowsIdleAndWhileDownloading)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    {
        Scene scene;
        g_scene = &scene;
        benchmark::RunSpecifiedBenchmarks();
        g_scene = nullptr;
    }
    const double idle = p95(g_idle), busy = p95(g_busy);
    std::printf("frame p95 idle %.3f ms, while downloading %.3f ms, ratio %.3f (target <= 1.1)\n",
                idle, busy, idle > 0 ? busy / idle : 0.0);
    std::printf("tick alone p95 %.3f ms\n", p95(g_tick));
    std::printf("cards rebuilt per tick: %.2f over %d ticks\n",
                g_busyTicks > 0 ? double(g_busyBuilds) / g_busyTicks : 0.0, g_busyTicks);
    benchmark::Shutdown();
    return 0;
}
