#pragma once

#include "core/app_paths.h"
#include "registry/registry.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace ombla {

// The application-support folder; start-up supplies it, and reading the
// entry without that start value fails.
inline const reg::ValueProvider<AppPaths>
    appPathsProvider("appPathsProvider", [](reg::Ref&) -> AppPaths {
        throw std::logic_error("appPathsProvider must be overridden");
    });

// The couch-profile key to start with; none unless start-up gives one.
inline const reg::ValueProvider<std::optional<QString>>
    bootAccountKeyProvider("bootAccountKeyProvider",
                           [](reg::Ref&) { return std::optional<QString>(); });

// The key of the active account's folder, none for the primary account.
// Switching couch profiles publishes a new key, which moves every
// per-account entry to that profile's folder.
class ActiveAccountKey : public reg::StateHolder<std::optional<QString>>
{
public:
    std::optional<QString> build(reg::Ref& ref) override;
    void set(std::optional<QString> key) { setState(std::move(key)); }
};
inline const reg::StateProvider<ActiveAccountKey>
    activeAccountKeyProvider("activeAccountKeyProvider");

// The paths of the active account.
inline const reg::ValueProvider<AppPaths>
    accountPathsProvider("accountPathsProvider", [](reg::Ref& ref) {
        return ref.watch(appPathsProvider).forAccount(ref.watch(activeAccountKeyProvider));
    });

} // namespace ombla
