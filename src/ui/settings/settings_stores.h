#pragma once

// The TV start switch the settings page writes besides prefs.json; the
// watch-together choices it shows live with the together services. Both keep
// their new value in memory when the file can't be written.

#include "core/json.h"
#include "registry/registry.h"
#include "services/together/together_prefs.h"

#include <QString>

#include <functional>

namespace ombla {

struct TvPrefs
{
    bool startInTv = false;
    static TvPrefs fromJson(const Json& value);
    bool operator==(const TvPrefs&) const = default;
};

// "tv.json": other keys of the file (written by TV mode) are kept.
class TvPrefsNotifier : public reg::StateHolder<TvPrefs>
{
public:
    TvPrefs build(reg::Ref& ref) override;
    void update(const std::function<TvPrefs(TvPrefs)>& fn);

private:
    QString m_path;
};
inline const reg::StateProvider<TvPrefsNotifier> tvPrefsProvider("tvPrefsProvider");

} // namespace ombla
