// The watch-together family: sessions and the lobby, playback control and
// its votes, position and presence, intermissions and the finale, rewind
// and switch requests, typing, sounds and big reactions, and the games.

#include "api/ombla_api.h"
#include "api/ombla_api_ops.h"

#include <QRegularExpression>

namespace ombla {

using namespace ops;
using namespace models;

namespace {

QString sessionPath(const QString& sessionId, const QString& rest = {})
{
    return "/api/together/" + seg(sessionId) + rest;
}

TogetherSession readSession(const Json& body)
{
    return TogetherSession::fromJson(HttpOmblaApi::_json(body));
}

QCoro::Task<TogetherSession> callSession(const std::shared_ptr<http::HttpClient>& client,
                                         http::Request request)
{
    return HttpOmblaApi::_call<TogetherSession>(client, std::move(request), readSession);
}

bool hasId(const Json& object)
{
    return object.contains("id") && !object["id"].is_null();
}

std::optional<TogetherSession> readCurrent(const Json& body)
{
    if (!body.is_object() || !hasId(body))
        return std::nullopt;
    return TogetherSession::fromJson(body);
}

// A vote object without a session id means the server opened a vote on the
// command instead of carrying it out.
TogetherSession readControl(const Json& body)
{
    if (body.is_object() && json::member(body, "vote").is_object() && !hasId(body))
        throw ControlVoted(body);
    return readSession(body);
}

std::optional<ControlVote> readVote(const Json& body)
{
    const Json map = HttpOmblaApi::_json(body);
    const Json& vote = json::member(map, "vote");
    if (vote.is_object())
        return ControlVote::fromJson(vote);
    if (hasId(map))
        return ControlVote::fromJson(map);
    return std::nullopt;
}

TogetherSession readSettings(const Json& body)
{
    const Json map = HttpOmblaApi::_json(body);
    const Json& session = json::member(map, "session");
    return TogetherSession::fromJson(session.is_object() ? session : map);
}

// The sound item as it goes out: an integer ("12", " -3 ", "0x1F") as a
// JSON number, anything else as the text.
Json soundItemValue(const QString& itemId)
{
    static const QRegularExpression decimal(QStringLiteral("^[+-]?[0-9]+$"));
    static const QRegularExpression hex(QStringLiteral("^([+-]?)0[xX]([0-9a-fA-F]+)$"));
    const QString t = itemId.trimmed();
    bool ok = false;
    if (decimal.match(t).hasMatch()) {
        const qint64 n = t.toLongLong(&ok, 10);
        if (ok)
            return n;
    } else if (const auto m = hex.match(t); m.hasMatch()) {
        const qint64 n = m.captured(2).toLongLong(&ok, 16);
        if (ok)
            return m.captured(1) == QLatin1String("-") ? -n : n;
    }
    return text(itemId);
}

QCoro::Task<PredictionsView> fetchPredictions(const std::shared_ptr<http::HttpClient>& client,
                                              const QString& sessionId)
{
    return callModel<PredictionsView>(client, get(sessionPath(sessionId, "/predictions")));
}

// An answer that carries the predictions (under either key, whatever its
// value) is read; otherwise they are fetched, once the first request has
// succeeded.
QCoro::Task<PredictionsView> predictionsAfter(std::shared_ptr<http::HttpClient> client,
                                              http::Request request, QString sessionId)
{
    auto first = callJson(client, std::move(request));
    const Json answer = co_await std::move(first);
    if (answer.contains("items") || answer.contains("predictions"))
        co_return PredictionsView::fromJson(answer);
    auto second = fetchPredictions(client, sessionId);
    PredictionsView view = co_await std::move(second);
    co_return view;
}

} // namespace

QCoro::Task<TogetherSession> HttpOmblaApi::togetherCreate(std::optional<qint64> circleId,
                                                          std::optional<qint64> episodeId,
                                                          QList<qint64> inviteUserIds,
                                                          qint64 titleId)
{
    Json body{{"title_id", titleId}};
    if (episodeId)
        body["episode_id"] = *episodeId;
    body["invite_user_ids"] = ids(inviteUserIds);
    if (circleId)
        body["circle_id"] = *circleId;
    return callSession(m_client,
                       withBody("POST", QStringLiteral("/api/together"), std::move(body)));
}

QCoro::Task<std::optional<TogetherSession>> HttpOmblaApi::togetherCurrent()
{
    return _call<std::optional<TogetherSession>>(
        m_client, get(QStringLiteral("/api/together/current")), readCurrent);
}

QCoro::Task<TogetherSession> HttpOmblaApi::togetherJoin(QString sessionId)
{
    return callSession(m_client, bare("POST", sessionPath(sessionId, "/join")));
}

QCoro::Task<TogetherSession> HttpOmblaApi::togetherDecline(QString sessionId)
{
    return callSession(m_client, bare("POST", sessionPath(sessionId, "/decline")));
}

QCoro::Task<TogetherSession> HttpOmblaApi::togetherLeave(QString sessionId)
{
    return callSession(m_client, bare("POST", sessionPath(sessionId, "/leave")));
}

QCoro::Task<TogetherSession> HttpOmblaApi::togetherReady(QString sessionId, bool hasFile,
                                                         bool ready)
{
    return callSession(m_client, withBody("POST", sessionPath(sessionId, "/ready"),
                                          Json{{"ready", ready}, {"has_file", hasFile}}));
}

QCoro::Task<TogetherSession> HttpOmblaApi::togetherHeartbeat(QString sessionId)
{
    return callSession(m_client, bare("POST", sessionPath(sessionId, "/heartbeat")));
}

QCoro::Task<TogetherSession> HttpOmblaApi::togetherSettings(QString sessionId, Json settings)
{
    return _call<TogetherSession>(
        m_client, withBody("PATCH", sessionPath(sessionId, "/settings"), std::move(settings)),
        readSettings);
}

QCoro::Task<Json> HttpOmblaApi::checkTogether(QList<qint64> userIds)
{
    return callJson(m_client, withBody("POST", QStringLiteral("/api/together/check"),
                                       Json{{"user_ids", ids(userIds)}}));
}

QCoro::Task<TogetherSession> HttpOmblaApi::togetherControl(QString sessionId, QString action,
                                                           double positionS)
{
    return _call<TogetherSession>(
        m_client,
        withBody("POST", sessionPath(sessionId, "/control"),
                 Json{{"action", text(action)}, {"position_s", positionS}}),
        readControl);
}

QCoro::Task<std::optional<ControlVote>> HttpOmblaApi::togetherVote(QString sessionId,
                                                                   QString voteId, bool yes)
{
    return _call<std::optional<ControlVote>>(
        m_client,
        withBody("POST", sessionPath(sessionId, "/votes/" + seg(voteId)), Json{{"yes", yes}}),
        readVote);
}

QCoro::Task<void> HttpOmblaApi::togetherPosition(QString sessionId, double positionS)
{
    return callVoid(m_client, withBody("POST", sessionPath(sessionId, "/position"),
                                       Json{{"position_s", positionS}}));
}

QCoro::Task<void> HttpOmblaApi::togetherPresence(QString sessionId, bool away)
{
    return callVoid(m_client,
                    withBody("POST", sessionPath(sessionId, "/presence"), Json{{"away", away}}));
}

QCoro::Task<TogetherSession> HttpOmblaApi::togetherNext(QString sessionId, qint64 episodeId,
                                                        qint64 fromEpisodeId)
{
    return callSession(
        m_client, withBody("POST", sessionPath(sessionId, "/next"),
                           Json{{"from_episode_id", fromEpisodeId}, {"episode_id", episodeId}}));
}

QCoro::Task<TogetherSession> HttpOmblaApi::togetherIntermission(QString sessionId, qint64 minutes)
{
    return callSession(m_client, withBody("POST", sessionPath(sessionId, "/intermission"),
                                          Json{{"minutes", minutes}}));
}

QCoro::Task<TogetherSession> HttpOmblaApi::togetherBack(QString sessionId)
{
    return callSession(m_client, bare("POST", sessionPath(sessionId, "/intermission/back")));
}

QCoro::Task<TogetherSession> HttpOmblaApi::togetherFinale(QString sessionId, QString action,
                                                          std::optional<double> positionS)
{
    Json body{{"action", text(action)}};
    if (positionS)
        body["position_s"] = *positionS;
    return callSession(m_client,
                       withBody("POST", sessionPath(sessionId, "/finale"), std::move(body)));
}

QCoro::Task<SessionRequest> HttpOmblaApi::togetherRequestRewind(QString sessionId, qint64 seconds)
{
    return callModel<SessionRequest>(m_client,
                                     withBody("POST", sessionPath(sessionId, "/request"),
                                              Json{{"kind", "rewind"}, {"seconds", seconds}}));
}

QCoro::Task<SessionRequest> HttpOmblaApi::togetherProposeSwitch(QString sessionId, qint64 titleId)
{
    return callModel<SessionRequest>(
        m_client, withBody("POST", sessionPath(sessionId, "/switch"), Json{{"title_id", titleId}}));
}

QCoro::Task<void> HttpOmblaApi::togetherAnswer(QString sessionId, QString requestId, bool accept)
{
    return callVoid(
        m_client, withBody("POST", sessionPath(sessionId, "/request/" + seg(requestId) + "/answer"),
                           Json{{"accept", accept}}));
}

QCoro::Task<void> HttpOmblaApi::togetherTyping(QString sessionId)
{
    return callVoid(m_client, bare("POST", sessionPath(sessionId, "/typing")));
}

QCoro::Task<QList<ChatMessage>> HttpOmblaApi::togetherChatHistory(QString sessionId)
{
    return callList<ChatMessage>(m_client, get(sessionPath(sessionId, "/chat")));
}

QCoro::Task<ChatMessage> HttpOmblaApi::togetherChatSend(QString sessionId, QString text)
{
    return callModel<ChatMessage>(
        m_client, withBody("POST", sessionPath(sessionId, "/chat"), Json{{"text", ops::text(text)}}));
}

QCoro::Task<PredictionsView> HttpOmblaApi::togetherPredictions(QString sessionId)
{
    return fetchPredictions(m_client, sessionId);
}

QCoro::Task<PredictionsView> HttpOmblaApi::togetherPredict(QString sessionId, QString text)
{
    auto request =
        withBody("PUT", sessionPath(sessionId, "/prediction"), Json{{"text", ops::text(text)}});
    return predictionsAfter(m_client, std::move(request), sessionId);
}

QCoro::Task<PredictionsView> HttpOmblaApi::togetherRevealPredictions(QString sessionId)
{
    return predictionsAfter(m_client, bare("POST", sessionPath(sessionId, "/predictions/reveal")),
                            sessionId);
}

QCoro::Task<PredictionsView> HttpOmblaApi::togetherVerdict(QString sessionId,
                                                           QString predictionId, Verdict verdict)
{
    auto request =
        withBody("POST", sessionPath(sessionId, "/predictions/" + seg(predictionId) + "/verdict"),
                 Json{{"verdict", text(wireName(verdict))}});
    return predictionsAfter(m_client, std::move(request), sessionId);
}

QCoro::Task<Json> HttpOmblaApi::togetherSound(QString sessionId, QString itemId)
{
    return callJson(m_client, withBody("POST", sessionPath(sessionId, "/sound"),
                                       Json{{"item", soundItemValue(itemId)}}));
}

QCoro::Task<Json> HttpOmblaApi::togetherBigReaction(QString sessionId, QString kind)
{
    return callJson(m_client, withBody("POST", sessionPath(sessionId, "/big_reaction"),
                                       Json{{"kind", text(kind)}}));
}

QCoro::Task<Json> HttpOmblaApi::togetherRate(QString sessionId, std::optional<QString> note,
                                             double stars)
{
    Json body{{"stars", stars}};
    if (note)
        body["note"] = text(*note);
    return callJson(m_client, withBody("POST", sessionPath(sessionId, "/rate"), std::move(body)));
}

QCoro::Task<void> HttpOmblaApi::togetherGuessYear(QString sessionId, qint64 year)
{
    return callVoid(m_client,
                    withBody("POST", sessionPath(sessionId, "/guess_year"), Json{{"year", year}}));
}

} // namespace ombla
