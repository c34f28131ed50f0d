#pragma once

// Game controllers as remotes: the normalised input stream of every
// connected controller and the mapper that turns it into TV actions. The
// TV root subscribes and makes a mapper while TV mode runs.

#include "core/broadcast.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "tv/tv_input.h"

#include <QObject>
#include <QString>

#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <thread>
#include <variant>
#include <vector>

union SDL_Event;

namespace ombla {

enum class PadButton {
    a,
    b,
    x,
    y,
    leftBumper,
    rightBumper,
    leftTrigger,
    rightTrigger,
    back,
    start,
    home,
    leftStick,
    rightStick,
    dpadUp,
    dpadDown,
    dpadLeft,
    dpadRight,
};

enum class PadAxis { leftX, leftY, rightX, rightY, leftTrigger, rightTrigger };

// One button (pressure 0..1) or one axis (-1..1, positive to the right
// and upwards); exactly one of the two is set.
struct PadInput
{
    std::optional<PadButton> button;
    std::optional<PadAxis> axis;
    double value = 0;

    static PadInput ofButton(PadButton b, double value) { return {b, std::nullopt, value}; }
    static PadInput ofAxis(PadAxis a, double value) { return {std::nullopt, a, value}; }
    bool operator==(const PadInput&) const = default;
};

// Button and stick state of every controller at once: D-pad and stick
// moves repeat while held, the other buttons act once per press, and B is
// Back on release, Home after 1 s and also the power menu after 5 s.
class GamepadMapper
{
public:
    static constexpr double kPressed = 0.5;
    static constexpr qint64 kRepeatDelayMs = 420;
    static constexpr qint64 kRepeatEveryMs = 130;
    static constexpr qint64 kHomeHoldMs = 1000;
    static constexpr qint64 kPowerHoldMs = 5000;
    // The stick takes a direction at 0.6 and lets go only below 0.35, so a
    // stick resting near the edge of its dead zone does not flicker.
    static constexpr double kStickOn = 0.6;
    static constexpr double kStickOff = 0.35;

    GamepadMapper(std::function<void(TvAction)> onAction, std::function<void()> onPowerMenu);
    ~GamepadMapper() { dispose(); }
    GamepadMapper(const GamepadMapper&) = delete;
    GamepadMapper& operator=(const GamepadMapper&) = delete;

    void add(const PadInput& input);
    void dispose();

private:
    // A repeat key: a button, or the left stick as a whole.
    using Key = std::variant<PadButton, std::monostate>;
    void _press(Key key, TvAction action);
    void _release(Key key);
    void _button(PadButton button, bool pressed);
    void _axis(PadAxis axis, double value);
    void _send(TvAction action);

    std::function<void(TvAction)> m_onAction;
    std::function<void()> m_onPowerMenu;
    std::set<PadButton> m_held;
    std::optional<TvAction> m_stick;
    std::map<Key, Timer> m_repeats;
    Timer m_bHold;
    Timer m_bLongHold;
    bool m_bUsed = false;
    double m_x = 0;
    double m_y = 0;
};

// The controllers the platform sees, read through SDL's game-controller
// layer on a thread of its own that polls only while someone listens: every
// frame while a controller is attached and, with none, only often enough to
// notice one arriving. It hands the event loop only what changed (a button,
// an axis, a controller gone), so a pad lying still costs the loop nothing.
// Every SDL call of the source runs on that thread. Controllers come and go
// while it runs; one that goes first delivers the release of every button it
// held and a centred stick, so nothing repeats on. When SDL cannot start, the
// stream stays silent.
class GamepadSource
{
public:
    static constexpr qint64 kPollMs = 16;
    // With no controller attached a poll only looks for one coming.
    static constexpr qint64 kScanMs = 250;

    GamepadSource();
    ~GamepadSource();
    GamepadSource(const GamepadSource&) = delete;
    GamepadSource& operator=(const GamepadSource&) = delete;

    [[nodiscard]] Broadcast<PadInput>::Subscription listen(std::function<void(const PadInput&)> fn);
    bool started() const { return m_started; }
    // Whether the pad thread polls, that is whether anyone listens.
    bool polling() const;
    // One poll now: waits until the pad thread has polled once more and
    // hands what it found to the listeners, so a test sees each change it
    // makes without waiting for the thread's own rhythm.
    void poll();

private:
    // Events taken from SDL's queue at a time.
    static constexpr int kEventBatch = 32;
    struct Pad;
    struct Shared;
    struct Listening;
    // What a poll found: an input, or an error to log.
    struct Found
    {
        std::optional<PadInput> input;
        QString error;
    };

    // On the pad thread.
    void _run(std::promise<QString>& started);
    void _pollOnce();
    void _handle(const SDL_Event& event, std::vector<Found>& found);
    void _added(int deviceIndex, std::vector<Found>& found);
    void _removed(int instanceId, std::vector<Found>& found);
    static void _emit(Pad& pad, const PadInput& input, std::vector<Found>& found);

    // On the event loop: hands the inputs found so far to the listeners.
    void _deliver();

    bool m_started = false;
    std::shared_ptr<Shared> m_shared;
    Broadcast<PadInput> m_inputs;
    // Receives the pad thread's queued deliveries on the event loop.
    std::unique_ptr<QObject> m_loop;
    // The pad thread's own: only it reads or changes them.
    std::map<int, std::unique_ptr<Pad>> m_pads;
    std::thread m_thread;
};

extern const reg::ValueProvider<std::shared_ptr<GamepadSource>> gamepadInputProvider;

} // namespace ombla
