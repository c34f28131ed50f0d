/*
 * Lets the date views run without a server and shows the test what they asked for. start() fixes
 * the zone and clock, parses the test's JSON into static members of the fakes, then builds a
 * registry that creates those fakes on demand. Calls from the views land in DatesTestDates, which
 * logs them and answers from a preset date, while dateStarted() and invite() push state the other
 * way, from the test to the views. stop() undoes it all, including the process's TZ variable, and
 * must come before another start() saves that variable again.
 */
#pragma once

// Test-only hooks for the movie date views: a registry of their own on the
// virtual clock in Europe/Berlin, with a signed-in user (id 1), the people
// and dates the test gives, and a dates holder that records what the views
// ask of it and answers with the test's date.

#include "account/auth_controller.h"
#include "api/api_exception.h"
#include "core/scheduler.h"
#include "downloads/download_engine.h"
#include "registry/registry.h"
#include "services/people_entries.h"
#include "services/people_list.h"
#include "services/server_caps.h"
#include "services/together/together_controller.h"
#include "state/paths_entries.h"
#include "together/movie_dates.h"

#include <QByteArray>
#include <QObject>
#include <QQmlEngine>
#include <QTemporaryDir>

#include <ctime>
#include <memory>

namespace ombla::test {

class DatesTestAuth : public AuthController
{
public:
    AuthState build(reg::Ref&) override
    {
        AuthState s;
        s.token = QStringLiteral("dates-test");
        s.user = models::User::fromJson(Json{{"id", 1}, {"username", "olive"}, {"display_name", "Olive"}});
        return s;
    }
};

class DatesTestPeople : public PeopleNotifier
{
public:
    // Static because the registry makes the notifier through a factory without arguments. It must
    // be filled before the registry builds the notifier, since build() hands out the list as it is
    // at that moment.
    static inline QList<models::Person> people;
    reg::AsyncValue<QList<models::Person>> build(reg::Ref&) override
    {
        return reg::AsyncValue<QList<models::Person>>::data(people);
    }
};

class DatesTestDates : public DatesNotifier
{
public:
    // Grows in call order and is emptied only by start(), so a test that reads it twice sees the
    // earlier calls again.
    static inline Json sent = Json::array();
    static inline QList<models::MovieDate> held;
    static inline std::optional<models::MovieDate> answer;

    reg::AsyncValue<QList<models::MovieDate>> build(reg::Ref&) override { return settle(held); }
    QCoro::Task<models::MovieDate> create(std::optional<models::EpisodeLite>,
                                          std::optional<QList<qint64>> guestIds, QString note,
                                          QDateTime startsAt, models::TitleCard title) override
    {
        // Logged before the answer, so a create that fails is on record too. The start is written
        // in UTC, which keeps the expected text independent of the zone: 20:00 in Berlin in winter
        // is logged as 19:00 with a Z. The episode argument is not logged.
        Json call{{"op", "create"},
                  {"title_id", title.id},
                  {"starts_at", startsAt.toUTC().toString(Qt::ISODate).toStdString()},
                  {"note", note.toStdString()}};
        // The key is left out when no guest list was given, while an empty list is logged as []. A
        // test can tell the two apart.
        if (guestIds)
            call["guest_ids"] = Json(std::vector<qint64>(guestIds->begin(), guestIds->end()));
        sent.push_back(call);
        // _answer() may throw. Inside a coroutine the exception is kept in the task and reaches
        // whoever awaits it, not the code that made the call.
        co_return _answer();
    }
    QCoro::Task<models::MovieDate> updateLineup(qint64 dateId, Json items) override
    {
        sent.push_back(Json{{"op", "lineup"}, {"id", dateId}, {"items", items}});
        co_return _answer();
    }
    QCoro::Task<std::optional<QString>> respond(qint64 dateId, bool yes) override
    {
        // Does not go through _answer(), so clearing the answer makes create() and updateLineup()
        // fail but leaves this one answering nullopt. The held dates stay as they were.
        sent.push_back(Json{{"op", "respond"}, {"id", dateId}, {"yes", yes}});
        co_return std::nullopt;
    }

private:
    static models::MovieDate _answer()
    {
        // The answer is not used up: it serves each later call until answerWith() or start()
        // replaces it. The exception carries no status code, only the text.
        if (!answer)
            throw ApiException(std::nullopt, QStringLiteral("offline"), QString());
        return *answer;
    }
};

// The watch-together state with only its count of dates started.
class DatesTestTogether : public TogetherController
{
public:
    TogetherState build(reg::Ref&) override { return TogetherState{}; }
    void setSeq(qint64 seq)
    {
        // Copies the whole state and changes one field, so the rest is kept, and goes through
        // setState() rather than editing in place.
        TogetherState next = state();
        next.dateStartedSeq = seq;
        setState(next);
    }
};

// The invitation to show, set by the test.
class DatesTestInvite : public DateInviteNotifier
{
public:
    std::optional<models::MovieDate> build(reg::Ref&) override { return std::nullopt; }
    void put(std::optional<models::MovieDate> date) { setState(std::move(date)); }
};

class DatesTestHooks : public QObject
{
    Q_OBJECT
public:
    ~DatesTestHooks() override { stop(); }

