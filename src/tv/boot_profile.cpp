#include "tv/boot_profile.h"

#include "core/json_file.h"

namespace ombla {

std::optional<QString> bootProfileKey(const AppPaths& paths, const std::optional<Json>& cachedUser)
{
    if (!cachedUser || !cachedUser->is_object())
        return std::nullopt;
    const Json& id = json::member(*cachedUser, "id");
    if (!id.is_number())
        return std::nullopt;
    const QString key = QStringLiteral("u") + QString::number(json::toInt(id).value_or(0));
    const std::optional<Json> file = JsonFile::readSync(paths.profilesFile());
    if (!file)
        return std::nullopt;
    const Json& profiles = json::member(*file, "profiles");
    if (!profiles.is_array())
        return std::nullopt;
    for (const Json& p : profiles) {
        // Only entries a profile can be read from count: an object with a
        // text key and an object user.
        if (!p.is_object() || !json::member(p, "user").is_object())
            continue;
        const auto k = json::toString(json::member(p, "key"));
        if (!k || *k != key)
            continue;
        const Json& primary = json::member(p, "primary");
        if (primary.is_boolean() && primary.get<bool>())
            return std::nullopt;
        return key;
    }
    return std::nullopt;
}

} // namespace ombla
