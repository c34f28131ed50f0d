#pragma once

#include "api/api_exception.h"
#include "api/http_client.h"
#include "api/models/circle_models.h"
#include "api/models/user_models.h"
#include "core/json.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla {

// The app's one interface to its server. Every operation sends one request
// and completes with its result or fails with ApiException (or a subclass).
class OmblaApi
{
public:
    virtual ~OmblaApi() = default;

    // The body of a GET of a server path, as it came.
    virtual QCoro::Task<QByteArray> bytes(QString path) = 0;
    // The server's clock in milliseconds since the epoch.
    virtual QCoro::Task<qint64> serverTimeMs() = 0;
    // The server's self-description. With a base address, a probe of that
    // address, sent with no sign-in; without one, the configured server.
    virtual QCoro::Task<Json> serverInfo(QString baseUrl = {}) = 0;

    // ---- server, devices, events and log reports (ombla_api_server.cpp) ----

    // The health answer; the caller reads `version`.
    virtual QCoro::Task<Json> health() = 0;
    // How long a health check takes, in milliseconds, with a 10 s receive
    // limit of its own; the answer body is not read.
    virtual QCoro::Task<qint64> ping() = 0;
    // This device's status, sent as given.
    virtual QCoro::Task<models::HeartbeatResponse> heartbeat(Json status) = 0;
    // Acknowledges items the server pushed to this device.
    virtual QCoro::Task<void> ackPush(QList<qint64> ids) = 0;
    // Replaces the server's copy of this device's download list.
    virtual QCoro::Task<void> putDownloads(std::vector<Json> reports) = 0;
    // One batch of usage events, as the outbox stores them.
    virtual QCoro::Task<void> postEvents(std::vector<Json> events) = 0;
    // A log report for the administrator: the bytes as a file part, the
    // note (trimmed) only when something is left of it.
    virtual QCoro::Task<Json> sendLogReport(QByteArray bytes, QString fileName, QString note) = 0;
    // ---- end of server, devices, events and log reports ------------------
    // The live event connection's body, for one reader; dropping or
    // cancelling it ends the request. No receive time-out: the reader
    // watches the stream for silence itself.
    virtual QCoro::Task<std::shared_ptr<http::ByteStream>> live() = 0;

    // ---- account: sign-in, session and the signed-in user's settings -------
    // (ombla_api_account.cpp). Answers typed Json are the body when it is an
    // object, else an empty object.

    virtual QCoro::Task<Json> login(QString username, QString password, Json device) = 0;
    virtual QCoro::Task<Json> join(QString code, Json device, QString displayName, QString password,
                                   QString username) = 0;
    virtual QCoro::Task<Json> setupStatus() = 0;
    virtual QCoro::Task<Json> setup(QString code, Json device, QString displayName,
                                    QString password, bool referred,
                                    std::optional<QString> timezone, QString username) = 0;
    virtual QCoro::Task<void> requestAccess(QString email, QString message, QString name,
                                            QString password, QString username) = 0;
    virtual QCoro::Task<void> forgotPassword(QString usernameOrEmail) = 0;
    virtual QCoro::Task<Json> resetPassword(QString newPassword, QString code) = 0;
    virtual QCoro::Task<Json> me() = 0;
    virtual QCoro::Task<Json> refreshSession() = 0;
    virtual QCoro::Task<void> logout() = 0;
    virtual QCoro::Task<void> logoutAndForgetDevice() = 0;
    virtual QCoro::Task<void> changePassword(QString currentPassword, QString newPassword) = 0;
    virtual QCoro::Task<Json> myNotifications() = 0;
    virtual QCoro::Task<Json> setMyEmail(QString email, QString currentPassword) = 0;
    virtual QCoro::Task<Json> setMyLabel(std::optional<QString> label) = 0;
    virtual QCoro::Task<models::User> uploadAvatar(QString path) = 0;
    virtual QCoro::Task<models::User> setAvatarPreset(std::optional<QString> preset) = 0;
    virtual QCoro::Task<Json> setPrivacy(QString place) = 0;
    virtual QCoro::Task<Json> updatePrivacy(Json privacy) = 0;
    virtual QCoro::Task<Json> setPlace(std::optional<QString> city) = 0;
    virtual QCoro::Task<Json> widgets() = 0;
    virtual QCoro::Task<Json> setClockWidget(QList<qint64> userIds) = 0;
    virtual QCoro::Task<Json> setMyTimezone(QString timezone,
                                            QString source = QStringLiteral("auto"),
                                            bool followDevice = false) = 0;
    // ---- end of account ------------------------------------------------------
};

// OmblaApi over one configured client, and nothing else: it keeps no state
// between calls. Operation families live in files of their own
// (ombla_api_<family>.cpp) on top of the frame and readers here.
//
// Operations copy the client into their coroutine before the first
// suspension and never touch `this` after it, so the registry may replace
// this object while calls are in flight.
class HttpOmblaApi : public OmblaApi
{
public:
    explicit HttpOmblaApi(std::shared_ptr<http::HttpClient> client);

    const std::shared_ptr<http::HttpClient>& client() const { return m_client; }

    QCoro::Task<QByteArray> bytes(QString path) override;
    QCoro::Task<qint64> serverTimeMs() override;
    QCoro::Task<Json> serverInfo(QString baseUrl = {}) override;

    // ---- server, devices, events and log reports (ombla_api_server.cpp) ----
    static constexpr qint64 kPingReceiveTimeoutMs = 10'000;
    QCoro::Task<Json> health() override;
    QCoro::Task<qint64> ping() override;
    QCoro::Task<models::HeartbeatResponse> heartbeat(Json status) override;
    QCoro::Task<void> ackPush(QList<qint64> ids) override;
    QCoro::Task<void> putDownloads(std::vector<Json> reports) override;
    QCoro::Task<void> postEvents(std::vector<Json> events) override;
    QCoro::Task<Json> sendLogReport(QByteArray bytes, QString fileName, QString note) override;
    // ---- end of server, devices, events and log reports ------------------
    QCoro::Task<std::shared_ptr<http::ByteStream>> live() override;

