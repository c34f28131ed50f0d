// The entries this header declares, defined once.
#include "state/window_control_entry.h"

namespace ombla {

const reg::ValueProvider<std::shared_ptr<WindowControl>>
    windowControlProvider("windowControlProvider", [](reg::Ref&) -> std::shared_ptr<WindowControl> {
        return std::make_shared<DesktopWindowControl>();
    });

} // namespace ombla
