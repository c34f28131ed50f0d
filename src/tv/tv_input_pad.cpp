#include "tv/tv_input_pad.h"

#include "core/app_log.h"
#include "core/json.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace ombla {

namespace {
const QString kPadLog = QStringLiteral("tv");
} // namespace

// ---- GamepadMapper ---------------------------------------------------------

GamepadMapper::GamepadMapper(std::function<void(TvAction)> onAction,
                             std::function<void()> onPowerMenu)
    : m_onAction(std::move(onAction)), m_onPowerMenu(std::move(onPowerMenu))
{}

void GamepadMapper::add(const PadInput& input)
{
    if (input.button) {
        const bool pressed = input.value > kPressed;
        if (pressed == m_held.contains(*input.button))
            return;
        if (pressed)
            m_held.insert(*input.button);
        else
            m_held.erase(*input.button);
        _button(*input.button, pressed);
    } else if (input.axis == PadAxis::leftX || input.axis == PadAxis::leftY) {
        _axis(*input.axis, input.value);
    }
}

void GamepadMapper::dispose()
{
    m_repeats.clear();
    m_bHold.cancel();
    m_bLongHold.cancel();
    m_onAction = nullptr;
    m_onPowerMenu = nullptr;
}

void GamepadMapper::_send(TvAction action)
{
    if (m_onAction)
        m_onAction(action);
}

void GamepadMapper::_press(Key key, TvAction action)
{
    _send(action);
    m_repeats[key] = Timer::singleShot(kRepeatDelayMs, [this, key, action]() {
        m_repeats[key] = Timer::periodic(kRepeatEveryMs, [this, action]() { _send(action); });
    });
}

void GamepadMapper::_release(Key key)
{
    m_repeats.erase(key);
}

void GamepadMapper::_button(PadButton button, bool pressed)
{
    const auto move = [&](TvAction action) {
        if (pressed)
            _press(button, action);
        else
            _release(button);
    };
    const auto once = [&](TvAction action) {
        if (pressed)
            _send(action);
    };
    switch (button) {
    case PadButton::dpadUp:
        return move(TvAction::up);
    case PadButton::dpadDown:
        return move(TvAction::down);
    case PadButton::dpadLeft:
        return move(TvAction::left);
    case PadButton::dpadRight:
        return move(TvAction::right);
    case PadButton::b:
        if (pressed) {
            m_bUsed = false;
            m_bHold = Timer::singleShot(kHomeHoldMs, [this]() {
                m_bUsed = true;
                _send(TvAction::home);
            });
            m_bLongHold = Timer::singleShot(kPowerHoldMs, [this]() {
                if (m_onPowerMenu)
                    m_onPowerMenu();
            });
        } else {
            m_bHold.cancel();
            m_bLongHold.cancel();
            if (!m_bUsed)
                _send(TvAction::back);
        }
        return;
    case PadButton::a:
        return once(TvAction::select);
    case PadButton::y:
        return once(TvAction::menu);
    case PadButton::leftBumper:
        return once(TvAction::seekBack);
    case PadButton::rightBumper:
        return once(TvAction::seekForward);
    case PadButton::back:
    case PadButton::home:
        return once(TvAction::home);
    case PadButton::start:
        return once(TvAction::playPause);
    case PadButton::x:
    case PadButton::leftTrigger:
    case PadButton::rightTrigger:
    case PadButton::leftStick:
    case PadButton::rightStick:
        return;
    }
}

void GamepadMapper::_axis(PadAxis axis, double value)
{
    (axis == PadAxis::leftX ? m_x : m_y) = value;
    const double ax = std::abs(m_x);
    const double ay = std::abs(m_y);
    std::optional<TvAction> next;
    if (ax >= kStickOn && ax >= ay)
        next = m_x > 0 ? TvAction::right : TvAction::left;
    else if (ay >= kStickOn)
        next = m_y > 0 ? TvAction::up : TvAction::down;
    else if (ax > kStickOff || ay > kStickOff)
        return;
    if (next == m_stick)
        return;
    if (m_stick)
        _release(std::monostate{});
    m_stick = next;
    if (next)
        _press(std::monostate{}, *next);
}

// ---- GamepadSource ---------------------------------------------------------

struct GamepadSource::Pad
{
    SDL_GameController* controller = nullptr;
    std::set<PadButton> held;
    std::map<PadAxis, double> sticks;
};

