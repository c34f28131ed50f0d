/*
 * Loads the user's social lists from the server and sends the changes made to them. The four
 * loaders share one pattern: watch the people version, the social capability and the API, give an
 * empty result when social features or the API are absent, otherwise ask and parse. PeopleActions
 * sends a change, turns an ApiException into a sentence and, on success, bumps the people version.
 * The loaders watch that version, so the bump makes the lists load again without the actions
 * knowing which are shown.
 */
#include "services/people_entries.h"

#include "account/api_entries.h"
#include "api/api_exception.h"
#include "api/ombla_api.h"

#include <QPointer>

namespace ombla {

using models::Connection;

namespace {

// The social lists start over at each version bump and capability change;
// none asks the server when it offers no social features.
bool _socialOn(reg::Ref& ref)
{
    // Watched for the dependency alone; the number itself is not used.
    ref.watch(peopleVersionProvider);
    return ref.watch(socialProvider);
}

// Gives a call without an answer the type that _run takes. An exception from the call passes
// through the wait unchanged and reaches _run's handler.
QCoro::Task<Json> _noBody(QCoro::Task<void> call)
{
    co_await std::move(call);
    co_return Json();
}

} // namespace

QCoro::Task<QList<Connection>> loadConnections(reg::Ref ref)
{
    const bool social = _socialOn(ref);
    // Watched before the early return, so a list that came back empty for want of an API loads
    // again once there is one.
    const auto api = ref.watch(apiProvider);
    if (!social || !api)
        co_return QList<Connection>{};
    auto call = api->connections();
    const Json answer = co_await std::move(call);
    co_return models::parseConnections(answer);
}

QHash<qint64, Connection> buildConnectionsById(reg::Ref& ref)
{
    QHash<qint64, Connection> out;
    const auto connections = ref.watch(connectionsProvider);
    // Both tests are needed: a value standing next to an error is not used, and the map is then
    // empty.
    if (connections.value && !connections.hasError()) {
        for (const Connection& c : *connections.value)
            out.insert(c.user.id, c);
    }
    return out;
}

QCoro::Task<models::ConnectionRequests> loadConnectionRequests(reg::Ref ref)
{
    const bool social = _socialOn(ref);
    const auto api = ref.watch(apiProvider);
    if (!social || !api)
        co_return models::ConnectionRequests{};
    auto call = api->connectionRequests();
    const Json answer = co_await std::move(call);
    co_return models::ConnectionRequests::fromJson(answer);
}

QCoro::Task<QList<models::BlockedPerson>> loadBlocks(reg::Ref ref)
{
    const bool social = _socialOn(ref);
    const auto api = ref.watch(apiProvider);
    if (!social || !api)
        co_return QList<models::BlockedPerson>{};
    auto call = api->blocks();
    const Json answer = co_await std::move(call);
    co_return models::parseBlocks(answer);
}

QCoro::Task<MyInvites> loadMyInvites(reg::Ref ref)
{
    const bool social = _socialOn(ref);
    const auto api = ref.watch(apiProvider);
    if (!social || !api)
        co_return MyInvites{};
    auto call = api->myInvites();
    const Json answer = co_await std::move(call);
    MyInvites out;
    out.invites = models::parseInvites(answer);
    const Json& policy = json::member(answer, "policy");
    // A text is taken as it is and any other value except null as its JSON form, so true becomes
    // "true" and 3 becomes "3". With null, the default from MyInvites stays.
    if (policy.is_string())
        out.policy = QString::fromStdString(policy.get<std::string>());
    else if (!policy.is_null())
        out.policy = QString::fromStdString(policy.dump());
    co_return out;
}

QString friendlyPeopleError(const ApiException& e)
{
    // An exception without a status means no HTTP answer came back, so it is reported as being
    // offline. This must come before the switch, which reads the status.
    if (!e.status())
        return kSocialOffline;
    switch (*e.status()) {
    case 400:
    case 403:
    case 409:
    case 429:
        return e.message();
    // Other codes, such as 404 or 500, get a general sentence in place of the server's message.
    default:
        return QStringLiteral("Couldn't do that. Please try again.");
    }
}

void PeopleActions::_bump()
{
    ref().registry().holder(peopleVersionProvider).bump();
}

// The common path for actions whose answer body is not needed: no value means success, a text is
// the error to show. Only ApiException is turned into text; any other exception goes on to the
// caller.
QCoro::Task<std::optional<QString>> PeopleActions::_run(QCoro::Task<Json> call)
{
    // The object may be deleted while the call is in flight, and the guarded pointer then becomes
    // null, so it is tested before members are used again.
    QPointer<PeopleActions> self(this);
    try {
        co_await std::move(call);
    } catch (const ApiException& e) {
        co_return friendlyPeopleError(e);
    }
    // A failed call has already returned, so only a success refetches the lists. When the object
    // is gone or unmounted the bump is skipped, but the caller still gets its result.
    if (self && self->mounted())
        self->_bump();
    co_return std::nullopt;
}

// Does its own waiting instead of using _run, because _run discards the answer and the server's
// message is wanted here. On failure the first half of the pair is set; on success it is empty.
QCoro::Task<PeopleActions::Reply> PeopleActions::request(QString username)
{
    QPointer<PeopleActions> self(this);
    Json answer;
    try {
        auto call = ref().read(apiProvider)->sendConnectionRequest(username.trimmed());
        answer = co_await std::move(call);
    } catch (const ApiException& e) {
        co_return Reply{friendlyPeopleError(e), std::nullopt};
    }
    if (self && self->mounted())
        self->_bump();
    // The message is optional: if it is missing or not a text, both halves are empty, which still
    // means success.
    const Json& message = json::member(answer, "message");
    co_return Reply{std::nullopt,
                    message.is_string()
                        ? std::optional<QString>(QString::fromStdString(message.get<std::string>()))
                        : std::nullopt};
}

QCoro::Task<std::optional<QString>> PeopleActions::answer(qint64 requestId, bool accept)
{
    // The API is read, not watched, because an action needs it once and must not rebuild this
    // holder when it changes.
    auto running = _run(ref().read(apiProvider)->answerConnectionRequest(requestId, accept));
    co_return co_await std::move(running);
}

QCoro::Task<std::optional<QString>> PeopleActions::cancel(qint64 requestId)
{
    auto running = _run(_noBody(ref().read(apiProvider)->cancelConnectionRequest(requestId)));
    co_return co_await std::move(running);
}

// Follows the same steps as request(), since the created invite has to be read from the answer.
// The name is trimmed before it is sent.
QCoro::Task<PeopleActions::Made> PeopleActions::invite(QString displayName, bool shareHost)
{
    QPointer<PeopleActions> self(this);
    Json answer;
    try {
        auto call = ref().read(apiProvider)->createMemberInvite(displayName.trimmed(), shareHost);
        answer = co_await std::move(call);
    } catch (const ApiException& e) {
        co_return Made{friendlyPeopleError(e), std::nullopt};
    }
    if (self && self->mounted())
        self->_bump();
    co_return Made{std::nullopt, models::Invite::fromJson(answer)};
}

QCoro::Task<std::optional<QString>> PeopleActions::deleteInvite(qint64 inviteId)
{
    auto running = _run(_noBody(ref().read(apiProvider)->deleteMyInvite(inviteId)));
    co_return co_await std::move(running);
}

QCoro::Task<std::optional<QString>> PeopleActions::setBlocked(qint64 userId, bool blocked)
{
    auto running = _run(_noBody(ref().read(apiProvider)->setBlocked(userId, blocked)));
    co_return co_await std::move(running);
}

QCoro::Task<std::optional<QString>>
PeopleActions::setLabel(qint64 userId, std::optional<models::RelationshipLabel> label)
{
    // Without a label both stay unset and are passed on that way, so one call serves both cases.
    std::optional<QString> kind;
    std::optional<QString> word;
    if (label) {
        kind = label->kind;
        word = label->word;
    }
    auto running = _run(ref().read(apiProvider)->setLabel(userId, kind, word));
    co_return co_await std::move(running);
}

QCoro::Task<std::optional<QString>> PeopleActions::setPartner(qint64 userId, bool partner)
{
    auto running = _run(ref().read(apiProvider)->setPartner(userId, partner));
    co_return co_await std::move(running);
}

QCoro::Task<std::optional<QString>> PeopleActions::setFollowing(qint64 userId, bool following)
{
    auto running = _run(_noBody(ref().read(apiProvider)->setFollowing(userId, following)));
    co_return co_await std::move(running);
}

QCoro::Task<std::optional<QString>> PeopleActions::introduce(qint64 userIdA, qint64 userIdB)
{
    auto running = _run(_noBody(ref().read(apiProvider)->introduce(userIdA, userIdB)));
    co_return co_await std::move(running);
}

QCoro::Task<std::optional<QString>> PeopleActions::disconnect(qint64 userId)
{
    auto running = _run(_noBody(ref().read(apiProvider)->disconnect(userId)));
    co_return co_await std::move(running);
}

} // namespace ombla

