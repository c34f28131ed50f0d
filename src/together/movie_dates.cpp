/*
 * Keeps the list of movie dates in step with the server and turns live events into invitations and
 * reminders. DatesNotifier sends each change through the API, puts the answer into the held list
 * where it has one, and then refreshes to get the server's own view. Its coroutines hold a
 * QPointer to the notifier and check it after waiting, since the holder can go away while a
 * request is under way. DateInviteNotifier listens to the same live channel on its own and keeps
 * at most one invitation as its state. The free functions only word dates for display.
 */
#include "together/movie_dates.h"

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "api/api_exception.h"
#include "core/async.h"
#include "core/time_zones.h"
#include "services/catalog_entries.h"
#include "services/circles.h"
#include "services/group_scope_entry.h"
#include "services/people_entries.h"
#include "services/server_caps.h"
#include "state/notifications_entry.h"

#include <QPointer>

#include <cmath>

namespace ombla {

namespace {

const QString kDatesLog = QStringLiteral("dates");
const QString kOffline = QStringLiteral("You're offline. Try again once you're connected.");

// Gives the client or throws. The exception carries no status, just like a lost connection, so
// respond and startNext report both with the offline sentence.
std::shared_ptr<OmblaApi> _datesApi(reg::Ref& ref)
{
    auto api = ref.read(apiProvider);
    if (!api)
        throw ApiException(std::nullopt, QStringLiteral("no_server"),
                           ApiException::kNetworkMessage);
    return api;
}

QString _personName(const models::User& u)
{
    return u.name();
}

} // namespace

QString datePeopleTimes(const QDateTime& startsAt, const QList<models::Person>& people)
{
    QStringList parts{dayClockLabel(myWallTime(startsAt)) + QStringLiteral(" for you")};
    for (const auto& person : people) {
        // The same instant is converted separately for each zone, so the day can differ between
        // people as well as the hour.
        if (const auto wall = wallTimeIn(person.timezone, startsAt))
            parts.push_back(dayClockLabel(*wall) + QStringLiteral(" for ") + person.name());
    }
    return parts.join(QStringLiteral(" · "));
}

QString nightSummary(const models::MovieDate& date)
{
    QStringList names;
    for (const auto& item : date.items)
        names.push_back(item.name());
    // A night of Alpha and Beta reads "Alpha, then Beta"; a date without items falls back to its
    // own title.
    QString out = names.isEmpty() ? date.title.name : names.join(QStringLiteral(", then "));
    if (date.endsAt)
        out += QStringLiteral(" · Done around ") + formatTimeOfDay(myWallTime(*date.endsAt));
    return out;
}

reg::AsyncValue<QList<models::MovieDate>> DatesNotifier::build(reg::Ref& ref)
{
    // The list belongs to one account and one scope, so both are watched here. Of the sign-in
    // state only the token is selected.
    ref.watch(authProvider, [](const AuthState& s) { return s.token; });
    m_scope = ref.watch(circleScopeProvider);
    m_live = listenLiveEvents(ref, this, &DatesNotifier::_onEvent);
    QPointer<DatesNotifier> self(this);
    // The dispose callback may run when the holder is already destroyed, hence the guarded
    // pointer. Dropping the subscription stops events from starting further refreshes.
    ref.onDispose([self]() {
        if (!self)
            return;
        self->m_live.reset();
        self->stopTimers();
    });
    return startLoading(kDatesLog);
}

QCoro::Task<QList<models::MovieDate>> DatesNotifier::fetchNow()
{
    reg::Ref r = ref();
    // The local api pointer lives in the coroutine frame and keeps the client alive until the
    // answer is in. The other requests here rely on the same thing.
    auto api = _datesApi(r);
    auto fetching = api->dates(m_scope);
    co_return co_await std::move(fetching);
}

void DatesNotifier::refetch()
{
    detach(refresh(), kDatesLog);
}

void DatesNotifier::_onEvent(const LiveEvent& event)
{
    // These events serve only as a signal: their data is not read, and the whole list is fetched
    // again.
    if (event.type == u"date" || event.type == u"date_started" || event.type == u"date_next_up")
        detach(refresh(), kDatesLog);
}

void DatesNotifier::_append(const models::MovieDate& date)
{
    // Without a loaded list the new date starts one of its own. It goes to the end for now; the
    // refresh below brings the server's order.
    QList<models::MovieDate> next = hasValue() ? *state().value : QList<models::MovieDate>();
    next.push_back(date);
    published(next);
    setState(reg::AsyncValue<QList<models::MovieDate>>::data(std::move(next)));
    detach(refresh(), kDatesLog);
}

void DatesNotifier::_replace(const models::MovieDate& date)
{
    // Edits the held list in place, so the date keeps its position.
    editValue([&date](QList<models::MovieDate>& list) {
        for (auto& held : list) {
            if (held.id == date.id)
                held = date;
        }
    });
}

QCoro::Task<std::optional<QString>> DatesNotifier::respond(qint64 dateId, bool yes)
{
    QPointer<DatesNotifier> self(this);
    try {
        reg::Ref r = ref();
        auto api = _datesApi(r);
        auto answering = api->respondDate(dateId, yes ? QStringLiteral("yes") : QStringLiteral("no"));
        co_await std::move(answering);
    } catch (const ApiException& e) {
        // A status means the server answered and refused; without one the request never got an
        // answer.
        co_return e.status() ? QStringLiteral("Couldn't answer the invite. Please try again.")
                             : kOffline;
    }
    if (self && self->mounted()) {
        // The refresh is awaited here rather than detached, so the caller hears of success only
        // after the list was asked for again.
        auto refreshing = self->refresh();
        co_await std::move(refreshing);
    }
    co_return std::nullopt;
}

QCoro::Task<models::MovieDate> DatesNotifier::create(std::optional<models::EpisodeLite> episode,
                                                     std::optional<QList<qint64>> guestIds,
                                                     QString note, QDateTime startsAt,
                                                     models::TitleCard title)
{
    QPointer<DatesNotifier> self(this);
    reg::Ref r = ref();
    auto api = _datesApi(r);
    const std::optional<qint64> episodeId =
        episode ? std::optional<qint64>(episode->id) : std::nullopt;
    // The start is converted to UTC on the way out: 20:00 in a zone two hours ahead of UTC is sent
    // as 18:00.
    auto creating = api->createDate(m_scope, episodeId, std::move(guestIds), std::move(note),
                                    startsAt.toUTC(), title.id);
    models::MovieDate made = co_await std::move(creating);
    // The date exists on the server by now, so it is returned even when the holder is gone and
    // nothing can be appended.
    if (self && self->mounted())
        self->_append(made);
    co_return made;
}

QCoro::Task<models::MovieDate> DatesNotifier::createNight(std::optional<QList<qint64>> guestIds,
                                                          Json items, QString note,
                                                          QDateTime startsAt)
{
    QPointer<DatesNotifier> self(this);
    reg::Ref r = ref();
    auto api = _datesApi(r);
    auto creating = api->createNight(m_scope, std::move(guestIds), std::move(items),
                                     std::move(note), startsAt.toUTC());
    const Json answer = co_await std::move(creating);
    // The answer arrives as plain JSON here, unlike in create, and is turned into a date before
    // use.
    models::MovieDate made = models::MovieDate::fromJson(answer);
    if (self && self->mounted())
        self->_append(made);
    co_return made;
}

QCoro::Task<PlannedDate>
DatesNotifier::planFromSchedule(qint64 entryId, std::optional<QList<qint64>> guestIds,
                                QList<qint64> moreTitleIds, std::optional<QTime> releaseTime,
                                bool request, std::optional<QDateTime> startsAt)
{
    QPointer<DatesNotifier> self(this);
    reg::Ref r = ref();
    // Taken before the wait, and used afterwards only once the holder is known to be alive.
    reg::Registry* registry = &r.registry();
    auto api = _datesApi(r);
    auto call = api->planFromSchedule(entryId, std::move(guestIds), std::move(moreTitleIds),
                                      releaseTime, request, std::move(startsAt));
    const Json answer = co_await std::move(call);
    PlannedDate out;
    out.date = models::MovieDate::fromJson(answer);
    // The notes are optional. A missing or non-array value gives an empty list, and entries that
    // are not strings are skipped, so ["a", 5, "b"] gives two notes.
    if (const auto it = answer.find("request_notes"); it != answer.end() && it->is_array()) {
        for (const auto& note : *it) {
            if (note.is_string())
                out.requestNotes.push_back(QString::fromStdString(note.get<std::string>()));
        }
    }
    // The plan shows on its entry once the schedule is read again (unless
    // the dates entry, and with it perhaps the registry, went meanwhile).
    if (self && self->mounted()) {
        self->_append(out.date);
        registry->invalidate(scheduleProvider);
    }
    co_return out;
}

QCoro::Task<models::MovieDate> DatesNotifier::updateLineup(qint64 dateId, Json items)
{
    QPointer<DatesNotifier> self(this);
    reg::Ref r = ref();
    auto api = _datesApi(r);
    auto saving = api->updateDate(dateId, std::move(items));
    models::MovieDate saved = co_await std::move(saving);
    if (self && self->mounted()) {
        // The saved date shows at once in its old place, and the detached refresh then catches up
        // with the rest of the list.
        self->_replace(saved);
        detach(self->refresh(), kDatesLog);
    }
    co_return saved;
}

Json DatesNotifier::addedLineup(const models::MovieDate& night, std::optional<qint64> episodeId,
                                qint64 titleId)
{
    // Items already in the night are named by "id", the new one by "title_id". Items 11 (break 10)
    // and 12 (break 0) plus title 7 give
    // [{"id":11,"break_min":10},{"id":12,"break_min":0},{"title_id":7}]. The order of the array is
    // the order of the night.
    Json items = Json::array();
    for (const auto& item : night.items)
        items.push_back(Json{{"id", item.id}, {"break_min", item.breakMin}});
    Json added{{"title_id", titleId}};
    if (episodeId)
        added["episode_id"] = *episodeId;
    items.push_back(std::move(added));
    return items;
}

QCoro::Task<models::MovieDate> DatesNotifier::addToNight(models::MovieDate night,
                                                         std::optional<qint64> episodeId,
                                                         qint64 titleId)
{
    // The line-up is built from the copy the caller passed, not from the held list, so that copy
    // has to be current.
    auto saving = updateLineup(night.id, addedLineup(night, episodeId, titleId));
    co_return co_await std::move(saving);
}

QCoro::Task<std::optional<QString>> DatesNotifier::startNext(qint64 dateId)
{
    QPointer<DatesNotifier> self(this);
    // Optional because it is filled inside the try and used after it. Both failure paths return,
    // so it holds a value further down.
    std::optional<models::MovieDate> next;
    try {
        reg::Ref r = ref();
        auto api = _datesApi(r);
        auto starting = api->startNextInLineup(dateId);
        next = co_await std::move(starting);
    } catch (const ApiException& e) {
        if (!e.status())
            co_return kOffline;
        // The server's own words are preferred, since it knows why the next title can't start; the
        // general sentence covers an empty message.
        co_return e.message().isEmpty() ? QStringLiteral("Couldn't start it.") : e.message();
    }
    if (self && self->mounted()) {
        self->_replace(*next);
        detach(self->refresh(), kDatesLog);
    }
    co_return std::nullopt;
}

QString movieDateHeart(reg::Ref& ref, qint64 dateId)
{
    // Watching the list, not just reading it, lets the heart follow when the date arrives or
    // changes.
    const auto dates = ref.watch(datesProvider);
    if (dates.value) {
        for (const auto& date : *dates.value) {
            if (date.id == dateId)
                return dateHeart(ref, date);
        }
    }
    // Also reached while the list is still loading or has failed.
    return QStringLiteral("❤\uFE0F");
}

DateReminder dateReminderText(const models::MovieDate& date, qint64 minutes,
                              const QString& heart, qint64 me)
{
    DateReminder out;
    // Zero covers a reminder without a usable number of minutes as well, because _remind passes 0
    // then.
    if (minutes <= 0) {
        out.title = QStringLiteral("Your movie date is starting ") + heart;
    } else if (minutes < 60) {
        out.title = QStringLiteral("Movie date in %1 min 🍿").arg(minutes);
    } else {
        // Rounded half away from zero; 61 to 89 minutes round to one hour,
        // which reads in the singular.
        const auto hours = static_cast<qint64>(std::lround(static_cast<double>(minutes) / 60.0));
        out.title = hours == 1 ? QStringLiteral("Movie date in 1 hour 🍿")
                               : QStringLiteral("Movie date in %1 hours").arg(hours);
    }
    // The user is left out of their own reminder. Two others read "Sam & Kim", and with nobody
    // else the "with" part is dropped.
    QStringList names;
    for (const auto& person : date.people()) {
        if (person.id != me)
            names.push_back(_personName(person));
    }
    out.body = date.title.name;
    if (!names.isEmpty())
        out.body += QStringLiteral(" with ") + names.join(QStringLiteral(" & "));
    out.body += QStringLiteral(" at ") + formatTimeOfDay(myWallTime(date.startsAt));
    return out;
}

std::optional<models::MovieDate> DateInviteNotifier::build(reg::Ref& ref)
{
    // 0 stands for nobody signed in.
    m_me = ref.watch(authProvider, [](const AuthState& s) { return s.user ? s.user->id : 0; });
    m_live = listenLiveEvents(ref, this, &DateInviteNotifier::handle);
    QPointer<DateInviteNotifier> self(this);
    ref.onDispose([self]() {
        if (self)
            self->m_live.reset();
    });
    return std::nullopt;
}

void DateInviteNotifier::dismiss()
{
    // Only the state is cleared. The id stays in m_shown, so a later event for the same date does
    // not bring the invitation back.
    if (state())
        setState(std::nullopt);
}

void DateInviteNotifier::handle(const LiveEvent& event)
{
    // A reminder never touches the invitation state, so it is dealt with first and leaves.
    if (event.type == u"date_reminder") {
        _remind(event);
        return;
    }
    if (event.type != u"date")
        return;
    const models::MovieDate date = models::MovieDate::fromJson(event.data);
    // An id of 0 names no date, and m_shown could not tell such dates apart.
    if (date.id == 0)
        return;
    // The id is recorded as soon as the invitation shows, not when it is answered. A second
    // invitation replaces the one on screen.
    if (date.createdBy.id != m_me && date.awaits(m_me) && !m_shown.contains(date.id)) {
        m_shown.insert(date.id);
        // A repeated event for a date that still awaits the user reaches neither branch, so the
        // invitation on screen stays as it was first received.
        setState(date);
    } else if (state() && state()->id == date.id && !date.awaits(m_me)) {
        setState(std::nullopt);
    }
}

void DateInviteNotifier::_remind(const LiveEvent& event)
{
    const Json& data = event.data;
    // A reminder nests its date under "date" next to the minutes, while a "date" event is the date
    // itself.
    const Json& raw = json::member(data, "date");
    if (!raw.is_object())
        return;
    const models::MovieDate date = models::MovieDate::fromJson(raw);
    const Json& m = json::member(data, "minutes");
    const qint64 minutes = m.is_number() ? m.get<qint64>() : 0;
    reg::Ref r = ref();
    // The heart is chosen from the other people only, so the user is filtered out here too.
    QList<models::GroupPerson> others;
    for (const auto& person : date.people()) {
        if (person.id != m_me)
            others.push_back({person.id, _personName(person)});
    }
    const QString heart =
        heartFor(others, r.read(connectionsByIdProvider), r.read(socialProvider));
    const DateReminder text = dateReminderText(date, minutes, heart, m_me);
    // Without a notification service the reminder is dropped quietly.
    if (auto notifications = r.read(notificationsProvider))
        detach(notifications->show(text.title, text.body), kDatesLog);
}

} // namespace ombla

namespace ombla {

const reg::StateProvider<DatesNotifier> datesProvider("datesProvider");

const reg::StateProvider<DateInviteNotifier> dateInviteProvider("dateInviteProvider");

const reg::ValueFamily<QString, qint64> movieDateHeartProvider("movieDateHeartProvider",
                                                               movieDateHeart);

} // namespace ombla

#include "moc_movie_dates.cpp"
