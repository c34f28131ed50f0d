#pragma once

#include "registry/registry.h"

#include <memory>

#include <qcoro/qcorotask.h>

namespace ombla {

// Housekeeping of the download folder. Both steps complete quietly with
// how many downloads they took in or deleted; they change the job list
// only through the engine.
class LibraryMaintenance
{
public:
    // A completed watch state at least this old deletes its download.
    static constexpr qint64 kWatchedKeepDays = 7;

    virtual ~LibraryMaintenance() = default;
    // Registers finished downloads found in the download folder (by their
    // metadata files) that have no job, e.g. after the job list was lost.
    virtual QCoro::Task<int> adoptExisting() = 0;
    // When the user asked for it, deletes downloads watched to the end a
    // week ago or more. A different version brought in by an import is the
    // only copy there is and stays.
    virtual QCoro::Task<int> cleanupWatched() = 0;
};

// Reads the engine, the preferences and the watch store at each call.
std::shared_ptr<LibraryMaintenance> buildLibraryMaintenance(reg::Ref& ref);
extern const reg::ValueProvider<std::shared_ptr<LibraryMaintenance>> libraryMaintenanceProvider;

} // namespace ombla
