#pragma once

#include "api/models/catalog_models.h"

#include <QColor>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <optional>
#include <vector>

namespace ombla {

// A built-in avatar: a two-colour gradient with an icon.
struct AvatarPreset
{
    QString id;
    QString label;
    QRgb from;
    QRgb to;
    QString icon; // a name of the kit's icon set

    // The preset of an avatar value "preset:<id>" (exact id, first match),
    // or none.
    static std::optional<AvatarPreset> of(const QString& avatar);
    static const std::vector<AvatarPreset>& all();
};

// What a user avatar shows.
enum class AvatarKind { Preset, Photo, Initials };
AvatarKind avatarKind(const QString& avatar);
// The artwork width of an avatar photo: the first of 92, 185, 342 and 500
// at least twice the diameter; 500 when none is.
int avatarPhotoWidth(double size);
// The first user-perceived character of a name, upper-cased; "?" for none.
QString avatarInitials(const QString& name);

// One item of a title's meta line.
struct MetaItem
{
    enum Kind { Rating, Text, Badge };
    Kind kind;
    QString text;
    bool operator==(const MetaItem&) const = default;
};
std::vector<MetaItem> metaLineItems(const models::TitleCard& card, const QString& qualityLabel);
// The first maxCount genres joined by "  •  "; empty when there are none.
QString genreLineText(const QStringList& genres, int maxCount);
// The same line as styled text: names escaped, bullets in grey.
QString genreLineStyled(const QStringList& genres, int maxCount);
// A progress fraction held to 0..1.
double progressFraction(double value);
// Below 520 px a row with a trailing view puts it under the rest.
bool tileRowStacks(double width, bool hasTrailing);
// The glyph of an icon name in the kit's icon font, or the name itself
// (which the font's ligatures may still draw).
QString iconGlyph(const QString& name);

// The rules above for the kit's views: KitRules.initials(name), ...
class KitRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // "preset", "photo" or "initials".
    Q_INVOKABLE QString avatarKind(const QString& avatar) const;
    // {id, label, from, to, icon} of the value's preset, or undefined.
    Q_INVOKABLE QVariant avatarPreset(const QString& avatar) const;
    Q_INVOKABLE QVariantList avatarPresets() const;
    Q_INVOKABLE int photoWidth(double size) const { return avatarPhotoWidth(size); }
    Q_INVOKABLE QString initials(const QString& name) const { return avatarInitials(name); }
    // [{kind: "rating" | "text" | "badge", text}] of a TitleCard.
    Q_INVOKABLE QVariantList metaItems(const QVariant& titleCard,
                                       const QString& qualityLabel) const;
    Q_INVOKABLE QString genreText(const QStringList& genres, int maxCount) const
    {
        return genreLineText(genres, maxCount);
    }
    Q_INVOKABLE QString genreStyled(const QStringList& genres, int maxCount) const
    {
        return genreLineStyled(genres, maxCount);
    }
    Q_INVOKABLE double fraction(double value) const { return progressFraction(value); }
    Q_INVOKABLE bool stacks(double width, bool hasTrailing) const
    {
        return tileRowStacks(width, hasTrailing);
    }
    Q_INVOKABLE QString glyph(const QString& name) const { return iconGlyph(name); }
};

} // namespace ombla
