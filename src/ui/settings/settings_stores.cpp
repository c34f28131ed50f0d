/*
 * Reads the TV start switch from a JSON file and writes it back when it changes. build() finds the
 * path and the saved value, and update() relies on that path for its write.
 */
#include "ui/settings/settings_stores.h"

#include "core/json_file.h"
#include "state/paths_entries.h"

namespace ombla {

namespace {

bool flag(const Json& map, const char* key, bool fallback)
{
    const Json& v = json::member(map, key);
    return v.is_boolean() ? v.get<bool>() : fallback;
}

} // namespace

TvPrefs TvPrefs::fromJson(const Json& value)
{
    TvPrefs p;
    if (value.is_object())
        p.startInTv = flag(value, "start_in_tv", false);
    return p;
}

TvPrefs TvPrefsNotifier::build(reg::Ref& ref)
{
    // Cleared first, so a failing path lookup leaves it empty and update() then changes only the
    // memory.
    m_path.clear();
    try {
        m_path = ref.watch(appPathsProvider).tvPrefsFile();
        const auto saved = JsonFile::readSync(m_path);
        return saved ? TvPrefs::fromJson(*saved) : TvPrefs{};
    } catch (...) {
        return {};
    }
}

void TvPrefsNotifier::update(const std::function<TvPrefs(TvPrefs)>& fn)
{
    const TvPrefs next = fn(state());
    setState(next);
    if (m_path.isEmpty())
        return;
    try {
        // Read again before the write, because TvPrefs holds one key and would drop the others.
        Json file = JsonFile::readSync(m_path).value_or(Json::object());
        if (!file.is_object())
            file = Json::object();
        file["start_in_tv"] = next.startInTv;
        JsonFile::writeSync(m_path, file);
    } catch (...) {
        // The switch stays for this run.
    }
}

} // namespace ombla
