// The entries this header declares, defined once.
#include "updates/updater_state.h"

namespace ombla {

// Binds the updater to its entry and derives the banner from it.
const reg::StateProvider<Updater> updaterProvider("updaterProvider");

const reg::ValueProvider<std::optional<UpdateBannerKind>>
    updateBannerProvider("updateBannerProvider", [](reg::Ref& ref) {
        const auto state = ref.watch(updaterProvider);
        const auto blocker = ref.watch(restartBlockerProvider);
        const auto later = ref.watch(updateLaterProvider);
        // Read, not watched: passing time alone doesn't re-evaluate the banner; a change in one of
        // the three watched entries does.
        const auto clock = ref.read(updateClockProvider);
        return updateBannerFor(state, blocker, later, clock());
    });

} // namespace ombla
