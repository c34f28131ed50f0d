// The entries this header declares, defined once.
#include "tv/tv_input_pad.h"

namespace ombla {

const reg::ValueProvider<std::shared_ptr<Broadcast<PadInput>>>
    gamepadInputProvider("gamepadInputProvider",
                         [](reg::Ref&) { return std::make_shared<Broadcast<PadInput>>(); });

} // namespace ombla
