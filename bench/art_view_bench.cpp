// 500 artwork views over 100 pictures in the disk cache, built and rendered
// offscreen, against 500 plain images reading the same pictures straight
// from their files. The ratio is what the cache road (key, shared load,
// worker-thread read and decode, image provider) costs over the toolkit's
// own file loading.
#include "app/qml_setup.h"
#include "core/scheduler.h"
#include "ui/art_cache.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <benchmark/benchmark.h>

#include <cstdio>
#include <memory>
#include <stdexcept>

using namespace ombla;

namespace {

constexpr int kViews = 500;
constexpr int kPictures = 100;
constexpr int kWidth = 185;

// 100 distinct pictures, each saved once as a cache file (ArtView's road)
// and once as a plain file (the baseline's).
struct Pictures
{
    QTemporaryDir dir;
    std::unique_ptr<DiskArtCache> cache;
    QString plainDir;

    Pictures()
    {
        const QString cacheDir = dir.filePath(QStringLiteral("art-cache"));
        plainDir = dir.filePath(QStringLiteral("plain"));
        QDir().mkpath(cacheDir);
        QDir().mkpath(plainDir);
        cache = std::make_unique<DiskArtCache>(DiskArtCache::Options{
            nullptr, nullptr, cacheDir, []() { return QStringLiteral("http://127.0.0.1:9"); }});
        for (int i = 0; i < kPictures; ++i) {
            QImage img(kWidth, kWidth * 3 / 2, QImage::Format_RGB32);
            img.fill(QColor::fromHsv((i * 37) % 360, 160, 200));
            QPainter p(&img);
            p.setPen(Qt::white);
            p.drawText(img.rect(), Qt::AlignCenter, QString::number(i));
            p.end();
            const QString path = QStringLiteral("/art/bench/%1.png").arg(i);
            if (!img.save(cache->filePath(path, kWidth), "PNG") ||
                !img.save(QStringLiteral("%1/%2.png").arg(plainDir).arg(i), "PNG"))
                throw std::runtime_error("cannot write the benchmark pictures");
        }
        DiskArtCache::setInstance(cache.get());
    }
};

const char* kArtGrid = R"(
import QtQuick
import Ombla
Grid {
    columns: 25
    property int ready: 0
    Repeater {
        model: 500
        ArtView {
            width: 40; height: 60
            path: "/art/bench/" + (index % 100) + ".png"
            artWidth: 185
            onLoadedChanged: if (loaded) parent.ready++
        }
    }
}
)";

const char* kPlainGrid = R"(
import QtQuick
Grid {
    columns: 25
    property int ready: 0
    property string folder
    Repeater {
        model: 500
        Image {
            width: 40; height: 60
            asynchronous: true
            fillMode: Image.PreserveAspectCrop
            source: "file://" + parent.folder + "/" + (index % 100) + ".png"
            onStatusChanged: if (status === Image.Ready) parent.ready++
        }
    }
}
)";

class Scene
{
public:
    Scene()
    {
        prepareQmlEngine(engine);
        window.resize(1000, 1500);
        window.show();
    }

    // Builds the grid, waits until every picture is ready and renders one
    // frame of it; then drops it.
    void renderOnce(QQmlComponent& component, const QString& folder)
    {
        std::unique_ptr<QObject> obj(component.beginCreate(engine.rootContext()));
        auto* item = qobject_cast<QQuickItem*>(obj.get());
        if (!item)
            throw std::runtime_error(component.errorString().toStdString());
        if (!folder.isEmpty())
            item->setProperty("folder", folder);
        component.completeCreate();
        item->setParentItem(window.contentItem());
        QElapsedTimer t;
        t.start();
        while (item->property("ready").toInt() < kViews) {
            if (t.elapsed() > 60000)
                throw std::runtime_error("pictures did not load in time");
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents,
                                            5);
        }
        const QImage frame = window.grabWindow();
        benchmark::DoNotOptimize(frame.constBits());
        item->setParentItem(nullptr);
        obj.reset();
        // Let the dropped pictures leave the toolkit's cache, as a screen
        // that is left does, so every round loads again.
        QCoreApplication::processEvents();
    }

    QQmlEngine engine;
    QQuickWindow window;
};

Pictures* g_pictures = nullptr;
Scene* g_scene = nullptr;

void BM_ArtViewsFromDiskCache(benchmark::State& state)
{
    QQmlComponent component(&g_scene->engine);
    component.setData(kArtGrid, QUrl(QStringLiteral("qrc:/bench/ArtGrid.qml")));
    for (auto _ : state) {
        g_scene->renderOnce(component, {});
        // Past the second in which finished loads stay shared, so each
        // round reads the disk again.
        state.PauseTiming();
        static_cast<VirtualScheduler&>(Scheduler::instance()).advance(art::kShareAfterResultMs);
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * kViews);
}
BENCHMARK(BM_ArtViewsFromDiskCache)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_ImagesFromFiles(benchmark::State& state)
{
    QQmlComponent component(&g_scene->engine);
    component.setData(kPlainGrid, QUrl(QStringLiteral("qrc:/bench/PlainGrid.qml")));
    for (auto _ : state)
        g_scene->renderOnce(component, g_pictures->plainDir);
    state.SetItemsProcessed(state.iterations() * kViews);
}
BENCHMARK(BM_ImagesFromFiles)->Unit(benchmark::kMillisecond)->UseRealTime();

class RatioReporter : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run>& runs) override
    {
        ConsoleReporter::ReportRuns(runs);
        for (const auto& run : runs) {
            if (run.run_name.function_name == "BM_ArtViewsFromDiskCache")
                m_art = run.GetAdjustedRealTime();
            else if (run.run_name.function_name == "BM_ImagesFromFiles")
                m_plain = run.GetAdjustedRealTime();
        }
    }
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        if (m_art > 0 && m_plain > 0)
            std::printf("ratio art views/plain images: %.2f\n", m_art / m_plain);
    }

private:
    double m_art = 0;
    double m_plain = 0;
};

} // namespace

int main(int argc, char** argv)
{
    // The software renderer: the same frames on every machine, no GPU.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    QGuiApplication app(argc, argv);
    ScopedVirtualScheduler clock;
    benchmark::Initialize(&argc, argv);
    Pictures pictures;
    Scene scene;
    g_pictures = &pictures;
    g_scene = &scene;
    RatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    DiskArtCache::setInstance(nullptr);
    return 0;
}
