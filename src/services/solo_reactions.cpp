/*
 * Decides whether saved reactions replay, choosing by privacyV2Provider between the privacy
 * settings and the together preferences.
 */
#include "services/solo_reactions.h"

#include "services/server_caps.h"
#include "services/together/together_prefs.h"

namespace ombla {

bool buildSoloReactionsOn(reg::Ref& ref)
{
    if (ref.watch(privacyV2Provider))
        return ref.watch(privacySettingsProvider).replayFrom != u"nobody";
    // Reached only without per-item audiences; the selector narrows the watch to this one
    // preference.
    return ref.watch(togetherPrefsProvider, [](const TogetherPrefs& p) { return p.soloReactions; });
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<bool> soloReactionsOnProvider("soloReactionsOnProvider",
                                                       buildSoloReactionsOn);

} // namespace ombla
