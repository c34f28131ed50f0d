// Tonight's reel at 1440x900 over one spin and its flourish of 20 titles,
// beside the same 20 posters on a plain horizontal list moved along the
// same curve, in one run on the run's X display (Xvfb with Mesa's software
// GL). Both sides are driven the same way: once per frame, before the
// frame is synchronised, the spin's progress (then the flourish's) is set
// from the time gone, on a picker model seeded alike, so the plain list
// travels exactly as far. Reports the 95th percentile of the frame time
// (from one frame to the next, which holds the GUI thread's bindings and
// the render thread's drawing alike) on each side and their ratio
// (target <= 2), and the landing's flourish alone, whose frames the
// spin's otherwise outnumber.
//
//   xvfb-run -a -s "-screen 0 1920x1080x24" bench_tonight_reel_frames
//   options: --rounds N (3), --smoke (one round of a shortened spin)

#include "frame_stats.h"
#include "frame_window.h"
#include "ui/art_cache.h"

#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QImage>
#include <QMutex>
#include <QPainter>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using ombla::bench::median;
using ombla::bench::p95;

constexpr int kTitles = 20;

// The picker as Our List opens it, with nothing animating by itself.
const char* kReel = R"(
import QtQuick
import QtQuick.Controls
import Ombla
Item {
    width: 1440
    height: 900
    readonly property var reel: picker.reel
    readonly property bool ready: picker.opened && reel.spinning
    function start(items) { picker.show(items) }
    TonightPicker { id: picker; animated: false }
}
)";

// The same posters in a row, one slot apart, the row's middle on the
// reel's position: no perspective, scale, glow, blur, pointer or confetti.
const char* kPlain = R"(
import QtQuick
import Ombla
Item {
    id: root
    width: 1440
    height: 900
    readonly property var reel: spinner
    readonly property bool ready: spinner.spinning
    function start(items) { spinner.items = items; spinner.spin() }
    // The picker's own reel area: the window less its header, panel,
    // gaps and margins.
    readonly property var geo: TonightReelRules.geometry(width - 2 * Theme.pageGutter(width),
                                                         height - 24 - 28 - 40 - 12 - 18 - 212)
    Rectangle { anchors.fill: parent; color: "#FF0B0809" }
    TonightPickerModel { id: spinner }
    ListView {
        // Far enough from the first row that the list never runs out.
        readonly property int lead: 1000
        anchors.verticalCenter: parent.verticalCenter
        width: parent.width
        height: root.geo.posterHeight
        orientation: ListView.Horizontal
        interactive: false
        model: 100000
        contentX: (lead + spinner.position) * root.geo.spacing - (width - root.geo.spacing) / 2
        delegate: Item {
            required property int index
            width: root.geo.spacing
            height: root.geo.posterHeight
            readonly property var item: spinner.itemAt(index - ListView.view.lead)
            ArtView {
                anchors.centerIn: parent
                width: root.geo.posterWidth
                height: root.geo.posterHeight
                path: parent.item ? parent.item.title.poster : ""
                artWidth: 500
                label: parent.item ? parent.item.title.name : ""
                showLabel: true
                seed: parent.item ? parent.item.title.id : undefined
            }
        }
    }
}
)";

