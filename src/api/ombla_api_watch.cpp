// What a user keeps and shares about watching: watch state and history,
// the shared list, reactions, packs, media requests, ratings and the fun
// rows.

#include "api/ombla_api.h"
#include "api/ombla_api_ops.h"

namespace ombla {

using namespace ops;
using namespace models;

namespace {

QCoro::Task<MediaRequest> createRequestOn(std::shared_ptr<http::HttpClient> client, Json draft)
{
    std::optional<RequestConflict> conflict;
    try {
        auto sent = callModel<MediaRequest>(
            client, withBody("POST", QStringLiteral("/api/requests"), std::move(draft)));
        MediaRequest created = co_await std::move(sent);
        co_return created;
    } catch (const ApiException& e) {
        if (e.status() != 409)
            throw;
        conflict.emplace(RequestConflict::fromApi(e));
    }
    throw *conflict;
}

http::QueryItems titleQuery(std::optional<qint64> titleId)
{
    http::QueryItems query;
    if (titleId)
        add(query, "title_id", *titleId);
    return query;
}

} // namespace

QCoro::Task<QList<WatchState>> HttpOmblaApi::watchStates()
{
    return callList<WatchState>(m_client, get(QStringLiteral("/api/watch-state")));
}

QCoro::Task<WatchState> HttpOmblaApi::putWatchState(qint64 mediaFileId, bool completed,
                                                    double durationS, double positionS)
{
    Json body{{"position_s", positionS}, {"duration_s", durationS}, {"completed", completed}};
    return callModel<WatchState>(
        m_client, withBody("PUT", "/api/watch-state/" + seg(mediaFileId), std::move(body)));
}

QCoro::Task<void> HttpOmblaApi::postWatchHistory(Json entry)
{
    return callVoid(m_client,
                    withBody("POST", QStringLiteral("/api/watch-history"), std::move(entry)));
}

QCoro::Task<Json> HttpOmblaApi::watchlist(std::optional<GroupScope> scope)
{
    return callJson(m_client,
                    get(QStringLiteral("/api/watchlist"), groupQuery(std::nullopt, scope)));
}

QCoro::Task<void> HttpOmblaApi::watchlistAdd(qint64 titleId)
{
    return callVoid(m_client, bare("PUT", "/api/watchlist/" + seg(titleId)));
}

QCoro::Task<void> HttpOmblaApi::watchlistRemove(qint64 titleId)
{
    return callVoid(m_client, bare("DELETE", "/api/watchlist/" + seg(titleId)));
}

QCoro::Task<Json> HttpOmblaApi::reactions(qint64 titleId, std::optional<qint64> episodeId,
                                          std::optional<QString> from)
{
    http::QueryItems query;
    add(query, "title_id", titleId);
    if (episodeId)
        add(query, "episode_id", *episodeId);
    if (from)
        add(query, "from", *from);
    return callJson(m_client, get(QStringLiteral("/api/reactions"), query));
}

QCoro::Task<Reaction> HttpOmblaApi::postReaction(QString emoji, std::optional<qint64> episodeId,
                                                 std::optional<QString> sessionId, qint64 titleId,
                                                 double positionS)
{
    Json body{{"title_id", titleId}};
    if (episodeId)
        body["episode_id"] = *episodeId;
    body["position_s"] = positionS;
    body["emoji"] = text(emoji);
    if (sessionId)
        body["session_id"] = text(*sessionId);
    return callModel<Reaction>(m_client,
                               withBody("POST", QStringLiteral("/api/reactions"), std::move(body)));
}

QCoro::Task<Json> HttpOmblaApi::reactionSummary(std::optional<qint64> titleId)
{
    return callJson(m_client, get(QStringLiteral("/api/reactions/summary"), titleQuery(titleId)));
}

QCoro::Task<qint64> HttpOmblaApi::clearMyReactions(std::optional<qint64> titleId)
{
    auto request = titleId ? bare("DELETE", QStringLiteral("/api/reactions"), titleQuery(titleId))
                           : bare("DELETE", QStringLiteral("/api/reactions/mine"));
    return _call<qint64>(m_client, std::move(request), _deleted);
}

QCoro::Task<void> HttpOmblaApi::setReactionsHidden(qint64 titleId, bool hidden)
{
    return callVoid(m_client, bare(hidden ? "PUT" : "DELETE", QStringLiteral("/api/reactions/hide"),
                                   titleQuery(titleId)));
}

QCoro::Task<Json> HttpOmblaApi::packs(std::optional<qint64> circleId)
{
    http::QueryItems query;
    if (circleId)
        add(query, "circle", *circleId);
    return callJson(m_client, get(QStringLiteral("/api/packs"), query));
}

QCoro::Task<Json> HttpOmblaApi::avatarPacks()
{
    return callJson(m_client, get(QStringLiteral("/api/avatar-packs")));
}

QCoro::Task<QList<MediaRequest>> HttpOmblaApi::requests()
{
    return callList<MediaRequest>(m_client, get(QStringLiteral("/api/requests")));
}

QCoro::Task<MediaRequest> HttpOmblaApi::createRequest(RequestDraft draft)
{
    return createRequestOn(m_client, draft.toJson());
}

QCoro::Task<void> HttpOmblaApi::cancelRequest(qint64 requestId)
{
    return callVoid(m_client, bare("DELETE", "/api/requests/" + seg(requestId)));
}

QCoro::Task<RatingsView> HttpOmblaApi::ratings(qint64 titleId)
{
    return callModel<RatingsView>(m_client, get("/api/titles/" + seg(titleId) + "/ratings"));
}

QCoro::Task<RatingsView> HttpOmblaApi::rate(qint64 titleId, QString note, double stars)
{
    Json body{{"stars", stars}};
    const QString trimmed = note.trimmed();
    if (!trimmed.isEmpty())
        body["note"] = text(trimmed);
    return callModel<RatingsView>(
        m_client, withBody("PUT", "/api/titles/" + seg(titleId) + "/rating", std::move(body)));
}

QCoro::Task<Json> HttpOmblaApi::tonight(std::optional<qint64> circleId, std::optional<QString> kind,
                                        std::optional<Mood> mood, std::optional<qint64> withUserId)
{
    http::QueryItems query;
    if (mood)
        add(query, "mood", wireName(*mood));
    if (kind)
        add(query, "kind", *kind);
    if (circleId && !withUserId)
        add(query, "circle", *circleId);
    if (withUserId)
        add(query, "with", *withUserId);
    return callJson(m_client, get(QStringLiteral("/api/tonight"), query));
}

QCoro::Task<Json> HttpOmblaApi::catchup(std::optional<GroupScope> scope)
{
    return callJson(m_client, get(QStringLiteral("/api/catchup"), groupQuery(std::nullopt, scope)));
}

QCoro::Task<Json> HttpOmblaApi::feed()
{
    return callJson(m_client, get(QStringLiteral("/api/feed")));
}

QCoro::Task<Json> HttpOmblaApi::streak(std::optional<GroupScope> scope)
{
    return callJson(m_client, get(QStringLiteral("/api/streak"), groupQuery(std::nullopt, scope)));
}

QCoro::Task<Json> HttpOmblaApi::badges(std::optional<GroupScope> scope)
{
    return callJson(m_client, get(QStringLiteral("/api/badges"), groupQuery(std::nullopt, scope)));
}

} // namespace ombla
