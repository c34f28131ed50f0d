/*
 * Turns the server's avatar packs into the picker's tabs and the pictures under each pack's tab.
 * The free functions work on typed lists; the AvatarTabsHelper methods first unpack what QML
 * passes through _packs, then return the results as maps keyed by name. Nothing is stored, so each
 * call builds its answer from the packs it is given.
 */
#include "ui/settings/avatar_tabs.h"

#include <QVariantMap>

namespace ombla {

namespace {

const QString kPackTab = QStringLiteral("pack:");

// The entry's list, as QML hands it back: the list itself or a sequence
// of its packs.
QList<models::AvatarPack> _packs(const QVariant& v)
{
    if (v.metaType() == QMetaType::fromType<QList<models::AvatarPack>>())
        return v.value<QList<models::AvatarPack>>();
    QList<models::AvatarPack> out;
    if (!v.canConvert<QVariantList>())
        return out;
    for (const QVariant& p : v.value<QVariantList>()) {
        // Elements that are no pack are skipped; the rest keep their order.
        if (p.canConvert<models::AvatarPack>())
            out << p.value<models::AvatarPack>();
    }
    return out;
}

} // namespace

QList<AvatarTab> avatarTabs(const QList<models::AvatarPack>& packs)
{
    QList<AvatarTab> out{{QStringLiteral("presets"), QStringLiteral("Presets")}};
    for (const models::AvatarPack& p : packs)
        out << AvatarTab{kPackTab + p.id, p.name};
    out << AvatarTab{QStringLiteral("upload"), QStringLiteral("Upload photo")};
    return out;
}

// The fallback is a real tab because avatarTabs puts "presets" in each list it builds, even with
// no packs.
QString shownAvatarTab(const QString& selected, const QList<AvatarTab>& tabs)
{
    for (const AvatarTab& t : tabs) {
        if (t.id == selected)
            return selected;
    }
    return QStringLiteral("presets");
}

QList<PackChoice> packChoices(const QList<models::AvatarPack>& packs, const QString& tab)
{
    QList<PackChoice> out;
    if (!tab.startsWith(kPackTab))
        return out;
    // The tab id is rebuilt for each pack and compared whole: "pack:7" picks the pack with id 7,
    // and a tab whose pack is gone matches none and gives an empty list.
    for (const models::AvatarPack& p : packs) {
        if (kPackTab + p.id != tab)
            continue;
        for (qsizetype i = 0; i < p.avatars.size(); ++i) {
            const models::PackAvatar& a = p.avatars[i];
            out << PackChoice{a.id, a.url, a.value(), p.name + u' ' + QString::number(i + 1)};
        }
        // The first pack with the id ends the search.
        break;
    }
    return out;
}

QVariantList AvatarTabsHelper::tabs(const QVariant& packs) const
{
    QVariantList out;
    for (const AvatarTab& t : avatarTabs(_packs(packs)))
        out << QVariantMap{{QStringLiteral("id"), t.id}, {QStringLiteral("label"), t.label}};
    return out;
}

QString AvatarTabsHelper::shown(const QString& selected, const QVariant& packs) const
{
    return shownAvatarTab(selected, avatarTabs(_packs(packs)));
}

QVariantList AvatarTabsHelper::choices(const QVariant& packs, const QString& tab) const
{
    QVariantList out;
    for (const PackChoice& c : packChoices(_packs(packs), tab))
        out << QVariantMap{{QStringLiteral("id"), c.id},
                           {QStringLiteral("url"), c.url},
                           {QStringLiteral("value"), c.value},
                           {QStringLiteral("label"), c.label}};
    return out;
}

} // namespace ombla

#include "moc_avatar_tabs.cpp"
