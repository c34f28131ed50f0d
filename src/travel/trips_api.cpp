/*
 * Builds the HTTP requests for trips and travel boxes and turns the answers into models. Each
 * operation goes through `_call` or `_callObject`, and both go through `send`, where failures
 * become ApiException. The choice between the two decides what an odd answer means: `_call` reads
 * it as an empty object, which suits lists and answers that are ignored, while `_callObject`
 * throws. `tripCall` adds the parsing of a trip for the operations that answer with one.
 */
#include "travel/trips_api.h"

#include "api/api_exception.h"

namespace ombla {

namespace {

QString tripPath(qint64 id, const char* tail = "")
{
    return QStringLiteral("/api/trips/%1%2").arg(id).arg(QLatin1String(tail));
}

QString boxPath(qint64 id, const char* tail = "")
{
    return QStringLiteral("/api/admin/boxes/%1%2").arg(id).arg(QLatin1String(tail));
}

// The elements are looked up under "items". A bare array never gets here as such, because `_call`
// has already replaced it with an empty object.
template <typename T> QList<T> itemsOf(const Json& answer)
{
    QList<T> out;
    for (const Json& item : json::itemsOfObjects(json::member(answer, "items")))
        out.push_back(T::fromJson(item));
    return out;
}

// The client is taken by value, so the coroutine holds a share of it until the answer has come,
// even if the API object is gone by then.
QCoro::Task<Json> send(std::shared_ptr<http::HttpClient> client, http::Request request)
{
    std::exception_ptr failure;
    try {
        auto sending = client->send(std::move(request));
        const http::Response response = co_await std::move(sending);
        co_return response.data;
    } catch (...) {
        // Only kept here and passed on after the handler, so `rethrowFrom` runs outside the catch
        // block. The success path has already returned, so `failure` is set whenever that line is
        // reached.
        failure = std::current_exception();
    }
    ApiException::rethrowFrom(failure);
}

http::Request requestOf(QByteArray method, QString path, std::optional<Json> body,
                        http::QueryItems query)
{
    // `withJson` is given a copy of the method because the original is still needed below.
    http::Request r = body ? http::Request::withJson(method, std::move(path), std::move(*body))
                           : http::Request::get(std::move(path));
    // Replaces the method that `get` set up: a DELETE without a body starts out as a GET and
    // becomes a DELETE only here.
    r.method = std::move(method);
    r.query = std::move(query);
    return r;
}

} // namespace

HttpTripsApi::HttpTripsApi(std::shared_ptr<http::HttpClient> client) : m_client(std::move(client))
{}

QCoro::Task<Json> HttpTripsApi::_call(QByteArray method, QString path, std::optional<Json> body,
                                      http::QueryItems query) const
{
    auto sending = send(
        m_client, requestOf(std::move(method), std::move(path), std::move(body), std::move(query)));
    Json answer = co_await std::move(sending);
    co_return answer.is_object() ? std::move(answer) : Json::object();
}

QCoro::Task<Json> HttpTripsApi::_callObject(QByteArray method, QString path,
                                            std::optional<Json> body) const
{
    auto sending =
        send(m_client, requestOf(std::move(method), std::move(path), std::move(body), {}));
    Json answer = co_await std::move(sending);
    // Here the request itself went through, so there is no HTTP status to report and the exception
    // carries none.
    if (!answer.is_object())
        throw ApiException(std::nullopt, QStringLiteral("bad_response"),
                           ApiException::kProblemMessage);
    co_return answer;
}

QCoro::Task<models::Trip> HttpTripsApi::tripCall(QByteArray method, QString path,
                                                 std::optional<Json> body) const
{
    auto calling = _callObject(std::move(method), std::move(path), std::move(body));
    const Json answer = co_await std::move(calling);
    co_return models::Trip::fromJson(answer);
}

// An answer that is not an object gives an empty list here, not an error.
QCoro::Task<QList<models::Trip>> HttpTripsApi::trips()
{
    auto calling = _call("GET", QStringLiteral("/api/trips"));
    const Json answer = co_await std::move(calling);
    co_return itemsOf<models::Trip>(answer);
}

QCoro::Task<models::Trip> HttpTripsApi::trip(qint64 id)
{
    return tripCall("GET", tripPath(id));
}

QCoro::Task<models::Trip> HttpTripsApi::createTrip(Json body)
{
    return tripCall("POST", QStringLiteral("/api/trips"), std::move(body));
}

QCoro::Task<models::Trip> HttpTripsApi::patchTrip(qint64 id, Json body)
{
    return tripCall("PATCH", tripPath(id), std::move(body));
}

QCoro::Task<void> HttpTripsApi::deleteTrip(qint64 id)
{
    auto calling = _call("DELETE", tripPath(id));
    // The answer is dropped, but the await is needed: it is what brings a failure to the caller.
    co_await std::move(calling);
}

QCoro::Task<models::Trip> HttpTripsApi::respond(qint64 id, bool accept)
{
    // Accepting and declining differ only in the path: trip 5 gives "/api/trips/5/accept" or
    // "/api/trips/5/decline", without a body.
    return tripCall("POST", tripPath(id, accept ? "/accept" : "/decline"));
}

QCoro::Task<models::Trip> HttpTripsApi::invite(qint64 id, QList<qint64> userIds)
{
    Json ids = Json::array();
    for (qint64 u : userIds)
        ids.push_back(u);
    return tripCall("POST", tripPath(id, "/members"), Json{{"user_ids", std::move(ids)}});
}

QCoro::Task<void> HttpTripsApi::removeMember(qint64 id, qint64 userId)
{
    // The member's id is added to the finished path, so user 9 of trip 5 gives
    // "/api/trips/5/members/9".
    auto calling = _call("DELETE", tripPath(id, "/members/") + QString::number(userId));
    co_await std::move(calling);
}

QCoro::Task<models::Trip> HttpTripsApi::addItem(qint64 id, Json body)
{
    // Holds the one refusal that changes its type. An ApiException with another code leaves the
    // handler unchanged, and "over_quota" is copied out and thrown as OverQuota below, so callers
    // can catch it separately.
    std::optional<ApiException> refused;
    try {
        auto calling = tripCall("POST", tripPath(id, "/items"), std::move(body));
        co_return co_await std::move(calling);
    } catch (const ApiException& e) {
        // By code alone: the status of a refusal for room is not part of it.
        if (e.code() != u"over_quota")
            throw;
        refused = e;
    }
    throw OverQuota::from(*refused);
}

QCoro::Task<models::Trip> HttpTripsApi::removeItem(qint64 id, qint64 itemId)
{
    // Unlike the other deletions, this one answers with the trip, so an answer that is not an
    // object is an error.
    return tripCall("DELETE", tripPath(id, "/items/") + QString::number(itemId));
}

QCoro::Task<models::TripSuggestions> HttpTripsApi::suggestions(qint64 id)
{
    auto calling = _call("GET", tripPath(id, "/suggestions"));
    const Json answer = co_await std::move(calling);
    co_return models::TripSuggestions::fromJson(answer);
}

QCoro::Task<models::Trip> HttpTripsApi::finish(qint64 id, bool keep)
{
    return tripCall("POST", tripPath(id, "/finish"), Json{{"keep", keep}});
}

QCoro::Task<QList<models::PairedBox>> HttpTripsApi::boxes()
{
    auto calling = _call("GET", QStringLiteral("/api/admin/boxes"));
    const Json answer = co_await std::move(calling);
    co_return itemsOf<models::PairedBox>(answer);
}

QCoro::Task<Json> HttpTripsApi::registerBox(Json body)
{
    // Goes through `_call`, so an answer that is not an object comes back as an empty one, and the
    // caller has to check for the members it needs.
    return _call("POST", QStringLiteral("/api/admin/boxes"), std::move(body));
}

QCoro::Task<models::PairedBox> HttpTripsApi::renameBox(qint64 id, QString name)
{
    auto calling = _callObject("PATCH", boxPath(id), Json{{"name", json::str(name)}});
    const Json answer = co_await std::move(calling);
    co_return models::PairedBox::fromJson(answer);
}

QCoro::Task<void> HttpTripsApi::updateBox(qint64 id)
{
    auto calling = _call("POST", boxPath(id, "/update"));
    co_await std::move(calling);
}

QCoro::Task<void> HttpTripsApi::unpairBox(qint64 id, bool lost)
{
    http::QueryItems query;
    // The parameter is sent only for a lost box; otherwise the request has no query at all.
    if (lost)
        query.append({QStringLiteral("lost"), QStringLiteral("1")});
    auto calling = _call("DELETE", boxPath(id), std::nullopt, std::move(query));
    co_await std::move(calling);
}

} // namespace ombla
