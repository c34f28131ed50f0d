/*
 * Turns the choices made in the date dialog into one request to the dates holder: a single date, a
 * night of several titles, or a title added to an existing night. Inputs come from the registry
 * through _pull or directly through setInputs, and both settle the default guests before they
 * signal. The start is kept as a day offset and minutes after midnight, counted from the clock
 * read at construction, and becomes UTC only in startsAtUtc. The chips and labels are computed
 * from this state at each read. sendNow and addToNow share m_sending, so only one request runs at
 * a time.
 */
#include "ui/dates/date_picker.h"

#include "account/auth_controller.h"
#include "api/api_exception.h"
#include "core/app_log.h"
#include "core/async.h"
#include "core/format.h"
#include "core/scheduler.h"
#include "services/people_entries.h"
#include "services/people_list.h"
#include "services/server_caps.h"
#include "together/movie_dates.h"
#include "ui/plan_choices.h"

#include <QMetaObject>
#include <QStringList>
#include <QTime>

#include <algorithm>

namespace ombla {

namespace {

const QString kPickerLog = QStringLiteral("date-picker");

// Seconds from one wall-clock reading to another, read as plain clock faces.
qint64 _wallSecs(const WallTime& from, const WallTime& to)
{
    // Labelling both readings as UTC keeps clock changes out of the difference: 01:30 to 03:30 is
    // 7200 seconds even on a night when the local clock skips an hour.
    return QDateTime(from.date, from.time, Qt::UTC).secsTo(QDateTime(to.date, to.time, Qt::UTC));
}

QStringList _pickerNames(const QList<models::Person>& people)
{
    QStringList names;
    for (const auto& p : people)
        names.push_back(p.user.name());
    return names;
}

} // namespace

MovieDatePickerController::MovieDatePickerController(QObject* parent)
    : MovieDatePickerController(reg::Registry::current(), true, parent)
{}

// The registry is kept even when followEntries is false, because sendNow and addToNow still need
// it to reach the dates holder.
MovieDatePickerController::MovieDatePickerController(reg::Registry* registry, bool followEntries,
                                                     QObject* parent)
    : QObject(parent), m_registry(registry)
{
    // The day and the clock the dialog opened at hold for its whole life.
    m_nowWall = myWallTime(_now());
    m_today = m_nowWall.date;
    // Starts on tomorrow when 8 PM is no longer open today. Opened at 19:50:00, 8 PM is 600
    // seconds away, which is not more than kLeadS, so the day becomes 1. This has to follow the
    // two lines above, since timeEnabled reads both values.
    if (!timeEnabled(0, kDefaultTime))
        m_day = 1;
    if (!m_registry || !followEntries)
        return;
    // The listener ignores which entry changed and what it changed to. _pull reads all five again,
    // so the copies are refreshed together.
    const auto pull = [this](const auto&, const auto&) { _pull(); };
    m_watching.push_back(m_registry->listen(peopleProvider, pull));
    m_watching.push_back(m_registry->listen(socialProvider, pull));
    m_watching.push_back(m_registry->listen(connectionsByIdProvider, pull));
    m_watching.push_back(m_registry->listen(authProvider, pull));
    m_watching.push_back(m_registry->listen(datesProvider, pull));
    // Takes the current values once at construction, so the dialog doesn't have to wait for a
    // change to be filled.
    _pull();
}

// Reads the scheduler's wall clock rather than the system's directly, so the opening time and the
// filter on coming nights follow the same source.
QDateTime MovieDatePickerController::_now() const
{
    return QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::UTC);
}

void MovieDatePickerController::_pull()
{
    const auto people = m_registry->read(peopleProvider);
    // An entry without a value counts as an empty list. m_guests is left alone, so the chosen ids
    // apply again once the people are back.
    m_people = people.value.value_or(QList<models::Person>());
    m_social = m_registry->read(socialProvider);
    m_connections = m_registry->read(connectionsByIdProvider);
    const auto auth = m_registry->read(authProvider);
    m_me = auth.user ? auth.user->id : 0;
    const auto dates = m_registry->read(datesProvider);
    m_dates = dates.value.value_or(QList<models::MovieDate>());
    // Has to come after the reads above, since the default guests depend on the people, the
    // connections and the social flag together.
    _settleGuests();
    Q_EMIT changed();
}

void MovieDatePickerController::setTitle(models::TitleCard title,
                                         std::optional<models::EpisodeLite> episode)
{
    m_title = std::move(title);
    m_episode = std::move(episode);
    Q_EMIT changed();
}

