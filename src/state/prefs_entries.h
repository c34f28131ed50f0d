#pragma once

#include "core/prefs.h"
#include "core/prefs_store.h"
#include "registry/registry.h"
#include "state/paths_entries.h"

#include <functional>
#include <optional>

namespace ombla {

// The preferences entry: loads the file on first read, and saves every
// change that goes through update.
class PrefsNotifier : public reg::StateHolder<AppPrefs>
{
public:
    AppPrefs build(reg::Ref& ref) override;
    // Publishes change(current) to every watcher, then saves it. Every call
    // saves, also when nothing changed.
    void update(const std::function<AppPrefs(const AppPrefs&)>& change);

private:
    std::optional<PrefsStore> m_store;
};

extern const reg::ValueProvider<PrefsStore> prefsStoreProvider;

extern const reg::StateProvider<PrefsNotifier> prefsProvider;

} // namespace ombla
