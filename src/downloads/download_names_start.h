#pragma once

#include "downloads/download_engine.h"
#include "registry/registry.h"

#include <QString>

#include <qcoro/qcorotask.h>

namespace ombla {

// Stand-in until the download file-name migration arrives; start-up already calls it in its place.
// Renames download files of older name schemes once; never fails.
inline QCoro::Task<void> migrateDownloadFileNames(QString /*downloadFolder*/,
                                                  QString /*supportFolder*/)
{
    co_return;
}
// Builds the download engine early, so it reloads its saved jobs and
// resumes them before any screen asks.
inline void startDownloadEngine(reg::Registry& registry)
{
    registry.read(engineProvider);
}

} // namespace ombla
