/*
 * Turns live events into people state in two places. PeopleNotifier holds the list: it patches
 * presence straight into the value held, then lets a debounced refetch bring the full answer
 * through fetchNow and the catalog cache. PeopleEvents has a constant value and works by side
 * effects: it bumps the version, invalidates lists and raises notices. Both subscribe to the
 * channel on their own, so a "circle" event reaches each of them and neither depends on the other
 * having run first.
 */
#include "services/people_list.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/models/circle_models.h"
#include "api/models/connection_models.h"
#include "api/ombla_api.h"
#include "services/catalog_entries.h"
#include "services/circles.h"
#include "services/home_clocks.h"

#include <QPointer>
#include <QSet>

namespace ombla {

using models::Person;

namespace {

const QString kPeopleLog = QStringLiteral("people");

// A person's name as a notice says it: the display name, else the username.
QString _nameOf(const models::User& user, const QString& username)
{
    if (!user.displayName.isEmpty())
        return user.displayName;
    // The username beside the user object is the last resort and is returned even when it is blank
    // too.
    return user.username.isEmpty() ? username : user.username;
}

} // namespace

// ---- the list ------------------------------------------------------------------

reg::AsyncValue<QList<Person>> PeopleNotifier::build(reg::Ref& ref)
{
    // The selector narrows the dependency to the token, so a refreshed user document with the same
    // token is no reason to start the list over.
    ref.watch(authProvider, [](const AuthState& s) { return s.token; });
    m_circle = ref.watch(circleScopeProvider);
    // The callbacks below can fire after the holder is destroyed; the QPointer is null by then and
    // they do nothing.
    QPointer<PeopleNotifier> self(this);
    m_live = ref.watch(liveEventsProvider).listen([self](const LiveEvent& event) {
        if (self)
            self->_onEvent(event);
    });
    m_periodic = Timer::periodic(kRefreshEveryMs, [self]() {
        if (self)
            detach(self->refresh(), kPeopleLog);
    });
    // stopTimers covers just the load and debounce timers of the base class, so the periodic one
    // needs its own cancel.
    ref.onDispose([self]() {
        if (!self)
            return;
        self->m_live.reset();
        self->m_periodic.cancel();
        self->stopTimers();
    });
    // Comes last because it starts a new generation and queues the first fetch on a zero-delay
    // timer; by the time that runs, m_circle is already this build's.
    return startLoading(kPeopleLog);
}

QCoro::Task<QList<Person>> PeopleNotifier::fetchNow()
{
    // One copy serves both the cache key and the request, so the two can't name different circles.
    // The fetch captures it by value and needs nothing from the holder when it runs.
    const std::optional<qint64> circle = m_circle;
    auto catalog = ref().read(catalogProvider);
    auto api = ref().read(apiProvider);
    CatalogRepository::Fetch fetch = [api, circle]() { return api->people(circle); };
    auto pending = catalog->_cached(scopedKey(QStringLiteral("people"), circle), std::move(fetch));
    const CatalogRepository::Sourced got = co_await std::move(pending);
    // A parse error leaves through the task like a network failure: the base class keeps a list
    // already shown and publishes the error just when there is none.
    co_return models::parsePeople(*got.body);
}

void PeopleNotifier::setOnline(qint64 userId, bool online)
{
    // The edit works on a copy that is published afterwards, even when no person has this id.
    editValue([userId, online](QList<Person>& people) {
        for (Person& p : people) {
            if (p.user.id == userId)
                p.online = online;
        }
    });
}

void PeopleNotifier::_onEvent(const LiveEvent& event)
{
    const Json& data = event.data;
    if (event.type == u"presence") {
        // The flag takes effect at once, and anything but a literal true counts as offline. An
        // event without a numeric id changes nobody but still leads to the refetch.
        const Json& id = json::member(data, "user_id");
        if (id.is_number())
            setOnline(json::toInt(id).value_or(0), json::member(data, "online") == Json(true));
        refreshSoon(kSoonMs);
    } else if (event.type == u"person" || event.type == u"circle") {
        refreshSoon(kSoonMs);
    } else if (event.type == u"privacy") {
        // Audiences and capabilities live in the user document.
        detach(ref().registry().holder(authProvider).refreshMe(), kPeopleLog);
    } else if (event.type == u"hello") {
        // This is a full snapshot, unlike the single change of "presence": with people 4, 5 and 9
        // held and [4, 9] sent, 5 goes offline. An empty array marks all of them offline, while a
        // missing one leaves presence alone until the refetch.
        const Json& online = json::member(data, "online");
        if (online.is_array()) {
            QSet<qint64> ids;
            for (const Json& id : online) {
                if (id.is_number())
                    ids.insert(json::toInt(id).value_or(0));
            }
            // Capturing the set by reference works because editValue runs the edit before it
            // returns. Before the first answer there is no list to edit and the call does nothing.
            editValue([&ids](QList<Person>& people) {
                for (Person& p : people)
                    p.online = ids.contains(p.user.id);
            });
        }
        refreshSoon(kSoonMs);
    }
}

// ---- people events -----------------------------------------------------------

QString connectionRequestNotice(const Json& request)
{
    // Parsing may throw on a malformed request; PeopleEvents::_onEvent catches that around its
    // call.
    const auto r = models::ConnectionRequest::fromJson(request);
    const QString name = _nameOf(r.user, r.username);
    // Tested before the introducer, so a partner request that also has an introducer reads as a
    // partner request.
    if (r.isPartner())
        return name + QStringLiteral(" asked to be partners");
    if (r.introducedBy)
        return r.introducedBy->name() + QStringLiteral(" introduced you to ") + name;
    return name + QStringLiteral(" wants to connect");
}

QString circleInviteNotice(const Json& circle)
{
    const auto c = models::Circle::fromJson(circle);
    const auto inviter = c.invitedBy();
    // A circle without an inviter and an inviter with a blank display name both read as "Someone".
    const QString who = inviter && !inviter->displayName.isEmpty() ? inviter->displayName
                                                                   : QStringLiteral("Someone");
    return who + QStringLiteral(" asked you to join ") + c.name;
}

int PeopleEvents::build(reg::Ref& ref)
{
    QPointer<PeopleEvents> self(this);
    // Listening instead of watching lets a new channel replace the subscription without rebuilding
    // this holder.
    ref.listen(
        liveEventsProvider,
        [self](const std::optional<LiveEvents>&, const LiveEvents& next) {
            if (!self)
                return;
            // Assigning over m_live lets go of the previous channel's subscription, so one event
            // isn't handled through two of them.
            self->m_live = next.listen([self](const LiveEvent& event) {
                if (self)
                    self->_onEvent(event);
            });
        },
        true);
    ref.onDispose([self]() {
        if (self)
            self->m_live.reset();
    });
    return 0;
}

void PeopleEvents::_onEvent(const LiveEvent& event)
{
    reg::Registry& registry = ref().registry();
    const Json& data = event.data;
    if (event.type == u"connection_request") {
        // Bumped before the request is looked at, so the lists that watch the version refetch even
        // when the notice can't be built.
        registry.holder(peopleVersionProvider).bump();
        const Json& request = json::member(data, "request");
        if (request.is_object()) {
            try {
                registry.holder(peopleNoticeProvider).raise(connectionRequestNotice(request));
            } catch (const std::exception&) {
                // A malformed request raises no notice.
            }
        }
    } else if (event.type == u"connection") {
        registry.holder(peopleVersionProvider).bump();
        // PeopleNotifier doesn't handle "connection" itself, so without this the list would wait
        // for its periodic refresh or another event.
        registry.invalidate(peopleProvider);
        registry.invalidate(circlesProvider);
        // A notice needs both fields. The name takes a request to find, so it is looked up in a
        // detached task and the event handler doesn't wait for it.
        if (json::member(data, "by_admin") == Json(true) &&
            json::member(data, "state") == Json("connected"))
            detach(_announceAdminConnect(json::toInt(json::member(data, "user_id")).value_or(0)),
                   kPeopleLog);
    } else if (event.type == u"circle") {
        const Json& circle = json::member(data, "circle");
        // Other kinds of circle event raise no notice; the people list refetches for them by
        // itself.
        if (json::member(data, "kind") == Json("invited") && circle.is_object())
            registry.holder(peopleNoticeProvider).raise(circleInviteNotice(circle));
    } else if (event.type == u"invite_request") {
        registry.holder(peopleVersionProvider).bump();
    } else if (event.type == u"widgets") {
        // Pinned clocks changed on another device: only the local copy follows.
        const Json& clock = json::member(data, "clock");
        const Json& ids = json::member(clock, "user_ids");
        // An empty array is a valid answer and clears the local list, whereas a missing clock or
        // id array leaves it untouched. Ids that aren't numbers are skipped.
        if (clock.is_object() && ids.is_array()) {
            QList<qint64> list;
            for (const Json& id : ids) {
                if (id.is_number())
                    list.push_back(json::toInt(id).value_or(0));
            }
            registry.holder(homeClocksProvider)._setLocal(list);
        }
    }
}

// Finds the name by fetching the connections and matching the user id, then raises the notice.
QCoro::Task<void> PeopleEvents::_announceAdminConnect(qint64 userId)
{
    QPointer<PeopleEvents> self(this);
    // Stays in use when the request fails and also when no connection has this id.
    QString name = QStringLiteral("someone new");
    try {
        auto api = ref().read(apiProvider);
        auto call = api->connections();
        const Json answer = co_await std::move(call);
        for (const models::Connection& c : models::parseConnections(answer)) {
            if (c.user.id == userId)
                name = _nameOf(c.user, c.username);
        }
    } catch (...) {
        // The notice still goes out, with the stand-in name.
    }
    // The holder may have been destroyed or unmounted during the await, and ref() must not be used
    // after that.
    if (!self || !self->mounted())
        co_return;
    self->ref()
        .registry()
        .holder(peopleNoticeProvider)
        .raise(QStringLiteral("You're now connected with ") + name);
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<PeopleNotifier> peopleProvider("peopleProvider");

const reg::StateProvider<PeopleVersion> peopleVersionProvider("peopleVersionProvider");

const reg::StateProvider<PeopleNoticeNotifier> peopleNoticeProvider("peopleNoticeProvider");

const reg::StateProvider<PeopleEvents> peopleEventsProvider("peopleEventsProvider");

} // namespace ombla

#include "moc_people_list.cpp"
