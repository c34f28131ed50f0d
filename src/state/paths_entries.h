#pragma once

#include "core/app_paths.h"
#include "registry/registry.h"

#include <QString>

#include <optional>
#include <stdexcept>

namespace ombla {

// The application-support folder; start-up supplies it, and reading the
// entry without that start value fails.
extern const reg::ValueProvider<AppPaths> appPathsProvider;

// The couch-profile key to start with; none unless start-up gives one.
extern const reg::ValueProvider<std::optional<QString>> bootAccountKeyProvider;

// The key of the active account's folder, none for the primary account.
// Switching couch profiles publishes a new key, which moves every
// per-account entry to that profile's folder.
class ActiveAccountKey : public reg::StateHolder<std::optional<QString>>
{
public:
    std::optional<QString> build(reg::Ref& ref) override;
    void set(std::optional<QString> key) { setState(std::move(key)); }
};
extern const reg::StateProvider<ActiveAccountKey> activeAccountKeyProvider;

// The paths of the active account.
extern const reg::ValueProvider<AppPaths> accountPathsProvider;

} // namespace ombla
