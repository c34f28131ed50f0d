#pragma once

// The packs of pictures a user can take as an avatar, as the server lists
// them for the avatar picker.

#include "api/models/model_reading.h"

#include <QObject>

namespace ombla::models {

struct PackAvatar
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString url MEMBER url)
    Q_PROPERTY(QString value READ value)
public:
    // The printed id; a missing one prints as "null", as the server's own
    // picker values do.
    QString id = QStringLiteral("null");
    QString url;

    // None unless the value is an object with a non-empty "url" text: a
    // picture nobody can load is no choice.
    static std::optional<PackAvatar> tryParse(const Json& value);
    // The avatar value the picker sends for this picture.
    QString value() const { return QStringLiteral("pack:") + id; }
    bool operator==(const PackAvatar&) const = default;
};

struct AvatarPack
{
    Q_GADGET
    Q_PROPERTY(QString id MEMBER id)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(QList<ombla::models::PackAvatar> avatars MEMBER avatars)
public:
    QString id;
    QString name = QStringLiteral("Pack");
    QList<PackAvatar> avatars;

    static AvatarPack fromJson(const Json& object);
    bool operator==(const AvatarPack&) const = default;
};

// The packs of GET /api/avatar-packs: packs without a single usable picture
// dropped, the server's order kept.
QList<AvatarPack> parseAvatarPacks(const Json& body);

} // namespace ombla::models
