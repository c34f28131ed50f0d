// The entries this header declares, defined once.
#include "services/together/finished_night.h"

namespace ombla {

const reg::StateProvider<FinishedNightNotifier> finishedNightProvider("finishedNightProvider");

} // namespace ombla
