#pragma once

// What the soundboard panel offers: the user's recent sounds, then the
// built-in pack, the two extra built-in packs and the server's packs, each
// keeping only what the airhorn rule allows. Stars do not change it.

#include "api/models/pack_models.h"
#include "services/together/soundboard_prefs.h"

#include <QList>
#include <QString>
#include <QVariantList>

namespace ombla {

struct SoundboardSection
{
    QString name; // "Recent" for the recent sounds
    bool recent = false;
    QList<models::PackItem> sounds;
};

// Sections in the panel's order; a pack left with no sounds is not there,
// nor is "Recent" without recent sounds.
QList<SoundboardSection> soundboardSections(const models::PacksCatalog& catalog,
                                            const SoundboardPrefs& prefs);

// The same for the view: [{name, recent, sounds: [{id, name, emoji, starred}]}].
QVariantList soundboardSectionsVariant(const models::PacksCatalog& catalog,
                                       const SoundboardPrefs& prefs);

// "<name> · right-click to star" (or "unstar" for a starred sound).
QString soundTooltip(const QString& name, bool starred);

} // namespace ombla
