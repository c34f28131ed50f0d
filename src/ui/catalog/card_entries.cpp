// The entries this header declares, defined once.
#include "ui/catalog/card_entries.h"

namespace ombla {

const reg::ValueFamily<std::optional<bool>, qint64> titleAllWantProvider("titleAllWantProvider",
                                                                         titleAllWant);

const reg::ValueFamily<std::optional<models::WatchState>, qint64>
    fileWatchStateProvider("fileWatchStateProvider", fileWatchState);

} // namespace ombla
