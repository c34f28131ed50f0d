// The social family: people and people search, connections with their
// requests, labels, partner marks, introductions, follows and blocks,
// member invites, circles with their members, and movie dates and nights.

#include "api/ombla_api.h"
#include "api/ombla_api_ops.h"

namespace ombla {

using namespace ops;
using namespace models;

namespace {

http::QueryItems circleQuery(std::optional<qint64> circleId)
{
    return HttpOmblaApi::groupQuery(circleId, std::nullopt);
}

// The keys a date and a night share, after their own first keys.
void addDateTail(Json& body, const QDateTime& startsAt, const QString& note,
                 const std::optional<QList<qint64>>& guestIds, std::optional<qint64> circleId)
{
    body["starts_at"] = utc(startsAt);
    const QString trimmed = note.trimmed();
    if (!trimmed.isEmpty())
        body["note"] = text(trimmed);
    if (guestIds)
        body["guest_ids"] = ids(*guestIds);
    if (circleId)
        body["circle_id"] = *circleId;
}

const char* onOff(bool on)
{
    return on ? "PUT" : "DELETE";
}

} // namespace

QCoro::Task<Json> HttpOmblaApi::people(std::optional<qint64> circleId)
{
    return callJson(m_client, get(QStringLiteral("/api/people"), circleQuery(circleId)));
}

QCoro::Task<Json> HttpOmblaApi::searchPeople(QString text)
{
    return callJson(m_client,
                    get(QStringLiteral("/api/people/search"), {{QStringLiteral("q"), text}}));
}

QCoro::Task<Json> HttpOmblaApi::connections()
{
    return callJson(m_client, get(QStringLiteral("/api/connections")));
}

QCoro::Task<Json> HttpOmblaApi::connectionRequests()
{
    return callJson(m_client, get(QStringLiteral("/api/connections/requests")));
}

QCoro::Task<Json> HttpOmblaApi::sendConnectionRequest(QString username)
{
    return callJson(m_client, withBody("POST", QStringLiteral("/api/connections/requests"),
                                       Json{{"username", text(username)}}));
}

QCoro::Task<Json> HttpOmblaApi::answerConnectionRequest(qint64 requestId, bool accept)
{
    return callJson(m_client, bare("POST", "/api/connections/requests/" + seg(requestId) +
                                               (accept ? "/accept" : "/decline")));
}

QCoro::Task<void> HttpOmblaApi::cancelConnectionRequest(qint64 requestId)
{
    return callVoid(m_client, bare("DELETE", "/api/connections/requests/" + seg(requestId)));
}

QCoro::Task<void> HttpOmblaApi::disconnect(qint64 connectionId)
{
    return callVoid(m_client, bare("DELETE", "/api/connections/" + seg(connectionId)));
}

QCoro::Task<void> HttpOmblaApi::introduce(qint64 userA, qint64 userB)
{
    return callVoid(m_client, withBody("POST", QStringLiteral("/api/connections/introduce"),
                                       Json{{"a", userA}, {"b", userB}}));
}

QCoro::Task<Json> HttpOmblaApi::setLabel(qint64 connectionId, std::optional<QString> kind,
                                         std::optional<QString> word)
{
    const QString path = "/api/connections/" + seg(connectionId) + "/label";
    if (!kind)
        return callJson(m_client, bare("DELETE", path));
    Json body{{"kind", text(*kind)}, {"word", word ? text(*word) : Json(nullptr)}};
    return callJson(m_client, withBody("PUT", path, std::move(body)));
}

QCoro::Task<Json> HttpOmblaApi::setPartner(qint64 connectionId, bool on)
{
    return callJson(m_client,
                    bare(onOff(on), "/api/connections/" + seg(connectionId) + "/partner"));
}

QCoro::Task<void> HttpOmblaApi::setFollowing(qint64 userId, bool on)
{
    return callVoid(m_client, bare(onOff(on), "/api/follows/" + seg(userId)));
}

QCoro::Task<void> HttpOmblaApi::setBlocked(qint64 userId, bool on)
{
    return callVoid(m_client, bare(onOff(on), "/api/blocks/" + seg(userId)));
}

QCoro::Task<Json> HttpOmblaApi::blocks()
{
    return callJson(m_client, get(QStringLiteral("/api/blocks")));
}

QCoro::Task<Json> HttpOmblaApi::myInvites()
{
    return callJson(m_client, get(QStringLiteral("/api/invites")));
}

QCoro::Task<Json> HttpOmblaApi::createMemberInvite(QString displayName, bool shareHost)
{
    Json body = Json::object();
    const QString name = displayName.trimmed();
    if (!name.isEmpty())
        body["display_name"] = text(name);
    if (shareHost)
        body["share_host"] = true;
    return callJson(m_client, withBody("POST", QStringLiteral("/api/invites"), std::move(body)));
}

QCoro::Task<void> HttpOmblaApi::deleteMyInvite(qint64 inviteId)
{
    return callVoid(m_client, bare("DELETE", "/api/invites/" + seg(inviteId)));
}

QCoro::Task<Json> HttpOmblaApi::circles()
{
    return callJson(m_client, get(QStringLiteral("/api/circles")));
}

QCoro::Task<Json> HttpOmblaApi::createCircle(std::optional<QString> color,
                                             std::optional<QString> emoji, QList<qint64> memberIds,
                                             QString name)
{
    Json body{{"name", text(name)},
              {"emoji", writing::nullable(emoji)},
              {"color", writing::nullable(color)},
              {"member_ids", ids(memberIds)}};
    return callJson(m_client, withBody("POST", QStringLiteral("/api/circles"), std::move(body)));
}

QCoro::Task<Json> HttpOmblaApi::updateCircle(qint64 circleId, Json fields)
{
    return callJson(m_client,
                    withBody("PATCH", "/api/circles/" + seg(circleId), std::move(fields)));
}

QCoro::Task<void> HttpOmblaApi::deleteCircle(qint64 circleId)
{
    return callVoid(m_client, bare("DELETE", "/api/circles/" + seg(circleId)));
}

QCoro::Task<void> HttpOmblaApi::leaveCircle(qint64 circleId)
{
    return callVoid(m_client, bare("POST", "/api/circles/" + seg(circleId) + "/leave"));
}

QCoro::Task<Json> HttpOmblaApi::acceptCircle(qint64 circleId)
{
    return callJson(m_client, bare("POST", "/api/circles/" + seg(circleId) + "/accept"));
}

QCoro::Task<void> HttpOmblaApi::declineCircle(qint64 circleId)
{
    return callVoid(m_client, bare("POST", "/api/circles/" + seg(circleId) + "/decline"));
}

QCoro::Task<Json> HttpOmblaApi::addCircleMembers(qint64 circleId, QList<qint64> userIds)
{
    return callJson(m_client, withBody("POST", "/api/circles/" + seg(circleId) + "/members",
                                       Json{{"user_ids", ids(userIds)}}));
}

QCoro::Task<void> HttpOmblaApi::removeCircleMember(qint64 circleId, qint64 userId)
{
    return callVoid(m_client,
                    bare("DELETE", "/api/circles/" + seg(circleId) + "/members/" + seg(userId)));
}

QCoro::Task<QList<MovieDate>> HttpOmblaApi::dates(std::optional<qint64> circleId)
{
    http::QueryItems query;
    if (circleId)
        add(query, "circle", *circleId);
    return callList<MovieDate>(m_client, get(QStringLiteral("/api/dates"), query));
}

QCoro::Task<MovieDate> HttpOmblaApi::createDate(std::optional<qint64> circleId,
                                                std::optional<qint64> episodeId,
                                                std::optional<QList<qint64>> guestIds, QString note,
                                                QDateTime startsAt, qint64 titleId)
{
    Json body{{"title_id", titleId}};
    if (episodeId)
        body["episode_id"] = *episodeId;
    addDateTail(body, startsAt, note, guestIds, circleId);
    return callModel<MovieDate>(m_client,
                                withBody("POST", QStringLiteral("/api/dates"), std::move(body)));
}

QCoro::Task<Json> HttpOmblaApi::createNight(std::optional<qint64> circleId,
                                            std::optional<QList<qint64>> guestIds, Json items,
                                            QString note, QDateTime startsAt)
{
    Json body = Json::object();
    body["items"] = items.is_array() ? std::move(items) : Json::array();
    addDateTail(body, startsAt, note, guestIds, circleId);
    return callJson(m_client, withBody("POST", QStringLiteral("/api/dates"), std::move(body)));
}

QCoro::Task<MovieDate> HttpOmblaApi::updateDate(qint64 dateId, Json items)
{
    return callModel<MovieDate>(m_client, withBody("PATCH", "/api/dates/" + seg(dateId),
                                                   Json{{"items", std::move(items)}}));
}

QCoro::Task<MovieDate> HttpOmblaApi::startNextInLineup(qint64 dateId)
{
    return callModel<MovieDate>(
        m_client, withBody("POST", "/api/dates/" + seg(dateId) + "/next", Json::object()));
}

QCoro::Task<void> HttpOmblaApi::respondDate(qint64 dateId, QString response)
{
    return callVoid(m_client, withBody("POST", "/api/dates/" + seg(dateId) + "/respond",
                                       Json{{"response", text(response)}}));
}

} // namespace ombla
