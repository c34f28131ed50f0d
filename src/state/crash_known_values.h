#pragma once

#include "core/crash_scrubber.h"
#include "core/device_info.h"

#include <QPointer>
#include <QString>

#include <memory>

namespace ombla {

namespace reg {
class Registry;
}

// The texts crash reports must never carry, for the scrubber. Made before
// the registry of shared state exists; until attach() it knows only the
// device and the folders, afterwards also the server, the download folder,
// recent servers and the signed-in user.
class CrashKnownValues
{
public:
    CrashKnownValues(DeviceInfo device, QString supportFolder);

    void attach(reg::Registry* registry);
    KnownValues provider() const;

    std::vector<KnownValue> values() const;

private:
    struct Shared
    {
        DeviceInfo device;
        QString supportFolder;
        reg::Registry* registry = nullptr;
    };
    std::shared_ptr<Shared> m_shared;
};

} // namespace ombla