    // ---- account (ombla_api_account.cpp) --------------------------------------
    QCoro::Task<Json> login(QString username, QString password, Json device) override;
    QCoro::Task<Json> join(QString code, Json device, QString displayName, QString password,
                           QString username) override;
    QCoro::Task<Json> setupStatus() override;
    QCoro::Task<Json> setup(QString code, Json device, QString displayName, QString password,
                            bool referred, std::optional<QString> timezone,
                            QString username) override;
    QCoro::Task<void> requestAccess(QString email, QString message, QString name, QString password,
                                    QString username) override;
    QCoro::Task<void> forgotPassword(QString usernameOrEmail) override;
    QCoro::Task<Json> resetPassword(QString newPassword, QString code) override;
    QCoro::Task<Json> me() override;
    QCoro::Task<Json> refreshSession() override;
    QCoro::Task<void> logout() override;
    QCoro::Task<void> logoutAndForgetDevice() override;
    QCoro::Task<void> changePassword(QString currentPassword, QString newPassword) override;
    QCoro::Task<Json> myNotifications() override;
    QCoro::Task<Json> setMyEmail(QString email, QString currentPassword) override;
    QCoro::Task<Json> setMyLabel(std::optional<QString> label) override;
    QCoro::Task<models::User> uploadAvatar(QString path) override;
    QCoro::Task<models::User> setAvatarPreset(std::optional<QString> preset) override;
    QCoro::Task<Json> setPrivacy(QString place) override;
    QCoro::Task<Json> updatePrivacy(Json privacy) override;
    QCoro::Task<Json> setPlace(std::optional<QString> city) override;
    QCoro::Task<Json> widgets() override;
    QCoro::Task<Json> setClockWidget(QList<qint64> userIds) override;
    QCoro::Task<Json> setMyTimezone(QString timezone, QString source = QStringLiteral("auto"),
                                    bool followDevice = false) override;
    // The content type of an uploaded picture: by the image rule for jpg,
    // jpeg, png, webp and gif (any letter case), else the MIME table by
    // extension, else application/octet-stream.
    static QString imageContentType(const QString& path);
    // ---- end of account -------------------------------------------------------

    // ---- readers ----------------------------------------------------------

    // The body when it is an object, else an empty object.
    static Json _json(const Json& body);
    // The objects of the body's `items` array, in order; others dropped.
    static std::vector<Json> _items(const Json& body);
    // The body's numeric `deleted`, truncated; 0 otherwise.
    static qint64 _deleted(const Json& body);
    // The query of a group-scoped list: picked people win over a circle,
    // a circle over a scope word; the default scope (or none) sends the
    // passed circle, if any.
    static http::QueryItems groupQuery(std::optional<qint64> circleId,
                                       const std::optional<models::GroupScope>& scope);

    // ---- the request frame --------------------------------------------------

    using RequestFn = std::function<QCoro::Task<http::Response>()>;
    template <typename T> using ParseFn = std::function<T(const Json& body)>;

    // Sends request() and hands the answer body to parse. Any failure of
    // either (an ApiException parse throws included) fails with
    // ApiException::from; a subclass passes through unchanged.
    template <typename T> static QCoro::Task<T> _call(RequestFn request, ParseFn<T> parse);
    // The same, for one request on a client.
    template <typename T>
    static QCoro::Task<T> _call(std::shared_ptr<http::HttpClient> client, http::Request request,
                                ParseFn<T> parse);

protected:
    std::shared_ptr<http::HttpClient> m_client;
};

// ---- template definitions ----------------------------------------------------

namespace detail {
// Not a lambda: the request and its client must live in a coroutine frame,
// not in captures that die at the first suspension.
inline QCoro::Task<http::Response> sendOne(std::shared_ptr<http::HttpClient> client,
                                           http::Request request)
{
    auto pending = client->send(std::move(request));
    http::Response response = co_await std::move(pending);
    co_return response;
}
} // namespace detail

template <typename T> QCoro::Task<T> HttpOmblaApi::_call(RequestFn request, ParseFn<T> parse)
{
    std::exception_ptr failure;
    std::optional<http::Response> response;
    try {
        auto pending = request();
        response = co_await std::move(pending);
    } catch (...) {
        failure = std::current_exception();
    }
    if (failure)
        ApiException::rethrowFrom(failure);
    if constexpr (std::is_void_v<T>) {
        try {
            parse(response->data);
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            ApiException::rethrowFrom(failure);
    } else {
        std::optional<T> result;
        try {
            result.emplace(parse(response->data));
        } catch (...) {
            failure = std::current_exception();
        }
        if (failure)
            ApiException::rethrowFrom(failure);
        co_return std::move(*result);
    }
}

template <typename T>
QCoro::Task<T> HttpOmblaApi::_call(std::shared_ptr<http::HttpClient> client, http::Request request,
                                   ParseFn<T> parse)
{
    // The frame is awaited here, inside this coroutine, so client and
    // request stay alive in its frame until the answer is in. Named locals
    // only: g++ 12 mishandles temporaries inside a co_await expression.
    RequestFn send = [client = std::move(client), request = std::move(request)]() {
        return detail::sendOne(client, request);
    };
    auto task = _call<T>(std::move(send), std::move(parse));
    if constexpr (std::is_void_v<T>) {
        co_await std::move(task);
    } else {
        T result = co_await std::move(task);
        co_return result;
    }
}

} // namespace ombla
