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
// "On", "Favourites only", "Off": the settings' words.
QString label(SoundboardMode mode);
// Any other name reads as on.
SoundboardMode parse(const QString& name);
} // namespace soundboardMode

struct SoundboardPrefs
{
    Q_GADGET
    Q_PROPERTY(QString mode READ modeName)
    Q_PROPERTY(double volume MEMBER volume)
    Q_PROPERTY(bool noDuck MEMBER noDuck)
    Q_PROPERTY(bool muted MEMBER muted)
    Q_PROPERTY(bool airhorn MEMBER airhorn)
    Q_PROPERTY(QStringList favourites MEMBER favourites)
    Q_PROPERTY(QStringList recents MEMBER recents)
    Q_PROPERTY(bool audible READ audible)
public:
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
    // Whether any sound is heard at all: not muted and not switched off.
    bool audible() const { return !muted && mode != SoundboardMode::off; }
    QString modeName() const { return soundboardMode::name(mode); }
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
    // The settings' controls; choosing a mode also lifts the mute.
    Q_INVOKABLE void setMode(const QString& mode);
    Q_INVOKABLE void setVolume(double volume);
    Q_INVOKABLE void setNoDuck(bool on);
    Q_INVOKABLE void setAirhorn(bool on);
};
extern const reg::StateProvider<SoundboardPrefsNotifier> soundboardPrefsProvider;

} // namespace ombla
