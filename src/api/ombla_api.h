#pragma once

#include "api/api_exception.h"
#include "api/http_client.h"
#include "api/models/chat_models.h"
#include "api/models/circle_models.h"
#include "api/models/date_models.h"
#include "api/models/fun_models.h"
#include "api/models/game_models.h"
#include "api/models/import_models.h"
#include "api/models/pack_models.h"
#include "api/models/people_models.h"
#include "api/models/request_models.h"
#include "api/models/role_models.h"
#include "api/models/title_models.h"
#include "api/models/together_models.h"
#include "api/models/user_models.h"
#include "core/json.h"

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <functional>
#include <memory>
#include <optional>
#include <type_traits>
#include <vector>

#include <qcoro/qcorotask.h>

namespace ombla {

// Upload progress of a whole form: bytes sent so far, bytes in the body.
using UploadProgress = std::function<void(qint64 sent, qint64 total)>;

// The filters and page of a list of titles.
struct TitlesQuery
{
    // Sent whenever given, an empty text too.
    std::optional<QString> kind;
    // Both left out when empty.
    std::optional<QString> genre;
    std::optional<QString> q;
    QString sort = QStringLiteral("added");
    QString order = QStringLiteral("desc");
    qint64 page = 1;
    qint64 pageSize = 60;
};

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
    // cancelling it ends the request. 45 s without the head or a piece of
    // the body ends it too.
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

    // ==== catalog =============================================================
    // Most answers are handed back as the answer object, for the caller's
    // own reader.

    virtual QCoro::Task<Json> titles(TitlesQuery query = {}) = 0;
    virtual QCoro::Task<Json> title(qint64 titleId) = 0;
    virtual QCoro::Task<Json> titleLetters(std::optional<QString> genre, QString kind) = 0;
    virtual QCoro::Task<Json> search(QString text) = 0;
    virtual QCoro::Task<Json> media(qint64 mediaFileId) = 0;
    // Results pair with the files by key, not by position.
    virtual QCoro::Task<QList<models::MatchResult>> mediaMatch(QList<models::MatchFile> files) = 0;
    virtual QCoro::Task<Json> genres() = 0;
    virtual QCoro::Task<Json> collections() = 0;
    virtual QCoro::Task<Json> home(std::optional<models::GroupScope> scope) = 0;
    virtual QCoro::Task<Json> schedule() = 0;
    // Plans a movie date for a schedule entry. The start time goes out in
    // UTC; the release time is a local wall-clock time ("20:30").
    virtual QCoro::Task<Json> planFromSchedule(qint64 scheduleId,
                                               std::optional<QList<qint64>> guestIds,
                                               QList<qint64> moreTitleIds,
                                               std::optional<QTime> releaseTime, bool request,
                                               std::optional<QDateTime> startsAt) = 0;
    virtual QCoro::Task<Json> recap(qint64 year, std::optional<models::GroupScope> scope) = 0;
    virtual QCoro::Task<Json> recapYears() = 0;
    virtual QCoro::Task<Json> keepsakes(qint64 year) = 0;
    virtual QCoro::Task<QList<models::TmdbResult>> tmdbSearch(QString text,
                                                              std::optional<QString> kind) = 0;
    virtual QCoro::Task<models::TmdbDetail> tmdbDetail(QString kind, qint64 tmdbId) = 0;
    virtual QCoro::Task<QList<models::SubtitleSearchResult>> subtitleSearch(qint64 mediaFileId,
                                                                            QString language) = 0;
    virtual QCoro::Task<models::Subtitle> subtitleFetch(qint64 mediaFileId, QString providerId,
                                                        QString language) = 0;

    // ==== watch state, shared list, reactions, packs, requests, fun ===========

