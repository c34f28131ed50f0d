// The entries this header declares, defined once.
#include "state/disk_space_entry.h"

namespace ombla {

const reg::ValueProvider<std::shared_ptr<DiskSpaceProvider>>
    diskSpaceProvider("diskSpaceProvider", [](reg::Ref&) -> std::shared_ptr<DiskSpaceProvider> {
#ifdef Q_OS_WIN
        return std::make_shared<WindowsDiskSpaceProvider>();
#else
        return std::make_shared<LinuxDiskSpaceProvider>();
#endif
    });

} // namespace ombla