namespace ombla {

const reg::AsyncProvider<QList<models::Connection>>
    connectionsProvider("connectionsProvider", loadConnections, reg::Lifetime::AutoDispose);

const reg::ValueProvider<QHash<qint64, models::Connection>>
    connectionsByIdProvider("connectionsByIdProvider", buildConnectionsById);

const reg::AsyncProvider<models::ConnectionRequests>
    connectionRequestsProvider("connectionRequestsProvider", loadConnectionRequests,
                               reg::Lifetime::AutoDispose);

// Counts from the entry that already holds the requests, so it sends no call of its own and
// follows each reload. Two incoming requests give 2, whatever else the answer holds.
const reg::ValueProvider<int>
    incomingRequestCountProvider("incomingRequestCountProvider", [](reg::Ref& ref) {
        const auto requests = ref.watch(connectionRequestsProvider);
        return requests.value ? static_cast<int>(requests.value->incoming.size()) : 0;
    });

const reg::AsyncProvider<QList<models::BlockedPerson>> blocksProvider("blocksProvider", loadBlocks,
                                                                      reg::Lifetime::AutoDispose);

const reg::AsyncProvider<MyInvites> myInvitesProvider("myInvitesProvider", loadMyInvites,
                                                      reg::Lifetime::AutoDispose);

const reg::StateProvider<PeopleActions> peopleActionsProvider("peopleActionsProvider");

} // namespace ombla

#include "moc_people_entries.cpp"
