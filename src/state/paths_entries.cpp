/*
 * Defines the entries that lead from the application folder and the active account's key to that
 * account's own paths. Because accountPathsProvider watches both, a new key moves the paths with
 * it.
 */
#include "state/paths_entries.h"

namespace ombla {

std::optional<QString> ActiveAccountKey::build(reg::Ref& ref)
{
    // Read, not watched, so the boot key is only a start value.
    return ref.read(bootAccountKeyProvider);
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<AppPaths> appPathsProvider("appPathsProvider", [](reg::Ref&) -> AppPaths {
    throw std::logic_error("appPathsProvider must be overridden");
});

const reg::ValueProvider<std::optional<QString>>
    bootAccountKeyProvider("bootAccountKeyProvider",
                           [](reg::Ref&) { return std::optional<QString>(); });

const reg::StateProvider<ActiveAccountKey> activeAccountKeyProvider("activeAccountKeyProvider");

const reg::ValueProvider<AppPaths> accountPathsProvider("accountPathsProvider", [](reg::Ref& ref) {
    return ref.watch(appPathsProvider).forAccount(ref.watch(activeAccountKeyProvider));
});

} // namespace ombla
