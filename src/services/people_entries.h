#pragma once

// The social graph of the signed-in user: connections, requests, blocks
// and member invites (asked of the server only when it offers the social
// features, and fetched again at every people version bump), and the one
// object through which views change them.

#include "api/models/connection_models.h"
#include "api/models/role_models.h"
#include "registry/registry.h"
#include "services/people_list.h"
#include "services/server_caps.h"

#include <QHash>
#include <QList>
#include <QString>

#include <optional>
#include <utility>

#include <qcoro/qcorotask.h>

namespace ombla {

class ApiException;

QCoro::Task<QList<models::Connection>> loadConnections(reg::Ref ref);
extern const reg::AsyncProvider<QList<models::Connection>> connectionsProvider;

// The loaded connections by the other person's id (a later entry wins);
// empty while they load or failed.
QHash<qint64, models::Connection> buildConnectionsById(reg::Ref& ref);
extern const reg::ValueProvider<QHash<qint64, models::Connection>> connectionsByIdProvider;

QCoro::Task<models::ConnectionRequests> loadConnectionRequests(reg::Ref ref);
extern const reg::AsyncProvider<models::ConnectionRequests> connectionRequestsProvider;

// Incoming requests; 0 while they load or failed.
extern const reg::ValueProvider<int> incomingRequestCountProvider;

QCoro::Task<QList<models::BlockedPerson>> loadBlocks(reg::Ref ref);
extern const reg::AsyncProvider<QList<models::BlockedPerson>> blocksProvider;

// The user's member invites and the server's invite policy ("off" when
// it names none).
struct MyInvites
{
    Q_GADGET
    Q_PROPERTY(QList<ombla::models::Invite> invites MEMBER invites)
    Q_PROPERTY(QString policy MEMBER policy)
public:
    QList<models::Invite> invites;
    QString policy = QStringLiteral("off");
    bool operator==(const MyInvites&) const = default;
};

QCoro::Task<MyInvites> loadMyInvites(reg::Ref ref);
extern const reg::AsyncProvider<MyInvites> myInvitesProvider;

// The sentence of a failed social action: offline, the server's own words
// for 400, 403, 409 and 429, else "Couldn't do that. ...".
QString friendlyPeopleError(const ApiException& e);

// Every change of the social graph goes through here. Each operation
// answers by value and never throws for a failed request; a success bumps
// the people version so that every social list shown refetches.
class PeopleActions : public reg::StateHolder<int>
{
    Q_OBJECT
public:
    using Reply = std::pair<std::optional<QString>, std::optional<QString>>;
    using Made = std::pair<std::optional<QString>, std::optional<models::Invite>>;

    int build(reg::Ref&) override { return 0; }

    // (error, the server's message)
    QCoro::Task<Reply> request(QString username);
    QCoro::Task<std::optional<QString>> answer(qint64 requestId, bool accept);
    QCoro::Task<std::optional<QString>> cancel(qint64 requestId);
    QCoro::Task<Made> invite(QString displayName, bool shareHost);
    QCoro::Task<std::optional<QString>> deleteInvite(qint64 inviteId);
    QCoro::Task<std::optional<QString>> setBlocked(qint64 userId, bool blocked);
    QCoro::Task<std::optional<QString>> setLabel(qint64 userId,
                                                 std::optional<models::RelationshipLabel> label);
    QCoro::Task<std::optional<QString>> setPartner(qint64 userId, bool partner);
    QCoro::Task<std::optional<QString>> setFollowing(qint64 userId, bool following);
    QCoro::Task<std::optional<QString>> introduce(qint64 userIdA, qint64 userIdB);
    QCoro::Task<std::optional<QString>> disconnect(qint64 userId);

private:
    QCoro::Task<std::optional<QString>> _run(QCoro::Task<Json> call);
    void _bump();
};
extern const reg::StateProvider<PeopleActions> peopleActionsProvider;

} // namespace ombla
