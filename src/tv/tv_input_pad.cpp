/*
 * Reads game controllers through SDL on a thread of its own and turns button and stick input into
 * TV actions. On the pad thread _run() calls _pollOnce(), which passes SDL's events through
 * _handle() and appends the results to an inbox guarded by the Shared mutex. A queued _deliver()
 * then empties that inbox on the event loop and broadcasts each input to the listeners.
 * GamepadMapper is separate: it is fed through add() and reports through its two callbacks, using
 * timers for repeats and long holds. The source's destructor must join the thread before m_loop
 * goes, because the thread posts to it.
 */
#include "tv/tv_input_pad.h"

#include "core/app_log.h"
#include "core/json.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdlib>
#include <iterator>
#include <mutex>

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
    // The comparison is strict, so a pressure of exactly 0.5 still counts as released.
    if (input.button) {
        const bool pressed = input.value > kPressed;
        // Only changes get through, so a repeated press report starts no second action. m_held is
        // keyed by button alone: the same button pressed on a second controller while the first
        // holds it changes nothing.
        if (pressed == m_held.contains(*input.button))
            return;
        if (pressed)
            m_held.insert(*input.button);
        else
            m_held.erase(*input.button);
        _button(*input.button, pressed);
    } else if (input.axis == PadAxis::leftX || input.axis == PadAxis::leftY) {
        // The right stick and both trigger axes fall through without effect.
        _axis(*input.axis, input.value);
    }
}

// Stops every repeat and hold, then drops the callbacks. Input added afterwards still updates the
// held state, but _send() finds nothing to call. Calling it twice is harmless, which matters
// because the destructor calls it again.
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

// Sends the action at once, then waits 420 ms before a periodic timer takes over at 130 ms. The
// one-shot sends nothing itself; it puts the periodic timer under the same key, so _release() has
// a single entry to remove at either stage.
void GamepadMapper::_press(Key key, TvAction action)
{
    _send(action);
    m_repeats[key] = Timer::singleShot(kRepeatDelayMs, [this, key, action]() {
        m_repeats[key] = Timer::periodic(kRepeatEveryMs, [this, action]() { _send(action); });
    });
}

// Removes the key's timer, whether it is still the first delay or already the repeat. A key
// without a timer is ignored.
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
    // Acts on the press alone; the release passes without effect and no timer is started.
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
        // Which action B gives is known only later. Let go at 600 ms, it sends back; held for 2 s,
        // it has sent home at 1 s and the release sends nothing. Held for 5 s, it gives home first
        // and then the power menu.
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
            // Set by the home timer, so a hold that already acted does not also go back.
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
    // These have no action. With each enumerator listed and no default, a compiler can warn when a
    // new button is left out.
    case PadButton::x:
    case PadButton::leftTrigger:
    case PadButton::rightTrigger:
    case PadButton::leftStick:
    case PadButton::rightStick:
        return;
    }
}

// Turns the left stick into at most one direction. The larger deflection wins and a tie goes to
// the horizontal: x 0.7 with y 0.65 gives right. Both axes are remembered because each input
// carries only one of them.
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
    // Further movement in the same direction must not restart the repeat delay.
    if (next == m_stick)
        return;
    // The stick has one repeat key for all directions, so the old direction ends before the new
    // one starts.
    if (m_stick)
        _release(std::monostate{});
    m_stick = next;
    if (next)
        _press(std::monostate{}, *next);
}

// ---- GamepadSource ---------------------------------------------------------

struct GamepadSource::Pad
{
    // Opened in _added() and closed in _removed(), or at the end of _run() for controllers still
    // attached.
    SDL_GameController* controller = nullptr;
    // Kept up to date by _emit(), so that _removed() knows what to release.
    std::set<PadButton> held;
    // The last value sent for each axis that has moved, triggers included.
    std::map<PadAxis, double> sticks;
};