// Replaces the title only. An episode set earlier stays until setQmlEpisode changes it.
void MovieDatePickerController::setQmlTitle(const QVariant& title)
{
    m_title = title.value<models::TitleCard>();
    Q_EMIT changed();
}

// Accepts exactly the two episode types. Null, undefined or a value of another type clears the
// episode, and the date is then for the title as a whole.
void MovieDatePickerController::setQmlEpisode(const QVariant& episode)
{
    // The title page hands a full episode; its short form is what a date holds.
    if (episode.isNull() || !episode.isValid())
        m_episode.reset();
    else if (episode.metaType() == QMetaType::fromType<models::Episode>())
        m_episode = static_cast<const models::EpisodeLite&>(episode.value<models::Episode>());
    else if (episode.metaType() == QMetaType::fromType<models::EpisodeLite>())
        m_episode = episode.value<models::EpisodeLite>();
    else
        m_episode.reset();
    Q_EMIT changed();
}

void MovieDatePickerController::setInputs(QList<models::Person> people, bool social,
                                          QHash<qint64, models::Connection> connections,
                                          qint64 myId, QList<models::MovieDate> dates)
{
    // The subscriptions go first, because a later _pull would overwrite the values given here.
    m_watching.clear();
    m_people = std::move(people);
    m_social = social;
    m_connections = std::move(connections);
    m_me = myId;
    m_dates = std::move(dates);
    _settleGuests();
    Q_EMIT changed();
}

void MovieDatePickerController::setSnackHost(QObject* host)
{
    if (host == m_snackHost)
        return;
    m_snackHost = host;
    Q_EMIT changed();
}

// Preselects guests once, on a social server, as soon as there are people: all partners, or the
// only person when nobody is a partner. With three people and no partner the set is empty but no
// longer unset, so canSend stays false until someone is picked. Because a set that exists is never
// replaced here, later pulls keep the user's own choice.
void MovieDatePickerController::_settleGuests()
{
    if (!m_social || m_guests || m_people.isEmpty())
        return;
    QList<qint64> partners;
    for (const auto& p : m_people) {
        if (m_connections.value(p.user.id).partner)
            partners.push_back(p.user.id);
    }
    if (partners.isEmpty() && m_people.size() == 1)
        partners.push_back(m_people.first().user.id);
    m_guests = partners;
}

void MovieDatePickerController::setNote(const QString& note)
{
    // The limit counts UTF-16 units, so an emoji can use up two of the 140. The comparison uses
    // the shortened text: a 141st character typed at the end changes nothing and sends no signal.
    const QString kept = note.left(kMaxNote);
    if (kept == m_note)
        return;
    m_note = kept;
    Q_EMIT changed();
}

QString MovieDatePickerController::titleLine() const
{
    return m_episode ? m_title.name + QStringLiteral(" · ") + m_episode->code() : m_title.name;
}

bool MovieDatePickerController::timeEnabled(int dayOffset, int minutes) const
{
    // Minutes count from midnight and have to stay below 1440, or QTime is invalid. 1290 gives
    // 21:30.
    const WallTime at{m_today.addDays(dayOffset), QTime(minutes / 60, minutes % 60)};
    // The comparison is strict and uses the opening time, not the present one. Opened at 14:25,
    // the 14:30 slot is 300 seconds away and closed, while 15:00 at 2100 seconds is open.
    return _wallSecs(m_nowWall, at) > kLeadS;
}

QDateTime MovieDatePickerController::startsAtUtc() const
{
    // Calendar days, so a day with a clock change is still one day.
    return utcFromWall(WallTime{m_today.addDays(m_day), QTime(m_time / 60, m_time % 60)});
}

// Keeps the order of m_people. An id whose person has left the list is skipped but stays in
// m_guests. On a social server an unset choice means nobody, not everybody.
QList<models::Person> MovieDatePickerController::chosenPeople() const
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

std::optional<QList<qint64>> MovieDatePickerController::guestIdsToSend() const
{
    // No value and an empty list differ: no value means that no selection applies. Once canSend
    // has passed, that happens only on a server that isn't social, since otherwise at least one
    // person is chosen.
    if (!m_social || !m_guests)
        return std::nullopt;
    QList<qint64> ids;
    for (const auto& p : chosenPeople())
        ids.push_back(p.user.id);
    return ids;
}

bool MovieDatePickerController::canSend() const
{
    // Without the social flag the guests aren't checked, so an empty people list doesn't block
    // sending there.
    return !m_sending && (!m_social || !chosenPeople().isEmpty());
}

