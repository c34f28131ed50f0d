/*
 * Connects the QML people pages to the people rules and to the server. AdminPeople unpacks the
 * QVariants that QML holds, asks the rules and hands back text, maps or lists. AdminPeopleActions
 * starts the writes: an action takes the API, answers refused() when there is none, and otherwise
 * returns a coroutine that calls the server and then invalidates the entries the change touches,
 * so they are read again. The API travels as a shared_ptr and the view as a QPointer, since a call
 * can outlast the view that began it. linkPeople differs in reporting its error as a value.
 */
#include "ui/admin/admin_people_views.h"

#include "account/auth_controller.h"
#include "admin/admin_entries.h"
#include "admin/admin_people_entries.h"
#include "api/admin_error_text.h"
#include "api/models/circle_models.h"
#include "core/scheduler.h"
#include "services/people_list.h"
#include "services/together/reactions_service.h"
#include "ui/admin/admin_kit.h"
#include "ui/admin/admin_people_rules.h"
#include "ui/admin/admin_qml_values.h"
#include "ui/people/people_rules.h"
#include "ui/together/reactions/reaction_controls.h"

#include <QClipboard>
#include <QGuiApplication>

namespace ombla {

using namespace adminqml;
using models::Role;

namespace {

// The role goes to QML as its wire name, the form setRole, createInvite and approveAccess parse
// again; the label is for display.
QVariantList roleChoices(const QList<Role>& roles)
{
    QVariantList out;
    for (Role r : roles)
        out << QVariantMap{{QStringLiteral("role"), models::wireName(r)},
                           {QStringLiteral("label"), models::label(r)}};
    return out;
}

// Whether a view that started a step is still on screen for its next one.
bool shown(const QPointer<QObject>& context)
{
    // The QPointer becomes null when the view is destroyed, so this test has to come before any
    // use of it.
    if (!context)
        return false;
    auto* item = qobject_cast<QQuickItem*>(context.data());
    // An object that isn't a QQuickItem has no visibility to ask about, so being alive is enough.
    return !item || item->isVisible();
}

template <typename Provider> void invalidateEntry(const Provider& provider)
{
    // Without a registry this does nothing, so callers don't have to test for one.
    if (auto* r = registry())
        r->invalidate(provider);
}

// Runs one call of the server that answers nothing the page keeps; the
// API stays alive in the coroutine's frame while the call runs.
template <typename Call> QCoro::Task<void> callOf(std::shared_ptr<OmblaApi> a, Call call)
{
    // The task is a named local, so it lives in this coroutine's frame until the awaited call has
    // finished.
    auto running = call(*a);
    co_await std::move(running);
}

// One call of the server run as a write of the page (busy, its snack bar,
// its error).
template <typename Call>
QCoro::Task<bool> runCall(QPointer<QObject> context, std::shared_ptr<OmblaApi> a, Call call,
                          QString done)
{
    // The lambda is not a coroutine itself: it copies the API and the call into callOf's frame, so
    // the running task doesn't depend on the lambda's captures staying alive. context.data() is
    // null when the view is already gone.
    return runAdmin(
        context.data(), [a, call]() { return callOf(a, call); }, std::move(done));
}

// One change of a person: only the keys named, then the users list again.
QCoro::Task<bool> patchThenRefresh(QPointer<QObject> context, std::shared_ptr<OmblaApi> a,
                                   qint64 id, Json changes, QString done)
{
    // The lambda copies id and changes, because it can run after the QML call that supplied them
    // has returned.
    auto running = runCall(
        context, a, [id, changes](OmblaApi& api) { return api.adminUpdateUser(id, changes); },
        std::move(done));
    const bool ok = co_await std::move(running);
    // Invalidated only once the write has worked, so the new read sees the change; after a failure
    // the list on screen stays as it is.
    if (ok)
        invalidateEntry(adminUsersProvider);
    co_return ok;
}

QCoro::Task<void> refreshMe()
{
    // Reloads the signed-in account through the auth controller; without a registry the task
    // simply completes.
    if (auto* r = registry()) {
        auto refreshing = r->holder(authProvider).refreshMe();
        co_await std::move(refreshing);
    }
}

QCoro::Task<bool> myLabelThenRefresh(QPointer<QObject> context, std::shared_ptr<OmblaApi> a,
                                     std::optional<QString> label)
{
    // One's own label goes through setMyLabel instead of adminUpdateUser, so no user id is needed.
    auto running = runCall(
        context, a, [label](OmblaApi& api) { return api.setMyLabel(label); },
        QStringLiteral("Label saved"));
    const bool ok = co_await std::move(running);
    if (ok) {
        // The label is held in two places, the users list and the signed-in account, so both are
        // refreshed. The list is only marked, while the account is awaited, which means the result
        // reaches QML after the account refresh has ended.
        invalidateEntry(adminUsersProvider);
        co_await refreshMe();
    }
    co_return ok;
}

QCoro::Task<bool> passwordThenRefresh(QPointer<QObject> context, std::shared_ptr<OmblaApi> a,
                                      qint64 id, QString password, QString done, bool fromRequest)
{
    auto running = runCall(
        context, a,
        [id, password](OmblaApi& api) { return api.adminUpdateUser(id, passwordPatch(password)); },
        std::move(done));
    const bool ok = co_await std::move(running);
    // The detail reads the reset requests again whatever came of it; a
    // request's own reset only once it worked.
    if (ok || !fromRequest)
        invalidateEntry(adminPasswordResetsProvider);
    // In sum, a reset from the detail rereads both lists when it works and just the reset requests
    // when it fails; one begun from a request rereads just the requests when it works and nothing
    // when it fails.
    if (ok && !fromRequest)
        invalidateEntry(adminUsersProvider);
    co_return ok;
}

QCoro::Task<bool> deviceThenRefresh(QPointer<QObject> context, std::shared_ptr<OmblaApi> a,
                                    qint64 id, bool purge, QString done)
{
    auto running = runCall(
        context, a, [id, purge](OmblaApi& api) { return api.adminRevokeDevice(id, purge); },
        std::move(done));
    const bool ok = co_await std::move(running);
    // Done after a failure too, since the list on screen may be out of date then, for example when
    // the device was already gone.
    invalidateEntry(adminDevicesProvider);
    co_return ok;
}

QCoro::Task<bool> makeOwnerThenRefresh(QPointer<QObject> context, std::shared_ptr<OmblaApi> a,
                                       qint64 id, QString name)
{
    auto running = runCall(
        context, a, [id](OmblaApi& api) { return api.adminMakeOwner(id); },
        name + QStringLiteral(" is now the owner"));
    const bool ok = co_await std::move(running);
    // A failed transfer leaves both the list and the account untouched here, so the page keeps
    // showing the old owner.
    if (ok) {
        invalidateEntry(adminUsersProvider);
        // The acting user's own rights (an admin's now) come with the
        // refreshed account.
        co_await refreshMe();
    }
    co_return ok;
}

// Runs a write and reads the given entries again: only after success, or
// whatever came of it.
template <typename Call>
QCoro::Task<bool> writeThenRead(QPointer<QObject> context, std::shared_ptr<OmblaApi> a, Call call,
                                QString done, std::function<void()> read, bool always)
{
    auto running = runCall(context, std::move(a), std::move(call), std::move(done));
    const bool ok = co_await std::move(running);
    // The test of read matters because calling an empty std::function throws. The read comes after
    // the await, so it can't overtake the write.
    if ((ok || always) && read)
        read();
    co_return ok;
}

void peopleChanged()
{
    // The bump signals whatever watches peopleVersionProvider that links between people changed;
    // the invites are dropped too, because answering one changes that list. It is used as the read
    // step of writeThenRead and is open to QML through changed().
    if (auto* r = registry()) {
        r->holder(peopleVersionProvider).bump();
        r->invalidate(adminInvitesProvider);
    }
}

QCoro::Task<QVariant> linkCall(std::shared_ptr<OmblaApi> a, qint64 first, qint64 second,
                               QString mode)
{
    // Doesn't go through runAdmin, so QML gets the outcome itself: {ok: true}, or {error: text}
    // for any exception. The caller can then show the text where the link was asked for.
    try {
        auto linking = a->adminLinkPeople(first, second, mode);
        co_await std::move(linking);
    } catch (...) {
        // std::current_exception() has to be read inside the handler; after it there is no current
        // exception to word.
        co_return QVariantMap{{QStringLiteral("error"), adminErrorText(std::current_exception())}};
    }
    co_return QVariantMap{{QStringLiteral("ok"), true}};
}

QCoro::Task<void> clearCall(std::shared_ptr<OmblaApi> a, std::optional<qint64> titleId,
                            std::optional<qint64> userId, std::shared_ptr<qint64> deleted)
{
    // The number of cleared reactions leaves through the shared slot, because the task itself
    // returns nothing and runAdmin reports only success or failure.
    auto clearing = a->adminClearReactions(titleId, userId);
    *deleted = co_await std::move(clearing);
}

QCoro::Task<QVariant> clearThenDrop(QPointer<QObject> context, std::shared_ptr<OmblaApi> a,
                                    std::optional<qint64> titleId, std::optional<qint64> userId)
{
    // Shared between this coroutine and clearCall, so the slot exists as long as either of them
    // needs it. It is read only after success.
    auto deleted = std::make_shared<qint64>(0);
    // No success text is passed, since the message needs the count, which is known only when the
    // call has ended.
    auto running = runAdmin(context.data(), [a, titleId, userId, deleted]() {
        return clearCall(a, titleId, userId, deleted);
    });
    const bool ok = co_await std::move(running);
    if (!ok)
        co_return QVariant(false);
    // The cached reactions are dropped even if the view has closed meanwhile, since other views
    // may read the same service; only the message below depends on the view.
    if (auto* r = registry())
        if (const auto service = r->read(reactionsServiceProvider))
            service->dropCache(titleId);
    // Both tests guard the message: the view may have been hidden or destroyed during the wait,
    // and it may have no snack host.
    if (shown(context))
        if (auto* host = AdminSnackHost::of(context))
            host->show(clearedText(*deleted));
    co_return QVariant(true);
}

QCoro::Task<void> createCall(std::shared_ptr<OmblaApi> a, Role role, QString name, bool shareHost,
                             std::shared_ptr<std::optional<models::Invite>> made)
{
    // name is this frame's own copy, so it can be moved from.
    auto creating = a->adminCreateInvite(std::move(name), role, shareHost);
    *made = models::Invite::fromJson(co_await std::move(creating));
}

QCoro::Task<QVariant> createInviteCall(QPointer<QObject> context, std::shared_ptr<OmblaApi> a,
                                       Role role, QString name, bool shareHost)
{
    // Empty until the server's answer has been read, which lets the code below tell "no invite"
    // from an invite.
    auto made = std::make_shared<std::optional<models::Invite>>();
    auto running = runAdmin(context.data(), [a, role, name, shareHost, made]() {
        return createCall(a, role, name, shareHost, made);
    });
    const bool ok = co_await std::move(running);
    // A call that worked but left no invite counts like a failure: QML gets undefined in both
    // cases and needs a single test.
    if (!ok || !*made)
        co_return QVariant();
    // The invites list is read again as well, since the returned invite serves only the dialog
    // that asked for it.
    invalidateEntry(adminInvitesProvider);
    co_return QVariant::fromValue(**made);
}

} // namespace

// ---- AdminPeople -------------------------------------------------------------

QVariantMap AdminPeople::detailRights(const QVariant& permissions, const QString& personRole,
                                      bool isSelf, bool social) const
{
    // value() gives a default-constructed Permissions when the variant holds something else, so
    // undefined from QML is handled like an account with default rights.
    const auto r = personDetailRights(permissions.value<models::Permissions>(),
                                      models::parseRole(personRole), isSelf, social);
    // The keys are the names QML reads, so renaming one here means renaming it there. resetLabel
    // has no field in PersonDetailRights and is added from isSelf.
    return {{QStringLiteral("roleChips"), roleChoices(r.roleChips)},
            {QStringLiteral("note"), r.note},
            {QStringLiteral("label"), r.label},
            {QStringLiteral("city"), r.city},
            {QStringLiteral("requests"), r.requests},
            {QStringLiteral("signOut"), r.signOut},
            {QStringLiteral("connections"), r.connections},
            {QStringLiteral("invitePolicy"), r.invitePolicy},
            {QStringLiteral("removed"), r.removed},
            {QStringLiteral("resetPassword"), r.resetPassword},
            {QStringLiteral("resetLabel"), resetPasswordLabel(isSelf)},
            {QStringLiteral("makeOwner"), r.makeOwner},
            {QStringLiteral("remove"), r.remove}};
}

QVariant AdminPeople::person(const QVariant& users, double userId) const
{
    // Ids come from QML as doubles because JavaScript numbers are; whole numbers up to 2^53
    // convert back exactly. With no match QML gets undefined.
    for (const auto& u : listOf<models::AdminUser>(users))
        if (u.user.id == qint64(userId))
            return QVariant::fromValue(u);
    return {};
}

QVariantList AdminPeople::devices(const QVariant& devices, double userId, bool removed) const
{
    return variantList(
        personDevices(listOf<models::DeviceSummary>(devices), qint64(userId), removed));
}

QString AdminPeople::deviceLine(const QVariant& device) const
{
    // The time is taken at the call, so "seen" ages only when QML asks again.
    return personDeviceLine(device.value<models::DeviceSummary>(), wallNow());
}

bool AdminPeople::canRequest(const QVariant& user) const
{
    // The prefix is needed: inside this method the bare name finds the method itself, not the
    // rule.
    return ombla::canRequest(user.value<models::AdminUser>().requestSettings);
}

bool AdminPeople::autoApprove(const QVariant& user) const
{
    return ombla::autoApprove(user.value<models::AdminUser>().requestSettings);
}

QVariant AdminPeople::invitePolicy(const QVariant& user) const
{
    // Kept in a local because v below refers into its JSON; a temporary would be gone by the next
    // line.
    const auto person = user.value<models::AdminUser>();
    const Json& v = json::member(person.user.raw, "invite_policy");
    // A policy that isn't a string becomes undefined, the same value policyChips gives the "Server
    // default" chip, so that chip matches a person without a policy.
    return v.is_string() ? QVariant(json::qstr(v.get<std::string>())) : QVariant();
}

QVariantList AdminPeople::policyChips() const
{
    QVariantList out;
    // A chip without a value is passed on as undefined, not as empty text, so setInvitePolicy can
    // tell the server's rule from a named one.
    for (const auto& c : invitePolicyChips())
        out << QVariantMap{{QStringLiteral("value"), c.value ? QVariant(*c.value) : QVariant()},
                           {QStringLiteral("label"), c.label},
                           {QStringLiteral("key"), c.keySuffix}};
    return out;
}

bool AdminPeople::passwordAccepted(const QString& password) const
{
    return newPasswordAccepted(password);
}

QVariantList AdminPeople::offeredRoles(bool owner) const
{
    // QML passes only the owner flag, so a Permissions is made up for the rule, with admin set as
    // it would be for someone on this page.
    models::Permissions p;
    p.admin = true;
    p.owner = owner;
    return roleChoices(ombla::offeredRoles(p));
}

QString AdminPeople::seenLine(const QVariant& user) const
{
    return personSeenLine(user.value<models::AdminUser>(), wallNow());
}

QVariantList AdminPeople::circles(const QVariant& user) const
{
    // The temporary user lives until the end of this statement, so the reference into its JSON
    // holds while circlesOf reads it.
    return variantList(
        models::circlesOf(json::member(user.value<models::AdminUser>().user.raw, "circles")));
}

QString AdminPeople::linksLine(const QVariant& links, double userId) const
{
    // The links are a hash keyed by user id. A variant of another type, such as undefined before
    // loading, gives an empty hash.
    const auto map = links.value<QHash<qint64, models::AdminPersonLinks>>();
    const auto it = map.constFind(qint64(userId));
    // Someone missing from the hash gets an empty line instead of "0 connections", which would
    // claim a count nobody sent.
    return it == map.constEnd() ? QString() : personLinksLine(*it);
}

QVariantList AdminPeople::pendingInvites(const QVariant& invites) const
{
    return variantList(adminPendingInvites(listOf<models::Invite>(invites)));
}

QVariantList AdminPeople::invitesToApprove(const QVariant& invites) const
{
    return variantList(ombla::invitesToApprove(listOf<models::Invite>(invites)));
}

QString AdminPeople::inviteCodeLine(const QVariant& invite) const
{
    return ombla::inviteCodeLine(invite.value<models::Invite>());
}

QString AdminPeople::inviteTermsLine(const QVariant& invite) const
{
    return ombla::inviteTermsLine(invite.value<models::Invite>());
}

QString AdminPeople::approvalLine(const QVariant& invite) const
{
    return inviteApprovalLine(invite.value<models::Invite>());
}

QString AdminPeople::approvalQuestion(const QVariant& invite) const
{
    return inviteApprovalQuestion(invite.value<models::Invite>());
}

QString AdminPeople::creatorName(const QVariant& invite) const
{
    const auto i = invite.value<models::Invite>();
    // Empty when the creator isn't known, unlike the approval lines, which put in a filler word.
    return i.createdBy ? personName(*i.createdBy) : QString();
}

QString AdminPeople::accessSubtitle(const QVariant& request) const
{
    return accessRequestSubtitle(request.value<models::AccessRequest>(), wallNow());
}

QString AdminPeople::resetName(const QVariant& request) const
{
    return resetRequestName(request.value<models::ResetRequest>());
}

QString AdminPeople::resetSubtitle(const QVariant& request) const
{
    return resetRequestSubtitle(request.value<models::ResetRequest>(), wallNow());
}

QVariantList AdminPeople::audit(const QVariant& entries) const
{
    return variantList(auditShown(listOf<models::AuditEntry>(entries)));
}

QString AdminPeople::connectionLine(const QVariant& connection) const
{
    return ombla::connectionLine(connection.value<models::AdminConnection>());
}

QString AdminPeople::requestLine(const QVariant& request) const
{
    return connectionRequestLine(request.value<models::AdminConnRequest>());
}

QString AdminPeople::linkName(const QVariant& users, double id) const
{
    return ombla::linkName(listOf<models::AdminUser>(users), qint64(id));
}

QString AdminPeople::reactionsText(const QVariant& counts) const
{
    // A variant without counts becomes none, which the rule shows as "…" instead of as 0.
    return personReactionsText(optionalOf<AdminReactionCounts>(counts));
}

QString AdminPeople::reactionCount(double n) const
{
    return ombla::reactionCount(qint64(n));
}

QString AdminPeople::clearMessage(double count) const
{
    return clearReactionsMessage(qint64(count));
}

QString AdminPeople::countsKey(const QVariant& titleId, const QVariant& userId) const
{
    // Built by ReactionCountsKey itself, so QML doesn't have to repeat how a key is put together.
    // Either id may be absent.
    return ReactionCountsKey{optionalId(titleId), optionalId(userId)}.familyKey();
}

QString AdminPeople::roleExplanation(const QString& role) const
{
    return ombla::roleExplanation(models::parseRole(role));
}

QString AdminPeople::shareTerms(const QVariant& invite) const
{
    return inviteShareTerms(invite.value<models::Invite>());
}

QString AdminPeople::linkOrCode(const QVariant& invite) const
{
    return inviteLink(invite.value<models::Invite>());
}

QString AdminPeople::roleLabel(const QString& role) const
{
    return models::label(models::parseRole(role));
}

// ---- AdminPeopleActions -------------------------------------------------------

QCoro::QmlTask AdminPeopleActions::setRole(QObject* context, double userId, const QString& role,
                                           const QString& name)
{
    // Taken once and handed on by value, so the whole write uses the same client. The other
    // actions follow this pattern.
    auto a = api();
    if (!a)
        return refused();
    // Parsed once and used for both the request and the message, so the two can't name different
    // roles.
    const Role r = models::parseRole(role);
    return asVariant(patchThenRefresh(context, a, qint64(userId), rolePatch(r),
                                      name + QStringLiteral(" is now ") + models::label(r)));
}

QCoro::QmlTask AdminPeopleActions::saveLabel(QObject* context, double userId, const QString& text,
                                             bool isSelf)
{
    auto a = api();
    if (!a)
        return refused();
    // The two ways share one trimming rule: labelValue gives none for blank text and labelPatch
    // gives null, so blank text clears the label either way.
    if (isSelf)
        return asVariant(myLabelThenRefresh(context, a, labelValue(text)));
    return asVariant(patchThenRefresh(context, a, qint64(userId), labelPatch(text),
                                      QStringLiteral("Label saved")));
}

QCoro::QmlTask AdminPeopleActions::saveCity(QObject* context, double userId, const QString& text)
{
    auto a = api();
    if (!a)
        return refused();
    return asVariant(patchThenRefresh(context, a, qint64(userId), cityPatch(text),
                                      QStringLiteral("City saved")));
}

QCoro::QmlTask AdminPeopleActions::setRequestSetting(QObject* context, double userId,
                                                     const QString& key, bool value)
{
    auto a = api();
    if (!a)
        return refused();
    // The empty last argument means no success text for a toggle. The key is passed through
    // unchecked, so QML must use the names that canRequest and autoApprove read.
    return asVariant(
        patchThenRefresh(context, a, qint64(userId), requestSettingsPatch(key, value), {}));
}

QCoro::QmlTask AdminPeopleActions::setInvitePolicy(QObject* context, double userId,
                                                   const QVariant& policy)
{
    auto a = api();
    if (!a)
        return refused();
    // Takes the value of a chip from policyChips; an absent one becomes null in the body.
    return asVariant(patchThenRefresh(context, a, qint64(userId),
                                      invitePolicyPatch(optionalText(policy)),
                                      QStringLiteral("Saved")));
}

QCoro::QmlTask AdminPeopleActions::resetPassword(QObject* context, double userId,
                                                 const QString& password, const QString& name,
                                                 bool fromRequest)
{
    auto a = api();
    if (!a)
        return refused();
    // fromRequest picks the wording here and, in passwordThenRefresh, which lists are read again.
    // The length rule isn't applied in this method; QML asks passwordAccepted for it beforehand.
    const QString done = fromRequest
                             ? name + QStringLiteral("'s password was changed. Let them know.")
                             : QStringLiteral("Password changed");
    return asVariant(passwordThenRefresh(context, a, qint64(userId), password, done, fromRequest));
}

QCoro::QmlTask AdminPeopleActions::signOutDevice(QObject* context, double deviceId,
                                                 const QString& name)
{
    auto a = api();
    if (!a)
        return refused();
    // The false is the purge flag: signing out and deleting a device are the same server call,
    // told apart by this argument.
    return asVariant(deviceThenRefresh(context, a, qint64(deviceId), false,
                                       name + QStringLiteral(" was signed out")));
}

QCoro::QmlTask AdminPeopleActions::purgeDevice(QObject* context, double deviceId,
                                               const QString& name)
{
    auto a = api();
    if (!a)
        return refused();
    // With purge set the same call deletes the device instead of signing it out.
    return asVariant(deviceThenRefresh(context, a, qint64(deviceId), true,
                                       name + QStringLiteral(" was deleted")));
}

QCoro::QmlTask AdminPeopleActions::makeOwner(QObject* context, double userId, const QString& name)
{
    auto a = api();
    if (!a)
        return refused();
    // On success the signed-in account is reloaded too, since the acting user gives the role away.
    return asVariant(makeOwnerThenRefresh(context, a, qint64(userId), name));
}

QCoro::QmlTask AdminPeopleActions::deleteUser(QObject* context, double userId, const QString& name)
{
    auto a = api();
    if (!a)
        return refused();
    // Converted here so the lambda below captures a plain value and not the parameters of a call
    // that may have returned.
    const qint64 id = qint64(userId);
    // The final false limits the reread to success, so a refused deletion leaves the list alone.
    return asVariant(writeThenRead(
        context, a, [id](OmblaApi& api) { return api.adminDeleteUser(id); },
        name + QStringLiteral(" was deleted"), [] { invalidateEntry(adminUsersProvider); }, false));
}

QCoro::QmlTask AdminPeopleActions::revokeInvite(QObject* context, double inviteId)
{
    auto a = api();
    if (!a)
        return refused();
    const qint64 id = qint64(inviteId);
    // The final true rereads the invites after a failure as well, which clears away an invite that
    // was already used or revoked. No success text is given.
    return asVariant(writeThenRead(
        context, a, [id](OmblaApi& api) { return api.adminRevokeInvite(id); }, {},
        [] { invalidateEntry(adminInvitesProvider); }, true));
}

QCoro::QmlTask AdminPeopleActions::approveAccess(QObject* context, double requestId,
                                                 const QString& role, const QString& name)
{
    auto a = api();
    if (!a)
        return refused();
    const qint64 id = qint64(requestId);
    const Role r = models::parseRole(role);
    return asVariant(writeThenRead(
        context, a, [id, r](OmblaApi& api) { return api.adminApproveAccess(id, r); },
        name + QStringLiteral(" can sign in now"),
        [] {
            // An approval turns a request into an account, so the requests and the users are both
            // read again.
            invalidateEntry(adminAccessRequestsProvider);
            invalidateEntry(adminUsersProvider);
        },
        false));
}

QCoro::QmlTask AdminPeopleActions::denyAccess(QObject* context, double requestId,
                                              const QString& name)
{
    auto a = api();
    if (!a)
        return refused();
    const qint64 id = qint64(requestId);
    // Reread even after a failure, because another admin may have answered the request in the
    // meantime.
    return asVariant(writeThenRead(
        context, a, [id](OmblaApi& api) { return api.adminDenyAccess(id); },
        name + QStringLiteral("'s request was denied"),
        [] { invalidateEntry(adminAccessRequestsProvider); }, true));
}

QCoro::QmlTask AdminPeopleActions::dismissReset(QObject* context, double requestId)
{
    auto a = api();
    if (!a)
        return refused();
    const qint64 id = qint64(requestId);
    // As with denying access, a failure also rereads the list, so a request that is already gone
    // disappears.
    return asVariant(writeThenRead(
        context, a, [id](OmblaApi& api) { return api.adminDismissPasswordReset(id); }, {},
        [] { invalidateEntry(adminPasswordResetsProvider); }, true));
}

QCoro::QmlTask AdminPeopleActions::approveInvite(QObject* context, double inviteId, bool connectMe)
{
    auto a = api();
    if (!a)
        return refused();
    const qint64 id = qint64(inviteId);
    // peopleChanged is the read step here, not a plain reread of the invites, because an approval
    // with connectMe concerns the links between people too. It runs only after success.
    return asVariant(writeThenRead(
        context, a,
        [id, connectMe](OmblaApi& api) { return api.adminApproveInvite(id, connectMe); },
        QStringLiteral("Invite approved"), peopleChanged, false));
}

QCoro::QmlTask AdminPeopleActions::denyInvite(QObject* context, double inviteId)
{
    auto a = api();
    if (!a)
        return refused();
    const qint64 id = qint64(inviteId);
    // Uses the same read step as approveInvite, so either answer takes the invite off the waiting
    // list in the same way.
    return asVariant(writeThenRead(
        context, a, [id](OmblaApi& api) { return api.adminDenyInvite(id); },
        QStringLiteral("Invite denied"), peopleChanged, false));
}

QCoro::QmlTask AdminPeopleActions::removeConnection(QObject* context, double userId, double otherId)
{
    auto a = api();
    if (!a)
        return refused();
    const qint64 id = qint64(userId);
    const qint64 other = qint64(otherId);
    // Both ids are captured by value; removing a link concerns two people, so peopleChanged is
    // used instead of rereading one person's entry.
    return asVariant(writeThenRead(
        context, a, [id, other](OmblaApi& api) { return api.adminRemoveConnection(id, other); },
        QStringLiteral("Connection removed"), peopleChanged, false));
}

QCoro::QmlTask AdminPeopleActions::linkPeople(double a, double b, const QString& mode)
{
    // Named client because a and b are the two people's ids here.
    auto client = api();
    if (!client)
        return refused();
    // linkCall already yields a QVariant, so it is returned without asVariant. Nothing is
    // refreshed at this point; QML can call changed() once it has seen ok.
    return linkCall(client, qint64(a), qint64(b), mode);
}

void AdminPeopleActions::changed() const
{
    peopleChanged();
}

QCoro::QmlTask AdminPeopleActions::clearReactions(QObject* context, const QVariant& titleId,
                                                  const QVariant& userId)
{
    auto a = api();
    if (!a)
        return refused();
    // Either id may be absent. The result is true or false, and the message with the count is
    // shown by the coroutine itself.
    return clearThenDrop(context, a, optionalId(titleId), optionalId(userId));
}

QCoro::QmlTask AdminPeopleActions::createInvite(QObject* context, const QString& role,
                                                const QString& name, bool shareHost)
{
    auto a = api();
    if (!a)
        return refused();
    // Ends with the new invite, or undefined if none was made, so QML can go on to show its code
    // and terms.
    return createInviteCall(context, a, models::parseRole(role), name, shareHost);
}

void AdminPeopleActions::copyInvite(QObject* context, const QString& text) const
{
    if (auto* clipboard = QGuiApplication::clipboard())
        clipboard->setText(text);
    if (auto* host = AdminSnackHost::of(context))
        host->show(QStringLiteral("Invite link copied"));
}

void AdminPeopleActions::say(QObject* context, const QString& text) const
{
    // Without a snack host for this context the text is dropped.
    if (auto* host = AdminSnackHost::of(context))
        host->show(text);
}

void AdminPeopleActions::invalidate(const QString& what) const
{
    // The names are agreed with QML and matched exactly; an unknown one does nothing, so a
    // misspelt name shows up only as a list that stays old.
    if (what == u"users")
        invalidateEntry(adminUsersProvider);
    else if (what == u"invites")
        invalidateEntry(adminInvitesProvider);
    else if (what == u"access")
        invalidateEntry(adminAccessRequestsProvider);
    else if (what == u"resets")
        invalidateEntry(adminPasswordResetsProvider);
    else if (what == u"devices")
        invalidateEntry(adminDevicesProvider);
}

} // namespace ombla

#include "moc_admin_people_views.cpp"
