// The entries this header declares, defined once.
#include "tv/tv_couch.h"

namespace ombla {

const reg::ValueProvider<std::shared_ptr<TvCouch>>
    tvCouchProvider("tvCouchProvider", [](reg::Ref& ref) {
        auto couch = std::make_shared<TvCouch>();
        ref.onDispose([couch]() { couch->stop(); });
        return couch;
    });

} // namespace ombla
