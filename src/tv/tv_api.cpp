/*
 * Sends the TV's HTTP requests and turns the JSON answers into typed values. Calls for the current
 * account use the shared client; calls on behalf of another profile build a client around that
 * profile's token, so both can run side by side. Either way the request goes through call with a
 * reader that shapes the answer. The registry entries at the end build the service from the HTTP
 * client, the device info and the preferences, and load the pairings only when the server reports
 * support for remotes.
 */
#include "tv/tv_api.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/api_log_interceptor.h"
#include "api/models/model_reading.h"
#include "api/ombla_api.h"
#include "api/server_client.h"
#include "core/scheduler.h"
#include "services/server_caps.h"
#include "state/device_entry.h"
#include "state/prefs_entries.h"

namespace ombla {

namespace {

using http::Request;
namespace rd = models::reading;

// Starts from a GET request and swaps the method, which gives a POST or DELETE without a JSON
// body.
Request bare(QByteArray method, QString path)
{
    auto r = Request::get(std::move(path));
    r.method = std::move(method);
    return r;
}

// An answer that is an array, a text or null becomes an empty object, so the readers see absent
// fields instead of the wrong type.
Json objectOf(const Json& body)
{
    return body.is_object() ? body : Json::object();
}

// One item whose fromJson throws fails the whole list; bad items are not skipped.
template <typename T> QList<T> listOf(const Json& value)
{
    QList<T> out;
    for (const auto& item : rd::objects(value))
        out.push_back(T::fromJson(item));
    return out;
}

// Not a coroutine itself: it hands on the task from _call, with the client, request and reader
// moved into that call.
template <typename T>
QCoro::Task<T> call(std::shared_ptr<http::HttpClient> client, Request request,
                    HttpOmblaApi::ParseFn<T> reader)
{
    return HttpOmblaApi::_call<T>(std::move(client), std::move(request), std::move(reader));
}

// The reader for calls whose answer body does not matter.
void nothing(const Json&) {}

// Lets the clients made per token send the same user agent as the shared one. Header names compare
// without regard to case, and the first match wins; the fixed name covers a null client or one
// without that header.
QString sharedUserAgent(const std::shared_ptr<http::HttpClient>& client)
{
    if (client) {
        for (const auto& [name, value] : client->options().defaultHeaders) {
            if (name.compare("user-agent", Qt::CaseInsensitive) == 0)
                return QString::fromUtf8(value);
        }
    }
    return QStringLiteral("Ombla");
}

} // namespace

// Only a JSON false counts as undelivered. A null, the number 0 or the text "false" all give true,
// so an answer that says nothing clear is taken as delivered.
bool deliveredIn(const Json& answer)
{
    const Json& d = json::member(answer, "delivered");
    return !(d.is_boolean() && !d.get<bool>());
}

RemotePairing RemotePairing::fromJson(const Json& object)
{
    const Json& o = json::objectOrEmpty(object);
    RemotePairing p;
    p.pairingId = rd::strictWhole(json::member(o, "pairing_id"), "pairing_id").value_or(0);
    p.deviceId = rd::strictWhole(json::member(o, "device_id"), "device_id").value_or(0);
    p.name = rd::strictText(json::member(o, "name"), "name").value_or(QStringLiteral("Ombla"));
    p.online = rd::flag(json::member(o, "online"));
    const Json& by = json::member(o, "paired_by");
    // Null leaves pairedBy unset, which is allowed. Any other value that is not an object throws,
    // and inside RemotePairings that costs the whole answer, not just this pairing.
    if (!by.is_null()) {
        if (!by.is_object())
            throw models::ModelReadError("paired_by is not an object");
        p.pairedBy = rd::strictText(json::member(by, "display_name"), "paired_by.display_name");
    }
    return p;
}

RemotePairings RemotePairings::fromJson(const Json& body)
{
    RemotePairings out;
    out.tvs = listOf<RemotePairing>(json::member(body, "tvs"));
    out.remotes = listOf<RemotePairing>(json::member(body, "remotes"));
    return out;
}

// The user agent is read from m_shared, not from the parameter, which has been moved from by then.
// This needs m_shared to be declared before m_userAgent in the class, as members are initialised
// in that order.
TvApi::TvApi(std::shared_ptr<http::HttpClient> shared, std::function<QString()> homeAddress,
             QString appString)
    : m_shared(std::move(shared)), m_home(std::move(homeAddress)), m_app(std::move(appString)),
      m_userAgent(sharedUserAgent(m_shared))
{}

// Makes a new client on each call. The token is captured by value, so the client keeps it whatever
// happens to the caller's copy; without a token the request goes out for no account, as signIn
// needs.
std::shared_ptr<http::HttpClient> TvApi::_as(std::optional<QString> token) const
{
    auto client = createServerClient(
        m_app, m_home, [token]() { return token; }, m_userAgent);
    client->addInterceptor(std::make_shared<ApiLogInterceptor>());
    return client;
}

// The caller passes the current time in, so the fallback end depends on nothing but the arguments:
// a code read at noon without a readable end lasts until noon plus kCodeLifetimeS seconds. An
// absent code becomes empty text.
RemoteCode TvApi::readCode(const Json& body, const QDateTime& now)
{
    RemoteCode out;
    out.code = rd::printedText(json::member(body, "code")).value_or(QString());
    // A code without a readable end lasts as long as the server's usual one.
    out.expiresAt = rd::dateTime(json::member(body, "expires_at"))
                        .value_or(now.toLocalTime().addSecs(kCodeLifetimeS));
    return out;
}

// Uses a client without a token, so the shared client's account plays no part, and returns the
// answer's object unread for the caller to take apart.
QCoro::Task<Json> TvApi::signIn(QString username, QString password, Json device)
{
    Json body{{"username", json::str(username)},
              {"password", json::str(password)},
              {"device", std::move(device)}};
    return call<Json>(_as(std::nullopt),
                      Request::withJson("POST", QStringLiteral("/api/auth/login"), std::move(body)),
                      objectOf);
}

// The token given names the session to end, which need not be the shared client's.
QCoro::Task<void> TvApi::signOut(QString token)
{
    return call<void>(_as(token), bare("POST", QStringLiteral("/api/auth/logout")), nothing);
}

QCoro::Task<bool> TvApi::remoteCommand(qint64 tvId, Json command)
{
    return call<bool>(m_shared,
                      Request::withJson("POST",
                                        QStringLiteral("/api/remote/") + QString::number(tvId),
                                        std::move(command)),
                      deliveredIn);
}

QCoro::Task<RemotePairings> TvApi::remotePairings()
{
    return call<RemotePairings>(m_shared, Request::get(QStringLiteral("/api/remote/pairings")),
                                RemotePairings::fromJson);
}

QCoro::Task<RemotePairing> TvApi::remotePair(QString code)
{
    // The same request as the account's own pairing call.
    auto api = std::make_shared<HttpOmblaApi>(m_shared);
    // api is a local of this coroutine, so it stays alive until the awaited call is done.
    auto pairing = api->remotePair(std::move(code));
    const Json answer = co_await std::move(pairing);
    try {
        // The answer keeps the pairing's id beside the TV, while fromJson expects it inside. An
        // answer with pairing_id 7 and a tv with device_id 3 is read as one object holding both.
        // An absent tv starts as an empty object.
        Json tv = json::objectOrEmpty(json::member(answer, "tv"));
        tv["pairing_id"] = json::member(answer, "pairing_id");
        co_return RemotePairing::fromJson(tv);
    } catch (...) {
        // This reading happens outside call, so its errors are passed to ApiException here.
        ApiException::rethrowFrom(std::current_exception());
    }
}

QCoro::Task<void> TvApi::removePairing(qint64 pairingId)
{
    return call<void>(
        m_shared,
        bare("DELETE", QStringLiteral("/api/remote/pairings/") + QString::number(pairingId)),
        nothing);
}

QCoro::Task<RemoteCode> TvApi::remoteCode()
{
    return call<RemoteCode>(
        m_shared, bare("POST", QStringLiteral("/api/remote/code")), [](const Json& body) {
            // The clock is read when the answer is parsed, not when the request is sent, so time
            // spent on the way does not shorten the fallback lifetime.
            return readCode(objectOf(body),
                            QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs()));
        });
}