    // people and dates: JSON text of Person and MovieDate lists; partner:
    // the user id whose connection is marked partner (0: none).
    Q_INVOKABLE void start(double wallMs, const QString& people, const QString& dates, double partner)
    {
        // Must run before TZ is saved below. On a second start() the variable still holds this
        // class's own zone, and saving that would lose the process's real one.
        stop();
        // qgetenv() gives an empty result both for an unset and for an empty variable, so whether
        // it was set is kept apart for stop().
        m_hadTz = qEnvironmentVariableIsSet("TZ");
        m_oldTz = qgetenv("TZ");
        qputenv("TZ", "Europe/Berlin");
        // Makes the C library read the changed variable; setting the environment alone need not
        // affect local time already in use.
        tzset();
        m_dir = std::make_unique<QTemporaryDir>();
        m_clock = std::make_unique<ScopedVirtualScheduler>(static_cast<qint64>(wallMs));
        // Static lists outlive the registry, so the last run's entries are cleared before the new
        // ones are added.
        DatesTestPeople::people.clear();
        for (const Json& p : Json::parse(people.toStdString()))
            DatesTestPeople::people.push_back(models::Person::fromJson(p));
        DatesTestDates::held.clear();
        for (const Json& d : Json::parse(dates.toStdString()))
            DatesTestDates::held.push_back(models::MovieDate::fromJson(d));
        DatesTestDates::sent = Json::array();
        // By default the first held date is the answer, so create() and updateLineup() succeed
        // without answerWith(). With no dates held they fail as offline from the start.
        DatesTestDates::answer = DatesTestDates::held.isEmpty()
                                     ? std::optional<models::MovieDate>()
                                     : std::optional(DatesTestDates::held.first());
        QHash<qint64, models::Connection> connections;
        // The lookup inserts a default connection and marks it: partner 2 gives a map with the
        // single key 2, and 0 leaves the map empty.
        if (partner > 0)
            connections[static_cast<qint64>(partner)].partner = true;
        m_registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(m_dir->path())),
            reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>()),
            reg::overrideValue(socialProvider, true),
            reg::overrideValue(connectionsByIdProvider, connections),
            reg::overrideWith(peopleProvider, std::function<std::unique_ptr<PeopleNotifier>()>([] {
                                  return std::make_unique<DatesTestPeople>();
                              })),
            reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>([] {
                                  return std::make_unique<DatesTestAuth>();
                              })),
            reg::overrideWith(datesProvider, std::function<std::unique_ptr<DatesNotifier>()>([] {
                                  return std::make_unique<DatesTestDates>();
                              })),
            reg::overrideWith(dateInviteProvider, std::function<std::unique_ptr<DateInviteNotifier>()>([] {
                                  return std::make_unique<DatesTestInvite>();
                              })),
            reg::overrideWith(togetherProvider, std::function<std::unique_ptr<TogetherController>()>([] {
                                  return std::make_unique<DatesTestTogether>();
                              })),
        });
        m_previous = reg::Registry::current();
        reg::Registry::setCurrent(m_registry.get());
    }
    Q_INVOKABLE void stop()
    {
        // Also protects TZ: the destructor calls stop() again, and a second pass would otherwise
        // put an old value back over one set since.
        if (!m_registry)
            return;
        reg::Registry::setCurrent(m_previous);
        m_registry.reset();
        m_clock.reset();
        m_dir.reset();
        // An unset variable is removed and not set to empty, because an empty TZ means UTC and not
        // the system's zone.
        if (m_hadTz)
            qputenv("TZ", m_oldTz);
        else
            qunsetenv("TZ");
        tzset();
    }
    Q_INVOKABLE void advance(int ms)
    {
        (*m_clock)->advance(ms);
        m_registry->flush();
        (*m_clock)->runDue();
    }
    // The count of dates started as the watch-together state has it (a
    // rebuilt controller starts again at 0).
    Q_INVOKABLE void dateStarted(double seq)
    {
        // Reading first gets the controller built, so there is a state for setSeq() to copy. The
        // cast holds because start() installs DatesTestTogether for this provider.
        m_registry->read(togetherProvider);
        static_cast<DatesTestTogether&>(m_registry->holder(togetherProvider)).setSeq(static_cast<qint64>(seq));
        m_registry->flush();
    }
    // Shows the held date of that index as the invitation.
    Q_INVOKABLE void invite(int index)
    {
        m_registry->read(dateInviteProvider);
        // An index outside the list does not clear the invitation: value() gives a
        // default-constructed date, and that is what is put.
        static_cast<DatesTestInvite&>(m_registry->holder(dateInviteProvider)).put(DatesTestDates::held.value(index));
        m_registry->flush();
    }
    // What the views asked of the dates holder, as JSON text.
    Q_INVOKABLE QString sent() const { return QString::fromStdString(DatesTestDates::sent.dump()); }
    // The date the holder answers with next (none: it fails as offline).
    Q_INVOKABLE void answerWith(const QString& date)
    {
        DatesTestDates::answer = date.isEmpty()
                                     ? std::optional<models::MovieDate>()
                                     : std::optional(models::MovieDate::fromJson(Json::parse(date.toStdString())));
    }
    // A title card as the title page hands it.
    Q_INVOKABLE QVariant card(const QString& json) const
    {
        return QVariant::fromValue(models::TitleCard::fromJson(Json::parse(json.toStdString())));
    }
    // The first held date as the views get it.
    Q_INVOKABLE QVariant date(int index) const
    {
        // The index picks the date, 0 being the first; outside the list a default-constructed date
        // comes back.
        return QVariant::fromValue(DatesTestDates::held.value(index));
    }

private:
    // Declared in the order they are built, so plain member destruction would also take the
    // registry first and the directory last.
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ScopedVirtualScheduler> m_clock;
    std::unique_ptr<reg::Registry> m_registry;
    reg::Registry* m_previous = nullptr;
    bool m_hadTz = false;
    QByteArray m_oldTz;
};

inline void registerDatesTestHooks()
{
    qmlRegisterSingletonType<DatesTestHooks>(
        "OmblaTest", 1, 0, "DatesTestHooks",
        [](QQmlEngine*, QJSEngine*) -> QObject* { return new DatesTestHooks; });
}

} // namespace ombla::test
