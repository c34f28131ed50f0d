// How late the event loop runs in TV mode while the gamepad source polls
// a controller, against the same loop with the source off. A virtual
// controller (SDL's virtual joystick, opened as a game controller) holds
// and lets go of the D-pad and pushes the stick, so the mapper repeats
// actions all along. The run alternates one-second slices with the source
// on and off, so both halves meet the same machine load, and reports the
// 99th percentile of a 10 ms timer's lateness in each and their ratio
// (1.1 or less passes).
//
//   bench_gamepad_lateness           60 s each way
//   bench_gamepad_lateness --smoke   2 s each way (ctest bench-smoke)

#include "event_loop.h"
#include "tv/tv_input_pad.h"

#include <SDL2/SDL.h>

#include <QGuiApplication>

#include <algorithm>
#include <cstdio>
#include <cstring>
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

// The late ticks of one slice, in ms.
std::vector<double> slice(int ms)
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
    clock.start();
    timer.start();
    bench::spinUntil([&]() { return clock.elapsed() >= ms; }, ms + 1000);
    return late;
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
    SDL_VirtualJoystickDesc desc;
    std::memset(&desc, 0, sizeof desc);
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
    desc.naxes = SDL_CONTROLLER_AXIS_MAX;
    desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
    desc.name = "Bench pad";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    SDL_Joystick* joystick = index >= 0 ? SDL_JoystickOpen(index) : nullptr;
    if (!joystick) {
        std::fprintf(stderr, "no virtual pad: %s\n", SDL_GetError());
        return 1;
    }

    int actions = 0;
    std::vector<double> on;
    std::vector<double> off;
    // Made once, as TV mode's start makes it: what is measured is the
    // polling while the root listens, not SDL's start.
    GamepadSource source;
    for (int i = 0; i < slices; ++i) {
        {
            // The source as the TV root holds it: listening, with a mapper.
            GamepadMapper mapper([&](TvAction) { ++actions; }, []() {});
            auto listening = source.listen([&](const PadInput& in) { mapper.add(in); });
            QTimer player;
            int step = 0;
            QObject::connect(&player, &QTimer::timeout, [&]() {
                ++step;
                SDL_JoystickSetVirtualButton(joystick, SDL_CONTROLLER_BUTTON_DPAD_DOWN,
                                             step % 4 == 1);
                SDL_JoystickSetVirtualAxis(joystick, SDL_CONTROLLER_AXIS_LEFTX,
                                           step % 4 == 3 ? 30000 : 0);
            });
            player.start(250);
            const auto late = slice(1000);
            on.insert(on.end(), late.begin(), late.end());
        }
        // Without a listener the next tick stops the polling.
        bench::spinUntil([&]() { return !source.polling(); }, 1000);
        const auto late = slice(1000);
        off.insert(off.end(), late.begin(), late.end());
    }
    SDL_JoystickClose(joystick);
    SDL_JoystickDetachVirtual(index);
    SDL_QuitSubSystem(SDL_INIT_JOYSTICK);

    // A floor of 0.1 ms keeps a perfectly idle baseline from dividing by zero.
    const double pOn = percentile(on, 0.99);
    const double pOff = percentile(off, 0.99);
    const double ratio = std::max(pOn, 0.1) / std::max(pOff, 0.1);
    std::printf("gamepad source polling: p99 lateness %.3f ms over %zu ticks (%d actions)\n", pOn,
                on.size(), actions);
    std::printf("gamepad source off:     p99 lateness %.3f ms over %zu ticks\n", pOff, off.size());
    std::printf("ratio %.3f (target <= 1.1)\n", ratio);
    if (actions == 0) {
        std::fprintf(stderr, "the virtual pad sent nothing\n");
        return 1;
    }
    return 0;
}
