// How late the event loop runs in TV mode while the gamepad source polls
// a controller (on its own thread, handing the loop only what changed),
// against the same loop with the source off. A virtual controller (SDL's
// virtual joystick, opened as a game controller) holds the D-pad long
// enough to repeat, lets go and pushes the stick, on both sides alike:
// only whether the source listens differs. The run alternates one-second
// slices with the source on and off, so both halves meet the same machine
// load, and reports the 99th percentile of a 10 ms timer's lateness in
// each and their ratio (1.1 or less passes). The loop sleeps between
// events as the app's own does; a loop that spins would hide the wake-ups
// the app pays for and count only the work beside the timer.
//
//   bench_gamepad_lateness           60 s each way
//   bench_gamepad_lateness --smoke   2 s each way (ctest bench-smoke)

#include "event_loop.h"
#include "support/virtual_pad.h"
#include "tv/tv_input_pad.h"

#include <SDL2/SDL.h>

#include <QEventLoop>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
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

// One second of the event loop with the pad scripted as above: the D-pad
// down held for three quarters of a second (acting at 0, 550 and 680 ms),
// then let go with the stick pushed right.
Slice slice(test::VirtualPad& pad)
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
    QTimer::singleShot(1000, &loop, &QEventLoop::quit);
    move();
    player.start(250);
    const double cpu = threadCpuMs();
    clock.start();
    timer.start();
    loop.exec();
    return {std::move(late), threadCpuMs() - cpu};
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const bool smoke = app.arguments().contains(QStringLiteral("--smoke"));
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

    int actions = 0;
    std::vector<double> on;
    std::vector<double> off;
    double cpuOn = 0;
    double cpuOff = 0;
    // Made once, as TV mode's start makes it: what is measured is the
    // polling while the root listens, not SDL's start.
    GamepadSource source;
    for (int i = 0; i < slices; ++i) {
        {
            // The source as the TV root holds it: listening, with a mapper.
            GamepadMapper mapper([&](TvAction) { ++actions; }, []() {});
            auto listening = source.listen([&](const PadInput& in) { mapper.add(in); });
            const Slice s = slice(*pad);
            on.insert(on.end(), s.late.begin(), s.late.end());
            cpuOn += s.cpuMs;
        }
        // Without a listener the pad thread stops polling.
        bench::spinUntil([&]() { return !source.polling(); }, 1000);
        const Slice s = slice(*pad);
        off.insert(off.end(), s.late.begin(), s.late.end());
        cpuOff += s.cpuMs;
    }
    pad.reset();
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);

    // A floor of 0.1 ms keeps a perfectly idle baseline from dividing by zero.
    const double pOn = percentile(on, 0.99);
    const double pOff = percentile(off, 0.99);
    const double ratio = std::max(pOn, 0.1) / std::max(pOff, 0.1);
    std::printf("gamepad source polling: p99 lateness %.3f ms over %zu ticks (%d actions)\n", pOn,
                on.size(), actions);
    std::printf("gamepad source off:     p99 lateness %.3f ms over %zu ticks\n", pOff, off.size());
    std::printf("loop thread busy: %.2f ms/s polling, %.2f ms/s off\n", cpuOn / slices,
                cpuOff / slices);
    std::printf("ratio %.3f (target <= 1.1)\n", ratio);
    if (actions == 0) {
        std::fprintf(stderr, "the virtual pad sent nothing\n");
        return 1;
    }
    return 0;
}
