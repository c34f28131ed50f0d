/*
 * Builds the soundboard panel's sections from the catalog and the user's preferences, first as
 * plain structs and then as variant maps for the view. Both forms share one filter and one order,
 * so a change to either rule belongs in soundboardSections.
 */
#include "together/soundboard_grid.h"

namespace ombla {

namespace {

bool offered(const models::PackItem& item, const SoundboardPrefs& prefs)
{
    // The built-in airhorn (its "on" is false) only for those who want it.
    return item.on || prefs.airhorn;
}

// Filtering comes before the empty check, so a pack whose sounds are all held back leaves no bare
// heading.
void addPack(QList<SoundboardSection>& out, const models::Pack& pack, const SoundboardPrefs& prefs)
{
    SoundboardSection s{pack.name, false, {}};
    for (const models::PackItem& item : pack.items)
        if (offered(item, prefs))
            s.sounds << item;
    if (!s.sounds.isEmpty())
        out << s;
}

} // namespace

QList<SoundboardSection> soundboardSections(const models::PacksCatalog& catalog,
                                            const SoundboardPrefs& prefs)
{
    QList<SoundboardSection> out;
    SoundboardSection recent{QStringLiteral("Recent"), true, {}};
    // Keeps the order of the stored ids and passes over those the catalog no longer knows. A
    // recent sound also appears again under its own pack.
    for (const QString& id : prefs.recents)
        if (const auto item = catalog.sound(id); item && offered(*item, prefs))
            recent.sounds << *item;
    if (!recent.sounds.isEmpty())
        out << recent;
    // The first pack is taken out of the list so that the plus packs can follow it directly. With
    // packs A, B, C and plus packs P, Q the order is A, P, Q, B, C.
    const QList<models::Pack> all = catalog.allSounds();
    if (!all.isEmpty())
        addPack(out, all.first(), prefs);
    for (const models::Pack& pack : catalog.plusSounds())
        addPack(out, pack, prefs);
    for (qsizetype i = 1; i < all.size(); ++i)
        addPack(out, all[i], prefs);
    return out;
}

QVariantList soundboardSectionsVariant(const models::PacksCatalog& catalog,
                                       const SoundboardPrefs& prefs)
{
    QVariantList out;
    for (const SoundboardSection& s : soundboardSections(catalog, prefs)) {
        QVariantList sounds;
        for (const models::PackItem& item : s.sounds) {
            // The star changes the flag and the tooltip but not the sound's place.
            const bool starred = prefs.favourites.contains(item.id);
            sounds << QVariantMap{{QStringLiteral("id"), item.id},
                                  {QStringLiteral("name"), item.name},
                                  {QStringLiteral("emoji"), item.emojiIcon.value_or(QString())},
                                  {QStringLiteral("starred"), starred},
                                  {QStringLiteral("tooltip"), soundTooltip(item.name, starred)}};
        }
        out << QVariantMap{{QStringLiteral("name"), s.name},
                           {QStringLiteral("recent"), s.recent},
                           {QStringLiteral("sounds"), sounds}};
    }
    return out;
}

QString soundTooltip(const QString& name, bool starred)
{
    return name + QStringLiteral(" · right-click to ") +
           (starred ? QStringLiteral("unstar") : QStringLiteral("star"));
}

} // namespace ombla
