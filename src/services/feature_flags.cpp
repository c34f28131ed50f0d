/*
 * Turns the "features" object in the signed-in user's JSON into a map of switches that the getters
 * of FeatureFlags look up. The provider watches just that JSON within the sign-in state.
 */
#include "services/feature_flags.h"

#include "account/auth_controller.h"

namespace ombla {

FeatureFlags FeatureFlags::fromUserJson(const Json& userJson)
{
    FeatureFlags out;
    const Json& features = json::member(userJson, "features");
    if (!features.is_object())
        return out;
    for (const auto& [key, value] : features.items()) {
        // Other types are skipped, not converted: "seats": 0 adds no entry, so seats stays on.
        if (value.is_boolean())
            out.flags.insert(json::qstr(key), value.get<bool>());
    }
    return out;
}

FeatureFlags buildFeatureFlags(reg::Ref& ref)
{
    const Json raw =
        ref.watch(authProvider, [](const AuthState& s) { return s.user ? s.user->raw : Json(); });
    return raw.is_object() ? FeatureFlags::fromUserJson(raw) : FeatureFlags{};
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<FeatureFlags> featureFlagsProvider("featureFlagsProvider",
                                                            buildFeatureFlags);

} // namespace ombla

#include "moc_feature_flags.cpp"
