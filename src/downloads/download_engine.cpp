// The entries this header declares, defined once.
#include "downloads/download_engine.h"

namespace ombla {

const reg::ValueProvider<std::shared_ptr<DownloadEngine>> engineProvider("engineProvider",
                                                                         buildDownloadEngine);

const reg::ValueProvider<CompletedHook>
    downloadCompletedHookProvider("downloadCompletedHookProvider",
                                  [](reg::Ref&) { return CompletedHook(); });

} // namespace ombla