QString MovieDatePickerController::sendLabel() const
{
    return m_sending ? QStringLiteral("Sending…") : QStringLiteral("Send invite 💌");
}

QString MovieDatePickerController::timesLine() const
{
    return datePeopleTimes(startsAtUtc(), chosenPeople());
}

QString MovieDatePickerController::warning() const
{
    QList<QPair<QString, QString>> pairs;
    for (const auto& p : chosenPeople())
        pairs.push_back({p.user.name(), p.timezone});
    // The check gets each guest's name and time zone with the UTC start, so it can judge the hour
    // where that guest is. Without a warning the result is an empty string.
    const auto w = lateNightWarning(pairs, startsAtUtc());
    return w ? QStringLiteral("Heads up: ") + *w : QString();
}

QVariantList MovieDatePickerController::guestChips() const
{
    QVariantList chips;
    // With fewer than two people there is nothing to choose between, so no chips are offered.
    if (!m_social || m_people.size() < 2)
        return chips;
    for (const auto& p : m_people) {
        QString label;
        const auto connection = m_connections.constFind(p.user.id);
        // The label's word wins over the name. A missing connection, a missing label or an empty
        // word all fall back to the name, so the chip isn't blank for want of a word.
        if (connection != m_connections.constEnd() && connection->label && connection->label->word)
            label = *connection->label->word;
        if (label.isEmpty())
            label = p.user.name();
        chips.push_back(QVariantMap{{"key", QStringLiteral("date-guest-%1").arg(p.user.id)},
                                    {"userId", p.user.id},
                                    {"label", label},
                                    {"selected", m_guests && m_guests->contains(p.user.id)}});
    }
    return chips;
}

QVariantList MovieDatePickerController::dayChips() const
{
    QVariantList chips;
    // Offsets 0 to 6 are the same range that chooseDay accepts, so both have to change together.
    for (int n = 0; n < 7; ++n) {
        const QString label = n == 0   ? QStringLiteral("Today")
                              : n == 1 ? QStringLiteral("Tomorrow")
                                       : formatLocale().toString(m_today.addDays(n), QStringLiteral("ddd d"));
        chips.push_back(QVariantMap{{"key", QStringLiteral("date-day-%1").arg(n)},
                                    {"day", n},
                                    {"label", label},
                                    {"selected", n == m_day}});
    }
    return chips;
}

QVariantList MovieDatePickerController::timeChips() const
{
    QVariantList chips;
    // Gives 36 chips, from 360 to 1410 in steps of 30. chooseTime accepts the same grid.
    for (int minutes = kFirstTime; minutes <= kLastTime; minutes += 30) {
        // m_today only lends a date for formatting the clock time. Whether the chip is enabled
        // depends on the chosen day, so these chips change when the day does.
        chips.push_back(QVariantMap{
            {"key", QStringLiteral("date-time-%1").arg(minutes)},
            {"minutes", minutes},
            {"label", formatTimeOfDay(WallTime{m_today, QTime(minutes / 60, minutes % 60)})},
            {"selected", minutes == m_time},
            {"enabled", timeEnabled(m_day, minutes)}});
    }
    return chips;
}

int MovieDatePickerController::timesScrollIndex() const
{
    // Places the list three chips before the default time: (1200 - 360) / 30 is 28, less 3 is 25,
    // the chip for 18:30. It uses constants only, which is why the property never needs a change
    // signal.
    return std::clamp((kDefaultTime - kFirstTime) / 30 - 3, 0, 100);
}

QList<models::MovieDate> MovieDatePickerController::nightCandidates() const
{
    QList<models::MovieDate> out;
    // Joining a night sends just the one title, so extra titles would be lost. The offer is
    // withdrawn while there are any.
    if (!m_extras.isEmpty())
        return out;
    // Uses the present time, unlike the time chips, so a night that starts while the dialog is
    // open drops out at the next read.
    const QDateTime now = _now();
    for (const auto& d : m_dates) {
        const bool coming =
            d.status == models::DateStatus::proposed || d.status == models::DateStatus::confirmed;
        // A night needs an item because nightChips names it after the first one. The limit of
        // seven leaves room for this title as the eighth, the same total as a first title with
        // kMaxExtraTitles more.
        if (d.createdBy.id == m_me && coming && d.startsAt > now && !d.items.isEmpty() &&
            d.items.size() <= 7)
            out.push_back(d);
    }
    // A stable sort keeps nights with the same start in the order of m_dates, so their chips don't
    // swap places between reads.
    std::stable_sort(out.begin(), out.end(),
                     [](const auto& a, const auto& b) { return a.startsAt < b.startsAt; });
    return out.mid(0, 3);
}

