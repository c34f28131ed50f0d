// The idle app's CPU time with the update pill shown (its shimmer running)
// against the same scene with the pill hidden, in one run, turn about; and
// the frames the window draws while the shimmer rests, which must be none.
//
//   bench_pill_idle            32 s per side (by hand)
//   bench_pill_idle --smoke    3.2 s per side (ctest bench-smoke)
//   options: --seconds N

#include "app/qml_setup.h"
#include "registry/registry.h"
#include "state/device_entry.h"
#include "state/paths_entries.h"
#include "updates/updater_state.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QTimer>

#include <ctime>

#include <cstdio>
#include <cstdlib>

namespace {

double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

[[noreturn]] void fail(const QString& why)
{
    std::fprintf(stderr, "bench_pill_idle: %s\n", qPrintable(why));
    std::exit(1);
}

const char* const kScene = R"(
import QtQuick
import Ombla
Window {
    width: 480; height: 120; visible: true; color: "black"
    UpdatePill { objectName: "pill"; anchors.centerIn: parent }
}
)";

struct Side
{
    double cpu = 0;
    int frames = 0;
    int restFrames = 0;
};

// Runs the scene for ms and counts what it costs. A frame counts as drawn
// at rest when it comes more than 100 ms into a rest (the first frames of
// a rest clear the last sweep's highlight).
Side run(QQuickWindow& window, QObject* rest, qint64 ms)
{
    Side side;
    QElapsedTimer restClock;
    bool resting = false;
    QTimer poll;
    poll.setInterval(5);
    QObject::connect(&poll, &QTimer::timeout, [&]() {
        const bool now = rest && rest->property("running").toBool();
        if (now && !resting)
            restClock.start();
        resting = now;
    });
    const auto conn = QObject::connect(&window, &QQuickWindow::frameSwapped, [&]() {
        ++side.frames;
        if (resting && restClock.elapsed() > 100)
            ++side.restFrames;
    });
    poll.start();
    const double before = cpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    side.cpu = cpuSeconds() - before;
    QObject::disconnect(conn);
    return side;
}

} // namespace

int main(int argc, char** argv)
{
    // Frames are swapped on this thread, so each can be told apart by when
    // it came.
    qputenv("QSG_RENDER_LOOP", "basic");
    QGuiApplication app(argc, argv);
    double seconds = 32;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--smoke")
            seconds = 3.2;
        else if (a == "--seconds" && i + 1 < argc)
            seconds = QByteArray(argv[++i]).toDouble();
    }
    QTemporaryDir dir;
    ombla::DeviceInfo device;
    device.appVersion = QStringLiteral("1.4.0");
    ombla::reg::Registry registry({
        ombla::reg::overrideValue(ombla::appPathsProvider, ombla::AppPaths(dir.path())),
        ombla::reg::overrideValue(ombla::deviceInfoProvider, device),
    });
    ombla::reg::Registry::setCurrent(&registry);
    QQmlEngine engine;
    ombla::prepareQmlEngine(engine);
    QQmlComponent component(&engine);
    component.setData(kScene, QUrl(QStringLiteral("qrc:/bench/PillScene.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    if (!window)
        fail(component.errorString());
    auto* pill = window->findChild<QQuickItem*>(QStringLiteral("pill"));
    QObject* rest = window->findChild<QObject*>(QStringLiteral("update-pill-rest"));
    if (!pill || !rest)
        fail(QStringLiteral("no pill in the scene"));

    ombla::UpdateState ready;
    ready.phase = ombla::UpdatePhase::ready;
    ombla::models::AppRelease release;
    release.version = QStringLiteral("1.5.0");
    ready.release = release;
    auto& updater = registry.holder(ombla::updaterProvider);
    const qint64 ms = qint64(seconds * 1000);

    // Half of each side first, then the other halves, so a machine that
    // gets busier during the run weighs on both.
    Side hidden, shown;
    for (int round = 0; round < 2; ++round) {
        updater.publishForTest(ombla::UpdateState{});
        registry.flush();
        const Side h = run(*window, rest, ms / 2);
        updater.publishForTest(ready);
        registry.flush();
        const Side s = run(*window, rest, ms / 2);
        hidden.cpu += h.cpu;
        hidden.frames += h.frames;
        shown.cpu += s.cpu;
        shown.frames += s.frames;
        shown.restFrames += s.restFrames;
    }
    if (!pill->property("shown").toBool())
        fail(QStringLiteral("the pill never showed"));
    const double ratio = hidden.cpu > 0 ? shown.cpu / hidden.cpu : 0;
    std::printf("pill idle over %.1f s a side: hidden %.3f s CPU (%d frames), shown %.3f s CPU "
                "(%d frames, %d at rest); ratio %.2fx (limit 1.5x)\n",
                seconds, hidden.cpu, hidden.frames, shown.cpu, shown.frames, shown.restFrames,
                ratio);
    ombla::reg::Registry::setCurrent(nullptr);
    root.reset();
    if (shown.restFrames > 0) {
        std::fprintf(stderr, "bench_pill_idle: %d frames drawn while the shimmer rested\n",
                     shown.restFrames);
        return 1;
    }
    return 0;
}
