// The entries this header declares, defined once.
#include "state/art_prefetch_entry.h"

namespace ombla {

const reg::ValueProvider<std::shared_ptr<ArtPrefetcher>>
    artPrefetchProvider("artPrefetchProvider",
                        [](reg::Ref&) { return std::shared_ptr<ArtPrefetcher>(); });

} // namespace ombla