namespace {

// Maps SDL's button number to ours. Buttons without a counterpart give nullopt, and _handle()
// skips them. SDL reports the triggers as axes, so no trigger button comes from here.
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
    // Dividing by 32767 takes -32768 slightly past -1, hence the clamp. A raw Y of -32767, the
    // stick pushed fully up, becomes 1 after the sign change.
    const double v = std::clamp(raw / 32767.0, -1.0, 1.0);
    return axis == PadAxis::leftY || axis == PadAxis::rightY ? -v : v;
}

} // namespace

// What the event loop and the pad thread share, under its mutex.
struct GamepadSource::Shared
{
    std::mutex mutex;
    // Wakes the pad thread: a listener came, a poll was asked for, or the
    // source ends.
    std::condition_variable wake;
    // Wakes poll() once the poll it asked for is done.
    std::condition_variable polled;
    // Changed only by Listening's constructor and destructor.
    int listeners = 0;
    bool quit = false;
    // poll() counts its requests; the pad thread counts the requests it
    // has answered with a poll that began after them.
    quint64 asked = 0;
    quint64 answered = 0;
    // Filled by _pollOnce() in the order found and emptied in one swap by _deliver().
    std::vector<Found> inbox;
    // A delivery is queued on the event loop and has not yet run.
    bool delivering = false;
};

// One listener counted while its subscription lives: the last one gone
// sends the pad thread back to sleep.
struct GamepadSource::Listening
{
    explicit Listening(std::shared_ptr<Shared> s) : shared(std::move(s))
    {
        const std::lock_guard lock(shared->mutex);
        ++shared->listeners;
        shared->wake.notify_all();
    }
    // No wake is needed here: the pad thread sees the lower count when its current pause ends, at
    // most 250 ms later.
    ~Listening()
    {
        const std::lock_guard lock(shared->mutex);
        --shared->listeners;
    }
    Listening(const Listening&) = delete;
    Listening& operator=(const Listening&) = delete;

    // Shared ownership lets a subscription outlive the source and still lower the count.
    std::shared_ptr<Shared> shared;
};

// Returns only once the pad thread has reported whether SDL started. m_loop is created here, so
// queued deliveries run on the thread that constructs the source.
GamepadSource::GamepadSource() : m_shared(std::make_shared<Shared>()), m_loop(new QObject)
{
    // SDL starts on the pad thread, which says whether it did.
    std::promise<QString> startedPromise;
    std::future<QString> failure = startedPromise.get_future();
    m_thread =
        std::thread([this, promise = std::move(startedPromise)]() mutable { _run(promise); });
    const QString error = failure.get();
    // A null string means SDL started. After a failure _run() has nothing left to do but clean up
    // and return, so the join is short.
    if (!error.isNull()) {
        m_thread.join();
        appLog().warn(kPadLog, QStringLiteral("gamepads off"),
                      Json{{"reason", json::str(QStringLiteral("plugin failed: ") + error)}});
        m_inputs.close();
        return;
    }
    m_started = true;
}

GamepadSource::~GamepadSource()
{
    if (m_thread.joinable()) {
        {
            // Set under the mutex, so the thread cannot check the flag, miss the change and then
            // sleep through the notification.
            const std::lock_guard lock(m_shared->mutex);
            m_shared->quit = true;
        }
        m_shared->wake.notify_all();
        // After the join nothing posts to m_loop or uses m_pads any more.
        m_thread.join();
    }
    // Deliveries still queued go with their receiver.
    m_loop.reset();
}

Broadcast<PadInput>::Subscription GamepadSource::listen(std::function<void(const PadInput&)> fn)
{
    // Without a pad thread there is nothing to wake, so the listener is not counted.
    if (!m_started)
        return m_inputs.listen(std::move(fn));
    // The listener's function holds the count: the subscription's end drops
    // the function, and with it the count.
    auto listening = std::make_shared<Listening>(m_shared);
    return m_inputs.listen([listening, fn = std::move(fn)](const PadInput& input) { fn(input); });
}

bool GamepadSource::polling() const
{
    if (!m_started)
        return false;
    const std::lock_guard lock(m_shared->mutex);
    // A poll() made with no listener wakes the thread too, but does not show here.
    return m_shared->listeners > 0;
}

