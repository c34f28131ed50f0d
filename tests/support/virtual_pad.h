#pragma once

// SDL's virtual joystick as a game controller, for the gamepad source's
// cases and its benchmark. It is driven from the caller's thread while the
// source polls on its own, so each call holds SDL's joystick lock, as SDL
// asks of joystick calls made from more than one thread. SDL's joystick
// layer must be started (the source starts it).

#include <SDL2/SDL.h>

#include <cstring>
#include <utility>

namespace ombla::test {

class VirtualPad
{
public:
    explicit VirtualPad(const char* name)
    {
        const Locked lock;
        SDL_VirtualJoystickDesc desc;
        std::memset(&desc, 0, sizeof desc);
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_GAMECONTROLLER;
        desc.naxes = SDL_CONTROLLER_AXIS_MAX;
        desc.nbuttons = SDL_CONTROLLER_BUTTON_MAX;
        desc.name = name;
        m_index = SDL_JoystickAttachVirtualEx(&desc);
        if (m_index >= 0)
            m_joystick = SDL_JoystickOpen(m_index);
    }
    ~VirtualPad() { unplug(); }
    VirtualPad(const VirtualPad&) = delete;
    VirtualPad& operator=(const VirtualPad&) = delete;

    // Attached and opened.
    bool ready() const { return m_joystick != nullptr; }
    void button(SDL_GameControllerButton b, bool down)
    {
        const Locked lock;
        SDL_JoystickSetVirtualButton(m_joystick, b, down ? 1 : 0);
    }
    void axis(SDL_GameControllerAxis a, Sint16 value)
    {
        const Locked lock;
        SDL_JoystickSetVirtualAxis(m_joystick, a, value);
    }
    void unplug()
    {
        const Locked lock;
        if (m_joystick)
            SDL_JoystickClose(std::exchange(m_joystick, nullptr));
        if (m_index >= 0)
            SDL_JoystickDetachVirtual(std::exchange(m_index, -1));
    }

private:
    struct Locked
    {
        Locked() { SDL_LockJoysticks(); }
        ~Locked() { SDL_UnlockJoysticks(); }
        Locked(const Locked&) = delete;
        Locked& operator=(const Locked&) = delete;
    };

    int m_index = -1;
    SDL_Joystick* m_joystick = nullptr;
};

} // namespace ombla::test
