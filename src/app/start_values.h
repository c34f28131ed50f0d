#pragma once

#include "core/app_paths.h"
#include "core/device_info.h"
#include "core/token_store.h"
#include "registry/registry.h"
#include "tv/profile_secrets.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace ombla {

// What start-up learned before the registry exists, handed to it as the
// start values of seven entries.
struct StartValues
{
    AppPaths paths;
    DeviceInfo device;
    std::shared_ptr<TokenStore> tokenStore;
    std::optional<QString> bootToken;
    bool tvLaunch = false;
    std::shared_ptr<ProfileSecrets> profileSecrets;
    std::optional<QString> bootAccountKey;
};

std::vector<reg::Override> startOverrides(const StartValues& values);

} // namespace ombla
