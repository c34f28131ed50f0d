// How late the event loop runs in TV mode while the gamepad source polls
// a controller (on its own thread, handing the loop only what changed),
// against the same loop with the source off. A virtual controller (SDL's
// virtual joystick, opened as a game controller) holds the D-pad long
// enough to repeat, lets go and pushes the stick, on both sides alike:
// only whether the source listens differs. Two processes of this program
// run side by side in opposite phase, each alternating one-second slices
// with its source on and off: at every second one of them listens and the
// other does not, so both sides meet the same machine load at the same
// moments (a load burst lasting a few seconds otherwise lands on one side
// more than the other and moves the ratio by a fifth either way). It
// reports the 99th percentile of a 10 ms timer's lateness on each side,
// both processes' ticks together, and their ratio (1.1 or less passes). The loop sleeps between
// events as the app's own does; a loop that spins would hide the wake-ups
// the app pays for and count only the work beside the timer.
//
//   bench_gamepad_lateness           60 s each way in each process
//   bench_gamepad_lateness --smoke   2 s each way (ctest bench-smoke)
//   (--peer marks the second process, which the first starts itself)

#include "event_loop.h"
#include "support/virtual_pad.h"
#include "tv/tv_input_pad.h"

#include <SDL2/SDL.h>

#include <QByteArray>
#include <QEventLoop>
#include <QGuiApplication>
#include <QList>
#include <QProcess>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

using namespace ombla;

namespace {

double percentile(std::vector<double> v, double p)
{
    if (v.empty())
        return 0;
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, size_t(p * double(v.size() - 1) + 0.5))];
}

// The loop thread's own processor time in ms: unlike lateness, a loaded
// machine hardly moves it, so it shows what the source itself costs.
double threadCpuMs()
{
    timespec ts{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &ts);
    return double(ts.tv_sec) * 1e3 + double(ts.tv_nsec) / 1e6;
}

struct Slice
{
    std::vector<double> late; // ms
    double cpuMs = 0;
};

// The machine's monotonic clock in ms, the same in both processes.
qint64 monotonicMs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return qint64(ts.tv_sec) * 1000 + ts.tv_nsec / 1'000'000;
}

// The event loop until `endMs` (about a second) with the pad scripted as
// above: the D-pad down held for three quarters of a second (acting at 0,
// 550 and 680 ms), then let go with the stick pushed right.
Slice slice(test::VirtualPad& pad, qint64 endMs)
{
    std::vector<double> late;
    QElapsedTimer clock;
    QTimer timer;
    timer.setTimerType(Qt::PreciseTimer);
    timer.setInterval(10);
    qint64 last = 0;
    QObject::connect(&timer, &QTimer::timeout, [&]() {
        const qint64 now = clock.nsecsElapsed();
        late.push_back(double(std::max<qint64>(0, now - last - 10'000'000)) / 1e6);
        last = now;
    });
    int step = 0;
    const auto move = [&]() {
        const bool held = step % 4 != 3;
        pad.button(SDL_CONTROLLER_BUTTON_DPAD_DOWN, held);
        pad.axis(SDL_CONTROLLER_AXIS_LEFTX, held ? 0 : 30000);
        ++step;
    };
    QTimer player;
    QObject::connect(&player, &QTimer::timeout, move);
    QEventLoop loop;
    QTimer::singleShot(int(std::max<qint64>(0, endMs - monotonicMs())), Qt::PreciseTimer, &loop,
                       &QEventLoop::quit);
    move();
    player.start(250);
    const double cpu = threadCpuMs();
    clock.start();
    timer.start();
    loop.exec();
    return {std::move(late), threadCpuMs() - cpu};
}

// One side's run: the slices alternate listening and not, starting with
// listening unless `offFirst`; each ends at its own second after `startMs`.
struct Run
{
    std::vector<double> on;
    std::vector<double> off;
    double cpuOn = 0;
    double cpuOff = 0;
    int actions = 0;
};

Run run(GamepadSource& source, test::VirtualPad& pad, int slices, bool offFirst, qint64 startMs)
{
    Run r;
    for (int i = 0; i < 2 * slices; ++i) {
        const qint64 endMs = startMs + (i + 1) * 1000;
        if ((i % 2 == 0) != offFirst) {
            // The source as the TV root holds it: listening, with a mapper.
            GamepadMapper mapper([&](TvAction) { ++r.actions; }, []() {});
            auto listening = source.listen([&](const PadInput& in) { mapper.add(in); });
            const Slice s = slice(pad, endMs);
            r.on.insert(r.on.end(), s.late.begin(), s.late.end());
            r.cpuOn += s.cpuMs;
        } else {
            // Without a listener the pad thread stops polling.
            bench::spinUntil([&]() { return !source.polling(); }, 1000);
            const Slice s = slice(pad, endMs);
            r.off.insert(r.off.end(), s.late.begin(), s.late.end());
            r.cpuOff += s.cpuMs;
        }
    }
    return r;
}