    virtual QCoro::Task<QList<models::WatchState>> watchStates() = 0;
    virtual QCoro::Task<models::WatchState> putWatchState(qint64 mediaFileId, bool completed,
                                                          double durationS, double positionS) = 0;
    // The entry the watch store built, sent as it is.
    virtual QCoro::Task<void> postWatchHistory(Json entry) = 0;
    virtual QCoro::Task<Json> watchlist(std::optional<models::GroupScope> scope) = 0;
    virtual QCoro::Task<void> watchlistAdd(qint64 titleId) = 0;
    virtual QCoro::Task<void> watchlistRemove(qint64 titleId) = 0;
    // from: whose earlier reactions to replay (the user's privacy setting).
    virtual QCoro::Task<Json> reactions(qint64 titleId, std::optional<qint64> episodeId,
                                        std::optional<QString> from) = 0;
    virtual QCoro::Task<Json> reactionSummary(std::optional<qint64> titleId) = 0;
    virtual QCoro::Task<models::Reaction> postReaction(QString emoji,
                                                       std::optional<qint64> episodeId,
                                                       std::optional<QString> sessionId,
                                                       qint64 titleId, double positionS) = 0;
    // All of the user's reactions, or those on one title; how many went.
    virtual QCoro::Task<qint64> clearMyReactions(std::optional<qint64> titleId) = 0;
    virtual QCoro::Task<void> setReactionsHidden(qint64 titleId, bool hidden) = 0;
    virtual QCoro::Task<Json> packs(std::optional<qint64> circleId = std::nullopt) = 0;
    virtual QCoro::Task<Json> avatarPacks() = 0;
    virtual QCoro::Task<QList<models::MediaRequest>> requests() = 0;
    // Fails with RequestConflict when the title is already asked for.
    virtual QCoro::Task<models::MediaRequest> createRequest(models::RequestDraft draft) = 0;
    virtual QCoro::Task<void> cancelRequest(qint64 requestId) = 0;
    virtual QCoro::Task<models::RatingsView> ratings(qint64 titleId) = 0;
    // The note is trimmed and left out when nothing remains.
    virtual QCoro::Task<models::RatingsView> rate(qint64 titleId, QString note, double stars) = 0;
    // A person to watch with wins over the circle.
    virtual QCoro::Task<Json> tonight(std::optional<qint64> circleId, std::optional<QString> kind,
                                      std::optional<models::Mood> mood,
                                      std::optional<qint64> withUserId) = 0;
    virtual QCoro::Task<Json> catchup(std::optional<models::GroupScope> scope) = 0;
    virtual QCoro::Task<Json> feed() = 0;
    virtual QCoro::Task<Json> streak(std::optional<models::GroupScope> scope) = 0;
    virtual QCoro::Task<Json> badges(std::optional<models::GroupScope> scope) = 0;

    // ==== watch-together sessions =============================================

    virtual QCoro::Task<models::TogetherSession> togetherCreate(std::optional<qint64> circleId,
                                                                std::optional<qint64> episodeId,
                                                                QList<qint64> inviteUserIds,
                                                                qint64 titleId) = 0;
    // None when the user is in no session.
    virtual QCoro::Task<std::optional<models::TogetherSession>> togetherCurrent() = 0;
    virtual QCoro::Task<models::TogetherSession> togetherJoin(QString sessionId) = 0;
    virtual QCoro::Task<models::TogetherSession> togetherDecline(QString sessionId) = 0;
    virtual QCoro::Task<models::TogetherSession> togetherLeave(QString sessionId) = 0;
    virtual QCoro::Task<models::TogetherSession> togetherReady(QString sessionId, bool hasFile,
                                                               bool ready) = 0;
    virtual QCoro::Task<models::TogetherSession> togetherHeartbeat(QString sessionId) = 0;
    virtual QCoro::Task<models::TogetherSession> togetherSettings(QString sessionId,
                                                                  Json settings) = 0;
    // The caller reads `strangers`: pairs of people who are not connected.
    virtual QCoro::Task<Json> checkTogether(QList<qint64> userIds) = 0;
    // Fails with ControlVoted when the group votes on the command instead.
    virtual QCoro::Task<models::TogetherSession> togetherControl(QString sessionId, QString action,
                                                                 double positionS) = 0;
    virtual QCoro::Task<std::optional<models::ControlVote>>
    togetherVote(QString sessionId, QString voteId, bool yes) = 0;
    virtual QCoro::Task<void> togetherPosition(QString sessionId, double positionS) = 0;
    virtual QCoro::Task<void> togetherPresence(QString sessionId, bool away) = 0;
    virtual QCoro::Task<models::TogetherSession> togetherNext(QString sessionId, qint64 episodeId,
                                                              qint64 fromEpisodeId) = 0;
    virtual QCoro::Task<models::TogetherSession> togetherIntermission(QString sessionId,
                                                                      qint64 minutes) = 0;
    virtual QCoro::Task<models::TogetherSession> togetherBack(QString sessionId) = 0;
    virtual QCoro::Task<models::TogetherSession>
    togetherFinale(QString sessionId, QString action, std::optional<double> positionS) = 0;
    virtual QCoro::Task<models::SessionRequest> togetherRequestRewind(QString sessionId,
                                                                      qint64 seconds) = 0;
    virtual QCoro::Task<models::SessionRequest> togetherProposeSwitch(QString sessionId,
                                                                      qint64 titleId) = 0;
    virtual QCoro::Task<void> togetherAnswer(QString sessionId, QString requestId, bool accept) = 0;
    virtual QCoro::Task<void> togetherTyping(QString sessionId) = 0;
    virtual QCoro::Task<QList<models::ChatMessage>> togetherChatHistory(QString sessionId) = 0;
    virtual QCoro::Task<models::ChatMessage> togetherChatSend(QString sessionId, QString text) = 0;
    virtual QCoro::Task<models::PredictionsView> togetherPredictions(QString sessionId) = 0;
    // The next three read the predictions from their answer, or fetch them
    // when the answer carries none.
    virtual QCoro::Task<models::PredictionsView> togetherPredict(QString sessionId,
                                                                 QString text) = 0;
    virtual QCoro::Task<models::PredictionsView> togetherRevealPredictions(QString sessionId) = 0;
    virtual QCoro::Task<models::PredictionsView>
    togetherVerdict(QString sessionId, QString predictionId, models::Verdict verdict) = 0;
    // An item id that reads as an integer goes out as a number.
    virtual QCoro::Task<Json> togetherSound(QString sessionId, QString itemId) = 0;
    virtual QCoro::Task<Json> togetherBigReaction(QString sessionId, QString kind) = 0;
    // The note goes out as given, spaces and all.
    virtual QCoro::Task<Json> togetherRate(QString sessionId, std::optional<QString> note,
                                           double stars) = 0;
    virtual QCoro::Task<void> togetherGuessYear(QString sessionId, qint64 year) = 0;

