#pragma once

#include "registry/registry.h"

#include <memory>

#include <qcoro/qcorotask.h>

namespace ombla {

// Housekeeping of the download folder. Both steps complete quietly.
class LibraryMaintenance
{
public:
    virtual ~LibraryMaintenance() = default;
    // Adopts finished downloads found in the download folder.
    virtual QCoro::Task<void> adoptExisting() = 0;
    // Deletes watched downloads when the user asked for that.
    virtual QCoro::Task<void> cleanupWatched() = 0;
};

// None until downloads exist; there is then nothing to tidy.
inline const reg::ValueProvider<std::shared_ptr<LibraryMaintenance>>
    libraryMaintenanceProvider("libraryMaintenanceProvider",
                               [](reg::Ref&) { return std::shared_ptr<LibraryMaintenance>(); });

} // namespace ombla
