#pragma once

// The small server client of TV mode, the remote control and couch
// watching, beside the app's own API client: remote-control calls, couch
// calls, and every call a TV makes for a couch profile other than the
// active one, with that profile's own token and without touching the
// active sign-in.

#include "api/http_client.h"
#include "api/models/date_models.h"
#include "api/models/together_models.h"
#include "core/json.h"
#include "registry/async_value.h"
#include "registry/registry.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// One pairing between a TV and a remote, seen from the device that asked.
struct RemotePairing
{
    Q_GADGET
    Q_PROPERTY(qint64 pairingId MEMBER pairingId)
    Q_PROPERTY(qint64 deviceId MEMBER deviceId)
    Q_PROPERTY(QString name MEMBER name)
    Q_PROPERTY(bool online MEMBER online)
    Q_PROPERTY(QVariant pairedBy READ qmlPairedBy)
public:
    qint64 pairingId = 0;
    qint64 deviceId = 0;
    QString name = QStringLiteral("Ombla");
    bool online = false;
    std::optional<QString> pairedBy;

    // A member of the wrong JSON type throws: a pairing read from a
    // damaged answer would point commands at the wrong device.
    static RemotePairing fromJson(const Json& object);
    QVariant qmlPairedBy() const { return pairedBy ? QVariant(*pairedBy) : QVariant(); }
    bool operator==(const RemotePairing&) const = default;
};

struct RemotePairings
{
    Q_GADGET
    Q_PROPERTY(QList<ombla::RemotePairing> tvs MEMBER tvs)
    Q_PROPERTY(QList<ombla::RemotePairing> remotes MEMBER remotes)
public:
    QList<RemotePairing> tvs;     // the TVs this device may control
    QList<RemotePairing> remotes; // the devices paired as remotes of this one

    static RemotePairings fromJson(const Json& body);
    bool operator==(const RemotePairings&) const = default;
};

// The open invitations of one couch profile.
struct TvInvites
{
    QList<models::TogetherSession> together;
    QList<models::MovieDate> dates;
    bool isEmpty() const { return together.isEmpty() && dates.isEmpty(); }
    bool operator==(const TvInvites&) const = default;
};

struct RemoteCode
{
    QString code;
    QDateTime expiresAt;
};

// A relay's answer: delivered unless it says "delivered": false (no body
// and no member count as delivered).
bool deliveredIn(const Json& answer);

class TvApi
{
public:
    // shared: the app's client (its base, bearer and 401/426 handling);
    // homeAddress: the server_url preference, asked at every profile call,
    // never a trip's route; appString: the x-ombla-app of profile calls.
    TvApi(std::shared_ptr<http::HttpClient> shared, std::function<QString()> homeAddress,
          QString appString);
    virtual ~TvApi() = default;

    static constexpr qint64 kCodeLifetimeS = 600;

    // The sign-in answer as an object (empty when it is not one).
    virtual QCoro::Task<Json> signIn(QString username, QString password, Json device);
    virtual QCoro::Task<void> signOut(QString token);
    // False only when the answer says "delivered": false.
    virtual QCoro::Task<bool> remoteCommand(qint64 tvId, Json command);
    virtual QCoro::Task<RemotePairings> remotePairings();
    virtual QCoro::Task<RemotePairing> remotePair(QString code);
    virtual QCoro::Task<void> removePairing(qint64 pairingId);
    virtual QCoro::Task<RemoteCode> remoteCode();
    virtual QCoro::Task<void> remoteState(Json state);
    virtual QCoro::Task<void> postCouch(Json report);
    virtual QCoro::Task<void> postWatchHistoryAs(QString token, Json entry);
    virtual QCoro::Task<void> putWatchStateAs(QString token, qint64 mediaFileId, double positionS,
                                              double durationS, bool completed);
    virtual QCoro::Task<TvInvites> invitesAs(QString token);
    virtual QCoro::Task<models::TogetherSession> setCouch(QString sessionId, QList<qint64> userIds);
    virtual QCoro::Task<QList<models::MovieDate>> datesAs(QString token);

    // A fresh client for one call made for a couch profile: the home
    // address, the profile's token (none or empty: no authorization) and
    // no 401 or 426 handling, so such an answer only fails the call.
    std::shared_ptr<http::HttpClient> _as(std::optional<QString> token) const;

    // The pairing-code answer's reader: `now` is when the answer came.
    static RemoteCode readCode(const Json& body, const QDateTime& now);

private:
    std::shared_ptr<http::HttpClient> m_shared;
    std::function<QString()> m_home;
    QString m_app;
    QString m_userAgent;
};

// The TV API over the app's client; built again when that client is.
std::shared_ptr<TvApi> buildTvApi(reg::Ref& ref);
extern const reg::ValueProvider<std::shared_ptr<TvApi>> tvApiProvider;

// The server offers the remote control ("remote.v1").
bool buildRemoteSupported(reg::Ref& ref);
extern const reg::ValueProvider<bool> remoteSupportedProvider;

// The pairings of this device. It follows the sign-in token only (a
// sign-in, a sign-out, a profile switch), the remote's support and the
// API; with the remote unsupported it is empty without a request. A
// reload or a failure keeps the last value for readers (remotePairingsOf).
QCoro::Task<RemotePairings> loadRemotePairings(reg::Ref ref);
extern const reg::AsyncProvider<RemotePairings> remotePairingsProvider;

// What readers count: the latest value, two empty lists before any.
RemotePairings remotePairingsOf(const reg::AsyncValue<RemotePairings>& value);

} // namespace ombla