    // ==== people, connections, circles, invites, dates ========================

    virtual QCoro::Task<Json> people(std::optional<qint64> circleId) = 0;
    virtual QCoro::Task<Json> searchPeople(QString text) = 0;
    virtual QCoro::Task<Json> connections() = 0;
    virtual QCoro::Task<Json> connectionRequests() = 0;
    virtual QCoro::Task<Json> sendConnectionRequest(QString username) = 0;
    virtual QCoro::Task<Json> answerConnectionRequest(qint64 requestId, bool accept) = 0;
    virtual QCoro::Task<void> cancelConnectionRequest(qint64 requestId) = 0;
    virtual QCoro::Task<void> disconnect(qint64 connectionId) = 0;
    virtual QCoro::Task<void> introduce(qint64 userA, qint64 userB) = 0;
    // No kind removes the label, whatever the word.
    virtual QCoro::Task<Json> setLabel(qint64 connectionId, std::optional<QString> kind,
                                       std::optional<QString> word) = 0;
    virtual QCoro::Task<Json> setPartner(qint64 connectionId, bool on) = 0;
    virtual QCoro::Task<void> setFollowing(qint64 userId, bool on) = 0;
    virtual QCoro::Task<void> setBlocked(qint64 userId, bool on) = 0;
    virtual QCoro::Task<Json> blocks() = 0;
    virtual QCoro::Task<Json> myInvites() = 0;
    virtual QCoro::Task<Json> createMemberInvite(QString displayName, bool shareHost) = 0;
    virtual QCoro::Task<void> deleteMyInvite(qint64 inviteId) = 0;
    virtual QCoro::Task<Json> circles() = 0;
    // All four keys always go out; a missing colour or emoji as null.
    virtual QCoro::Task<Json> createCircle(std::optional<QString> color,
                                           std::optional<QString> emoji, QList<qint64> memberIds,
                                           QString name) = 0;
    virtual QCoro::Task<Json> updateCircle(qint64 circleId, Json fields) = 0;
    virtual QCoro::Task<void> deleteCircle(qint64 circleId) = 0;
    virtual QCoro::Task<void> leaveCircle(qint64 circleId) = 0;
    virtual QCoro::Task<Json> acceptCircle(qint64 circleId) = 0;
    virtual QCoro::Task<void> declineCircle(qint64 circleId) = 0;
    virtual QCoro::Task<Json> addCircleMembers(qint64 circleId, QList<qint64> userIds) = 0;
    virtual QCoro::Task<void> removeCircleMember(qint64 circleId, qint64 userId) = 0;
    virtual QCoro::Task<QList<models::MovieDate>> dates(std::optional<qint64> circleId) = 0;
    // The note is trimmed and left out when nothing remains.
    virtual QCoro::Task<models::MovieDate> createDate(std::optional<qint64> circleId,
                                                      std::optional<qint64> episodeId,
                                                      std::optional<QList<qint64>> guestIds,
                                                      QString note, QDateTime startsAt,
                                                      qint64 titleId) = 0;
    // items: the line-up, in order, as the caller built it.
    virtual QCoro::Task<Json> createNight(std::optional<qint64> circleId,
                                          std::optional<QList<qint64>> guestIds, Json items,
                                          QString note, QDateTime startsAt) = 0;
    virtual QCoro::Task<models::MovieDate> updateDate(qint64 dateId, Json items) = 0;
    virtual QCoro::Task<models::MovieDate> startNextInLineup(qint64 dateId) = 0;
    // "yes" or "no".
    virtual QCoro::Task<void> respondDate(qint64 dateId, QString response) = 0;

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

