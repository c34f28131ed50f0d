#pragma once

// The television over HDMI-CEC: its remote's buttons as TV actions and
// digits, its standby, and waking it. Until the link to the adapter is
// made, start only keeps the callbacks and wake does nothing; the TV root
// starts it while TV mode runs with the "cec" preference on.

#include "registry/registry.h"
#include "tv/tv_input.h"

#include <functional>
#include <memory>

namespace ombla {

class TvCec
{
public:
    struct Callbacks
    {
        std::function<void(TvAction)> onAction;
        std::function<void(int digit)> onDigit;
        std::function<void()> onPowerMenu;
        // The television went to standby or left this input.
        std::function<void()> onStandby;
    };

    void start(Callbacks callbacks)
    {
        m_callbacks = std::move(callbacks);
        m_running = true;
    }
    void stop()
    {
        m_callbacks = {};
        m_running = false;
    }
    void wake() { ++m_wakes; }
    bool running() const { return m_running; }
    // Where the link reports what the television's remote sent.
    const Callbacks& callbacks() const { return m_callbacks; }
    int wakes() const { return m_wakes; }

private:
    Callbacks m_callbacks;
    bool m_running = false;
    int m_wakes = 0;
};

extern const reg::ValueProvider<std::shared_ptr<TvCec>> tvCecProvider;

} // namespace ombla