// The 20 posters in the art cache, as they arrive from the server.
struct Posters
{
    QTemporaryDir dir;
    std::unique_ptr<ombla::DiskArtCache> cache;
    QVariantList items;
    Posters()
    {
        const QString folder = dir.filePath(QStringLiteral("art-cache"));
        QDir().mkpath(folder);
        cache = std::make_unique<ombla::DiskArtCache>(ombla::DiskArtCache::Options{
            nullptr, nullptr, folder, []() { return QStringLiteral("http://127.0.0.1:9"); }});
        for (int i = 0; i < kTitles; ++i) {
            QImage img(500, 750, QImage::Format_RGB32);
            QPainter p(&img);
            QLinearGradient g(0, 0, 500, 750);
            g.setColorAt(0, QColor::fromHsv((i * 37) % 360, 200, 120));
            g.setColorAt(1, QColor::fromHsv((i * 37 + 140) % 360, 160, 230));
            p.fillRect(img.rect(), g);
            p.setPen(Qt::white);
            p.setFont(QFont(QStringLiteral("Roboto"), 48, QFont::Bold));
            p.drawText(img.rect(), Qt::AlignCenter, QStringLiteral("Film %1").arg(i + 1));
            p.end();
            const QString path = QStringLiteral("/art/bench/poster-%1.png").arg(i);
            for (const int w : {500, ombla::art::bucket(500)})
                if (!img.save(cache->filePath(path, w), "PNG"))
                    throw std::runtime_error("cannot write a poster");
            // Every fourth title is wanted by both, as on a couple's list.
            items.append(QVariantMap{
                {QStringLiteral("title"),
                 QVariantMap{{QStringLiteral("id"), 100 + i},
                             {QStringLiteral("kind"), QStringLiteral("movie")},
                             {QStringLiteral("name"), QStringLiteral("Film %1").arg(i + 1)},
                             {QStringLiteral("poster"), path},
                             {QStringLiteral("backdrop"), path}}},
                {QStringLiteral("users"),
                 QVariantList{QVariantMap{{QStringLiteral("id"), 1},
                                          {QStringLiteral("username"), QStringLiteral("olive")}}}},
                {QStringLiteral("all"), i % 4 == 0},
                {QStringLiteral("of"), 2}});
        }
        ombla::DiskArtCache::setInstance(cache.get());
    }
    ~Posters() { ombla::DiskArtCache::setInstance(nullptr); }
};

void pumpFor(int ms, const std::function<bool()>& done = {})
{
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < ms && !(done && done()))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// One spin and its flourish on that view; the frame times go to `out`.
struct Figures
{
    // From one frame to the next, and from a frame's synchronising to its swap.
    std::vector<double> frames;
    std::vector<double> renders;
    // The frames of the landing's flourish alone (its confetti, glow and
    // backdrop), from one frame to the next.
    std::vector<double> flourish;
};

void runSide(QQmlEngine& engine, QQuickWindow& window, const char* doc, const QVariantList& items,
             qint64 seed, int spinMs, int flourishMs, Figures& out)
{
    QQmlComponent component(&engine);
    component.setData(doc, QUrl(QStringLiteral("qrc:/bench/Reel.qml")));
    // In the window before its bindings run, so the picker finds the
    // window's overlay as it would on a screen.
    std::unique_ptr<QObject> obj(component.beginCreate(engine.rootContext()));
    auto* root = qobject_cast<QQuickItem*>(obj.get());
    if (!root)
        throw std::runtime_error(component.errorString().toStdString());
    root->setParentItem(window.contentItem());
    component.completeCreate();
    auto* reel = root->property("reel").value<QObject*>();
    QMetaObject::invokeMethod(reel, "seed", Q_ARG(qint64, seed));
    QMetaObject::invokeMethod(root, "start", Q_ARG(QVariant, QVariant(items)));
    pumpFor(20000, [root]() { return root->property("ready").toBool(); });
    if (!root->property("ready").toBool()) {
        std::fprintf(stderr, "pool %d spinning %d\n", reel->property("poolSize").toInt(),
                     reel->property("spinning").toBool());
        throw std::runtime_error("the spin did not start");
    }
    // Posters decoded and the view settled before the clock starts.
    pumpFor(400);

    QMutex lock;
    QElapsedTimer clock;
    qint64 lastFrame = -1;
    qint64 frameStart = -1;
    bool measuring = false;
    bool landing = false;
    std::vector<double> frames;
    std::vector<double> renders;
    std::vector<double> flourish;
    const auto synced = QObject::connect(
        &window, &QQuickWindow::beforeSynchronizing, &window,
        [&] {
            QMutexLocker l(&lock);
            frameStart = clock.nsecsElapsed();
        },
        Qt::DirectConnection);
    const auto swapped = QObject::connect(
        &window, &QQuickWindow::afterFrameEnd, &window,
        [&] {
            QMutexLocker l(&lock);
            const qint64 now = clock.nsecsElapsed();
            if (measuring && lastFrame >= 0)
                frames.push_back(double(now - lastFrame) / 1e6);
            if (measuring && landing && lastFrame >= 0)
                flourish.push_back(double(now - lastFrame) / 1e6);
            if (measuring && frameStart >= 0)
                renders.push_back(double(now - frameStart) / 1e6);
            lastFrame = now;
            frameStart = -1;
        },
        Qt::DirectConnection);
    // Once per frame, as an animation would.
    const char* phase = "spinProgress";
    int phaseMs = spinMs;
    QElapsedTimer phaseClock;
    const auto step = QObject::connect(&window, &QQuickWindow::afterAnimating, reel, [&] {
        const double t = std::min(1.0, double(phaseClock.elapsed()) / double(phaseMs));
        reel->setProperty(phase, t);
        window.update();
    });
    clock.start();
    {
        QMutexLocker l(&lock);
        measuring = true;
    }
    phaseClock.start();
    window.update();
    pumpFor(spinMs + 2000, [&]() { return !reel->property("spinning").toBool(); });
    phase = "flourish";
    phaseMs = flourishMs;
    {
        QMutexLocker l(&lock);
        landing = true;
    }
    phaseClock.restart();
    window.update();
    pumpFor(flourishMs + 2000, [&]() { return reel->property("flourish").toDouble() >= 1.0; });
    {
        QMutexLocker l(&lock);
        measuring = false;
        out.frames.insert(out.frames.end(), frames.begin(), frames.end());
        out.renders.insert(out.renders.end(), renders.begin(), renders.end());
        out.flourish.insert(out.flourish.end(), flourish.begin(), flourish.end());
    }
    QObject::disconnect(step);
    QObject::disconnect(synced);
    QObject::disconnect(swapped);
    root->setParentItem(nullptr);
    obj.reset();
    pumpFor(500);
}

} // namespace