    // ---- code sign-in and remote pairing ---------------------------------------
    // Asks for a code this new device shows; {"code", "link_id", "secret"}.
    virtual QCoro::Task<Json> linkStart(Json device) = 0;
    // The sign-in answer once the code was approved (status 200 with a
    // token); none for any other successful answer.
    virtual QCoro::Task<std::optional<Json>> linkPoll(QString linkId, QString secret) = 0;
    // What the server knows of the device behind a code.
    virtual QCoro::Task<Json> linkLookup(QString code) = 0;
    virtual QCoro::Task<void> linkApprove(QString code) = 0;
    // Pairs this device as a remote control of the TV showing the code.
    virtual QCoro::Task<Json> remotePair(QString code) = 0;
    // ---- end of code sign-in and remote pairing --------------------------------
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
    // ---- end of account -------------------------------------------------------

    // ==== catalog =============================================================
    QCoro::Task<Json> titles(TitlesQuery query = {}) override;
    QCoro::Task<Json> title(qint64 titleId) override;
    QCoro::Task<Json> titleLetters(std::optional<QString> genre, QString kind) override;
    QCoro::Task<Json> search(QString text) override;
    QCoro::Task<Json> media(qint64 mediaFileId) override;
    QCoro::Task<QList<models::MatchResult>> mediaMatch(QList<models::MatchFile> files) override;
    QCoro::Task<Json> genres() override;
    QCoro::Task<Json> collections() override;
    QCoro::Task<Json> home(std::optional<models::GroupScope> scope) override;
    QCoro::Task<Json> schedule() override;
    QCoro::Task<Json> planFromSchedule(qint64 scheduleId, std::optional<QList<qint64>> guestIds,
                                       QList<qint64> moreTitleIds, std::optional<QTime> releaseTime,
                                       bool request, std::optional<QDateTime> startsAt) override;
    QCoro::Task<Json> recap(qint64 year, std::optional<models::GroupScope> scope) override;
    QCoro::Task<Json> recapYears() override;
    QCoro::Task<Json> keepsakes(qint64 year) override;
    QCoro::Task<QList<models::TmdbResult>> tmdbSearch(QString text,
                                                      std::optional<QString> kind) override;
    QCoro::Task<models::TmdbDetail> tmdbDetail(QString kind, qint64 tmdbId) override;
    QCoro::Task<QList<models::SubtitleSearchResult>> subtitleSearch(qint64 mediaFileId,
                                                                    QString language) override;
    QCoro::Task<models::Subtitle> subtitleFetch(qint64 mediaFileId, QString providerId,
                                                QString language) override;

