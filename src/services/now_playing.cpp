// The entries this header declares, defined once.
#include "services/now_playing.h"

namespace ombla {

const reg::StateProvider<NowPlayingNotifier> nowPlayingProvider("nowPlayingProvider");

} // namespace ombla
