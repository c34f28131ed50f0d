#pragma once

#include "registry/registry.h"

#include <QString>

#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

struct DiskSpace
{
    qint64 free = 0; // bytes available to the app
    qint64 total = 0;
    bool operator==(const DiskSpace&) const = default;
};

// The free space of a folder's volume.
class DiskSpaceProvider
{
public:
    virtual ~DiskSpaceProvider() = default;
    // None when it cannot be read.
    virtual QCoro::Task<std::optional<DiskSpace>> query(QString folder) = 0;
};

// The volume of the nearest existing ancestor of the folder, so a download
// folder that is not made yet still has an answer.
class VolumeDiskSpaceProvider final : public DiskSpaceProvider
{
public:
    QCoro::Task<std::optional<DiskSpace>> query(QString folder) override;
    static std::optional<DiskSpace> querySync(const QString& folder);
};

inline const reg::ValueProvider<std::shared_ptr<DiskSpaceProvider>>
    diskSpaceProvider("diskSpaceProvider", [](reg::Ref&) -> std::shared_ptr<DiskSpaceProvider> {
        return std::make_shared<VolumeDiskSpaceProvider>();
    });

} // namespace ombla