    // ==== watch state, shared list, reactions, packs, requests, fun ===========
    QCoro::Task<QList<models::WatchState>> watchStates() override;
    QCoro::Task<models::WatchState> putWatchState(qint64 mediaFileId, bool completed,
                                                  double durationS, double positionS) override;
    QCoro::Task<void> postWatchHistory(Json entry) override;
    QCoro::Task<Json> watchlist(std::optional<models::GroupScope> scope) override;
    QCoro::Task<void> watchlistAdd(qint64 titleId) override;
    QCoro::Task<void> watchlistRemove(qint64 titleId) override;
    QCoro::Task<Json> reactions(qint64 titleId, std::optional<qint64> episodeId,
                                std::optional<QString> from) override;
    QCoro::Task<Json> reactionSummary(std::optional<qint64> titleId) override;
    QCoro::Task<models::Reaction> postReaction(QString emoji, std::optional<qint64> episodeId,
                                               std::optional<QString> sessionId, qint64 titleId,
                                               double positionS) override;
    QCoro::Task<qint64> clearMyReactions(std::optional<qint64> titleId) override;
    QCoro::Task<void> setReactionsHidden(qint64 titleId, bool hidden) override;
    QCoro::Task<Json> packs(std::optional<qint64> circleId = std::nullopt) override;
    QCoro::Task<Json> avatarPacks() override;
    QCoro::Task<QList<models::MediaRequest>> requests() override;
    QCoro::Task<models::MediaRequest> createRequest(models::RequestDraft draft) override;
    QCoro::Task<void> cancelRequest(qint64 requestId) override;
    QCoro::Task<models::RatingsView> ratings(qint64 titleId) override;
    QCoro::Task<models::RatingsView> rate(qint64 titleId, QString note, double stars) override;
    QCoro::Task<Json> tonight(std::optional<qint64> circleId, std::optional<QString> kind,
                              std::optional<models::Mood> mood,
                              std::optional<qint64> withUserId) override;
    QCoro::Task<Json> catchup(std::optional<models::GroupScope> scope) override;
    QCoro::Task<Json> feed() override;
    QCoro::Task<Json> streak(std::optional<models::GroupScope> scope) override;
    QCoro::Task<Json> badges(std::optional<models::GroupScope> scope) override;

    // ==== watch-together sessions =============================================
    QCoro::Task<models::TogetherSession> togetherCreate(std::optional<qint64> circleId,
                                                        std::optional<qint64> episodeId,
                                                        QList<qint64> inviteUserIds,
                                                        qint64 titleId) override;
    QCoro::Task<std::optional<models::TogetherSession>> togetherCurrent() override;
    QCoro::Task<models::TogetherSession> togetherJoin(QString sessionId) override;
    QCoro::Task<models::TogetherSession> togetherDecline(QString sessionId) override;
    QCoro::Task<models::TogetherSession> togetherLeave(QString sessionId) override;
    QCoro::Task<models::TogetherSession> togetherReady(QString sessionId, bool hasFile,
                                                       bool ready) override;
    QCoro::Task<models::TogetherSession> togetherHeartbeat(QString sessionId) override;
    QCoro::Task<models::TogetherSession> togetherSettings(QString sessionId,
                                                          Json settings) override;
    QCoro::Task<Json> checkTogether(QList<qint64> userIds) override;
    QCoro::Task<models::TogetherSession> togetherControl(QString sessionId, QString action,
                                                         double positionS) override;
    QCoro::Task<std::optional<models::ControlVote>> togetherVote(QString sessionId, QString voteId,
                                                                 bool yes) override;
    QCoro::Task<void> togetherPosition(QString sessionId, double positionS) override;
    QCoro::Task<void> togetherPresence(QString sessionId, bool away) override;
    QCoro::Task<models::TogetherSession> togetherNext(QString sessionId, qint64 episodeId,
                                                      qint64 fromEpisodeId) override;
    QCoro::Task<models::TogetherSession> togetherIntermission(QString sessionId,
                                                              qint64 minutes) override;
    QCoro::Task<models::TogetherSession> togetherBack(QString sessionId) override;
    QCoro::Task<models::TogetherSession> togetherFinale(QString sessionId, QString action,
                                                        std::optional<double> positionS) override;
    QCoro::Task<models::SessionRequest> togetherRequestRewind(QString sessionId,
                                                              qint64 seconds) override;
    QCoro::Task<models::SessionRequest> togetherProposeSwitch(QString sessionId,
                                                              qint64 titleId) override;
    QCoro::Task<void> togetherAnswer(QString sessionId, QString requestId, bool accept) override;
    QCoro::Task<void> togetherTyping(QString sessionId) override;
    QCoro::Task<QList<models::ChatMessage>> togetherChatHistory(QString sessionId) override;
    QCoro::Task<models::ChatMessage> togetherChatSend(QString sessionId, QString text) override;
    QCoro::Task<models::PredictionsView> togetherPredictions(QString sessionId) override;
    QCoro::Task<models::PredictionsView> togetherPredict(QString sessionId, QString text) override;
    QCoro::Task<models::PredictionsView> togetherRevealPredictions(QString sessionId) override;
    QCoro::Task<models::PredictionsView> togetherVerdict(QString sessionId, QString predictionId,
                                                         models::Verdict verdict) override;
    QCoro::Task<Json> togetherSound(QString sessionId, QString itemId) override;
    QCoro::Task<Json> togetherBigReaction(QString sessionId, QString kind) override;
    QCoro::Task<Json> togetherRate(QString sessionId, std::optional<QString> note,
                                   double stars) override;
    QCoro::Task<void> togetherGuessYear(QString sessionId, qint64 year) override;

