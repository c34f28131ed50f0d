// Administration of who uses the server: the overview, people, invites,
// access and password-reset requests, connections, devices and reactions.

#include "api/ombla_api_admin_kit.h"

namespace ombla {

using namespace admin;

namespace {

// The query of the reaction moderation calls: each id only when given.
http::QueryItems titleAndUser(std::optional<qint64> titleId, std::optional<qint64> userId)
{
    // The two ids are tested separately, so one, both or neither may end up in the query. Title 12
    // without a user gives title_id=12 alone.
    http::QueryItems q;
    if (titleId)
        q.append({QStringLiteral("title_id"), QString::number(*titleId)});
    if (userId)
        q.append({QStringLiteral("user_id"), QString::number(*userId)});
    // With neither id given the query is empty, which means no filter at all for the calls that
    // use it.
    return q;
}

} // namespace

QCoro::Task<Json> HttpOmblaApi::adminOverview()
{
    return _call<Json>(m_client, get(path() / "overview"), _json);
}

QCoro::Task<Json> HttpOmblaApi::adminSetupChecklist()
{
    return _call<Json>(m_client, get(path() / "setup" / "checklist"), _json);
}

// ---- people ------------------------------------------------------------------------

QCoro::Task<Json> HttpOmblaApi::adminUsers()
{
    return _call<Json>(m_client, get(path() / "users"), _json);
}

QCoro::Task<Json> HttpOmblaApi::adminUpdateUser(qint64 userId, Json fields)
{
    // The user is named by the path and the body is the caller's object as it stands; keys left
    // out of it are not filled in here.
    return _call<Json>(m_client, withBody("PATCH", path() / "users" / userId, std::move(fields)),
                       _json);
}

QCoro::Task<void> HttpOmblaApi::adminDeleteUser(qint64 userId)
{
    return _call<void>(m_client, bare("DELETE", path() / "users" / userId), nothing);
}

QCoro::Task<Json> HttpOmblaApi::adminMakeOwner(qint64 userId)
{
    // The path says everything, so no body is built. The user id is the one who is to become
    // owner.
    return _call<Json>(m_client, bare("POST", path() / "users" / userId / "make-owner"), _json);
}

// ---- invites -----------------------------------------------------------------------

QCoro::Task<Json> HttpOmblaApi::adminInvites()
{
    return _call<Json>(m_client, get(path() / "invites"), _json);
}

QCoro::Task<Json> HttpOmblaApi::adminCreateInvite(QString displayName, models::Role role,
                                                  bool shareHost)
{
    // Only the role is sent for each invite; the name and the host flag are added when they have
    // something to say. A blank name with shareHost false gives a body with the role alone.
    Json body = Json::object();
    body["role"] = text(models::wireName(role));
    // The name is trimmed before the test, so one made of blanks counts as not given and its key
    // is left out, rather than sent as an empty string.
    if (const QString name = displayName.trimmed(); !name.isEmpty())
        body["display_name"] = text(name);
    if (shareHost)
        body["share_host"] = true;
    return _call<Json>(m_client, withBody("POST", path() / "invites", std::move(body)), _json);
}

QCoro::Task<void> HttpOmblaApi::adminRevokeInvite(qint64 inviteId)
{
    return _call<void>(m_client, bare("DELETE", path() / "invites" / inviteId), nothing);
}

QCoro::Task<Json> HttpOmblaApi::adminApproveInvite(qint64 inviteId, bool connectMe)
{
    // Unlike share_host on creation, this flag is sent whether true or false, so the server is
    // told the choice either way.
    return _call<Json>(m_client,
                       withBody("POST", path() / "invites" / inviteId / "approve",
                                Json{{"connect_me", connectMe}}),
                       _json);
}

QCoro::Task<void> HttpOmblaApi::adminDenyInvite(qint64 inviteId)
{
    // Denying posts to a sub-path, while adminRevokeInvite deletes the invite's own address; the
    // two are separate requests and not two spellings of one.
    return _call<void>(m_client, bare("POST", path() / "invites" / inviteId / "deny"), nothing);
}

// ---- access and password-reset requests ----------------------------------------------

QCoro::Task<Json> HttpOmblaApi::adminAccessRequests()
{
    return _call<Json>(m_client, get(path() / "access-requests"), _json);
}

QCoro::Task<Json> HttpOmblaApi::adminApproveAccess(qint64 requestId, models::Role role)
{
    // The role is chosen at approval and sent under its wire name, the same form that
    // adminCreateInvite uses.
    return _call<Json>(m_client,
                       withBody("POST", path() / "access-requests" / requestId / "approve",
                                Json{{"role", text(models::wireName(role))}}),
                       _json);
}

QCoro::Task<Json> HttpOmblaApi::adminDenyAccess(qint64 requestId)
{
    // The answer is handed back as JSON here, while adminDenyInvite returns nothing, so the two
    // denials cannot share one signature.
    return _call<Json>(m_client, bare("POST", path() / "access-requests" / requestId / "deny"),
                       _json);
}

QCoro::Task<Json> HttpOmblaApi::adminPasswordResets()
{
    return _call<Json>(m_client, get(path() / "password-resets"), _json);
}

QCoro::Task<void> HttpOmblaApi::adminDismissPasswordReset(qint64 requestId)
{
    return _call<void>(m_client, bare("DELETE", path() / "password-resets" / requestId), nothing);
}

// ---- connections between people ------------------------------------------------------

QCoro::Task<Json> HttpOmblaApi::adminConnections(std::optional<qint64> userId)
{
    // Without a user the query stays empty and the connections are asked for unfiltered.
    http::QueryItems q;
    if (userId)
        q.append({QStringLiteral("user_id"), QString::number(*userId)});
    return _call<Json>(m_client, get(path() / "connections", std::move(q)), _json);
}

QCoro::Task<Json> HttpOmblaApi::adminLinkPeople(qint64 a, qint64 b, QString mode)
{
    Json body = Json::object();
    body["a"] = a;
    body["b"] = b;
    // The mode is passed on as given, and the comparison that sets override is exact and
    // case-sensitive: "connect" gives true, while "Connect" or an empty text gives false.
    body["mode"] = text(mode);
    // Only "connect" skips asking the two people.
    body["override"] = mode == u"connect";
    return _call<Json>(m_client, withBody("POST", path() / "connections", std::move(body)), _json);
}

QCoro::Task<void> HttpOmblaApi::adminRemoveConnection(qint64 userId, qint64 otherUserId)
{
    // The ids go into the path in the order given, with no sorting: 3 and 8 make connections/3/8,
    // while 8 and 3 make connections/8/3.
    return _call<void>(m_client, bare("DELETE", path() / "connections" / userId / otherUserId),
                       nothing);
}

QCoro::Task<Json> HttpOmblaApi::adminAudit()
{
    return _call<Json>(m_client, get(path() / "audit"), _json);
}

// ---- devices and app versions --------------------------------------------------------

QCoro::Task<Json> HttpOmblaApi::adminDevices()
{
    return _call<Json>(m_client, get(path() / "devices"), _json);
}

QCoro::Task<Json> HttpOmblaApi::adminDevice(qint64 deviceId)
{
    return _call<Json>(m_client, get(path() / "devices" / deviceId), _json);
}

QCoro::Task<void> HttpOmblaApi::adminRevokeDevice(qint64 deviceId, bool purge)
{
    // The flag travels in the query because the DELETE is sent without a body. When purge is false
    // the item is left out and not sent as 0.
    http::QueryItems q;
    if (purge)
        q.append({QStringLiteral("purge"), QStringLiteral("1")});
    return _call<void>(m_client, bare("DELETE", path() / "devices" / deviceId, std::move(q)),
                       nothing);
}

QCoro::Task<void> HttpOmblaApi::adminPushQueue(qint64 deviceId, QList<qint64> mediaFileIds)
{
    // The list is sent under "media_file_ids", so it takes ids of media files; title ids are also
    // qint64 and would compile just as well.
    return _call<void>(m_client,
                       withBody("POST", path() / "devices" / deviceId / "push-queue",
                                Json{{"media_file_ids", ids(mediaFileIds)}}),
                       nothing);
}

QCoro::Task<Json> HttpOmblaApi::adminAppVersions()
{
    return _call<Json>(m_client, get(path() / "app-versions"), _json);
}

// ---- reaction moderation -------------------------------------------------------------

QCoro::Task<Json> HttpOmblaApi::adminReactionCounts(std::optional<qint64> titleId,
                                                    std::optional<qint64> userId)
{
    // Uses the same filter helper as adminClearReactions, so asking with the same ids first counts
    // the same selection that a clear would name.
    return _call<Json>(m_client,
                       get(path() / "reactions" / "counts", titleAndUser(titleId, userId)), _json);
}

// Sends the DELETE with the optional ids as its only filter and returns the number that _deleted
// reads from the answer. With both ids unset nothing narrows the request, so a caller that means
// one title or one user has to make sure that id is set.
QCoro::Task<qint64> HttpOmblaApi::adminClearReactions(std::optional<qint64> titleId,
                                                      std::optional<qint64> userId)
{
    return _call<qint64>(
        m_client, bare("DELETE", path() / "reactions", titleAndUser(titleId, userId)), _deleted);
}

} // namespace ombla
