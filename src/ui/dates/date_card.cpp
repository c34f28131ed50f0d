/*
 * Feeds four views around movie dates: the next date's card, the invitation toast, the next-up
 * banner and the title picker. The first three copy provider state into fields in _pull, which
 * listeners run again on changes; changed() then tells the view to reread. The picker only asks
 * the catalogue, once typing pauses. Answers and starts are coroutines guarded by m_busy against a
 * second tap. Each coroutine that waits on a service holds a weak copy of m_alive, to learn
 * afterwards whether its controller still exists.
 */
#include "ui/dates/date_card.h"

#include "account/auth_controller.h"
#include "core/async.h"
#include "downloads/downloads_state.h"
#include "services/catalog_entries.h"
#include "services/catalog_repository.h"
#include "services/group_scope_entry.h"
#include "services/people_entries.h"
#include "services/people_list.h"
#include "services/server_caps.h"
#include "together/movie_dates.h"
#include "ui/dates/date_rules.h"

#include <QMetaObject>

namespace ombla {

namespace {

const QString kCardLog = QStringLiteral("date-views");

qint64 _signedInId(reg::Registry* registry)
{
    const auto auth = registry->read(authProvider);
    return auth.user ? auth.user->id : 0;
}

// Calls the host's show by name, with both arguments as QVariant because untyped QML functions
// take their parameters that way. The QPointer covers a host deleted while an answer was under
// way.
void _showSnack(const QPointer<QObject>& host, const QString& message)
{
    if (host && !message.isEmpty())
        QMetaObject::invokeMethod(host, "show", Q_ARG(QVariant, message), Q_ARG(QVariant, 0));
}

// The heart of the date's people other than me, from the connections.
QString _heartOf(reg::Registry* registry, const models::MovieDate& date, qint64 me)
{
    QList<models::GroupPerson> others;
    for (const auto& u : date.people()) {
        if (u.id != me)
            others.push_back({u.id, u.name()});
    }
    return heartFor(others, registry->read(connectionsByIdProvider), registry->read(socialProvider));
}

} // namespace

// ---- next date card ------------------------------------------------------

NextDateCardController::NextDateCardController(QObject* parent)
    : NextDateCardController(reg::Registry::current(), parent)
{}

NextDateCardController::NextDateCardController(reg::Registry* registry, QObject* parent)
    : QObject(parent), m_registry(registry)
{
    if (!m_registry)
        return;
    // _pull copies only the user and the people. Downloads and connections are listened to as well
    // because downloadLines and heart read them on each call, and changed() tells the view to ask
    // again.
    const auto pull = [this](const auto&, const auto&) { _pull(); };
    m_watching.push_back(m_registry->listen(authProvider, pull));
    m_watching.push_back(m_registry->listen(peopleProvider, pull));
    m_watching.push_back(m_registry->listen(downloadsProvider, pull));
    m_watching.push_back(m_registry->listen(connectionsByIdProvider, pull));
    _pull();
}

void NextDateCardController::_pull()
{
    m_me = _signedInId(m_registry);
    m_people = m_registry->read(peopleProvider).value.value_or(QList<models::Person>());
    Q_EMIT changed();
}

void NextDateCardController::setDate(const models::MovieDate& date)
{
    m_date = date;
    Q_EMIT changed();
}

void NextDateCardController::setSnackHost(QObject* host)
{
    if (host == m_snackHost)
        return;
    m_snackHost = host;
    Q_EMIT changed();
}

QString NextDateCardController::titleLine() const
{
    return m_date.episode ? m_date.title.name + QStringLiteral(" · ") + m_date.episode->code()
                          : m_date.title.name;
}

QString NextDateCardController::timesLine() const
{
    return datePeopleTimes(m_date.startsAt, datePersons(m_date, m_me, m_people));
}

QString NextDateCardController::lineupLine() const
{
    return m_date.items.size() >= 2 ? nightSummary(m_date) : QString();
}

QVariantList NextDateCardController::downloadLines() const
{
    QVariantList out;
    if (!m_registry)
        return out;
    const auto jobs = m_registry->read(downloadsProvider).jobs;
    // The user comes first and the others keep the date's order: people 5, 9, 3 with m_me 9 give
    // 9, 5, 3.
    QList<models::User> order;
    const auto people = m_date.people();
    for (const auto& u : people) {
        if (u.id == m_me)
            order.push_back(u);
    }
    for (const auto& u : people) {
        if (u.id != m_me)
            order.push_back(u);
    }
    for (const auto& u : order) {
        const QString text = dateDownloadStatus(m_date, u, jobs, m_me);
        if (text.isEmpty())
            continue;
        // ready is read off the wording: it depends on dateDownloadStatus beginning its text with
        // "Downloaded", so a change of that wording must be made here too.
        out.push_back(QVariantMap{{"userId", u.id},
                                  {"user", QVariant::fromValue(u)},
                                  {"text", text},
                                  {"ready", text.startsWith(u"Downloaded")}});
    }
    return out;
}

QString NextDateCardController::heart() const
{
    return m_registry ? _heartOf(m_registry, m_date, m_me) : QStringLiteral("❤\uFE0F");
}

QString NextDateCardController::statusLine() const
{
    if (awaits())
        return QString();
    return dateStatusLine(m_date, m_me, heart());
}

QString NextDateCardController::lineupButton() const
{
    // An empty lineup has no button, one of two or more has it for everyone, and a single film
    // offers the change to a movie night only to the date's creator.
    if (m_date.items.isEmpty())
        return QString();
    if (m_date.items.size() > 1)
        return QStringLiteral("Lineup");
    return m_date.createdBy.id == m_me ? QStringLiteral("Make it a movie night") : QString();
}

void NextDateCardController::respond(bool accept)
{
    // self and yes are parameters, not captures: the coroutine frame copies its parameters, while
    // captures would die with the temporary lambda before the coroutine resumes.
    detach(
        [](QPointer<NextDateCardController> self, bool yes) -> QCoro::Task<void> {
            if (self) {
                auto answering = self->respondNow(yes);
                co_await std::move(answering);
            }
        }(this, accept),
        kCardLog);
}

// Completes with the sentence for the snack, either the failure or the fixed reply, or with the
// empty string when an answer is already under way or there is no registry.
QCoro::Task<QString> NextDateCardController::respondNow(bool accept)
{
    if (m_busy || !m_registry)
        co_return QString();
    // What is needed after the wait is taken into locals first, since the controller may be
    // deleted meanwhile; heart() in particular reads members and the registry.
    const std::weak_ptr<bool> alive = m_alive;
    QPointer<QObject> snackHost = m_snackHost;
    const QString heartText = heart();
    m_busy = true;
    Q_EMIT changed();
    auto answering = m_registry->holder(datesProvider).respond(m_date.id, accept);
    const std::optional<QString> failure = co_await std::move(answering);
    // Members are touched only while m_alive lasts; the message goes to the host even when the
    // card is gone.
    if (!alive.expired()) {
        m_busy = false;
        Q_EMIT changed();
    }
    const QString message = failure ? *failure
                            : accept ? QStringLiteral("It's a date ") + heartText
                                     : QStringLiteral("Declined. Maybe another night.");
    _showSnack(snackHost, message);
    co_return message;
}

// ---- invitation toast ----------------------------------------------------

DateInviteToastController::DateInviteToastController(QObject* parent)
    : DateInviteToastController(reg::Registry::current(), parent)
{}

DateInviteToastController::DateInviteToastController(reg::Registry* registry, QObject* parent)
    : QObject(parent), m_registry(registry)
{
    if (!m_registry)
        return;
    const auto pull = [this](const auto&, const auto&) { _pull(); };
    m_watching.push_back(m_registry->listen(dateInviteProvider, pull));
    m_watching.push_back(m_registry->listen(peopleProvider, pull));
    _pull();
}

void DateInviteToastController::_pull()
{
    m_date = m_registry->read(dateInviteProvider);
    m_people = m_registry->read(peopleProvider).value.value_or(QList<models::Person>());
    Q_EMIT changed();
}

QString DateInviteToastController::invitedLine() const
{
    return m_date ? QStringLiteral("💌 ") + m_date->createdBy.name() +
                        QStringLiteral(" invited you to a movie date")
                  : QString();
}

QString DateInviteToastController::timesLine() const
{
    if (!m_date)
        return QString();
    // Holds the inviter's entry, or nothing when they are not among m_people.
    QList<models::Person> persons;
    for (const auto& p : m_people) {
        if (p.user.id == m_date->createdBy.id)
            persons.push_back(p);
    }
    return datePeopleTimes(m_date->startsAt, persons);
}

void DateInviteToastController::later()
{
    if (m_registry)
        m_registry->holder(dateInviteProvider).dismiss();
}

void DateInviteToastController::respond(bool accept)
{
    if (!m_date || m_busy || !m_registry)
        return;
    // The id is copied because a _pull during the wait may replace m_date. m_busy stays set until
    // the answer returns, so a second tap does nothing.
    const qint64 id = m_date->id;
    m_busy = true;
    Q_EMIT changed();
    detach(
        [](QPointer<DateInviteToastController> self, reg::Registry* registry, qint64 dateId,
           bool yes, std::weak_ptr<bool> alive) -> QCoro::Task<void> {
            auto answering = registry->holder(datesProvider).respond(dateId, yes);
            const auto failure = co_await std::move(answering);
            if (alive.expired() || !self)
                co_return;
            self->m_busy = false;
            // A failed answer leaves the toast up with its buttons.
            if (!failure)
                registry->holder(dateInviteProvider).dismiss();
            Q_EMIT self->changed();
        }(this, m_registry, id, accept, m_alive),
        kCardLog);
}

// ---- next-up banner ------------------------------------------------------

NextUpBannerController::NextUpBannerController(QObject* parent)
    : NextUpBannerController(reg::Registry::current(), parent)
{}

NextUpBannerController::NextUpBannerController(reg::Registry* registry, QObject* parent)
    : QObject(parent), m_registry(registry)
{
    if (!m_registry)
        return;
    const auto pull = [this](const auto&, const auto&) { _pull(); };
    m_watching.push_back(m_registry->listen(authProvider, pull));
    m_watching.push_back(m_registry->listen(datesProvider, pull));
    _pull();
}

void NextUpBannerController::setSnackHost(QObject* host)
{
    if (host == m_snackHost)
        return;
    m_snackHost = host;
    Q_EMIT changed();
}

void NextUpBannerController::_pull()
{
    m_me = _signedInId(m_registry);
    m_dates = m_registry->read(datesProvider).value.value_or(QList<models::MovieDate>());
    _choose();
    Q_EMIT changed();
}

// Picks the first date, in list order, that has started, has a next item, was not refused by the
// user and was not hidden. A date without a guest entry for the user still qualifies. When nextUp
// names an id missing from items, the search goes on to the next date.
void NextUpBannerController::_choose()
{
    m_pick.reset();
    for (const auto& d : m_dates) {
        if (d.status != models::DateStatus::started || !d.nextUp)
            continue;
        const auto guest = d.guest(m_me);
        if (guest && guest->response == u"no")
            continue;
        // The pair of ids is the key, so hiding item 9 of date 4 stores "4:9", and the banner can
        // return when that date moves on to item 10.
        if (m_hidden.contains(QStringLiteral("%1:%2").arg(d.id).arg(d.nextUp->itemId)))
            continue;
        for (const auto& item : d.items) {
            if (item.id == d.nextUp->itemId) {
                m_pick = std::pair(d, item);
                return;
            }
        }
    }
}

QString NextUpBannerController::key() const
{
    // Must build the same text as the check in _choose, or hide would store a key that never
    // matches.
    return m_pick ? QStringLiteral("%1:%2").arg(m_pick->first.id).arg(m_pick->second.id) : QString();
}

QString NextUpBannerController::name() const
{
    return m_pick ? m_pick->second.name() : QString();
}

QVariant NextUpBannerController::poster() const
{
    if (!m_pick || !m_pick->second.poster())
        return QVariant();
    return *m_pick->second.poster();
}

QDateTime NextUpBannerController::startsAt() const
{
    // nextUp needs no check here: _choose picks only dates that have one.
    return m_pick ? m_pick->first.nextUp->startsAt : QDateTime();
}

bool NextUpBannerController::canStart() const
{
    return m_pick && !m_busy && m_pick->second.hasFile;
}

void NextUpBannerController::hide()
{
    if (!m_pick)
        return;
    // The key must be stored before _choose runs, which would otherwise pick the same item again;
    // another started date may take the banner's place at once.
    m_hidden.insert(key());
    _choose();
    Q_EMIT changed();
}

void NextUpBannerController::start()
{
    detach(
        [](QPointer<NextUpBannerController> self) -> QCoro::Task<void> {
            if (self) {
                auto starting = self->startNow();
                co_await std::move(starting);
            }
        }(this),
        kCardLog);
}

// Completes with the failure's text. No text means either that the start went through or that it
// was refused up front, by canStart() or for want of a registry.
QCoro::Task<std::optional<QString>> NextUpBannerController::startNow()
{
    if (!canStart() || !m_registry)
        co_return std::nullopt;
    const std::weak_ptr<bool> alive = m_alive;
    QPointer<QObject> snackHost = m_snackHost;
    m_busy = true;
    Q_EMIT changed();
    auto starting = m_registry->holder(datesProvider).startNext(m_pick->first.id);
    const std::optional<QString> failure = co_await std::move(starting);
    if (!alive.expired()) {
        m_busy = false;
        Q_EMIT changed();
    }
    if (failure)
        _showSnack(snackHost, *failure);
    co_return failure;
}

// ---- title picker --------------------------------------------------------

TitlePickerController::TitlePickerController(QObject* parent)
    : TitlePickerController(reg::Registry::current(), parent)
{}

TitlePickerController::TitlePickerController(reg::Registry* registry, QObject* parent)
    : QObject(parent), m_registry(registry)
{}

void TitlePickerController::setText(const QString& text)
{
    if (text == m_text)
        return;
    m_text = text;
    Q_EMIT changed();
    // One search, a quarter second after the last key.
    m_timer = Timer::singleShot(kDebounceMs, [this]() {
        // The text is read when the timer fires. Blank text clears the list without asking the
        // catalogue, and " Alien " searches for "Alien".
        const QString trimmed = m_text.trimmed();
        if (trimmed.isEmpty()) {
            m_results.clear();
            Q_EMIT changed();
            return;
        }
        detach(_search(trimmed), kCardLog);
    });
}

// text is taken by value so that the coroutine owns it across the wait; a reference to the timer's
// local string would dangle.
QCoro::Task<void> TitlePickerController::_search(QString text)
{
    if (!m_registry)
        co_return;
    auto catalog = m_registry->read(catalogProvider);
    if (!catalog)
        co_return;
    const std::weak_ptr<bool> alive = m_alive;
    ++m_searches;
    QList<models::TitleCard> found;
    try {
        auto searching = catalog->search(text);
        found = co_await std::move(searching);
    } catch (...) {
        // A failed search keeps what is shown.
        co_return;
    }
    // The controller may be gone by now, so no member may be touched between the wait and this
    // check; the catch above touches none either.
    if (alive.expired())
        co_return;
    m_results.clear();
    // Only movies are kept, so a search that found nothing but other kinds leaves the list empty.
    for (const auto& card : found) {
        if (card.kind == u"movie")
            m_results.push_back(card);
    }
    // Set only after a completed search: until the first one, emptyText keeps inviting the user to
    // type.
    m_searched = true;
    Q_EMIT changed();
}

QString TitlePickerController::emptyText() const
{
    return m_searched ? QStringLiteral("No movies found.") : QStringLiteral("Type a name to find it.");
}

QVariantList TitlePickerController::qmlResults() const
{
    QVariantList out;
    for (const auto& card : m_results)
        out.push_back(QVariant::fromValue(card));
    return out;
}

} // namespace ombla

#include "moc_date_card.cpp"
