/*
 * Keeps the choices for planning a date from a schedule entry (day, time, guests, extra titles)
 * and sends them as an invite. People and connections arrive from registry listeners or through
 * setInputs, and both ways end in _settleGuests, which preselects guests. Chips, labels and
 * canSend are computed from the fields on each read, so a setter that alters a field must emit
 * changed() for the view to follow. send() runs sendNow, which copies the choices, awaits the
 * dates holder and reports through sent or failed.
 */
#include "ui/catalog/plan_sheet.h"

#include "api/api_exception.h"
#include "core/app_log.h"
#include "core/async.h"
#include "core/format.h"
#include "core/scheduler.h"
#include "core/time_zones.h"
#include "services/people_entries.h"
#include "services/people_list.h"
#include "services/server_caps.h"
#include "together/movie_dates.h"
#include "ui/plan_choices.h"

#include <QStringList>
#include <QTime>

namespace ombla {

namespace {

// Shown when the server's error has no message and for failures that are not an ApiException;
// kOffline is for an ApiException without a status.
const QString kFallback = QStringLiteral("Couldn't plan it. Please try again.");
const QString kOffline = QStringLiteral("You're offline. Plan it once you're connected.");
// Minutes after midnight: 1140 is 19:00 and 1320 is 22:00. otherTimeLabel treats any other value
// as a custom time.
constexpr int kTimes[] = {1140, 1200, 1260, 1320};

// Shows the hour alone, so it suits only full hours such as those in kTimes; 1170 would lose its
// 30 minutes.
QString _hourLabel(int minutes)
{
    return formatLocale().toString(QTime(minutes / 60, minutes % 60), QStringLiteral("h AP"));
}

QStringList _names(const QList<models::Person>& people)
{
    QStringList names;
    for (const auto& p : people)
        names.push_back(p.name());
    return names;
}

} // namespace

PlanSheetController::PlanSheetController(QObject* parent)
    : PlanSheetController(reg::Registry::current(), true, parent)
{}

// With a null registry or followPeople false nothing is listened to, and the people have to come
// from setInputs. A null registry also makes sendNow return at once.
PlanSheetController::PlanSheetController(reg::Registry* registry, bool followPeople,
                                         QObject* parent)
    : QObject(parent), m_registry(registry)
{
    if (!m_registry || !followPeople)
        return;
    // Rereads all three entries whichever one changed, so people, the social flag and connections
    // are taken at the same moment. Each listener holds its own copy of this lambda, as the local
    // one ends with the constructor.
    const auto pull = [this] {
        const auto people = m_registry->read(peopleProvider);
        // While the people have no value the list is empty, and _settleGuests then leaves the
        // guests undecided.
        m_people = people.value.value_or(QList<models::Person>());
        m_social = m_registry->read(socialProvider);
        m_connections = m_registry->read(connectionsByIdProvider);
        _settleGuests();
        Q_EMIT changed();
    };
    m_watching.push_back(
        m_registry->listen(peopleProvider, [pull](const auto&, const auto&) { pull(); }));
    m_watching.push_back(
        m_registry->listen(socialProvider, [pull](const auto&, const auto&) { pull(); }));
    m_watching.push_back(
        m_registry->listen(connectionsByIdProvider, [pull](const auto&, const auto&) { pull(); }));
    // Fills the fields right away instead of waiting for a first change.
    pull();
}

void PlanSheetController::setEntry(const models::ScheduleEntry& entry)
{
    m_entry = entry;
    Q_EMIT changed();
}

void PlanSheetController::setQmlEntry(const QVariant& entry)
{
    setEntry(entry.value<models::ScheduleEntry>());
}

void PlanSheetController::setInputs(QList<models::Person> people, bool social,
                                    QHash<qint64, models::Connection> connections)
{
    // Lets go of the registry listeners first; a later pull would overwrite the values given here.
    m_watching.clear();
    m_people = std::move(people);
    m_social = social;
    m_connections = std::move(connections);
    _settleGuests();
    Q_EMIT changed();
}

// Makes the first guest selection once. It waits until the social flag is on and people are known,
// and an m_guests that is already set is left alone, so later updates do not undo the user's
// choice.
void PlanSheetController::_settleGuests()
{
    if (!m_social || m_guests || m_people.isEmpty())
        return;
    QList<qint64> partners;
    for (const auto& p : m_people) {
        if (m_connections.value(p.user.id).partner)
            partners.push_back(p.user.id);
    }
    // A single person is chosen even when not marked as partner. With several people and no
    // partner the list stays empty but counts as settled, and canSend is false until someone is
    // picked.
    if (partners.isEmpty() && m_people.size() == 1)
        partners.push_back(m_people.first().user.id);
    m_guests = partners;
}

// The flag is kept for any entry, but sendNow passes it on only while missing() holds.
void PlanSheetController::setRequestIfMissing(bool request)
{
    if (request == m_request)
        return;
    m_request = request;
    Q_EMIT changed();
}

bool PlanSheetController::missing() const
{
    return !m_entry.title && m_entry.tmdbId.has_value();
}

// The release moment is turned into the user's wall time first, so the day can differ from the UTC
// date.
QDate PlanSheetController::releaseWall() const
{
    return myWallTime(m_entry.date).date;
}

// The day is added to the local date and the clock time set on it before the conversion to UTC. A
// release on Friday with offset 2 and 1200 minutes means Sunday at 20:00 local time.
QDateTime PlanSheetController::startsAtUtc() const
{
    const QDate day = m_onReleaseDay ? releaseWall() : releaseWall().addDays(m_dayOffset);
    return utcFromWall(WallTime{day, QTime(m_timeOfDay / 60, m_timeOfDay % 60)});
}

// Pads both parts to two digits: 545 gives "09:05".
QString PlanSheetController::hhmm() const
{
    return QStringLiteral("%1:%2")
        .arg(m_timeOfDay / 60, 2, 10, QLatin1Char('0'))
        .arg(m_timeOfDay % 60, 2, 10, QLatin1Char('0'));
}

// A start exactly kTooLateMarginMs from now already counts as too late. The check covers the
// release day as well as the later days.
bool PlanSheetController::tooLate() const
{
    const qint64 nowMs = Scheduler::instance().wallMs();
    return startsAtUtc().toMSecsSinceEpoch() <= nowMs + kTooLateMarginMs;
}

// Without the social flag everyone is included. With it, the result follows the order of m_people,
// and a chosen id that is no longer among the people drops out.
QList<models::Person> PlanSheetController::chosenPeople() const
{
    if (!m_social)
        return m_people;
    QList<models::Person> chosen;
    if (!m_guests)
        return chosen;
    for (const auto& p : m_people) {
        if (m_guests->contains(p.user.id))
            chosen.push_back(p);
    }
    return chosen;
}

// An empty guest list blocks sending only when the social flag is on.
bool PlanSheetController::canSend() const
{
    return !m_sending && !tooLate() && (!m_social || !chosenPeople().isEmpty());
}

QString PlanSheetController::subheading() const
{
    return m_entry.displayName + QStringLiteral(" · out ") +
           formatLocale().toString(releaseWall(), QStringLiteral("ddd d MMM"));
}

QString PlanSheetController::summary() const
{
    if (tooLate())
        return QStringLiteral("That's already gone by. Pick a later day or time.");
    return datePeopleTimes(startsAtUtc(), chosenPeople());
}

QString PlanSheetController::sendLabel() const
{
    return m_sending ? QStringLiteral("Sending…") : QStringLiteral("Send invite 💌");
}

// A time from kTimes has its own chip, so this one keeps its general text; a custom 1170 shows as
// "7:30 PM".
QString PlanSheetController::otherTimeLabel() const
{
    if (std::find(std::begin(kTimes), std::end(kTimes), m_timeOfDay) != std::end(kTimes))
        return QStringLiteral("Other time…");
    return formatLocale().toString(QTime(m_timeOfDay / 60, m_timeOfDay % 60),
                                   QStringLiteral("h:mm AP"));
}

// With fewer than two people there is nothing to choose, so no chips are shown; _settleGuests has
// already picked a lone person.
QVariantList PlanSheetController::guestChips() const
{
    QVariantList chips;
    if (!m_social || m_people.size() < 2)
        return chips;
    for (const auto& p : m_people) {
        QString label;
        const auto connection = m_connections.constFind(p.user.id);
        if (connection != m_connections.constEnd() && connection->label && connection->label->word)
            label = *connection->label->word;
        // Covers a missing connection, a missing label and an empty word alike.
        if (label.isEmpty())
            label = p.name();
        chips.push_back(QVariantMap{{"key", QStringLiteral("plan-guest-%1").arg(p.user.id)},
                                    {"userId", p.user.id},
                                    {"label", label},
                                    {"selected", m_guests && m_guests->contains(p.user.id)}});
    }
    return chips;
}

QVariantList PlanSheetController::dayChips() const
{
    QVariantList chips{QVariantMap{{"key", QStringLiteral("plan-release-day")},
                                   {"offset", 0},
                                   {"label", QStringLiteral("On release day")},
                                   {"selected", m_onReleaseDay}}};
    const QDate release = releaseWall();
    for (int i = 1; i <= 5; ++i) {
        // Offsets 1 to 5 match the range chooseDay accepts, so the two must change together.
        // m_dayOffset keeps its value while the release day is chosen, hence the extra test in
        // `selected`.
        chips.push_back(QVariantMap{
            {"key", QStringLiteral("plan-day-%1").arg(i)},
            {"offset", i},
            {"label", formatLocale().toString(release.addDays(i), QStringLiteral("ddd d"))},
            {"selected", !m_onReleaseDay && m_dayOffset == i}});
    }
    return chips;
}

QVariantList PlanSheetController::timeChips() const
{
    QVariantList chips;
    for (int minutes : kTimes) {
        chips.push_back(QVariantMap{{"key", QStringLiteral("plan-time-%1").arg(minutes)},
                                    {"minutes", minutes},
                                    {"label", _hourLabel(minutes)},
                                    {"selected", m_timeOfDay == minutes}});
    }
    return chips;
}

QVariantList PlanSheetController::qmlExtraTitles() const
{
    QVariantList out;
    for (const auto& card : m_extras)
        out.push_back(QVariantMap{{"key", QStringLiteral("plan-more-%1").arg(card.id)},
                                  {"id", card.id},
                                  {"label", QStringLiteral("then ") + card.name}});
    return out;
}

void PlanSheetController::chooseReleaseDay()
{
    if (m_onReleaseDay)
        return;
    m_onReleaseDay = true;
    Q_EMIT changed();
}

void PlanSheetController::chooseDay(int offset)
{
    // The same offset is ignored only while a later day is active. After chooseReleaseDay, picking
    // the old offset again must still switch back.
    if (offset < 1 || offset > 5 || (!m_onReleaseDay && m_dayOffset == offset))
        return;
    m_onReleaseDay = false;
    m_dayOffset = offset;
    Q_EMIT changed();
}

void PlanSheetController::chooseTime(int minutes)
{
    // Accepts 0 to 1439, not just the values in kTimes, which keeps each QTime built from it
    // valid.
    if (minutes < 0 || minutes >= 24 * 60 || minutes == m_timeOfDay)
        return;
    m_timeOfDay = minutes;
    Q_EMIT changed();
}

void PlanSheetController::setGuest(qint64 userId, bool chosen)
{
    if (chooseGuest(m_guests, userId, chosen))
        Q_EMIT changed();
}

void PlanSheetController::addTitle(const QVariant& card)
{
    if (addExtraTitle(m_extras, card, kMaxExtraTitles))
        Q_EMIT changed();
}

// Comparing sizes shows whether an id matched, so an unknown id emits nothing.
void PlanSheetController::removeTitle(qint64 titleId)
{
    const auto before = m_extras.size();
    m_extras.removeIf([titleId](const models::TitleCard& c) { return c.id == titleId; });
    if (m_extras.size() != before)
        Q_EMIT changed();
}

void PlanSheetController::send()
{
    detach(_sendTask(), QStringLiteral("plan-sheet"));
}

// Drops the pair from sendNow; callers of send() learn the outcome from the signals.
QCoro::Task<void> PlanSheetController::_sendTask()
{
    auto sending = sendNow();
    co_await std::move(sending);
}

// Returns the success flag and the message shown to the user. When sending is not possible it
// returns false with an empty text and emits no signal.
QCoro::Task<std::pair<bool, QString>> PlanSheetController::sendNow()
{
    if (!canSend() || !m_registry)
        co_return std::pair(false, QString());
    // The controller can be destroyed while the request runs. What is needed after the await is
    // therefore copied into locals, and this weak pointer tells whether the members still exist.
    const std::weak_ptr<bool> alive = m_alive;
    reg::Registry* registry = m_registry;
    const QList<models::Person> chosen = chosenPeople();
    const bool onReleaseDay = m_onReleaseDay;
    // Stays unset without the social flag, which differs from an empty list of guests.
    std::optional<QList<qint64>> guestIds;
    if (m_social)
        guestIds = m_guests.value_or(QList<qint64>());
    QList<qint64> more;
    for (const auto& card : m_extras)
        more.push_back(card.id);
    // Exactly one of releaseTime and startsAt is set. The release day at 1200 minutes sends the
    // clock time 20:00 alone; a later day sends the full UTC moment.
    const std::optional<QTime> releaseTime =
        onReleaseDay ? std::optional(QTime(m_timeOfDay / 60, m_timeOfDay % 60)) : std::nullopt;
    const std::optional<QDateTime> startsAt =
        onReleaseDay ? std::nullopt : std::optional(startsAtUtc());
    const bool request = missing() && m_request;
    // Set before the await so that canSend refuses a second send while this one is running.
    m_sending = true;
    Q_EMIT changed();

    QString message;
    bool ok = false;
    try {
        auto planning =
            registry->holder(datesProvider)
                .planFromSchedule(m_entry.id, guestIds, more, releaseTime, request, startsAt);
        const PlannedDate planned = co_await std::move(planning);
        // Uses the copied names, as m_people may have changed or gone during the request.
        message = QStringLiteral("Planned 💌 ") + _names(chosen).join(QStringLiteral(" & ")) +
                  QStringLiteral(" will get an invite.");
        if (!planned.requestNotes.isEmpty())
            message += QLatin1Char(' ') + planned.requestNotes.join(QLatin1Char(' '));
        ok = true;
    } catch (const ApiException& e) {
        message = !e.status() ? kOffline : e.message().isEmpty() ? kFallback : e.message();
    } catch (const std::exception& e) {
        // Not a server failure: the sheet still must not stay "Sending…".
        appLog().warn(QStringLiteral("plan-sheet"), QStringLiteral("plan failed"),
                      Json{{"error", e.what()}});
        message = kFallback;
    } catch (...) {
        appLog().warn(QStringLiteral("plan-sheet"), QStringLiteral("plan failed"));
        message = kFallback;
    }
    // Past this point members are used, so a destroyed controller must return here, without
    // signals.
    if (alive.expired())
        co_return std::pair(ok, message);
    // Cleared before sent or failed goes out, so a handler sees the sheet ready to send again.
    m_sending = false;
    Q_EMIT changed();
    if (ok)
        Q_EMIT sent(message);
    else
        Q_EMIT failed(message);
    co_return std::pair(ok, message);
}

} // namespace ombla

#include "moc_plan_sheet.cpp"