void GamepadSource::poll()
{
    if (!m_started)
        return;
    {
        std::unique_lock lock(m_shared->mutex);
        // Each call takes a number and waits for it to be answered. With asked and answered both
        // at 4 this one is 5; a poll already under way answers only 4, so the thread polls once
        // more.
        const quint64 ask = ++m_shared->asked;
        m_shared->wake.notify_all();
        m_shared->polled.wait(lock, [&]() { return m_shared->answered >= ask; });
    }
    // Delivers directly on the calling thread, after the lock is gone because _deliver() takes the
    // same mutex. A delivery already queued may later find the inbox empty, which is harmless.
    _deliver();
}

void GamepadSource::_run(std::promise<QString>& started)
{
    // SDL never owns a window here, so it must report controllers while
    // another window has the focus, and leave the process's signals alone.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
        // SDL keeps its error per thread: it is read here.
        started.set_value(QString::fromUtf8(SDL_GetError()));
        SDL_TLSCleanup();
        return;
    }
    // Lets the constructor continue; it is blocked on this value.
    started.set_value(QString());

    Shared& shared = *m_shared;
    std::unique_lock lock(shared.mutex);
    while (!shared.quit) {
        // Nobody listens and no request is open, so the thread sleeps without a timeout. After
        // waking, the loop starts over to check quit first.
        if (shared.listeners == 0 && shared.asked == shared.answered) {
            shared.wake.wait(lock, [&]() {
                return shared.quit || shared.listeners > 0 || shared.asked != shared.answered;
            });
            continue;
        }
        // Noted before the poll begins: a request that comes in during the poll must wait for the
        // next one.
        const quint64 asked = shared.asked;
        // _pollOnce() locks the same mutex itself, and the event loop should not wait while SDL
        // works.
        lock.unlock();
        _pollOnce();
        lock.lock();
        shared.answered = asked;
        shared.polled.notify_all();
        // 16 ms with a controller attached, 250 ms with none. Only quit or an open request cuts
        // the pause short, so a new listener may wait out what is left of it.
        const auto every = std::chrono::milliseconds(m_pads.empty() ? kScanMs : kPollMs);
        shared.wake.wait_for(lock, every,
                             [&]() { return shared.quit || shared.asked != shared.answered; });
    }
    lock.unlock();

    // Controllers are closed before the subsystem that owns them shuts down, on the thread that
    // opened them.
    for (auto& [id, pad] : m_pads)
        SDL_GameControllerClose(pad->controller);
    m_pads.clear();
    SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    // SDL frees what it keeps per thread only for threads of its own making.
    SDL_TLSCleanup();
}

void GamepadSource::_pollOnce()
{
    // One update of every controller per poll. SDL_PollEvent would run that
    // update again for each event it hands out, so the queue is drained with
    // SDL_PeepEvents, which only takes what the update put there.
    SDL_GameControllerUpdate();
    // Collected locally, so the mutex is held only for the hand-over.
    std::vector<Found> found;
    SDL_Event events[kEventBatch];
    int count = 0;
    do {
        count = SDL_PeepEvents(events, kEventBatch, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT);
        for (int i = 0; i < count; ++i)
            _handle(events[i], found);
    } while (count == kEventBatch);
    if (found.empty())
        return;
    const std::lock_guard lock(m_shared->mutex);
    std::move(found.begin(), found.end(), std::back_inserter(m_shared->inbox));
    // At most one delivery is queued by this flag at a time. _deliver() clears it under the same
    // lock as it takes the inbox, so inputs added later queue a new one.
    if (!m_shared->delivering) {
        m_shared->delivering = true;
        QMetaObject::invokeMethod(
            m_loop.get(), [this]() { _deliver(); }, Qt::QueuedConnection);
    }
}

