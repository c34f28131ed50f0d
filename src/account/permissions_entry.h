#pragma once

#include "account/auth_controller.h"
#include "api/models/role_models.h"
#include "registry/registry.h"

namespace ombla {

// The signed-in user's administration rights, from the user record the
// sign-in holds; no user has none.
inline const reg::ValueProvider<models::Permissions>
    permissionsProvider("permissionsProvider", [](reg::Ref& ref) {
        return models::Permissions::of(
            ref.watch(authProvider, [](const AuthState& s) { return s.user; }));
    });

} // namespace ombla