int main(int argc, char** argv)
{
    const ombla::bench::FrameOptions options = ombla::bench::FrameOptions::parse(argc, argv);
    const bool smoke = options.smoke;
    const int rounds = options.rounds;
    ombla::bench::useXcbOpenGL();
    QGuiApplication app(argc, argv);
    Posters posters;
    ombla::bench::FrameWindow shown;
    QQmlEngine& engine = shown.engine;
    QQuickWindow& window = shown.window;

    const int spinMs = smoke ? 1200 : 4600;
    const int flourishMs = smoke ? 500 : 1900;
    Figures reel, plain;
    try {
        // The two alternate, so a shared machine's load falls on both alike.
        for (int r = 0; r < rounds; ++r) {
            runSide(engine, window, kReel, posters.items, 7 + r, spinMs, flourishMs, reel);
            runSide(engine, window, kPlain, posters.items, 7 + r, spinMs, flourishMs, plain);
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tonight_reel_frames: %s\n", e.what());
        return 2;
    }
    const double ratio = p95(plain.frames) > 0 ? p95(reel.frames) / p95(plain.frames) : 0;
    const double renderRatio = p95(plain.renders) > 0 ? p95(reel.renders) / p95(plain.renders) : 0;
    std::printf(
        "frame time p95 over a spin of %d ms and a flourish of %d ms of %d titles: reel %.2f ms "
        "over %zu frames, plain list %.2f ms over %zu frames, ratio %.3f (target <= 2)\n",
        spinMs, flourishMs, kTitles, p95(reel.frames), reel.frames.size(), p95(plain.frames),
        plain.frames.size(), ratio);
    std::printf("render time p95 (sync to swap): reel %.2f ms, plain list %.2f ms, ratio %.3f\n",
                p95(reel.renders), p95(plain.renders), renderRatio);
    std::printf("medians: frame reel %.2f ms, plain %.2f ms; render reel %.2f ms, plain %.2f ms\n",
                median(reel.frames), median(plain.frames), median(reel.renders),
                median(plain.renders));
    std::printf("flourish alone: frame time p95 reel %.2f ms, plain %.2f ms; median reel %.2f ms, "
                "plain %.2f ms\n",
                p95(reel.flourish), p95(plain.flourish), median(reel.flourish),
                median(plain.flourish));
    std::printf("%d round(s) each way\n", rounds);
    if (reel.frames.empty() || plain.frames.empty()) {
        std::fprintf(stderr, "no frames were drawn\n");
        return 1;
    }
    return 0;
}
