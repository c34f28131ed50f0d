// The lobby at 1440x900 with its drifting, blurred backdrop beside the same
// lobby over the picture unblurred and still, in one run: CPU time per
// second of each and the p95 of their frame times. The backdrop is blurred
// once per picture and only the blurred layer's transform moves, so the
// drift should cost little more than a still picture (targets: both
// ratios <= 1.3).
//
//   bench_lobby_backdrop           three rounds of 4 s each way
//   bench_lobby_backdrop --smoke   one short round (ctest bench-smoke)
//
// The lobby is its own views as the screen lays them (vignette, theme
// lighting, logo line, two big seats on plush seats with the link, status
// line and ready button), without the controller and chat, which are the
// same on both sides.
#include "app/qml_setup.h"
#include "event_loop.h"
#include "frame_stats.h"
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
#include <cstring>
#include <ctime>
#include <memory>
#include <stdexcept>
#include <vector>

namespace {

using ombla::bench::p95;

constexpr const char* kBackdrop = "/art/bench/lobby-backdrop.png";

// The lobby's layout around a backdrop given as BACKDROP.
const char* kLobby = R"(
import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla
Item {
    width: 1440
    height: 900
    Rectangle { anchors.fill: parent; color: "black" }
    BACKDROP
    RadialGradient {
        anchors.fill: parent
        horizontalRadius: 1.1 * Math.max(width, height) / 2
        verticalRadius: horizontalRadius
        gradient: Gradient {
            GradientStop { position: 0; color: "#66000000" }
            GradientStop { position: 1; color: "#EE000000" }
        }
    }
    TheaterLighting { anchors.fill: parent; theme: "velvet" }
    Column {
        anchors.centerIn: parent
        spacing: 18
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Heat"
            color: "white"
            font.pixelSize: 44
            font.weight: Font.Bold
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 12
            LobbySeatView {
                seatTheme: "velvet"
                seat: ({ user: { id: 1, name: "Olive" }, isMe: true, online: true, state: "joined",
                         ready: true, hasFile: true, downloadText: "" })
            }
            LobbyLink { active: true; y: 10.2 + 55 - height / 2 }
            LobbySeatView {
                seatTheme: "velvet"
                seat: ({ user: { id: 3, name: "Sam" }, isMe: false, online: true, state: "joined",
                         ready: false, hasFile: true, downloadText: "" })
            }
        }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Waiting for Sam to get ready\u2026"
            color: "white"
            font.pixelSize: 18
            font.weight: Font.DemiBold
        }
        LobbyReadyButton { anchors.horizontalCenter: parent.horizontalCenter; ready: true }
    }
}
)";

const char* kDrifting =
    R"(LobbyDriftingBackdrop { anchors.fill: parent; path: "/art/bench/lobby-backdrop.png"; seed: 1 })";
const char* kStill =
    R"(ArtView { anchors.fill: parent; path: "/art/bench/lobby-backdrop.png"; artWidth: 780; seed: 1 })";

// A backdrop picture in the art cache, as a title's art arrives.
struct Picture
{
    QTemporaryDir dir;
    std::unique_ptr<ombla::DiskArtCache> cache;
    Picture()
    {
        const QString folder = dir.filePath(QStringLiteral("art-cache"));
        QDir().mkpath(folder);
        cache = std::make_unique<ombla::DiskArtCache>(ombla::DiskArtCache::Options{
            nullptr, nullptr, folder, []() { return QStringLiteral("http://127.0.0.1:9"); }});
        QImage img(780, 439, QImage::Format_RGB32);
        QPainter p(&img);
        QLinearGradient g(0, 0, 780, 439);
        g.setColorAt(0, QColor(0x3A, 0x1B, 0x12));
        g.setColorAt(0.5, QColor(0xC0, 0x6A, 0x2A));
        g.setColorAt(1, QColor(0x12, 0x20, 0x3A));
        p.fillRect(img.rect(), g);
        for (int i = 0; i < 40; ++i) {
            p.setBrush(QColor::fromHsv((i * 47) % 360, 180, 230));
            p.setPen(Qt::NoPen);
            p.drawEllipse(QPointF((i * 97) % 780, (i * 61) % 439), 14 + i % 9 * 4, 14 + i % 7 * 5);
        }
        p.end();
        const QString path = QString::fromLatin1(kBackdrop);
        for (const int w : {780, ombla::art::bucket(780)})
            if (!img.save(cache->filePath(path, w), "PNG"))
                throw std::runtime_error("cannot write the backdrop picture");
        ombla::DiskArtCache::setInstance(cache.get());
    }
    ~Picture() { ombla::DiskArtCache::setInstance(nullptr); }
};

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

