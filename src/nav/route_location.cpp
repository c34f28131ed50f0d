// The entries this header declares, defined once.
#include "nav/route_location.h"

namespace ombla {

const reg::StateProvider<RouteLocationNotifier> routeLocationProvider("routeLocationProvider");

} // namespace ombla
