#pragma once

#include "api/api_exception.h"
#include "api/http_client.h"
#include "api/models/circle_models.h"
#include "api/models/pack_models.h"
#include "api/models/request_models.h"
#include "api/models/role_models.h"
#include "api/models/user_models.h"
#include "core/json.h"

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla {

// Upload progress of a whole form: bytes sent so far, bytes in the body.
using UploadProgress = std::function<void(qint64 sent, qint64 total)>;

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

    // ---- administration (ombla_api_admin_*.cpp) ------------------------------
    // Everything under /api/admin/ plus the circle tray. The operations
    // check no rights; the server answers 403 to a non-admin. Answers typed
    // Json are the body when it is an object, else an empty object; the
    // admin pages read them into their records.

    // People, invites, access, devices, connections and reactions.
    virtual QCoro::Task<Json> adminOverview() = 0;
    virtual QCoro::Task<Json> adminSetupChecklist() = 0;
    virtual QCoro::Task<Json> adminUsers() = 0;
    virtual QCoro::Task<Json> adminUpdateUser(qint64 userId, Json fields) = 0;
    virtual QCoro::Task<void> adminDeleteUser(qint64 userId) = 0;
    virtual QCoro::Task<Json> adminMakeOwner(qint64 userId) = 0;
    virtual QCoro::Task<Json> adminInvites() = 0;
    virtual QCoro::Task<Json> adminCreateInvite(QString displayName, models::Role role,
                                                bool shareHost) = 0;
    virtual QCoro::Task<void> adminRevokeInvite(qint64 inviteId) = 0;
    virtual QCoro::Task<Json> adminApproveInvite(qint64 inviteId, bool connectMe) = 0;
    virtual QCoro::Task<void> adminDenyInvite(qint64 inviteId) = 0;
    virtual QCoro::Task<Json> adminAccessRequests() = 0;
    virtual QCoro::Task<Json> adminApproveAccess(qint64 requestId, models::Role role) = 0;
    virtual QCoro::Task<Json> adminDenyAccess(qint64 requestId) = 0;
    virtual QCoro::Task<Json> adminPasswordResets() = 0;
    virtual QCoro::Task<void> adminDismissPasswordReset(qint64 requestId) = 0;
    virtual QCoro::Task<Json> adminConnections(std::optional<qint64> userId = std::nullopt) = 0;
    virtual QCoro::Task<Json> adminLinkPeople(qint64 a, qint64 b, QString mode) = 0;
    virtual QCoro::Task<void> adminRemoveConnection(qint64 userId, qint64 otherUserId) = 0;
    virtual QCoro::Task<Json> adminAudit() = 0;
    virtual QCoro::Task<Json> adminDevices() = 0;
    virtual QCoro::Task<Json> adminDevice(qint64 deviceId) = 0;
    virtual QCoro::Task<void> adminRevokeDevice(qint64 deviceId, bool purge = false) = 0;
    virtual QCoro::Task<void> adminPushQueue(qint64 deviceId, QList<qint64> mediaFileIds) = 0;
    virtual QCoro::Task<Json> adminAppVersions() = 0;
    virtual QCoro::Task<Json> adminReactionCounts(std::optional<qint64> titleId,
                                                  std::optional<qint64> userId) = 0;
    // How many reactions the server deleted.
    virtual QCoro::Task<qint64> adminClearReactions(std::optional<qint64> titleId,
                                                    std::optional<qint64> userId) = 0;

    // Library, titles, subtitles, collections, schedule and requests.
    virtual QCoro::Task<Json> adminLibraryHealth() = 0;
    virtual QCoro::Task<Json> adminStartScan(bool acceptRemovals = false) = 0;
    virtual QCoro::Task<Json> adminTitles(QString match) = 0;
    virtual QCoro::Task<Json> adminTitle(qint64 titleId) = 0;
    virtual QCoro::Task<Json> adminPatchTitle(qint64 titleId, Json fields) = 0;
    virtual QCoro::Task<Json> adminUnlockTitle(qint64 titleId, QStringList fields) = 0;
    virtual QCoro::Task<Json> adminRefreshTitle(qint64 titleId) = 0;
    virtual QCoro::Task<Json> adminMatchTitle(qint64 titleId, qint64 tmdbId) = 0;
    virtual QCoro::Task<Json> adminTmdbSearch(QString text, QString kind) = 0;
    // type: "poster", "backdrop" or "logo".
    virtual QCoro::Task<Json> adminTitleImages(qint64 titleId, QString type) = 0;
    virtual QCoro::Task<Json> adminSetTitleImage(qint64 titleId, QString type, QString url) = 0;
    virtual QCoro::Task<Json> adminUploadTitleImage(qint64 titleId, QString type, QString path) = 0;
    virtual QCoro::Task<Json> adminFileSubtitles(qint64 mediaFileId) = 0;
    virtual QCoro::Task<Json> adminUploadSubtitle(qint64 mediaFileId, QString path, bool forced,
                                                  QString language) = 0;
    virtual QCoro::Task<void> adminDeleteSubtitle(qint64 subtitleId) = 0;
    virtual QCoro::Task<Json> adminCreateCollection(QString name, QString note) = 0;
    virtual QCoro::Task<Json> adminUpdateCollection(qint64 collectionId, Json fields) = 0;
    virtual QCoro::Task<void> adminSetCollectionItems(qint64 collectionId,
                                                      QList<qint64> titleIds) = 0;
    virtual QCoro::Task<void> adminDeleteCollection(qint64 collectionId) = 0;
    virtual QCoro::Task<Json> adminCreateSchedule(Json fields) = 0;
    virtual QCoro::Task<Json> adminUpdateSchedule(qint64 entryId, Json fields) = 0;
    virtual QCoro::Task<void> adminDeleteSchedule(qint64 entryId) = 0;
    virtual QCoro::Task<models::MediaRequest> adminApproveRequest(qint64 requestId) = 0;
    virtual QCoro::Task<models::MediaRequest> adminDeclineRequest(qint64 requestId,
                                                                  QString note) = 0;
    virtual QCoro::Task<models::MediaRequest> adminRetryRequest(qint64 requestId) = 0;

    // Settings, integrations, mail, logs and the server's own update.
    virtual QCoro::Task<Json> adminSettings() = 0;
    virtual QCoro::Task<Json> adminPutSettings(Json changes) = 0;
    virtual QCoro::Task<Json> adminMetrics() = 0;
    virtual QCoro::Task<Json> adminMetricsPreview() = 0;
    virtual QCoro::Task<Json> adminIntegrations() = 0;
    virtual QCoro::Task<Json> adminIntegrationOptions(QString integrationId) = 0;
    virtual QCoro::Task<Json> adminPutIntegration(QString integrationId, Json fields) = 0;
    virtual QCoro::Task<Json> adminTestIntegration(QString integrationId, Json fields) = 0;
    virtual QCoro::Task<void> adminDeleteIntegration(QString integrationId) = 0;
    virtual QCoro::Task<Json> adminRotateWebhook() = 0;
    virtual QCoro::Task<Json> adminRequestProfiles() = 0;
    virtual QCoro::Task<Json> adminCreateRequestProfile(Json fields) = 0;
    virtual QCoro::Task<Json> adminUpdateRequestProfile(qint64 profileId, Json fields) = 0;
    virtual QCoro::Task<void> adminDeleteRequestProfile(qint64 profileId) = 0;
    virtual QCoro::Task<Json> adminSmtp() = 0;
    virtual QCoro::Task<Json> adminPutSmtp(Json fields) = 0;
    virtual QCoro::Task<Json> adminTestSmtp(Json fields) = 0;
    virtual QCoro::Task<void> adminDeleteSmtp() = 0;
    virtual QCoro::Task<Json> adminNotifications() = 0;
    // filter: an object of query keys, cleaned by _logQuery.
    virtual QCoro::Task<Json> adminLogs(Json filter) = 0;
    virtual QCoro::Task<QByteArray> adminDownloadLogs(Json filter, QString format) = 0;
    // The level the server reports back, else the one sent.
    virtual QCoro::Task<QString> adminSetLogLevel(QString level) = 0;
    virtual QCoro::Task<Json> adminLogReports() = 0;
    virtual QCoro::Task<QByteArray> adminLogReportFile(qint64 reportId) = 0;
    virtual QCoro::Task<void> adminDeleteLogReport(qint64 reportId) = 0;
    virtual QCoro::Task<Json> adminServerUpdate() = 0;
    virtual QCoro::Task<Json> adminServerUpdateCheck() = 0;
    virtual QCoro::Task<Json> adminServerUpdateStart(QString when) = 0;
    virtual QCoro::Task<Json> adminServerUpdateSchedule(Json schedule) = 0;

    // Packs, avatar packs and reaction trays. Uploads report (bytes sent,
    // bytes total) of the whole form while it is written.
    virtual QCoro::Task<Json> adminCreatePack(models::PackKind kind, QString name) = 0;
    virtual QCoro::Task<Json> adminRenamePack(QString packId, QString name) = 0;
    virtual QCoro::Task<void> adminDeletePack(QString packId) = 0;
    virtual QCoro::Task<Json> adminUploadPackItems(QString packId, QStringList paths,
                                                   UploadProgress progress = {}) = 0;
    virtual QCoro::Task<Json> adminUpdatePackItem(QString packId, qint64 itemId, Json fields) = 0;
    virtual QCoro::Task<void> adminDeletePackItem(QString packId, qint64 itemId) = 0;
    virtual QCoro::Task<Json> adminCreateAvatarPack(QString name, QStringList paths,
                                                    UploadProgress progress = {}) = 0;
    virtual QCoro::Task<Json> adminRenameAvatarPack(QString packId, QString name) = 0;
    virtual QCoro::Task<void> adminDeleteAvatarPack(QString packId) = 0;
    virtual QCoro::Task<void> adminDeleteAvatar(QString packId, QString avatarId) = 0;
    // entries: the whole tray, in order.
    virtual QCoro::Task<void> adminPutReactions(QStringList entries) = 0;
    virtual QCoro::Task<void> putCircleReactions(qint64 circleId, QStringList entries) = 0;
    // ---- end of administration -------------------------------------------------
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

    // ---- administration (ombla_api_admin_*.cpp) --------------------------------
    QCoro::Task<Json> adminOverview() override;
    QCoro::Task<Json> adminSetupChecklist() override;
    QCoro::Task<Json> adminUsers() override;
    QCoro::Task<Json> adminUpdateUser(qint64 userId, Json fields) override;
    QCoro::Task<void> adminDeleteUser(qint64 userId) override;
    QCoro::Task<Json> adminMakeOwner(qint64 userId) override;
    QCoro::Task<Json> adminInvites() override;
    QCoro::Task<Json> adminCreateInvite(QString displayName, models::Role role,
                                        bool shareHost) override;
    QCoro::Task<void> adminRevokeInvite(qint64 inviteId) override;
    QCoro::Task<Json> adminApproveInvite(qint64 inviteId, bool connectMe) override;
    QCoro::Task<void> adminDenyInvite(qint64 inviteId) override;
    QCoro::Task<Json> adminAccessRequests() override;
    QCoro::Task<Json> adminApproveAccess(qint64 requestId, models::Role role) override;
    QCoro::Task<Json> adminDenyAccess(qint64 requestId) override;
    QCoro::Task<Json> adminPasswordResets() override;
    QCoro::Task<void> adminDismissPasswordReset(qint64 requestId) override;
    QCoro::Task<Json> adminConnections(std::optional<qint64> userId = std::nullopt) override;
    QCoro::Task<Json> adminLinkPeople(qint64 a, qint64 b, QString mode) override;
    QCoro::Task<void> adminRemoveConnection(qint64 userId, qint64 otherUserId) override;
    QCoro::Task<Json> adminAudit() override;
    QCoro::Task<Json> adminDevices() override;
    QCoro::Task<Json> adminDevice(qint64 deviceId) override;
    QCoro::Task<void> adminRevokeDevice(qint64 deviceId, bool purge = false) override;
    QCoro::Task<void> adminPushQueue(qint64 deviceId, QList<qint64> mediaFileIds) override;
    QCoro::Task<Json> adminAppVersions() override;
    QCoro::Task<Json> adminReactionCounts(std::optional<qint64> titleId,
                                          std::optional<qint64> userId) override;
    QCoro::Task<qint64> adminClearReactions(std::optional<qint64> titleId,
                                            std::optional<qint64> userId) override;
    QCoro::Task<Json> adminLibraryHealth() override;
    QCoro::Task<Json> adminStartScan(bool acceptRemovals = false) override;
    QCoro::Task<Json> adminTitles(QString match) override;
    QCoro::Task<Json> adminTitle(qint64 titleId) override;
    QCoro::Task<Json> adminPatchTitle(qint64 titleId, Json fields) override;
    QCoro::Task<Json> adminUnlockTitle(qint64 titleId, QStringList fields) override;
    QCoro::Task<Json> adminRefreshTitle(qint64 titleId) override;
    QCoro::Task<Json> adminMatchTitle(qint64 titleId, qint64 tmdbId) override;
    QCoro::Task<Json> adminTmdbSearch(QString text, QString kind) override;
    QCoro::Task<Json> adminTitleImages(qint64 titleId, QString type) override;
    QCoro::Task<Json> adminSetTitleImage(qint64 titleId, QString type, QString url) override;
    QCoro::Task<Json> adminUploadTitleImage(qint64 titleId, QString type, QString path) override;
    QCoro::Task<Json> adminFileSubtitles(qint64 mediaFileId) override;
    QCoro::Task<Json> adminUploadSubtitle(qint64 mediaFileId, QString path, bool forced,
                                          QString language) override;
    QCoro::Task<void> adminDeleteSubtitle(qint64 subtitleId) override;
    QCoro::Task<Json> adminCreateCollection(QString name, QString note) override;
    QCoro::Task<Json> adminUpdateCollection(qint64 collectionId, Json fields) override;
    QCoro::Task<void> adminSetCollectionItems(qint64 collectionId, QList<qint64> titleIds) override;
    QCoro::Task<void> adminDeleteCollection(qint64 collectionId) override;
    QCoro::Task<Json> adminCreateSchedule(Json fields) override;
    QCoro::Task<Json> adminUpdateSchedule(qint64 entryId, Json fields) override;
    QCoro::Task<void> adminDeleteSchedule(qint64 entryId) override;
    QCoro::Task<models::MediaRequest> adminApproveRequest(qint64 requestId) override;
    QCoro::Task<models::MediaRequest> adminDeclineRequest(qint64 requestId, QString note) override;
    QCoro::Task<models::MediaRequest> adminRetryRequest(qint64 requestId) override;
    QCoro::Task<Json> adminSettings() override;
    QCoro::Task<Json> adminPutSettings(Json changes) override;
    QCoro::Task<Json> adminMetrics() override;
    QCoro::Task<Json> adminMetricsPreview() override;
    QCoro::Task<Json> adminIntegrations() override;
    QCoro::Task<Json> adminIntegrationOptions(QString integrationId) override;
    QCoro::Task<Json> adminPutIntegration(QString integrationId, Json fields) override;
    QCoro::Task<Json> adminTestIntegration(QString integrationId, Json fields) override;
    QCoro::Task<void> adminDeleteIntegration(QString integrationId) override;
    QCoro::Task<Json> adminRotateWebhook() override;
    QCoro::Task<Json> adminRequestProfiles() override;
    QCoro::Task<Json> adminCreateRequestProfile(Json fields) override;
    QCoro::Task<Json> adminUpdateRequestProfile(qint64 profileId, Json fields) override;
    QCoro::Task<void> adminDeleteRequestProfile(qint64 profileId) override;
    QCoro::Task<Json> adminSmtp() override;
    QCoro::Task<Json> adminPutSmtp(Json fields) override;
    QCoro::Task<Json> adminTestSmtp(Json fields) override;
    QCoro::Task<void> adminDeleteSmtp() override;
    QCoro::Task<Json> adminNotifications() override;
    QCoro::Task<Json> adminLogs(Json filter) override;
    QCoro::Task<QByteArray> adminDownloadLogs(Json filter, QString format) override;
    QCoro::Task<QString> adminSetLogLevel(QString level) override;
    QCoro::Task<Json> adminLogReports() override;
    QCoro::Task<QByteArray> adminLogReportFile(qint64 reportId) override;
    QCoro::Task<void> adminDeleteLogReport(qint64 reportId) override;
    QCoro::Task<Json> adminServerUpdate() override;
    QCoro::Task<Json> adminServerUpdateCheck() override;
    QCoro::Task<Json> adminServerUpdateStart(QString when) override;
    QCoro::Task<Json> adminServerUpdateSchedule(Json schedule) override;
    QCoro::Task<Json> adminCreatePack(models::PackKind kind, QString name) override;
    QCoro::Task<Json> adminRenamePack(QString packId, QString name) override;
    QCoro::Task<void> adminDeletePack(QString packId) override;
    QCoro::Task<Json> adminUploadPackItems(QString packId, QStringList paths,
                                           UploadProgress progress = {}) override;
    QCoro::Task<Json> adminUpdatePackItem(QString packId, qint64 itemId, Json fields) override;
    QCoro::Task<void> adminDeletePackItem(QString packId, qint64 itemId) override;
    QCoro::Task<Json> adminCreateAvatarPack(QString name, QStringList paths,
                                            UploadProgress progress = {}) override;
    QCoro::Task<Json> adminRenameAvatarPack(QString packId, QString name) override;
    QCoro::Task<void> adminDeleteAvatarPack(QString packId) override;
    QCoro::Task<void> adminDeleteAvatar(QString packId, QString avatarId) override;
    QCoro::Task<void> adminPutReactions(QStringList entries) override;
    QCoro::Task<void> putCircleReactions(qint64 circleId, QStringList entries) override;
    // Cleans a log filter into its query: null and empty-text entries go,
    // the rest keep their order and their value written as text.
    static http::QueryItems _logQuery(const Json& filter);
    // ---- end of administration ----------------------------------------------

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
