// Signing in, the session and the signed-in user's own settings.

#include "api/ombla_api.h"
#include "api/ombla_api_ops.h"
#include "api/upload_types.h"

#include <QFileInfo>

namespace ombla {

namespace {

using http::Request;

using ops::text;

// JSON null for none, so the server clears the value.
Json textOrNull(const std::optional<QString>& value)
{
    // Only nullopt becomes null. An optional that holds an empty string still goes through text()
    // like any other value.
    return value ? text(*value) : Json(nullptr);
}

using ops::bare;
using ops::get;

// Path and body are taken by value and moved on, so a caller that hands over its body with
// std::move must not read it afterwards.
Request post(QString path, Json body)
{
    return ops::withBody("POST", std::move(path), std::move(body));
}

Request put(QString path, Json body)
{
    return ops::withBody("PUT", std::move(path), std::move(body));
}

// The user-update answer: its `user` object, or a failure the screens can
// show (the frame passes an ApiException through unchanged).
models::User userFromAnswer(const Json& body)
{
    const Json& user = json::member(json::objectOrEmpty(body), "user");
    // An answer such as {"user": null} or {"user": 5} stops here, while {"user": {}} passes and is
    // left to User::fromJson.
    if (!user.is_object()) {
        throw ApiException(std::nullopt, QStringLiteral("bad_response"),
                           QStringLiteral("Couldn't update your profile. Please try again."));
    }
    return models::User::fromJson(user);
}

} // namespace

// Like the other calls here, this is a plain function and not a coroutine: the body is built at
// once when it is called, and the task returned is the one from _call. Username and password go
// out exactly as given, since trimming a password would change it.
QCoro::Task<Json> HttpOmblaApi::login(QString username, QString password, Json device)
{
    Json body = Json::object();
    body["username"] = text(username);
    body["password"] = text(password);
    body["device"] = std::move(device);
    return _call<Json>(m_client, post("/api/auth/login", std::move(body)), _json);
}

// The parameters run in alphabetical order, so password comes before username. Both are QString,
// and swapped arguments would still compile.
QCoro::Task<Json> HttpOmblaApi::join(QString code, Json device, QString displayName,
                                     QString password, QString username)
{
    Json body = Json::object();
    body["code"] = text(code.trimmed());
    body["username"] = text(username);
    body["password"] = text(password);
    // The trimmed name decides: "  Ann " is sent as "Ann", while "   " leaves the key out
    // altogether.
    if (const QString name = displayName.trimmed(); !name.isEmpty())
        body["display_name"] = text(name);
    body["device"] = std::move(device);
    return _call<Json>(m_client, post("/api/auth/join", std::move(body)), _json);
}

QCoro::Task<Json> HttpOmblaApi::setupStatus()
{
    return _call<Json>(m_client, get("/api/setup"), _json);
}

QCoro::Task<Json> HttpOmblaApi::setup(QString code, Json device, QString displayName,
                                      QString password, bool referred,
                                      std::optional<QString> timezone, QString username)
{
    Json body = Json::object();
    body["code"] = text(code.trimmed());
    body["username"] = text(username);
    body["password"] = text(password);
    if (const QString name = displayName.trimmed(); !name.isEmpty())
        body["display_name"] = text(name);
    // Both nullopt and an empty string leave the key out. The value is not trimmed, so a string of
    // spaces would be sent.
    if (timezone && !timezone->isEmpty())
        body["timezone"] = text(*timezone);
    body["device"] = std::move(device);
    // The key appears only when true; false is expressed by its absence.
    if (referred)
        body["referred"] = true;
    return _call<Json>(m_client, post("/api/setup", std::move(body)), _json);
}

// Name and username are sent even if trimming leaves them empty, whereas a blank email or message
// is left out. The password is the one field not trimmed.
QCoro::Task<void> HttpOmblaApi::requestAccess(QString email, QString message, QString name,
                                              QString password, QString username)
{
    Json body = Json::object();
    body["name"] = text(name.trimmed());
    body["username"] = text(username.trimmed());
    body["password"] = text(password);
    if (const QString e = email.trimmed(); !e.isEmpty())
        body["email"] = text(e);
    if (const QString m = message.trimmed(); !m.isEmpty())
        body["message"] = text(m);
    return _call<void>(m_client, post("/api/access-requests", std::move(body)), ops::nothing);
}

QCoro::Task<void> HttpOmblaApi::forgotPassword(QString usernameOrEmail)
{
    Json body = Json::object();
    body["username_or_email"] = text(usernameOrEmail.trimmed());
    return _call<void>(m_client, post("/api/auth/forgot", std::move(body)), ops::nothing);
}

// The code travels under the key "token", trimmed so that stray spaces around a pasted code don't
// matter; the new password is kept as typed.
QCoro::Task<Json> HttpOmblaApi::resetPassword(QString newPassword, QString code)
{
    Json body = Json::object();
    body["token"] = text(code.trimmed());
    body["new_password"] = text(newPassword);
    return _call<Json>(m_client, post("/api/auth/reset", std::move(body)), _json);
}

QCoro::Task<Json> HttpOmblaApi::me()
{
    return _call<Json>(m_client, get("/api/auth/me"), _json);
}

QCoro::Task<Json> HttpOmblaApi::refreshSession()
{
    return _call<Json>(m_client, bare("POST", "/api/auth/refresh"), _json);
}

QCoro::Task<void> HttpOmblaApi::logout()
{
    return _call<void>(m_client, bare("POST", "/api/auth/logout"), ops::nothing);
}

// Uses the same route as logout(), which sends no JSON body; the "forget" flag is all that sets
// the two requests apart.
QCoro::Task<void> HttpOmblaApi::logoutAndForgetDevice()
{
    return _call<void>(m_client, post("/api/auth/logout", Json{{"forget", true}}), ops::nothing);
}

QCoro::Task<void> HttpOmblaApi::changePassword(QString currentPassword, QString newPassword)
{
    Json body = Json::object();
    body["current_password"] = text(currentPassword);
    body["new_password"] = text(newPassword);
    return _call<void>(m_client, post("/api/auth/password", std::move(body)), ops::nothing);
}

QCoro::Task<Json> HttpOmblaApi::myNotifications()
{
    return _call<Json>(m_client, get("/api/auth/me/notifications"), _json);
}

// A blank address is sent as an explicit null, unlike requestAccess(), which omits the key. The
// current password goes along in both cases, also when the address is being cleared.
QCoro::Task<Json> HttpOmblaApi::setMyEmail(QString email, QString currentPassword)
{
    Json body = Json::object();
    const QString e = email.trimmed();
    body["email"] = e.isEmpty() ? Json(nullptr) : text(e);
    body["current_password"] = text(currentPassword);
    return _call<Json>(m_client, put("/api/auth/me/notifications", std::move(body)), _json);
}

QCoro::Task<Json> HttpOmblaApi::setMyLabel(std::optional<QString> label)
{
    return _call<Json>(m_client, put("/api/auth/me/label", Json{{"label", textOrNull(label)}}),
                       _json);
}

QCoro::Task<models::User> HttpOmblaApi::uploadAvatar(QString path)
{
    // Starts without a JSON body because the content travels as form parts; the multipart flag and
    // the part must both be set before the request is moved into _call.
    auto request = bare("POST", "/api/auth/me/avatar");
    request.multipart = true;
    // The part is named after the last path segment, so "/tmp/pics/cat.png" is named "cat.png".
    request.form.push_back(http::FormPart::file(
        QStringLiteral("file"), path, QFileInfo(path).fileName(), upload::imageType(path)));
    return _call<models::User>(m_client, std::move(request), userFromAnswer);
}

// Shares its path with uploadAvatar() but uses PUT with JSON. Both decode through userFromAnswer,
// so either one yields the updated user or throws bad_response.
QCoro::Task<models::User> HttpOmblaApi::setAvatarPreset(std::optional<QString> preset)
{
    return _call<models::User>(
        m_client, put("/api/auth/me/avatar", Json{{"avatar", textOrNull(preset)}}), userFromAnswer);
}

QCoro::Task<Json> HttpOmblaApi::setPrivacy(QString place)
{
    return _call<Json>(m_client, put("/api/auth/me/privacy", Json{{"place", text(place)}}), _json);
}

QCoro::Task<Json> HttpOmblaApi::updatePrivacy(Json privacy)
{
    // The caller's object is the whole body, sent unchecked, so its keys must already be what the
    // route expects. setPrivacy() uses the same route with just "place".
    return _call<Json>(m_client, put("/api/auth/me/privacy", std::move(privacy)), _json);
}

QCoro::Task<Json> HttpOmblaApi::setPlace(std::optional<QString> city)
{
    return _call<Json>(m_client, put("/api/auth/me/place", Json{{"city", textOrNull(city)}}),
                       _json);
}

QCoro::Task<Json> HttpOmblaApi::widgets()
{
    return _call<Json>(m_client, get("/api/auth/me/widgets"), _json);
}

QCoro::Task<Json> HttpOmblaApi::setClockWidget(QList<qint64> userIds)
{
    // Starting from an explicit array makes an empty list go out as [] and not as null. Ids 3 and
    // 7 give {"clock": {"user_ids": [3, 7]}}, with order and duplicates kept.
    Json ids = Json::array();
    for (qint64 id : userIds)
        ids.push_back(id);
    Json body = Json::object();
    body["clock"] = Json{{"user_ids", std::move(ids)}};
    return _call<Json>(m_client, put("/api/auth/me/widgets", std::move(body)), _json);
}

QCoro::Task<Json> HttpOmblaApi::setMyTimezone(QString timezone, QString source, bool followDevice)
{
    Json body = Json::object();
    body["timezone"] = text(timezone);
    body["source"] = text(source);
    // With followDevice false the key is absent, so the request never states false outright.
    if (followDevice)
        body["follow_device"] = true;
    return _call<Json>(m_client, put("/api/auth/me/timezone", std::move(body)), _json);
}

} // namespace ombla