QByteArray samplesLine(const std::vector<double>& v)
{
    QByteArray line;
    for (const double x : v)
        line += QByteArray::number(x, 'f', 3) + ' ';
    return line + '\n';
}

std::vector<double> samplesOf(const QByteArray& line)
{
    std::vector<double> v;
    for (const QByteArray& x : line.trimmed().split(' ')) {
        if (!x.isEmpty())
            v.push_back(x.toDouble());
    }
    return v;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const bool smoke = app.arguments().contains(QStringLiteral("--smoke"));
    // The second process: the same run in the other phase, its samples
    // printed for the first.
    const bool peer = app.arguments().contains(QStringLiteral("--peer"));
    const int slices = smoke ? 2 : 60;

    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) != 0) {
        std::fprintf(stderr, "SDL did not start: %s\n", SDL_GetError());
        return 1;
    }
    auto pad = std::make_unique<test::VirtualPad>("Bench pad");
    if (!pad->ready()) {
        std::fprintf(stderr, "no virtual pad: %s\n", SDL_GetError());
        return 1;
    }
    // Made once, as TV mode's start makes it: what is measured is the
    // polling while the root listens, not SDL's start.
    auto source = std::make_unique<GamepadSource>();

    if (peer) {
        std::printf("ready\n");
        std::fflush(stdout);
        char go[64] = {};
        if (!std::fgets(go, sizeof go, stdin))
            return 1;
        const Run r = run(*source, *pad, slices, true, std::atoll(go));
        std::printf("%s%s%.3f %.3f %d\n", samplesLine(r.on).constData(),
                    samplesLine(r.off).constData(), r.cpuOn, r.cpuOff, r.actions);
        source.reset();
        pad.reset();
        SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
        return 0;
    }

    QProcess other;
    QStringList args{QStringLiteral("--peer")};
    if (smoke)
        args << QStringLiteral("--smoke");
    other.start(QCoreApplication::applicationFilePath(), args);
    if (!other.waitForReadyRead(30000) || other.readLine().trimmed() != "ready") {
        std::fprintf(stderr, "the second process did not start: %s\n",
                     qPrintable(QString::fromUtf8(other.readAllStandardError())));
        return 1;
    }
    // Both start together a moment from now, each slice ending on the same
    // second in both.
    const qint64 startMs = monotonicMs() + 200;
    other.write(QByteArray::number(startMs) + '\n');
    other.waitForBytesWritten(5000);
    Run r = run(*source, *pad, slices, false, startMs);
    if (!other.waitForFinished(60000) || other.exitCode() != 0) {
        std::fprintf(stderr, "the second process failed: %s\n",
                     qPrintable(QString::fromUtf8(other.readAllStandardError())));
        return 1;
    }
    const QList<QByteArray> lines = other.readAllStandardOutput().split('\n');
    if (lines.size() < 3) {
        std::fprintf(stderr, "the second process sent no samples\n");
        return 1;
    }
    const std::vector<double> otherOn = samplesOf(lines[0]);
    const std::vector<double> otherOff = samplesOf(lines[1]);
    r.on.insert(r.on.end(), otherOn.begin(), otherOn.end());
    r.off.insert(r.off.end(), otherOff.begin(), otherOff.end());
    const QList<QByteArray> tail = lines[2].trimmed().split(' ');
    if (tail.size() != 3) {
        std::fprintf(stderr, "the second process's figures are missing\n");
        return 1;
    }
    r.cpuOn += tail[0].toDouble();
    r.cpuOff += tail[1].toDouble();
    const int actionsHere = r.actions;
    const int actionsThere = tail[2].toInt();
    source.reset();
    pad.reset();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);

    // A floor of 0.1 ms keeps a perfectly idle baseline from dividing by zero.
    const double pOn = percentile(r.on, 0.99);
    const double pOff = percentile(r.off, 0.99);
    const double ratio = std::max(pOn, 0.1) / std::max(pOff, 0.1);
    std::printf("gamepad source polling: p99 lateness %.3f ms over %zu ticks (%d + %d actions)\n",
                pOn, r.on.size(), actionsHere, actionsThere);
    std::printf("gamepad source off:     p99 lateness %.3f ms over %zu ticks\n", pOff,
                r.off.size());
    std::printf("loop thread busy: %.2f ms/s polling, %.2f ms/s off\n", r.cpuOn / (2 * slices),
                r.cpuOff / (2 * slices));
    std::printf("ratio %.3f (target <= 1.1)\n", ratio);
    if (actionsHere == 0 || actionsThere == 0) {
        std::fprintf(stderr, "a virtual pad sent nothing\n");
        return 1;
    }
    return 0;
}
