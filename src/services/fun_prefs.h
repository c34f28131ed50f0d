#pragma once

#include "core/json.h"
#include "registry/registry.h"

#include <QDateTime>
#include <QMap>
#include <QString>

#include <optional>

namespace ombla {

// The device's small playful preferences, shared by every account on it:
// which lists show only downloaded titles, cards hidden until a time, and
// two markers of what was already shown. The file always carries all four
// keys so that any later reader of it finds the same shape.
struct FunPrefs
{
    // By a list's key; the film and series grids use "movie" and "show".
    QMap<QString, bool> downloadedFilter;
    QMap<QString, QDateTime> hiddenUntil;
    std::optional<QString> nudgeShownDay;
    std::optional<QString> bumpedWeek;

    // Never fails: anything but an object reads as the empty preferences;
    // entries of the wrong type in the two maps, and a marker that is not
    // text, are dropped one by one and the rest kept.
    static FunPrefs fromJson(const Json& value);
    // All four keys; times in UTC ending in "Z", missing markers as null.
    Json toJson() const;
    // The remembered choice of one list, none when it was never made.
    std::optional<bool> downloaded(const QString& key) const;
    // Whether the card under key is hidden at now.
    bool hidden(const QString& key, const QDateTime& now) const;

    bool operator==(const FunPrefs&) const = default;
};

// Kept in "fun-prefs.json" in the root of the application-support folder.
// Each change is published first, then the whole file written; a write
// that fails is dropped and the change stays for the rest of the run.
class FunPrefsNotifier : public reg::StateHolder<FunPrefs>
{
    Q_OBJECT
public:
    static constexpr const char* kFileName = "fun-prefs.json";

    FunPrefs build(reg::Ref& ref) override;
    Q_INVOKABLE void setDownloadedFilter(const QString& key, bool on);
    // The streak week (its end as the streak chip writes it) whose bump
    // was played.
    void markBumped(const QString& week);
    // Hides the card under key for exactly seven days from now.
    Q_INVOKABLE void hideForAWeek(const QString& key);
    static constexpr qint64 kAWeekMs = 604'800'000;

private:
    // Publishes the preferences, then writes the whole file.
    void _set(FunPrefs next);

    QString m_path;
};
extern const reg::StateProvider<FunPrefsNotifier> funPrefsProvider;

} // namespace ombla
