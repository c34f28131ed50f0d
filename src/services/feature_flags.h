#pragma once

#include "core/json.h"
#include "registry/registry.h"

#include <QMap>
#include <QString>

namespace ombla {

// What the server switched on for the signed-in user. A switch the server
// does not name is on; the two games also need the "games" switch.
struct FeatureFlags
{
    Q_GADGET
    Q_PROPERTY(bool soundboard READ soundboard)
    Q_PROPERTY(bool seats READ seats)
    Q_PROPERTY(bool guessYear READ guessYear)
    Q_PROPERTY(bool predictions READ predictions)
    Q_PROPERTY(bool badges READ badges)
    Q_PROPERTY(bool streaks READ streaks)
    Q_PROPERTY(bool avatarPacks READ avatarPacks)
    Q_PROPERTY(bool seasonalRows READ seasonalRows)
public:
    QMap<QString, bool> flags;

    // The boolean entries of the user's "features" object; anything else
    // gives no entries (every flag on).
    static FeatureFlags fromUserJson(const Json& userJson);

    bool _on(const QString& name) const { return flags.value(name, true); }
    bool soundboard() const { return _on(QStringLiteral("soundboard")); }
    bool seats() const { return _on(QStringLiteral("seats")); }
    bool guessYear() const
    {
        return _on(QStringLiteral("guess_year")) && _on(QStringLiteral("games"));
    }
    bool predictions() const
    {
        return _on(QStringLiteral("predictions")) && _on(QStringLiteral("games"));
    }
    bool badges() const { return _on(QStringLiteral("badges")); }
    bool streaks() const { return _on(QStringLiteral("streaks")); }
    bool avatarPacks() const { return _on(QStringLiteral("avatar_packs")); }
    bool seasonalRows() const { return _on(QStringLiteral("seasonal_rows")); }

    bool operator==(const FeatureFlags&) const = default;
};

// Follows the raw JSON of the signed-in user; signed out, every flag is on.
FeatureFlags buildFeatureFlags(reg::Ref& ref);
extern const reg::ValueProvider<FeatureFlags> featureFlagsProvider;

} // namespace ombla