// Reading the first item needs no check here, since nightCandidates passes on only nights that
// have one.
QVariantList MovieDatePickerController::nightChips() const
{
    QVariantList chips;
    for (const auto& d : nightCandidates()) {
        chips.push_back(QVariantMap{
            {"key", QStringLiteral("date-add-to-%1").arg(d.id)},
            {"dateId", d.id},
            {"label", dayClockLabel(myWallTime(d.startsAt)) + QStringLiteral(" · ") + d.items.first().name()}});
    }
    return chips;
}

QVariantList MovieDatePickerController::qmlExtraTitles() const
{
    QVariantList out;
    // The index is the position removeTitle expects. It shifts after a removal, so the view has to
    // read the list again on changed().
    for (int i = 0; i < m_extras.size(); ++i)
        out.push_back(QVariantMap{{"key", QStringLiteral("date-more-%1").arg(m_extras[i].id)},
                                  {"index", i},
                                  {"label", QStringLiteral("then ") + m_extras[i].name}});
    return out;
}

void MovieDatePickerController::chooseDay(int dayOffset)
{
    if (dayOffset < 0 || dayOffset > 6)
        return;
    m_day = dayOffset;
    // A time picked for another day may be closed on this one, so the first open slot replaces it.
    // Opened at 14:25 with 9:00 picked for tomorrow, switching to today moves the time to 15:00. A
    // time that is still open is kept.
    if (!timeEnabled(m_day, m_time)) {
        for (int minutes = kFirstTime; minutes <= kLastTime; minutes += 30) {
            if (timeEnabled(m_day, minutes)) {
                m_time = minutes;
                break;
            }
        }
    }
    Q_EMIT changed();
}

void MovieDatePickerController::chooseTime(int minutes)
{
    // Refuses times outside the range, off the half-hour grid or closed on the chosen day. 1215
    // fails because (1215 - 360) % 30 is 15.
    if (minutes < kFirstTime || minutes > kLastTime || (minutes - kFirstTime) % 30 != 0 ||
        !timeEnabled(m_day, minutes))
        return;
    m_time = minutes;
    Q_EMIT changed();
}

void MovieDatePickerController::setGuest(qint64 userId, bool chosen)
{
    // Signals only when chooseGuest reports a change, so a repeated choice that changes nothing
    // doesn't refresh the view.
    if (chooseGuest(m_guests, userId, chosen))
        Q_EMIT changed();
}

void MovieDatePickerController::addTitle(const QVariant& card)
{
    if (addExtraTitle(m_extras, card, kMaxExtraTitles))
        Q_EMIT changed();
}

void MovieDatePickerController::removeTitle(int index)
{
    if (index < 0 || index >= m_extras.size())
        return;
    m_extras.removeAt(index);
    Q_EMIT changed();
}

void MovieDatePickerController::_snack(const QString& message) const
{
    if (m_snackHost)
        QMetaObject::invokeMethod(m_snackHost, "show", Q_ARG(QVariant, message), Q_ARG(QVariant, 0));
}

void MovieDatePickerController::send()
{
    // The controller is passed as a parameter and not captured. A coroutine copies its parameters
    // into its frame, while captures belong to the lambda object, which is gone once this
    // statement ends.
    detach(
        [](QPointer<MovieDatePickerController> self) -> QCoro::Task<void> {
            if (self) {
                auto sending = self->sendNow();
                co_await std::move(sending);
            }
        }(this),
        kPickerLog);
}

// Starts addToNow without waiting, in the same way as send(). The id is a parameter too, so it
// outlives this call.
void MovieDatePickerController::addTo(qint64 dateId)
{
    detach(
        [](QPointer<MovieDatePickerController> self, qint64 id) -> QCoro::Task<void> {
            if (self) {
                auto adding = self->addToNow(id);
                co_await std::move(adding);
            }
        }(this, dateId),
        kPickerLog);
}

