// The app's CPU time with two night clock cards on screen (their stars
// twinkling) against the same page with each card's stars replaced by one
// rectangle animating its opacity, the cheapest animation drawn on every
// frame; in one run, turn about, in a 1440x900 window.
//
//   bench_night_cards            20 s per side (by hand, under Xvfb)
//   bench_night_cards --smoke    2 s per side (ctest bench-smoke)
//   options: --seconds N

#include "app/qml_setup.h"
#include "core/time_zones.h"
#include "registry/registry.h"
#include "state/device_entry.h"
#include "state/paths_entries.h"
#include "ui/clocks/clock_rules.h"

#include <QDateTime>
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

// Sums the CPU time of all threads of the process, so work done on a render thread counts and time
// spent asleep doesn't. Only the difference between two readings is used; 3 s and 250000000 ns
// read as 3.25.
double cpuSeconds()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) / 1e9;
}

// Never returns, so main can use window and zone after its checks without an else branch.
[[noreturn]] void fail(const QString& why)
{
    std::fprintf(stderr, "bench_night_cards: %s\n", qPrintable(why));
    std::exit(1);
}

// main drives this scene through two root properties: people fills the Repeater with one card per
// entry, and stars picks the Component that nightSky is bound to in each card. Flipping stars
// therefore changes the sky while the cards stay. The plain rectangle fades from 0.05 to 0.25 and
// back in 4 s, without end.
const char* const kScene = R"(
import QtQuick
import Ombla
Window {
    id: root
    width: 1440; height: 900; visible: true; color: "black"
    property var people: []
    property bool stars: true
    Component {
        id: plainSky
        Rectangle {
            color: "white"
            SequentialAnimation on opacity {
                loops: Animation.Infinite
                NumberAnimation { from: 0.05; to: 0.25; duration: 2000 }
                NumberAnimation { from: 0.25; to: 0.05; duration: 2000 }
            }
        }
    }
    Row {
        x: 48; y: 200; spacing: 16
        Repeater {
            model: root.people
            TheirClockCard {
                required property var modelData
                person: modelData
                cardWidth: 340
                nightSky: root.stars ? starsSky : plainSky
            }
        }
    }
    Component { id: starsSky; TwinklingStars {} }
}
)";

// A zone where it is night now and stays night for the next hour.
QString nightZone()
{
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const QString& zone : ombla::pickableZones()) {
        // Both results are tested before they are read, so a zone with no wall time is passed
        // over.
        const auto a = ombla::wallTimeIn(zone, now);
        const auto b = ombla::wallTimeIn(zone, now.addSecs(3600));
        if (a && b && ombla::dayPhaseAt(a->hour()) == ombla::DayPhase::night &&
            ombla::dayPhaseAt(b->hour()) == ombla::DayPhase::night)
            return zone;
    }
    // Empty means no zone passed both checks; main ends the benchmark on it.
    return {};
}

// Searches depth first, starting with the item itself. isVisible also reflects the ancestors, so a
// match inside a hidden parent doesn't count, and the search goes on past it.
bool hasItem(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name && item->isVisible())
        return true;
    for (QQuickItem* child : item->childItems()) {
        if (hasItem(child, name))
            return true;
    }
    return false;
}

// Holds one call of run as well as the totals that main adds up from two such calls.
struct Side
{
    double cpu = 0;
    int frames = 0;
};

// Lets the scene animate in a nested event loop for ms milliseconds and returns the CPU time and
// the frames swapped meanwhile. The caller sets up the scene first.
Side run(QQuickWindow& window, qint64 ms)
{
    Side side;
    const auto conn =
        QObject::connect(&window, &QQuickWindow::frameSwapped, [&]() { ++side.frames; });
    const double before = cpuSeconds();
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
    side.cpu = cpuSeconds() - before;
    // The lambda refers to the local side, so the connection must not outlive this call.
    QObject::disconnect(conn);
    return side;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    double seconds = 20;
    for (int i = 1; i < argc; ++i) {
        const QByteArray a = argv[i];
        if (a == "--smoke")
            seconds = 2;
        else if (a == "--seconds" && i + 1 < argc)
            seconds = QByteArray(argv[++i]).toDouble();
    }
    QTemporaryDir dir;
    ombla::DeviceInfo device;
    device.appVersion = QStringLiteral("1.4.0");
    // The providers for paths and device are overridden, so whatever reads the paths through this
    // registry gets the temporary folder. It is made current before the engine is prepared and the
    // scene is created.
    ombla::reg::Registry registry({
        ombla::reg::overrideValue(ombla::appPathsProvider, ombla::AppPaths(dir.path())),
        ombla::reg::overrideValue(ombla::deviceInfoProvider, device),
    });
    ombla::reg::Registry::setCurrent(&registry);
    QQmlEngine engine;
    ombla::prepareQmlEngine(engine);
    QQmlComponent component(&engine);
    // The scene comes from memory; the URL serves as its base address and as the file name in
    // error messages.
    component.setData(kScene, QUrl(QStringLiteral("qrc:/bench/NightCards.qml")));
    std::unique_ptr<QObject> root(component.create());
    auto* window = qobject_cast<QQuickWindow*>(root.get());
    // A scene that fails to load gives a null root, and the cast passes the null on to this check.
    if (!window)
        fail(component.errorString());
    const QString zone = nightZone();
    if (zone.isEmpty())
        fail(QStringLiteral("no zone is at night"));
    QVariantList people;
    // Two people with different ids share the one night zone, which gives the two cards.
    for (int id : {2, 3}) {
        ombla::models::Person p;
        p.user.id = id;
        p.user.username = id == 2 ? QStringLiteral("ada") : QStringLiteral("sam");
        p.timezone = zone;
        people.push_back(QVariant::fromValue(p));
    }
    root->setProperty("people", people);

    // 20 s becomes 20000 ms a side, run as two turns of 10000 ms, so both sides together take
    // about 40 s.
    const qint64 ms = qint64(seconds * 1000);
    // Half of each side first, then the other halves, so a machine that
    // gets busier during the run weighs on both.
    Side plain, stars;
    for (int round = 0; round < 2; ++round) {
        root->setProperty("stars", false);
        const Side p = run(*window, ms / 2);
        root->setProperty("stars", true);
        const Side s = run(*window, ms / 2);
        plain.cpu += p.cpu;
        plain.frames += p.frames;
        stars.cpu += s.cpu;
        stars.frames += s.frames;
    }
    // The last turn left stars on, so the items must be there now; without them the ratio would
    // compare something else.
    if (!hasItem(window->contentItem(), QStringLiteral("twinkling-stars")))
        fail(QStringLiteral("no stars on the night cards"));
    // 3.0 s against 2.0 s gives 1.50x. The target is only printed: a higher ratio still exits with
    // 0.
    const double ratio = plain.cpu > 0 ? stars.cpu / plain.cpu : 0;
    std::printf("night cards in %s over %.1f s a side: one rectangle %.3f s CPU (%d frames), "
                "stars %.3f s CPU (%d frames); ratio %.2fx (target 1.5x)\n",
                qPrintable(zone), seconds, plain.cpu, plain.frames, stars.cpu, stars.frames, ratio);
    // The registry is a local of main, so it stops being the current one before it is destroyed.
    ombla::reg::Registry::setCurrent(nullptr);
    root.reset();
    return 0;
}
