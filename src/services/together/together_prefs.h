#pragma once

// The participant's own watch-together choices, kept in
// "together-prefs.json" in the application-support folder.

#include "core/json.h"
#include "registry/registry.h"
#include "services/together/prefs_file.h"

#include <QString>

#include <functional>

namespace ombla {

// How the seat row shows in watch-together; stored by name.
enum class SeatsMode { withControls, always, hidden };

namespace seatsMode {
QString name(SeatsMode mode);
// Any other name reads as withControls.
SeatsMode parse(const QString& name);
QString label(SeatsMode mode);
} // namespace seatsMode

struct TogetherPrefs
{
    bool intro = true;
    bool autoAcceptRewinds = false;
    SeatsMode seats = SeatsMode::withControls;
    bool guessYear = true;
    bool soloReactions = true;

    // Never fails: missing or mistyped keys keep their defaults.
    static TogetherPrefs fromJson(const Json& value);
    Json toJson() const;
    bool operator==(const TogetherPrefs&) const = default;
};

// "together-prefs.json" in the application-support folder.
class TogetherPrefsNotifier : public PrefsFileHolder<TogetherPrefs>
{
public:
    static constexpr const char* kFileName = "together-prefs.json";
    TogetherPrefs build(reg::Ref& ref) override;
    // Publishes fn(current), then writes the file; a write error is ignored.
    void update(const std::function<TogetherPrefs(TogetherPrefs)>& fn);
};
extern const reg::StateProvider<TogetherPrefsNotifier> togetherPrefsProvider;

// Whether the curtain intro plays before a timed start.
extern const reg::ValueProvider<bool> togetherIntroProvider;

} // namespace ombla
