/*
 * Keeps the user's circles and the current pick, which is either one circle or a set of people.
 * The list notifier loads through the catalog cache, splits invitations from joined circles, and
 * loads again after live events and successful changes. The two choice notifiers share circle.json
 * and exclude each other: a select on one clears the other in memory and then rewrites the whole
 * file. The builders near the end combine list and choice into the scope and the circle to show.
 */
#include "services/circles.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/api_exception.h"
#include "api/ombla_api.h"
#include "core/json_file.h"
#include "services/catalog_entries.h"
#include "services/live_channel.h"
#include "services/server_caps.h"
#include "state/paths_entries.h"

#include <QPointer>

#include <algorithm>

namespace ombla {

using models::Circle;

namespace {

const QString kCirclesLog = QStringLiteral("circles");

// A void call as one that answers nothing, so every operation runs alike.
QCoro::Task<Json> _noAnswer(QCoro::Task<void> call)
{
    co_await std::move(call);
    co_return Json();
}

// No path, an unreadable file or a document that is not an object all give an empty object, so
// callers can look up members without checking first.
Json _readChoice(const std::optional<QString>& path)
{
    const std::optional<Json> file = path ? JsonFile::readSync(*path) : std::nullopt;
    return file && file->is_object() ? *file : Json::object();
}

// A choice that cannot be written is simply not remembered.
void _writeChoice(const std::optional<QString>& path, const Json& choice)
{
    if (!path)
        return;
    try {
        JsonFile::writeSync(*path, choice);
    } catch (const std::exception&) {
    }
}

QString _trimmedName(const QString& name)
{
    return name.trimmed();
}

const QString kGiveItAName = QStringLiteral("Give it a name.");

} // namespace

// ---- the list ----------------------------------------------------------------

reg::AsyncValue<QList<Circle>> CirclesNotifier::build(reg::Ref& ref)
{
    ref.watch(authProvider, [](const AuthState& s) { return s.token; });
    QPointer<CirclesNotifier> self(this);
    // The subscription is kept in m_live, and the callback goes through a QPointer because an
    // event may arrive after the notifier is gone.
    m_live = ref.watch(liveEventsProvider).listen([self](const LiveEvent& event) {
        if (self && (event.type == u"circle" || event.type == u"hello"))
            self->refreshSoon(kRefetchDelayMs);
    });
    ref.onDispose([self]() {
        if (!self)
            return;
        // Timers alone are not enough: an event arriving later would call refreshSoon and start
        // one again.
        self->m_live.reset();
        self->stopTimers();
    });
    return startLoading(kCirclesLog);
}

QCoro::Task<QList<Circle>> CirclesNotifier::fetchNow()
{
    QPointer<CirclesNotifier> self(this);
    auto catalog = ref().read(catalogProvider);
    auto api = ref().read(apiProvider);
    CatalogRepository::Fetch fetch = [api]() { return api->circles(); };
    auto pending = catalog->_cached(QStringLiteral("circles"), std::move(fetch));
    const CatalogRepository::Sourced got = co_await std::move(pending);
    QList<Circle> all = models::parseCircles(*got.body);
    QList<Circle> mine;
    QList<Circle> invites;
    // Each circle is moved into exactly one of the two lists, and both keep the server's order.
    for (Circle& c : all)
        (c.invited ? invites : mine).push_back(std::move(c));
    // The invitations are stored before the list is returned, so whoever reacts to the new list
    // finds the invitations of the same answer. The notifier may have been destroyed during the
    // wait, in which case only the list is returned.
    if (self)
        self->m_invites = std::move(invites);
    co_return mine;
}

// Rethrows the stored exception to sort it by type. Only an ApiException becomes a text; anything
// else passes on to the caller.
std::optional<QString> CirclesNotifier::friendlyCircleError(std::exception_ptr error,
                                                            const QString& what)
{
    try {
        std::rethrow_exception(error);
    } catch (const ApiException& e) {
        // An absent status means that no HTTP answer came, so this test must come before the
        // status is dereferenced below.
        if (!e.status())
            return kSocialOffline;
        if (*e.status() == 403)
            return QStringLiteral("Only a manager can change this circle.");
        // For a 400 the server's own message is shown, unless it is empty.
        if (*e.status() == 400 && !e.message().isEmpty())
            return e.message();
        // The caller passes a verb phrase that fits into the sentence: "save the circle" gives
        // "Couldn't save the circle. Please try again."
        return QStringLiteral("Couldn't ") + what + QStringLiteral(". Please try again.");
    }
}

// Shared ending of the operations: waits for the call, then for a refetch of the list, and gives
// nullopt on success or the text to show on failure. QCoro tasks start at once, so the request is
// already under way when it is passed in, and its exception surfaces at the co_await inside the
// try.
QCoro::Task<std::optional<QString>> CirclesNotifier::_run(QCoro::Task<Json> call, QString what)
{
    QPointer<CirclesNotifier> self(this);
    try {
        co_await std::move(call);
    } catch (const ApiException&) {
        co_return friendlyCircleError(std::current_exception(), what);
    }
    // The call may outlive the notifier, and a refetch makes sense only while it is still mounted.
    // The change itself succeeded, so the result is nullopt either way.
    if (self && self->mounted()) {
        auto refreshing = self->refresh();
        co_await std::move(refreshing);
    }
    co_return std::nullopt;
}

// Does not go through _run, because it needs the server's answer to select the new circle before
// the list is refetched.
QCoro::Task<std::optional<QString>> CirclesNotifier::create(std::optional<QString> color,
                                                            std::optional<QString> emoji,
                                                            QList<qint64> memberIds, QString name)
{
    const QString trimmed = _trimmedName(name);
    if (trimmed.isEmpty())
        co_return kGiveItAName;
    QPointer<CirclesNotifier> self(this);
    auto api = ref().read(apiProvider);
    // Taken before the wait, so the code after it does not have to go through ref() again.
    reg::Registry* registry = &ref().registry();
    Json answer;
    try {
        auto call = api->createCircle(color, emoji, memberIds, trimmed);
        answer = co_await std::move(call);
    } catch (const ApiException&) {
        co_return friendlyCircleError(std::current_exception(), QStringLiteral("make the circle"));
    }
    // The circle exists on the server by now, so this counts as success even though nothing is
    // left here to update.
    if (!self || !self->mounted())
        co_return std::nullopt;
    if (answer.is_object()) {
        const Circle made = Circle::fromJson(answer);
        // An id of 0 is treated as no usable id, and the current choice then stays as it was.
        // Otherwise the circle is selected ahead of the refetch; a loaded list that lacks it
        // yields no scope, so the scope follows once the new list holds it.
        if (made.id != 0)
            registry->holder(selectedCircleProvider).select(made.id);
    }
    auto refreshing = self->refresh();
    co_await std::move(refreshing);
    co_return std::nullopt;
}

QCoro::Task<std::optional<QString>> CirclesNotifier::rename(Circle circle,
                                                            std::optional<QString> color,
                                                            std::optional<QString> emoji,
                                                            QString name)
{
    const QString trimmed = _trimmedName(name);
    if (trimmed.isEmpty())
        co_return kGiveItAName;
    // A missing emoji or color is sent as an explicit null and not left out of the document.
    Json fields{{"name", trimmed.toStdString()},
                {"emoji", emoji ? Json(emoji->toStdString()) : Json(nullptr)},
                {"color", color ? Json(color->toStdString()) : Json(nullptr)}};
    auto running = _run(ref().read(apiProvider)->updateCircle(circle.id, std::move(fields)),
                        QStringLiteral("save the circle"));
    co_return co_await std::move(running);
}

QCoro::Task<std::optional<QString>> CirclesNotifier::remove(Circle circle)
{
    // The choice is not touched here. If the deleted circle was selected, buildCircleScope falls
    // back to no scope once the refetched list no longer holds it.
    auto running = _run(_noAnswer(ref().read(apiProvider)->deleteCircle(circle.id)),
                        QStringLiteral("delete the circle"));
    co_return co_await std::move(running);
}

QCoro::Task<std::optional<QString>> CirclesNotifier::leave(Circle circle)
{
    auto running = _run(_noAnswer(ref().read(apiProvider)->leaveCircle(circle.id)),
                        QStringLiteral("leave the circle"));
    co_return co_await std::move(running);
}

QCoro::Task<std::optional<QString>> CirclesNotifier::accept(Circle circle)
{
    // This call already yields a Json task, so it needs no _noAnswer; the body is ignored and the
    // refetch sorts the circles again.
    auto running =
        _run(ref().read(apiProvider)->acceptCircle(circle.id), QStringLiteral("join the circle"));
    co_return co_await std::move(running);
}

QCoro::Task<std::optional<QString>> CirclesNotifier::decline(Circle circle)
{
    auto running = _run(_noAnswer(ref().read(apiProvider)->declineCircle(circle.id)),
                        QStringLiteral("answer"));
    co_return co_await std::move(running);
}

QCoro::Task<std::optional<QString>> CirclesNotifier::addMembers(Circle circle,
                                                                QList<qint64> userIds)
{
    // Nobody to add counts as success, without a request or a refetch.
    if (userIds.isEmpty())
        co_return std::nullopt;
    auto running = _run(ref().read(apiProvider)->addCircleMembers(circle.id, userIds),
                        QStringLiteral("add them"));
    co_return co_await std::move(running);
}

QCoro::Task<std::optional<QString>> CirclesNotifier::removeMember(Circle circle, qint64 userId)
{
    auto running = _run(_noAnswer(ref().read(apiProvider)->removeCircleMember(circle.id, userId)),
                        QStringLiteral("remove them"));
    co_return co_await std::move(running);
}

// ---- the choice ------------------------------------------------------------

std::optional<QString> circleFilePath(reg::Ref& ref)
{
    try {
        // Watches the paths, so a build that calls this runs again when the account's folder
        // changes.
        return joinPath(ref.watch(accountPathsProvider).accountBase(),
                        QStringLiteral("circle.json"));
    } catch (const std::exception&) {
        return std::nullopt; // no support folder: the choice lives in memory only
    }
}

std::optional<qint64> SelectedCircleNotifier::build(reg::Ref& ref)
{
    // A new sign-in may be another account in the same folder.
    ref.watch(authProvider, [](const AuthState& s) { return s.user ? s.user->id : 0; });
    const Json choice = _readChoice(circleFilePath(ref));
    const Json& selected = json::member(choice, "selected");
    // A null, a missing key or any other type means no choice. A number that toInt cannot convert
    // becomes 0.
    if (selected.is_number())
        return json::toInt(selected).value_or(0);
    return std::nullopt;
}

// Picks a circle, or none, and ends any pick of people.
void SelectedCircleNotifier::select(std::optional<qint64> circleId)
{
    auto& with = ref().registry().holder(selectedWithProvider);
    const bool picked = !with.state().isEmpty();
    // Picking the same circle again is a no-op only while no people are picked. With people picked
    // the circle is already nullopt, so select(nullopt) must still go on to clear them.
    if (circleId == state() && !picked)
        return;
    setState(circleId);
    if (picked)
        with._clearInMemory();
    // The file is replaced as a whole, so leaving out "with" also forgets the people: selecting 7
    // while 2 and 5 are picked leaves just "selected": 7.
    Json choice{{"selected", circleId ? Json(*circleId) : Json(nullptr)}};
    auto r = ref();
    _writeChoice(circleFilePath(r), choice);
}

// Leaves the file alone, because the caller writes both choices itself right after. Calling select
// here instead would clear the caller's new pick.
void SelectedCircleNotifier::_clearInMemory()
{
    if (state())
        setState(std::nullopt);
}

QList<qint64> SelectedWithNotifier::build(reg::Ref& ref)
{
    // Watches only the user's id, with 0 standing for signed out, so a new token for the same user
    // keeps the choice.
    ref.watch(authProvider, [](const AuthState& s) { return s.user ? s.user->id : 0; });
    QList<qint64> out;
    const Json choice = _readChoice(circleFilePath(ref));
    const Json& with = json::member(choice, "with");
    if (with.is_array()) {
        for (const Json& id : with) {
            // Entries that are not numbers are skipped without discarding the rest.
            if (id.is_number())
                out.push_back(json::toInt(id).value_or(0));
        }
    }
    return out;
}

void SelectedWithNotifier::select(QList<qint64> userIds)
{
    // std::unique removes only neighbouring duplicates, so the sort must come first: 5, 2, 5
    // becomes 2, 5. It also makes the same people give the same list in whatever order they were
    // picked.
    std::sort(userIds.begin(), userIds.end());
    userIds.erase(std::unique(userIds.begin(), userIds.end()), userIds.end());
    setState(userIds);
    ref().registry().holder(selectedCircleProvider)._clearInMemory();
    Json ids = Json::array();
    for (qint64 id : userIds)
        ids.push_back(id);
    auto r = ref();
    // Writes "selected" as null, so the next start does not bring back a circle next to the
    // people. An empty pick is written too and clears the circle as well.
    _writeChoice(circleFilePath(r), Json{{"selected", nullptr}, {"with", ids}});
}

void SelectedWithNotifier::_clearInMemory()
{
    if (!state().isEmpty())
        setState({});
}

bool WholeServerNotifier::build(reg::Ref& ref)
{
    // The value is not read from a file; each rebuild, such as after a token change, starts again
    // from false.
    ref.watch(authProvider, [](const AuthState& s) { return s.token; });
    return false;
}

// ---- derived -----------------------------------------------------------------

std::optional<qint64> buildCircleScope(reg::Ref& ref)
{
    const std::optional<qint64> chosen = ref.watch(selectedCircleProvider);
    if (!chosen)
        return std::nullopt;
    const auto circles = ref.watch(circlesProvider);
    // Until the list has loaded, the remembered choice is taken as it is, so requests can be
    // scoped from the start.
    if (!circles.value)
        return chosen;
    for (const Circle& c : *circles.value) {
        // The default circle is expressed as no id, the same as having chosen nothing.
        if (c.id == *chosen)
            return c.isDefault ? std::nullopt : chosen;
    }
    // The chosen circle is not in the loaded list, for instance because it was left or is only an
    // invitation, so the scope falls back to none.
    return std::nullopt;
}

// Unlike buildCircleScope, this gives the default circle itself, both when nothing is chosen and
// when the choice is not in the list. It gives nothing until the list has loaded.
std::optional<Circle> buildCurrentCircle(reg::Ref& ref)
{
    const std::optional<qint64> chosen = ref.watch(selectedCircleProvider);
    const auto circles = ref.watch(circlesProvider);
    if (!circles.value)
        return std::nullopt;
    if (chosen) {
        for (const Circle& c : *circles.value) {
            if (c.id == *chosen)
                return c;
        }
    }
    for (const Circle& c : *circles.value) {
        if (c.isDefault)
            return c;
    }
    return std::nullopt;
}

// Keeps each circle's data under a key of its own: "home" with circle 12 becomes "home_c12", and
// without a circle it stays "home".
QString scopedKey(const QString& base, std::optional<qint64> circleId)
{
    return circleId ? base + QStringLiteral("_c") + QString::number(*circleId) : base;
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<CirclesNotifier> circlesProvider("circlesProvider");

const reg::ValueProvider<QList<models::Circle>>
    circleInvitesProvider("circleInvitesProvider", [](reg::Ref& ref) {
        // The invitations are a plain member and not part of the watched state, so this watch is
        // what makes the provider compute again after a fetch. Without it the first result would
        // stay.
        ref.watch(circlesProvider);
        return ref.read(circlesProvider).hasValue() ? ref.holder(circlesProvider).invites()
                                                    : QList<models::Circle>{};
    });

const reg::StateProvider<SelectedCircleNotifier> selectedCircleProvider("selectedCircleProvider");

const reg::StateProvider<SelectedWithNotifier> selectedWithProvider("selectedWithProvider");

const reg::StateProvider<WholeServerNotifier> wholeServerProvider("wholeServerProvider");

const reg::ValueProvider<std::optional<qint64>> circleScopeProvider("circleScopeProvider",
                                                                    buildCircleScope);

const reg::ValueProvider<std::optional<models::Circle>>
    currentCircleProvider("currentCircleProvider", buildCurrentCircle);

} // namespace ombla

#include "moc_circles.cpp"
