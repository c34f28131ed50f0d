// My Downloads with 200 jobs, three of them running and reporting progress
// every 500 ms, frame after frame, beside the same page while nothing
// moves. A tick changes three rows of the queue in place, so the page
// should cost no more while downloading: the figure is the ratio of the
// two 95th-percentile frame times, with the queue model's resets per tick
// beside it (the target is none).
#include "app/qml_setup.h"
#include "core/scheduler.h"
#include "downloads/download_engine.h"
#include "downloads/downloads_state.h"
#include "registry/registry.h"
#include "state/paths_entries.h"
#include "ui/downloads/downloads_controller.h"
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
#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

constexpr int kJobs = 200;
constexpr int kRunning = 3;

const char* kPage = R"(
import QtQuick
import Ombla
DownloadsScreen {
    width: 1440
    height: 900
}
)";

std::vector<ombla::DownloadJob> jobsAt(int tick)
{
    std::vector<ombla::DownloadJob> jobs;
    for (int i = 0; i < kJobs; ++i) {
        ombla::DownloadJob j;
        j.id = QStringLiteral("bench-%1").arg(i);
        j.file.mediaFileId = 1000 + i;
        j.file.titleId = 5000 + i;
        j.file.titleName = QStringLiteral("Title %1").arg(i);
        j.file.size = 4'000'000'000;
        j.queuePos = i;
        if (i < kRunning) {
            j.status = ombla::DownloadStatus::downloading;
            j.bytesDone = (static_cast<qint64>(tick) * 7'000'000 * (i + 1)) % j.file.size;
            j.speed = 14'000'000.0 * (i + 1);
        } else {
            j.status = i % 5 == 0 ? ombla::DownloadStatus::paused : ombla::DownloadStatus::queued;
        }
        jobs.push_back(j);
    }
    return jobs;
}

struct Scene
{
    Scene()
        : registry({ombla::reg::overrideValue(ombla::appPathsProvider, ombla::AppPaths(dir.path())),
                    // The page reads the jobs the bench publishes.
                    ombla::reg::overrideValue(ombla::engineProvider,
                                              std::shared_ptr<ombla::DownloadEngine>())})
    {
        ombla::reg::Registry::setCurrent(&registry);
        registry.holder(ombla::downloadsProvider).setJobs(jobsAt(0));
        ombla::prepareQmlEngine(engine);
        window.resize(1440, 900);
        window.show();
        QQmlComponent component(&engine);
        component.setData(kPage, QUrl(QStringLiteral("qrc:/bench/Downloads.qml")));
        page.reset(component.create());
        auto* item = qobject_cast<QQuickItem*>(page.get());
        if (!item)
            throw std::runtime_error(component.errorString().toStdString());
        item->setParentItem(window.contentItem());
        controller = page->findChild<ombla::DownloadsController*>();
        if (!controller)
            throw std::runtime_error("no downloads controller on the page");
        frame();
    }
    ~Scene() { ombla::reg::Registry::setCurrent(nullptr); }

    double frame() { return ombla::bench::drawFrame(window); }
    void tick()
    {
        ++ticks;
        clock->advance(500);
        registry.holder(ombla::downloadsProvider).setJobs(jobsAt(ticks));
        registry.flush();
    }

    QTemporaryDir dir;
    ombla::ScopedVirtualScheduler clock;
    ombla::reg::Registry registry;
    QQmlEngine engine;
    QQuickWindow window;
    std::unique_ptr<QObject> page;
    ombla::DownloadsController* controller = nullptr;
    int ticks = 0;
};

Scene* g_scene = nullptr;
std::vector<double> g_idle, g_busy;
int g_ticks = 0, g_resets = 0;

using ombla::bench::p95;

void BM_DownloadsIdleAndWhileDownloading(benchmark::State& state)
{
    const int resetsBefore = g_scene->controller->resets();
    const int ticksBefore = g_scene->ticks;
    // Idle and ticking frames alternate, so the load of a shared machine
    // falls on both alike.
    for (auto _ : state) {
        g_idle.push_back(g_scene->frame());
        QElapsedTimer t;
        t.start();
        g_scene->tick();
        const double tickMs = static_cast<double>(t.nsecsElapsed()) / 1e6;
        g_busy.push_back(tickMs + g_scene->frame());
    }
    g_resets += g_scene->controller->resets() - resetsBefore;
    g_ticks += g_scene->ticks - ticksBefore;
}
BENCHMARK(BM_DownloadsIdleAndWhileDownloading)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    int code = 0;
    {
        Scene scene;
        g_scene = &scene;
        benchmark::RunSpecifiedBenchmarks();
        g_scene = nullptr;
    }
    const double idle = p95(g_idle), busy = p95(g_busy);
    const double ratio = idle > 0 ? busy / idle : 0.0;
    std::printf(
        "frame p95 idle %.3f ms, with %d of %d running %.3f ms, ratio %.3f (target <= 1.2)\n", idle,
        kRunning, kJobs, busy, ratio);
    std::printf("queue model resets per tick: %.2f over %d ticks (target 0)\n",
                g_ticks > 0 ? double(g_resets) / g_ticks : 0.0, g_ticks);
    // A reset per tick is a fault of the page, smoke run or not; the ratio
    // is noise in the short smoke run and is only reported there.
    if (g_resets != 0)
        code = 1;
    benchmark::Shutdown();
    return code;
}
