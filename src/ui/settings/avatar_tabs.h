#pragma once

// The avatar picker's tabs and pack pictures: "Presets", one tab per
// avatar pack of the server, "Upload photo".

#include "api/models/avatar_pack_models.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace ombla {

struct AvatarTab
{
    QString id; // "presets", "pack:<pack id>" or "upload"
    QString label;
    bool operator==(const AvatarTab&) const = default;
};

QList<AvatarTab> avatarTabs(const QList<models::AvatarPack>& packs);
// The tab shown for the one selected: itself while it is among the tabs,
// else the presets (its pack vanished).
QString shownAvatarTab(const QString& selected, const QList<AvatarTab>& tabs);

struct PackChoice
{
    QString id;
    QString url;   // the picture, and what the current value equals when chosen
    QString value; // "pack:<avatar id>", what a choice sends
    QString label; // the pack's name and the position from 1
    bool operator==(const PackChoice&) const = default;
};
// The pictures of the pack a tab names; none for any other tab.
QList<PackChoice> packChoices(const QList<models::AvatarPack>& packs, const QString& tab);

// For QML: AvatarTabs.tabs(packs), AvatarTabs.shown(selected, packs),
// AvatarTabs.choices(packs, tab); packs as the avatar packs entry gives
// them (anything else counts as none).
class AvatarTabsHelper : public QObject
{
    Q_OBJECT
    QML_NAMED_ELEMENT(AvatarTabs)
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QVariantList tabs(const QVariant& packs) const;
    Q_INVOKABLE QString shown(const QString& selected, const QVariant& packs) const;
    Q_INVOKABLE QVariantList choices(const QVariant& packs, const QString& tab) const;
};

} // namespace ombla