namespace {

std::optional<PadButton> buttonOf(Uint8 sdl)
{
    switch (sdl) {
    case SDL_CONTROLLER_BUTTON_A:
        return PadButton::a;
    case SDL_CONTROLLER_BUTTON_B:
        return PadButton::b;
    case SDL_CONTROLLER_BUTTON_X:
        return PadButton::x;
    case SDL_CONTROLLER_BUTTON_Y:
        return PadButton::y;
    case SDL_CONTROLLER_BUTTON_BACK:
        return PadButton::back;
    case SDL_CONTROLLER_BUTTON_GUIDE:
        return PadButton::home;
    case SDL_CONTROLLER_BUTTON_START:
        return PadButton::start;
    case SDL_CONTROLLER_BUTTON_LEFTSTICK:
        return PadButton::leftStick;
    case SDL_CONTROLLER_BUTTON_RIGHTSTICK:
        return PadButton::rightStick;
    case SDL_CONTROLLER_BUTTON_LEFTSHOULDER:
        return PadButton::leftBumper;
    case SDL_CONTROLLER_BUTTON_RIGHTSHOULDER:
        return PadButton::rightBumper;
    case SDL_CONTROLLER_BUTTON_DPAD_UP:
        return PadButton::dpadUp;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN:
        return PadButton::dpadDown;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT:
        return PadButton::dpadLeft;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT:
        return PadButton::dpadRight;
    default:
        return std::nullopt;
    }
}

std::optional<PadAxis> axisOf(Uint8 sdl)
{
    switch (sdl) {
    case SDL_CONTROLLER_AXIS_LEFTX:
        return PadAxis::leftX;
    case SDL_CONTROLLER_AXIS_LEFTY:
        return PadAxis::leftY;
    case SDL_CONTROLLER_AXIS_RIGHTX:
        return PadAxis::rightX;
    case SDL_CONTROLLER_AXIS_RIGHTY:
        return PadAxis::rightY;
    case SDL_CONTROLLER_AXIS_TRIGGERLEFT:
        return PadAxis::leftTrigger;
    case SDL_CONTROLLER_AXIS_TRIGGERRIGHT:
        return PadAxis::rightTrigger;
    default:
        return std::nullopt;
    }
}

// SDL's axes run from -32768 to 32767 with Y growing downwards; ours run
// from -1 to 1 with Y growing upwards.
double axisValue(PadAxis axis, Sint16 raw)
{
    const double v = std::clamp(raw / 32767.0, -1.0, 1.0);
    return axis == PadAxis::leftY || axis == PadAxis::rightY ? -v : v;
}

} // namespace

GamepadSource::GamepadSource()
{
    // SDL never owns a window here, so it must report controllers while
    // another window has the focus, and leave the process's signals alone.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        appLog().warn(kPadLog, QStringLiteral("gamepads off"),
                      Json{{"reason", json::str(QStringLiteral("plugin failed: ") +
                                                QString::fromUtf8(SDL_GetError()))}});
        m_inputs.close();
        return;
    }
    m_started = true;
}

GamepadSource::~GamepadSource()
{
    m_poll.cancel();
    if (!m_started)
        return;
    for (auto& [id, pad] : m_pads)
        SDL_GameControllerClose(pad->controller);
    m_pads.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
}

Broadcast<PadInput>::Subscription GamepadSource::listen(std::function<void(const PadInput&)> fn)
{
    auto subscription = m_inputs.listen(std::move(fn));
    if (m_started && !m_poll.isActive())
        _schedule();
    return subscription;
}

void GamepadSource::_schedule()
{
    const qint64 every = m_pads.empty() ? kScanMs : kPollMs;
    if (m_poll.isActive() && every == m_pollEvery)
        return;
    m_pollEvery = every;
    m_poll = Timer::periodic(every, [this]() { poll(); });
}

void GamepadSource::poll()
{
    if (!m_started)
        return;
    if (m_inputs.listenerCount() == 0) {
        m_poll.cancel();
        return;
    }
    // One update of every controller per poll. SDL_PollEvent would run that
    // update again for each event it hands out, so the queue is drained with
    // SDL_PeepEvents, which only takes what the update put there.
    SDL_GameControllerUpdate();
    SDL_Event events[kEventBatch];
    int count = 0;
    do {
        count = SDL_PeepEvents(events, kEventBatch, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        for (int i = 0; i < count; ++i)
            _handle(events[i]);
    } while (count == kEventBatch);
    _schedule();
}

void GamepadSource::_handle(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_CONTROLLERDEVICEADDED:
        _added(event.cdevice.which);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        _removed(event.cdevice.which);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const auto it = m_pads.find(event.cbutton.which);
        const auto button = buttonOf(event.cbutton.button);
        if (it != m_pads.end() && button)
            _emit(*it->second,
                  PadInput::ofButton(*button, event.cbutton.state == SDL_PRESSED ? 1 : 0));
        break;
    }
    case SDL_CONTROLLERAXISMOTION: {
        const auto it = m_pads.find(event.caxis.which);
        const auto axis = axisOf(event.caxis.axis);
        if (it != m_pads.end() && axis)
            _emit(*it->second, PadInput::ofAxis(*axis, axisValue(*axis, event.caxis.value)));
        break;
    }
    default:
        break;
    }
}

void GamepadSource::_added(int deviceIndex)
{
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) {
        appLog().warn(kPadLog, QStringLiteral("gamepad input failed"),
                      Json{{"error", json::str(QString::fromUtf8(SDL_GetError()))}});
        return;
    }
    const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    if (m_pads.contains(id)) {
        SDL_GameControllerClose(controller);
        return;
    }
    auto pad = std::make_unique<Pad>();
    pad->controller = controller;
    m_pads.emplace(id, std::move(pad));
}

void GamepadSource::_removed(int instanceId)
{
    const auto it = m_pads.find(instanceId);
    if (it == m_pads.end())
        return;
    std::unique_ptr<Pad> pad = std::move(it->second);
    m_pads.erase(it);
    for (const PadButton button : std::set<PadButton>(pad->held))
        _emit(*pad, PadInput::ofButton(button, 0));
    for (const auto& [axis, value] : std::map<PadAxis, double>(pad->sticks)) {
        if (value != 0)
            _emit(*pad, PadInput::ofAxis(axis, 0));
    }
    SDL_GameControllerClose(pad->controller);
}

void GamepadSource::_emit(Pad& pad, const PadInput& input)
{
    if (input.button) {
        if (input.value > 0)
            pad.held.insert(*input.button);
        else
            pad.held.erase(*input.button);
    } else if (input.axis) {
        pad.sticks[*input.axis] = input.value;
    }
    m_inputs.add(input);
}

const reg::ValueProvider<std::shared_ptr<GamepadSource>>
    gamepadInputProvider("gamepadInputProvider",
                         [](reg::Ref&) { return std::make_shared<GamepadSource>(); });

} // namespace ombla
