// The entries this header declares, defined once.
#include "account/permissions_entry.h"

namespace ombla {

const reg::ValueProvider<models::Permissions>
    permissionsProvider("permissionsProvider", [](reg::Ref& ref) {
        return models::Permissions::of(
            ref.watch(authProvider, [](const AuthState& s) { return s.user; }));
    });

} // namespace ombla
