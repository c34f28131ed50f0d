// The entries this header declares, defined once.
#include "tv/tv_cec.h"

namespace ombla {

const reg::ValueProvider<std::shared_ptr<TvCec>> tvCecProvider("tvCecProvider", [](reg::Ref& ref) {
    auto cec = std::make_shared<TvCec>();
    ref.onDispose([cec]() { cec->stop(); });
    return cec;
});

} // namespace ombla
