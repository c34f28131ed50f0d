#pragma once

#include "account/auth_controller.h"
#include "api/models/role_models.h"
#include "registry/registry.h"

namespace ombla {

// The signed-in user's administration rights, from the user record the
// sign-in holds; no user has none.
extern const reg::ValueProvider<models::Permissions> permissionsProvider;

} // namespace ombla