QCoro::Task<void> TvApi::remoteState(Json state)
{
    return call<void>(
        m_shared, Request::withJson("POST", QStringLiteral("/api/remote/state"), std::move(state)),
        nothing);
}

QCoro::Task<void> TvApi::postCouch(Json report)
{
    return call<void>(
        m_shared,
        Request::withJson("POST", QStringLiteral("/api/together/couch"), std::move(report)),
        nothing);
}

// Records the entry for the token's account, so a person on the couch gets their own history while
// another is signed in.
QCoro::Task<void> TvApi::postWatchHistoryAs(QString token, Json entry)
{
    return call<void>(
        _as(token),
        Request::withJson("POST", QStringLiteral("/api/watch-history"), std::move(entry)), nothing);
}

QCoro::Task<void> TvApi::putWatchStateAs(QString token, qint64 mediaFileId, double positionS,
                                         double durationS, bool completed)
{
    Json body{{"position_s", positionS}, {"duration_s", durationS}, {"completed", completed}};
    return call<void>(
        _as(token),
        Request::withJson("PUT", QStringLiteral("/api/watch-state/") + QString::number(mediaFileId),
                          std::move(body)),
        nothing);
}

// One answer carries both kinds of invitation; if either list cannot be read, neither is returned.
QCoro::Task<TvInvites> TvApi::invitesAs(QString token)
{
    return call<TvInvites>(
        _as(token), Request::get(QStringLiteral("/api/together/invites")), [](const Json& body) {
            TvInvites out;
            out.together = listOf<models::TogetherSession>(json::member(body, "together"));
            out.dates = listOf<models::MovieDate>(json::member(body, "dates"));
            return out;
        });
}

