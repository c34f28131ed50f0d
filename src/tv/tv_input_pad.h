#pragma once

// Game controllers as remotes: the normalised input stream and the mapper
// that turns it into TV actions. Until controllers are read the stream
// never delivers and the mapper sends nothing; the TV root subscribes and
// makes a mapper while TV mode runs.

#include "core/broadcast.h"
#include "registry/registry.h"
#include "tv/tv_input.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace ombla {

// One button (pressure 0..1) or one axis (-1..1, positive to the right
// and upwards).
struct PadInput
{
    std::optional<QString> button;
    std::optional<QString> axis;
    double value = 0;
};

class GamepadMapper
{
public:
    GamepadMapper(std::function<void(TvAction)> onAction, std::function<void()> onPowerMenu)
        : m_onAction(std::move(onAction)), m_onPowerMenu(std::move(onPowerMenu))
    {}
    void add(const PadInput&) {}
    void dispose()
    {
        m_onAction = nullptr;
        m_onPowerMenu = nullptr;
    }

private:
    std::function<void(TvAction)> m_onAction;
    std::function<void()> m_onPowerMenu;
};

extern const reg::ValueProvider<std::shared_ptr<Broadcast<PadInput>>> gamepadInputProvider;

} // namespace ombla
