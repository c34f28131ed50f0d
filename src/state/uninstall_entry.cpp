// The entries this header declares, defined once.
#include "state/uninstall_entry.h"

namespace ombla {

const reg::ValueProvider<UninstallHost>
    uninstallHostProvider("uninstallHostProvider", [](reg::Ref&) { return UninstallHost::real(); });

} // namespace ombla