QCoro::Task<std::pair<bool, QString>> MovieDatePickerController::sendNow()
{
    // A refused call returns false with an empty message, shows nothing and leaves the state as it
    // was.
    if (!canSend() || !m_registry)
        co_return std::pair(false, QString());
    // The dialog may be destroyed while the request runs, so whatever is needed after the wait is
    // copied into locals first: the lifetime token, the snack host, the names and whether this is
    // a night.
    const std::weak_ptr<bool> alive = m_alive;
    QPointer<QObject> snackHost = m_snackHost;
    reg::Registry* registry = m_registry;
    const QStringList names = _pickerNames(chosenPeople());
    const bool night = !m_extras.isEmpty();
    // Set before the first wait, so a second tap fails at canSend instead of sending twice.
    m_sending = true;
    Q_EMIT changed();

    QString message;
    bool ok = false;
    try {
        auto& dates = registry->holder(datesProvider);
        if (!night) {
            auto creating = dates.create(m_episode, guestIdsToSend(), m_note, startsAtUtc(), m_title);
            co_await std::move(creating);
        } else {
            // The dialog's own title comes first and is the only one that can carry an episode.
            // The extras follow in the order chosen, so a title with two extras makes three items.
            Json first{{"title_id", m_title.id}};
            if (m_episode)
                first["episode_id"] = m_episode->id;
            Json items = Json::array({first});
            for (const auto& card : m_extras)
                items.push_back(Json{{"title_id", card.id}});
            auto creating = dates.createNight(guestIdsToSend(), std::move(items), m_note, startsAtUtc());
            co_await std::move(creating);
        }
        // Reached only when the request didn't throw.
        ok = true;
        message = (night ? QStringLiteral("Movie night proposed 🍿 ")
                         : QStringLiteral("Movie date proposed 💌 ")) +
                  names.join(QStringLiteral(" & ")) + QStringLiteral(" will get an invite.");
    } catch (const ApiException& e) {
        // An error without a status is treated as having had no answer from the server, so the
        // text speaks of being offline. With a status the user is asked to try again.
        message = e.status() ? QStringLiteral("Couldn't plan the date. Please try again.")
                             : QStringLiteral("You're offline. Plan the date once you're connected.");
    }
    // An expired token means the controller is gone, so neither its members nor its signals may be
    // touched.
    if (!alive.expired()) {
        if (ok) {
            // m_sending stays true after a success, which keeps the button off until the dialog
            // has closed. Only a failure turns it back.
            Q_EMIT done();
        } else {
            m_sending = false;
            Q_EMIT changed();
        }
    }
    // Stands outside the lifetime check, since the host belongs to the screen and can outlive the
    // dialog. The arguments are QVariants because that is how Qt exposes the untyped parameters of
    // a QML function.
    if (snackHost)
        QMetaObject::invokeMethod(snackHost, "show", Q_ARG(QVariant, message), Q_ARG(QVariant, 0));
    co_return std::pair(ok, message);
}

QCoro::Task<std::pair<bool, QString>> MovieDatePickerController::addToNow(qint64 dateId)
{
    // Looks the id up among the current candidates, so a chip that is out of date, say for a night
    // that has started meanwhile, is refused. The picker's day, time, guests and note play no part
    // here.
    const auto candidates = nightCandidates();
    const auto it = std::find_if(candidates.begin(), candidates.end(),
                                 [dateId](const auto& d) { return d.id == dateId; });
    if (m_sending || !m_registry || it == candidates.end())
        co_return std::pair(false, QString());
    const std::weak_ptr<bool> alive = m_alive;
    QPointer<QObject> snackHost = m_snackHost;
    const models::MovieDate night = *it;
    // The same flag as in sendNow, so adding to a night and sending a new date block each other.
    m_sending = true;
    Q_EMIT changed();
    QString message;
    bool ok = false;
    try {
        auto adding = m_registry->holder(datesProvider)
                          .addToNight(night, m_episode ? std::optional<qint64>(m_episode->id) : std::nullopt,
                                      m_title.id);
        // The summary is built from the date that comes back, not from the copy sent, so it
        // describes the night as saved.
        const models::MovieDate saved = co_await std::move(adding);
        ok = true;
        message = QStringLiteral("Added to your movie night 🍿 ") + nightSummary(saved);
    } catch (const ApiException& e) {
        // Tried in order: no status means offline, an empty message gets a general sentence, and
        // otherwise the error's own message is shown as it is.
        message = !e.status()             ? QStringLiteral("You're offline. Try again once you're connected.")
                  : e.message().isEmpty() ? QStringLiteral("Couldn't add it.")
                                          : e.message();
    }
    // The same ending as in sendNow: the members are touched only while the controller lives, and
    // only a failure frees the buttons again.
    if (!alive.expired()) {
        if (ok) {
            Q_EMIT done();
        } else {
            m_sending = false;
            Q_EMIT changed();
        }
    }
    if (snackHost)
        QMetaObject::invokeMethod(snackHost, "show", Q_ARG(QVariant, message), Q_ARG(QVariant, 0));
    co_return std::pair(ok, message);
}

} // namespace ombla

#include "moc_date_picker.cpp"
