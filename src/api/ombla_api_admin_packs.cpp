// Administration of the server's own content: custom packs of sounds,
// emoji and reactions with their items, preset avatar packs, and the
// reaction tray, server-wide or for one circle.

#include "api/ombla_api_admin_kit.h"

namespace ombla {

using namespace admin;

namespace {

// Builds the multipart request for the uploads that report progress. The callback has to be
// attached here, before the request is handed to _call, because the callers give the request away
// at that point.
Request uploadRequest(const Path& p, std::vector<http::FormPart> parts, UploadProgress progress)
{
    auto r = form(p, std::move(parts));
    // The callback is stored without a test, so an empty one simply takes the place of whatever
    // form left there.
    r.onSendProgress = std::move(progress);
    return r;
}

} // namespace

// ---- custom packs ----------------------------------------------------------------------

QCoro::Task<Json> HttpOmblaApi::adminCreatePack(models::PackKind kind, QString name)
{
    Json body = Json::object();
    // The enum goes out under its wire name and not as a number, so reordering the enum's values
    // does not by itself change what is sent.
    body["kind"] = text(models::wireName(kind));
    body["name"] = text(name.trimmed());
    return _call<Json>(m_client, withBody("POST", path() / "packs", std::move(body)), _json);
}

QCoro::Task<Json> HttpOmblaApi::adminRenamePack(QString packId, QString name)
{
    // Trims like adminCreatePack, so both ways of naming a pack send the same text. A blank name
    // becomes an empty string and is still sent.
    return _call<Json>(
        m_client,
        withBody("PATCH", path() / "packs" / packId, Json{{"name", text(name.trimmed())}}), _json);
}

QCoro::Task<void> HttpOmblaApi::adminDeletePack(QString packId)
{
    return _call<void>(m_client, bare("DELETE", path() / "packs" / packId), nothing);
}

QCoro::Task<Json> HttpOmblaApi::adminUploadPackItems(QString packId, QStringList paths,
                                                     UploadProgress progress)
{
    std::vector<http::FormPart> parts;
    // Qt sizes are signed and reserve takes an unsigned count, hence the cast.
    parts.reserve(static_cast<std::size_t>(paths.size()));
    // Each path becomes its own part under the same field name, all in one request: three paths
    // give three "files" parts. An empty list still posts a form, with no parts in it.
    for (const QString& p : paths)
        parts.push_back(filePart(QStringLiteral("files"), p, upload::packFileType));
    return _call<Json>(
        m_client,
        uploadRequest(path() / "packs" / packId / "items", std::move(parts), std::move(progress)),
        _json);
}

QCoro::Task<Json> HttpOmblaApi::adminUpdatePackItem(QString packId, qint64 itemId, Json fields)
{
    // Pack ids are text and item ids are numbers; both are needed in the path to name one item.
    return _call<Json>(
        m_client,
        withBody("PATCH", path() / "packs" / packId / "items" / itemId, std::move(fields)), _json);
}

QCoro::Task<void> HttpOmblaApi::adminDeletePackItem(QString packId, qint64 itemId)
{
    return _call<void>(m_client, bare("DELETE", path() / "packs" / packId / "items" / itemId),
                       nothing);
}

// ---- avatar packs ----------------------------------------------------------------------

QCoro::Task<Json> HttpOmblaApi::adminCreateAvatarPack(QString name, QStringList paths,
                                                      UploadProgress progress)
{
    std::vector<http::FormPart> parts;
    // One slot more than there are files, for the name part: four pictures reserve five.
    parts.reserve(static_cast<std::size_t>(paths.size()) + 1);
    // The name travels ahead of every file part.
    parts.push_back(http::FormPart::text(QStringLiteral("name"), name.trimmed()));
    // These parts use upload::imageType where pack items use upload::packFileType, so the two
    // loops are not interchangeable.
    for (const QString& p : paths)
        parts.push_back(filePart(QStringLiteral("files"), p, upload::imageType));
    return _call<Json>(
        m_client, uploadRequest(path() / "avatar-packs", std::move(parts), std::move(progress)),
        _json);
}

QCoro::Task<Json> HttpOmblaApi::adminRenameAvatarPack(QString packId, QString name)
{
    return _call<Json>(
        m_client,
        withBody("PATCH", path() / "avatar-packs" / packId, Json{{"name", text(name.trimmed())}}),
        _json);
}

QCoro::Task<void> HttpOmblaApi::adminDeleteAvatarPack(QString packId)
{
    return _call<void>(m_client, bare("DELETE", path() / "avatar-packs" / packId), nothing);
}

QCoro::Task<void> HttpOmblaApi::adminDeleteAvatar(QString packId, QString avatarId)
{
    // Both ids are QString, so the compiler will not notice if they are swapped; the pack comes
    // first.
    return _call<void>(
        m_client, bare("DELETE", path() / "avatar-packs" / packId / "avatars" / avatarId), nothing);
}

// ---- reaction trays --------------------------------------------------------------------

QCoro::Task<void> HttpOmblaApi::adminPutReactions(QStringList entries)
{
    // The whole list goes out under "items", in one PUT, so entries that should remain in the tray
    // have to be in it.
    return _call<void>(
        m_client, withBody("PUT", path() / "reactions", Json{{"items", texts(entries)}}), nothing);
}

QCoro::Task<void> HttpOmblaApi::putCircleReactions(qint64 circleId, QStringList entries)
{
    // A circle's tray lies outside the admin path, so the address is written out and the id filled
    // in: circle 7 gives /api/circles/7/reactions. The body has the same shape as the server-wide
    // one.
    return _call<void>(m_client,
                       withBody("PUT", QStringLiteral("/api/circles/%1/reactions").arg(circleId),
                                Json{{"items", texts(entries)}}),
                       nothing);
}

} // namespace ombla