struct Figures
{
    double cpuSeconds = 0;
    double wallSeconds = 0;
    std::vector<double> frameMs;
    double cpuPerSecond() const { return wallSeconds > 0 ? cpuSeconds / wallSeconds : 0; }
};

// One lobby shown for warmMs, then measured for measureMs: the process's
// CPU time over the wall time, and each frame's time from the start of its
// synchronisation to the end of its drawing.
void runLobby(QQmlEngine& engine, QQuickWindow& window, const char* backdrop, int warmMs,
              int measureMs, Figures& out)
{
    QByteArray doc(kLobby);
    doc.replace("BACKDROP", backdrop);
    QQmlComponent component(&engine);
    component.setData(doc, QUrl(QStringLiteral("qrc:/bench/Lobby.qml")));
    std::unique_ptr<QObject> obj(component.create());
    auto* item = qobject_cast<QQuickItem*>(obj.get());
    if (!item)
        throw std::runtime_error(component.errorString().toStdString());
    item->setParentItem(window.contentItem());

    QMutex lock;
    QElapsedTimer clock;
    clock.start();
    qint64 frameStart = -1;
    bool measuring = false;
    std::vector<double> frames;
    const auto begin = QObject::connect(
        &window, &QQuickWindow::beforeSynchronizing, &window,
        [&] {
            QMutexLocker l(&lock);
            frameStart = clock.nsecsElapsed();
        },
        Qt::DirectConnection);
    const auto end = QObject::connect(
        &window, &QQuickWindow::afterFrameEnd, &window,
        [&] {
            QMutexLocker l(&lock);
            if (measuring && frameStart >= 0)
                frames.push_back(double(clock.nsecsElapsed() - frameStart) / 1e6);
            frameStart = -1;
        },
        Qt::DirectConnection);

    auto pump = [](int ms) {
        QElapsedTimer t;
        t.start();
        while (t.elapsed() < ms)
            ombla::bench::waitForEvents(5);
    };
    pump(warmMs);
    {
        QMutexLocker l(&lock);
        measuring = true;
    }
    const double cpu0 = cpuSeconds();
    QElapsedTimer wall;
    wall.start();
    pump(measureMs);
    out.cpuSeconds += cpuSeconds() - cpu0;
    out.wallSeconds += double(wall.nsecsElapsed()) / 1e9;
    {
        QMutexLocker l(&lock);
        measuring = false;
        out.frameMs.insert(out.frameMs.end(), frames.begin(), frames.end());
    }
    QObject::disconnect(begin);
    QObject::disconnect(end);
    item->setParentItem(nullptr);
    obj.reset();
    pump(100);
}

} // namespace

int main(int argc, char** argv)
{
    bool smoke = false;
    for (int i = 1; i < argc; ++i)
        smoke = smoke || std::strcmp(argv[i], "--smoke") == 0;
    QGuiApplication app(argc, argv);
    Picture picture;
    QQmlEngine engine;
    ombla::prepareQmlEngine(engine);
    QQuickWindow window;
    window.resize(1440, 900);
    window.show();

    const int rounds = smoke ? 1 : 3;
    const int warmMs = smoke ? 500 : 1500;
    const int measureMs = smoke ? 500 : 4000;
    Figures drifting, still;
    // The two alternate, so a shared machine's load falls on both alike.
    for (int r = 0; r < rounds; ++r) {
        runLobby(engine, window, kDrifting, warmMs, measureMs, drifting);
        runLobby(engine, window, kStill, warmMs, measureMs, still);
    }
    const double cpuRatio =
        still.cpuPerSecond() > 0 ? drifting.cpuPerSecond() / still.cpuPerSecond() : 0;
    const double frameRatio =
        p95(still.frameMs) > 0 ? p95(drifting.frameMs) / p95(still.frameMs) : 0;
    std::printf("CPU time per second: drifting blurred %.3f s, still unblurred %.3f s, ratio %.3f "
                "(target <= 1.3)\n",
                drifting.cpuPerSecond(), still.cpuPerSecond(), cpuRatio);
    std::printf("frame time p95: drifting blurred %.2f ms over %zu frames, still unblurred %.2f ms "
                "over %zu frames, ratio %.3f (target <= 1.3)\n",
                p95(drifting.frameMs), drifting.frameMs.size(), p95(still.frameMs),
                still.frameMs.size(), frameRatio);
    std::printf("%d round(s) of %d ms each way, after %d ms to settle\n", rounds, measureMs,
                warmMs);
    if (drifting.frameMs.empty() || still.frameMs.empty()) {
        std::fprintf(stderr, "no frames were drawn\n");
        return 1;
    }
    return 0;
}
