/*
 * Finds the account name to start with from the cached user and the stored profiles, before any
 * server is asked. None is the answer for a missing or odd user, for no matching profile and for
 * the primary one.
 */
#include "tv/boot_profile.h"

#include "tv/profile_files.h"

namespace ombla {

std::optional<QString> bootProfileKey(const AppPaths& paths, const std::optional<Json>& cachedUser,
                                      const QString& serverUrl)
{
    if (!cachedUser || !cachedUser->is_object())
        return std::nullopt;
    const Json& id = json::member(*cachedUser, "id");
    if (!id.is_number())
        return std::nullopt;
    const QString key = TvProfile::keyFor(json::toInt(id).value_or(0));
    const QList<TvProfile> all = readProfiles(paths.profilesFile());
    for (const TvProfile& p : all) {
        // The server has to match too, since the same user id on two servers means two profiles.
        if (p.key != key || p.server != serverUrl)
            continue;
        if (p.primary)
            return std::nullopt;
        const QString name = profileAccountName(key, serverUrl);
        // Any older folder is adopted before the name is returned, so callers get the name with
        // that step done.
        if (legacyNameApplies(all, key, serverUrl))
            adoptLegacyFolder(paths, key, name);
        return name;
    }
    return std::nullopt;
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<bool> tvLaunchProvider("tvLaunchProvider",
                                                [](reg::Ref&) { return false; });

} // namespace ombla
