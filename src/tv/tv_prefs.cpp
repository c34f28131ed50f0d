/*
 * Loads the TV preferences from a JSON file and saves them by merging into what the file already
 * holds. build() finds the path and reads the file, falling back to defaults on failure. update()
 * publishes a changed copy and then writes it, and setOpenAtLogin() goes through update() before
 * it asks the system.
 */
#include "tv/tv_prefs.h"

#include "core/json_file.h"
#include "state/paths_entries.h"

namespace ombla {

namespace {

// For preferences that are off by default: a missing key, a number or the text "true" all read as
// off.
bool onlyTrue(const Json& map, const char* key)
{
    const Json& v = json::member(map, key);
    return v.is_boolean() && v.get<bool>();
}

// The opposite rule, for preferences that are on by default: nothing but a JSON false turns them
// off.
bool unlessFalse(const Json& map, const char* key)
{
    const Json& v = json::member(map, key);
    return !(v.is_boolean() && !v.get<bool>());
}

} // namespace

void mergeIntoTvJson(const QString& path, const Json& members)
{
    Json file = Json::object();
    try {
        if (auto saved = JsonFile::readSync(path); saved && saved->is_object())
            file = *saved;
    } catch (...) {
    }
    // Merging {"cec": false} into {"a": 1, "cec": true} leaves {"a": 1, "cec": false}. The merge
    // is shallow: a nested object is replaced whole.
    for (const auto& [k, v] : members.items())
        file[k] = v;
    JsonFile::writeSync(path, file);
}

TvPrefs TvPrefs::fromJson(const Json& value)
{
    TvPrefs p;
    if (!value.is_object())
        return p;
    p.startInTv = onlyTrue(value, "start_in_tv");
    p.openAtLogin = onlyTrue(value, "open_at_login");
    p.cec = unlessFalse(value, "cec");
    p.cecWakeTv = unlessFalse(value, "cec_wake_tv");
    p.hwdec = hwdecMode::parse(json::member(value, "hwdec"));
    p.surround = onlyTrue(value, "surround");
    return p;
}

Json TvPrefs::toJson() const
{
    Json out = Json::object();
    out["start_in_tv"] = startInTv;
    out["open_at_login"] = openAtLogin;
    out["cec"] = cec;
    out["cec_wake_tv"] = cecWakeTv;
    out["hwdec"] = json::str(hwdecMode::name(hwdec));
    out["surround"] = surround;
    return out;
}

TvPrefs TvPrefs::copyWith(const Change& c) const
{
    TvPrefs next = *this;
    // An empty optional keeps the current value, which sets it apart from an explicit false.
    next.startInTv = c.startInTv.value_or(startInTv);
    next.openAtLogin = c.openAtLogin.value_or(openAtLogin);
    next.cec = c.cec.value_or(cec);
    next.cecWakeTv = c.cecWakeTv.value_or(cecWakeTv);
    next.hwdec = c.hwdec.value_or(hwdec);
    next.surround = c.surround.value_or(surround);
    return next;
}

TvPrefs TvPrefsNotifier::build(reg::Ref& ref)
{
    // Cleared first, so that a failure to get the path leaves it empty and update() skips the
    // file. If just the read fails, the path is already stored and later updates still write.
    m_file.clear();
    try {
        m_file = ref.watch(appPathsProvider).tvPrefsFile();
        const auto saved = JsonFile::readSync(m_file);
        return saved ? TvPrefs::fromJson(*saved) : TvPrefs{};
    } catch (...) {
        return {};
    }
}

void TvPrefsNotifier::update(const std::function<TvPrefs(TvPrefs)>& change)
{
    const TvPrefs next = change(state());
    setState(next);
    const QString path = m_file;
    if (path.isEmpty())
        return;
    try {
        mergeIntoTvJson(path, next.toJson());
    } catch (...) {
        // The new preferences stay for this run.
    }
}

QCoro::Task<void> TvPrefsNotifier::setOpenAtLogin(bool on)
{
    // Published and saved before the first suspension, so the preference stands even if the system
    // call then fails.
    update([on](TvPrefs p) { return p.copyWith({.openAtLogin = on}); });
    auto system = ref().read(tvSystemProvider);
    co_await system->setOpenAtLogin(on);
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<TvPrefsNotifier> tvPrefsProvider("tvPrefsProvider");

} // namespace ombla

#include "moc_tv_prefs.cpp"