QCoro::Task<models::TogetherSession> TvApi::setCouch(QString sessionId, QList<qint64> userIds)
{
    // Starts as an array so that an empty couch is sent as an empty list; a default Json value
    // would be sent as null.
    Json ids = Json::array();
    for (qint64 id : userIds)
        ids.push_back(id);
    return call<models::TogetherSession>(
        m_shared,
        Request::withJson("PUT",
                          QStringLiteral("/api/together/") + http::pathSegment(sessionId) +
                              QStringLiteral("/couch"),
                          Json{{"user_ids", std::move(ids)}}),
        [](const Json& body) { return models::TogetherSession::fromJson(objectOf(body)); });
}

QCoro::Task<QList<models::MovieDate>> TvApi::datesAs(QString token)
{
    return call<QList<models::MovieDate>>(
        _as(token), Request::get(QStringLiteral("/api/dates")),
        [](const Json& body) { return listOf<models::MovieDate>(json::member(body, "items")); });
}

// ---- registry entries -------------------------------------------------------

std::shared_ptr<TvApi> buildTvApi(reg::Ref& ref)
{
    auto shared = ref.watch(httpClientProvider);
    const DeviceInfo info = ref.read(deviceInfoProvider);
    reg::Registry* registry = &ref.registry();
    // The registry outlives every call made through this service, but a
    // request may still be on its way when the registry goes at exit.
    auto alive = std::make_shared<bool>(true);
    // The flag is shared by this callback and the address function below, so it outlives this
    // builder and the service. Once it is false, a late request gets an empty address and does not
    // touch the registry.
    ref.onDispose([alive]() { *alive = false; });
    auto home = [registry, alive]() -> QString {
        if (!*alive)
            return {};
        // Read at each call, so a changed server address is used without rebuilding the service.
        return registry->read(prefsProvider).serverUrl;
    };
    return std::make_shared<TvApi>(std::move(shared), std::move(home), appHeaderFor(info));
}

bool buildRemoteSupported(reg::Ref& ref)
{
    return ref.watch(serverCapsProvider).contains(QStringLiteral("remote.v1"));
}

QCoro::Task<RemotePairings> loadRemotePairings(reg::Ref ref)
{
    // All three watches come before the early return and the first wait, so the entry depends on
    // the same things whether or not remotes are supported. The selector narrows the first one to
    // the token, leaving other sign-in details out.
    ref.watch(authProvider, [](const AuthState& s) { return s.token; });
    const bool supported = ref.watch(remoteSupportedProvider);
    auto api = ref.watch(tvApiProvider);
    if (!supported)
        co_return RemotePairings{};
    auto pending = api->remotePairings();
    RemotePairings pairings = co_await std::move(pending);
    co_return pairings;
}

// A value still loading or failed, with nothing held, reads as no pairings, so callers need no
// separate case for it.
RemotePairings remotePairingsOf(const reg::AsyncValue<RemotePairings>& value)
{
    return value.value.value_or(RemotePairings{});
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::shared_ptr<TvApi>> tvApiProvider("tvApiProvider", buildTvApi);

const reg::ValueProvider<bool> remoteSupportedProvider("remoteSupportedProvider",
                                                       buildRemoteSupported);

const reg::AsyncProvider<RemotePairings> remotePairingsProvider("remotePairingsProvider",
                                                                loadRemotePairings);

} // namespace ombla

#include "moc_tv_api.cpp"
