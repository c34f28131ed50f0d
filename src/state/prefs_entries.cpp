#include "state/prefs_entries.h"

namespace ombla {

AppPrefs PrefsNotifier::build(reg::Ref& ref)
{
    m_store = ref.watch(prefsStoreProvider);
    return m_store->load();
}

void PrefsNotifier::update(const std::function<AppPrefs(const AppPrefs&)>& change)
{
    AppPrefs next = change(state());
    setState(std::move(next));
    // The current state rather than `next`: a watcher that updated again
    // from inside setState already published a newer value, and the file
    // must end with the last published one.
    if (m_store)
        m_store->save(state());
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<PrefsStore> prefsStoreProvider("prefsStoreProvider", [](reg::Ref& ref) {
    return PrefsStore(ref.watch(appPathsProvider).prefsFile());
});

const reg::StateProvider<PrefsNotifier> prefsProvider("prefsProvider");

} // namespace ombla
