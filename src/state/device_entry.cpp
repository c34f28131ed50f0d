// The entries this header declares, defined once.
#include "state/device_entry.h"

namespace ombla {

const reg::ValueProvider<DeviceInfo> deviceInfoProvider("deviceInfoProvider",
                                                        [](reg::Ref&) { return DeviceInfo{}; });

} // namespace ombla
