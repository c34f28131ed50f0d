#pragma once

// The user's soundboard choices, kept in "soundboard-prefs.json" in the
// application-support folder (shared by every account of the computer).

#include "api/models/pack_models.h"
#include "core/json.h"
#include "registry/registry.h"
#include "services/together/prefs_file.h"

#include <QString>
#include <QStringList>

#include <functional>

namespace ombla {

enum class SoundboardMode { on, favourites, off };

namespace soundboardMode {
QString name(SoundboardMode mode);
// Any other name reads as on.
SoundboardMode parse(const QString& name);
} // namespace soundboardMode

struct SoundboardPrefs
{
    static constexpr int kMaxRecents = 4;

    SoundboardMode mode = SoundboardMode::on;
    double volume = 0.8;
    bool noDuck = false;
    bool muted = false;
    bool airhorn = false;
    // An ordered set: no id twice.
    QStringList favourites;
    // Newest first, at most four.
    QStringList recents;

    // Never fails: anything but an object gives the defaults, and each key
    // falls back on its own.
    static SoundboardPrefs fromJson(const Json& value);
    Json toJson() const;
    // Whether this item sounds with these choices.
    bool plays(const models::PackItem& item) const;
    bool operator==(const SoundboardPrefs&) const = default;
};

class SoundboardPrefsNotifier : public PrefsFileHolder<SoundboardPrefs>
{
    Q_OBJECT
public:
    static constexpr const char* kFileName = "soundboard-prefs.json";
    SoundboardPrefs build(reg::Ref& ref) override;
    // Publishes change(current), then writes the file; a write error is
    // ignored (the choice stays for this run).
    void update(const std::function<SoundboardPrefs(SoundboardPrefs)>& change);
    Q_INVOKABLE void used(const QString& id);
    Q_INVOKABLE void toggleMute();
    Q_INVOKABLE void toggleFavourite(const QString& id);
};
extern const reg::StateProvider<SoundboardPrefsNotifier> soundboardPrefsProvider;

} // namespace ombla
