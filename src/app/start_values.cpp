#include "app/start_values.h"

#include "app/app_entries.h"
#include "tv/boot_profile.h"

namespace ombla {

std::vector<reg::Override> startOverrides(const StartValues& v)
{
    return {
        reg::overrideValue(appPathsProvider, v.paths),
        reg::overrideValue(deviceInfoProvider, v.device),
        reg::overrideValue(tokenStoreProvider, v.tokenStore),
        reg::overrideValue(bootTokenProvider, v.bootToken),
        reg::overrideValue(tvLaunchProvider, v.tvLaunch),
        reg::overrideValue(profileSecretsProvider, v.profileSecrets),
        reg::overrideValue(bootAccountKeyProvider, v.bootAccountKey),
    };
}

} // namespace ombla