    // ==== people, connections, circles, invites, dates ========================
    QCoro::Task<Json> people(std::optional<qint64> circleId) override;
    QCoro::Task<Json> searchPeople(QString text) override;
    QCoro::Task<Json> connections() override;
    QCoro::Task<Json> connectionRequests() override;
    QCoro::Task<Json> sendConnectionRequest(QString username) override;
    QCoro::Task<Json> answerConnectionRequest(qint64 requestId, bool accept) override;
    QCoro::Task<void> cancelConnectionRequest(qint64 requestId) override;
    QCoro::Task<void> disconnect(qint64 connectionId) override;
    QCoro::Task<void> introduce(qint64 userA, qint64 userB) override;
    QCoro::Task<Json> setLabel(qint64 connectionId, std::optional<QString> kind,
                               std::optional<QString> word) override;
    QCoro::Task<Json> setPartner(qint64 connectionId, bool on) override;
    QCoro::Task<void> setFollowing(qint64 userId, bool on) override;
    QCoro::Task<void> setBlocked(qint64 userId, bool on) override;
    QCoro::Task<Json> blocks() override;
    QCoro::Task<Json> myInvites() override;
    QCoro::Task<Json> createMemberInvite(QString displayName, bool shareHost) override;
    QCoro::Task<void> deleteMyInvite(qint64 inviteId) override;
    QCoro::Task<Json> circles() override;
    QCoro::Task<Json> createCircle(std::optional<QString> color, std::optional<QString> emoji,
                                   QList<qint64> memberIds, QString name) override;
    QCoro::Task<Json> updateCircle(qint64 circleId, Json fields) override;
    QCoro::Task<void> deleteCircle(qint64 circleId) override;
    QCoro::Task<void> leaveCircle(qint64 circleId) override;
    QCoro::Task<Json> acceptCircle(qint64 circleId) override;
    QCoro::Task<void> declineCircle(qint64 circleId) override;
    QCoro::Task<Json> addCircleMembers(qint64 circleId, QList<qint64> userIds) override;
    QCoro::Task<void> removeCircleMember(qint64 circleId, qint64 userId) override;
    QCoro::Task<QList<models::MovieDate>> dates(std::optional<qint64> circleId) override;
    QCoro::Task<models::MovieDate> createDate(std::optional<qint64> circleId,
                                              std::optional<qint64> episodeId,
                                              std::optional<QList<qint64>> guestIds, QString note,
                                              QDateTime startsAt, qint64 titleId) override;
    QCoro::Task<Json> createNight(std::optional<qint64> circleId,
                                  std::optional<QList<qint64>> guestIds, Json items, QString note,
                                  QDateTime startsAt) override;
    QCoro::Task<models::MovieDate> updateDate(qint64 dateId, Json items) override;
    QCoro::Task<models::MovieDate> startNextInLineup(qint64 dateId) override;
    QCoro::Task<void> respondDate(qint64 dateId, QString response) override;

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

    // ---- code sign-in and remote pairing (ombla_api_links.cpp) ----------------
    QCoro::Task<Json> linkStart(Json device) override;
    QCoro::Task<std::optional<Json>> linkPoll(QString linkId, QString secret) override;
    QCoro::Task<Json> linkLookup(QString code) override;
    QCoro::Task<void> linkApprove(QString code) override;
    QCoro::Task<Json> remotePair(QString code) override;
    // ---- end of code sign-in and remote pairing --------------------------------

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
    // An API object made without a client (a test's stand-in) fails the
    // call like an unreachable server instead of crashing.
    if (!client)
        throw std::runtime_error("no HTTP client");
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