void GamepadSource::_deliver()
{
    std::vector<Found> found;
    {
        const std::lock_guard lock(m_shared->mutex);
        found.swap(m_shared->inbox);
        m_shared->delivering = false;
    }
    // Listeners run without the mutex, since one that subscribes or unsubscribes locks it through
    // Listening.
    for (const Found& f : found) {
        if (f.input)
            m_inputs.add(*f.input);
        else
            appLog().warn(kPadLog, QStringLiteral("gamepad input failed"),
                          Json{{"error", json::str(f.error)}});
    }
}

void GamepadSource::_handle(const SDL_Event& event, std::vector<Found>& found)
{
    switch (event.type) {
    // SDL gives a device index here but an instance id in every other controller event. m_pads is
    // keyed by instance id.
    case SDL_CONTROLLERDEVICEADDED:
        _added(event.cdevice.which, found);
        break;
    case SDL_CONTROLLERDEVICEREMOVED:
        _removed(event.cdevice.which, found);
        break;
    case SDL_CONTROLLERBUTTONDOWN:
    case SDL_CONTROLLERBUTTONUP: {
        const auto it = m_pads.find(event.cbutton.which);
        const auto button = buttonOf(event.cbutton.button);
        // Events from a controller that was never opened are skipped.
        if (it != m_pads.end() && button)
            _emit(*it->second,
                  PadInput::ofButton(*button, event.cbutton.state == SDL_PRESSED ? 1 : 0), found);
        break;
    }
    case SDL_CONTROLLERAXISMOTION: {
        const auto it = m_pads.find(event.caxis.which);
        const auto axis = axisOf(event.caxis.axis);
        if (it != m_pads.end() && axis)
            _emit(*it->second, PadInput::ofAxis(*axis, axisValue(*axis, event.caxis.value)), found);
        break;
    }
    default:
        break;
    }
}

void GamepadSource::_added(int deviceIndex, std::vector<Found>& found)
{
    SDL_GameController* controller = SDL_GameControllerOpen(deviceIndex);
    if (!controller) {
        // Travels with the inputs, so that _deliver() logs it on the event loop.
        found.push_back({std::nullopt, QString::fromUtf8(SDL_GetError())});
        return;
    }
    const int id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(controller));
    // SDL can announce a controller that is already open. Closing undoes the extra open, and the
    // existing Pad keeps its held state.
    if (m_pads.contains(id)) {
        SDL_GameControllerClose(controller);
        return;
    }
    auto pad = std::make_unique<Pad>();
    pad->controller = controller;
    m_pads.emplace(id, std::move(pad));
}

void GamepadSource::_removed(int instanceId, std::vector<Found>& found)
{
    const auto it = m_pads.find(instanceId);
    if (it == m_pads.end())
        return;
    std::unique_ptr<Pad> pad = std::move(it->second);
    m_pads.erase(it);
    // Works on a copy, because _emit() erases each button from pad->held during the loop.
    for (const PadButton button : std::set<PadButton>(pad->held))
        _emit(*pad, PadInput::ofButton(button, 0), found);
    for (const auto& [axis, value] : std::map<PadAxis, double>(pad->sticks)) {
        // Axes already at rest need no further input.
        if (value != 0)
            _emit(*pad, PadInput::ofAxis(axis, 0), found);
    }
    SDL_GameControllerClose(pad->controller);
}

// Records the input in the pad's state and queues it. Any pressure above 0 counts as held here,
// unlike the mapper's 0.5, so no partial press is missed on removal.
void GamepadSource::_emit(Pad& pad, const PadInput& input, std::vector<Found>& found)
{
    if (input.button) {
        if (input.value > 0)
            pad.held.insert(*input.button);
        else
            pad.held.erase(*input.button);
    } else if (input.axis) {
        pad.sticks[*input.axis] = input.value;
    }
    found.push_back({input, QString()});
}

// Building the value starts the pad thread and blocks until SDL has reported.
const reg::ValueProvider<std::shared_ptr<GamepadSource>>
    gamepadInputProvider("gamepadInputProvider",
                         [](reg::Ref&) { return std::make_shared<GamepadSource>(); });

} // namespace ombla
