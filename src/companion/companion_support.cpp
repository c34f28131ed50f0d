// The entries this header declares, defined once.
#include "companion/companion_support.h"

namespace ombla {

const reg::ValueProvider<bool>
    companionSupportedProvider("companionSupportedProvider", [](reg::Ref& ref) {
        const auto server =
            ref.watch(compatProvider, [](const CompatState& s) { return s.server; });
        return server ? companionSupported(server->capabilities) : false;
    });

} // namespace ombla
