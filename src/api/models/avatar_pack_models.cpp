/*
 * Turns the avatar pack answer into records in three steps: parseAvatarPacks takes the "items",
 * AvatarPack::fromJson reads a pack, and PackAvatar::tryParse accepts or refuses each picture. A
 * refused picture is skipped without failing its pack.
 */
#include "api/models/avatar_pack_models.h"

namespace ombla::models {

using reading::Fields;

std::optional<PackAvatar> PackAvatar::tryParse(const Json& value)
{
    const Fields f(value);
    const auto url = f.nonEmptyText("url");
    if (!value.is_object() || !url)
        return std::nullopt;
    PackAvatar a;
    a.id = f.printedText("id").value_or(QStringLiteral("null"));
    a.url = *url;
    return a;
}

AvatarPack AvatarPack::fromJson(const Json& object)
{
    const Fields f(object);
    AvatarPack p;
    p.id = f.printedText("id").value_or(QString());
    p.name = f.nonEmptyText("name").value_or(QStringLiteral("Pack"));
    for (const auto& item : reading::objects(f["avatars"])) {
        if (auto a = PackAvatar::tryParse(item))
            p.avatars.push_back(*a);
    }
    return p;
}

QList<AvatarPack> parseAvatarPacks(const Json& body)
{
    QList<AvatarPack> out;
    for (const auto& pack : reading::records<AvatarPack>(json::member(body, "items"))) {
        // Can only be tested after parsing: a pack whose two pictures both lack a "url" arrives
        // here with an empty list.
        if (!pack.avatars.isEmpty())
            out.push_back(pack);
    }
    return out;
}

} // namespace ombla::models

#include "moc_avatar_pack_models.cpp"
