#pragma once

// Game controllers as remotes: the normalised input stream of every
// connected controller and the mapper that turns it into TV actions. The
// TV root subscribes and makes a mapper while TV mode runs.

#include "core/broadcast.h"
#include "core/scheduler.h"
#include "registry/registry.h"
#include "tv/tv_input.h"

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <variant>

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
// layer on the UI thread: polled by a timer only while someone listens,
// every frame while a controller is attached and, with none, only often
// enough to notice one arriving. Controllers come and go while it runs; one that goes first
// delivers the release of every button it held and a centred stick, so nothing repeats on. When SDL
// cannot start, the stream stays silent.
class GamepadSource
{
public:
    static constexpr qint64 kPollMs = 16;
    // With no controller attached a poll only looks for one coming: TV mode
    // without a pad need not wake the event loop sixty times a second.
    static constexpr qint64 kScanMs = 250;

    GamepadSource();
    ~GamepadSource();
    GamepadSource(const GamepadSource&) = delete;
    GamepadSource& operator=(const GamepadSource&) = delete;

    [[nodiscard]] Broadcast<PadInput>::Subscription listen(std::function<void(const PadInput&)> fn);
    bool started() const { return m_started; }
    bool polling() const { return m_poll.isActive(); }
    // One poll now, as the timer does.
    void poll();

private:
    // Events taken from SDL's queue at a time.
    static constexpr int kEventBatch = 32;
    struct Pad;
    void _handle(const SDL_Event& event);
    // Starts the timer, or changes its rate when controllers came or went.
    void _schedule();
    void _added(int deviceIndex);
    void _removed(int instanceId);
    void _emit(Pad& pad, const PadInput& input);

    bool m_started = false;
    Broadcast<PadInput> m_inputs;
    std::map<int, std::unique_ptr<Pad>> m_pads;
    Timer m_poll;
    qint64 m_pollEvery = 0;
};

extern const reg::ValueProvider<std::shared_ptr<GamepadSource>> gamepadInputProvider;

} // namespace ombla
