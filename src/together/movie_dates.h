#pragma once

// Movie dates and nights of the current scope: the list, kept current by
// the live date events; answering, planning and changing line-ups; the
// invitation that pops up once; the reminder's wording; and the line that
// tells a date's start on everybody's clock.

#include "api/models/date_models.h"
#include "api/models/people_models.h"
#include "core/broadcast.h"
#include "core/json.h"
#include "registry/registry.h"
#include "services/live_channel.h"
#include "services/refetched_list.h"

#include <QDateTime>
#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// "Sat 8:00 PM for you", then " · Sun 4:00 AM for Sam" for each person
// whose zone resolves; people whose zone does not are left out.
QString datePeopleTimes(const QDateTime& startsAt, const QList<models::Person>& people);

// The names of a night's line-up joined with ", then " (the date's title
// without items), and " · Done around 11:40 PM" when it has an end.
QString nightSummary(const models::MovieDate& date);

// A date planned from the schedule, with the server's notes about a title
// it was asked to request.
struct PlannedDate
{
    models::MovieDate date;
    QStringList requestNotes;
    bool operator==(const PlannedDate&) const = default;
};

// The movie dates of the signed-in account and the current circle scope,
// in the server's order. Nothing is kept on disk. A failed refetch keeps
// the list shown; only a failed first fetch shows as the error.
//
// Answers and "start the next title" report by value (none, or the
// sentence to show); planning and line-up changes let the ApiException
// reach the view, which words it.
class DatesNotifier : public RefetchedHolder<QList<models::MovieDate>>
{
    Q_OBJECT
public:
    reg::AsyncValue<QList<models::MovieDate>> build(reg::Ref& ref) override;

    virtual QCoro::Task<std::optional<QString>> respond(qint64 dateId, bool yes);
    // The start goes out in UTC; a blank note is left out, guest ids only
    // when given, the circle only when a scope is set.
    virtual QCoro::Task<models::MovieDate> create(std::optional<models::EpisodeLite> episode,
                                                  std::optional<QList<qint64>> guestIds,
                                                  QString note, QDateTime startsAt,
                                                  models::TitleCard title);
    // items: the line-up the view built, in order.
    virtual QCoro::Task<models::MovieDate> createNight(std::optional<QList<qint64>> guestIds,
                                                       Json items, QString note,
                                                       QDateTime startsAt);
    // POST /api/schedule/<entryId>/plan; then the schedule loads again.
    virtual QCoro::Task<PlannedDate>
    planFromSchedule(qint64 entryId, std::optional<QList<qint64>> guestIds,
                     QList<qint64> moreTitleIds, std::optional<QTime> releaseTime, bool request,
                     std::optional<QDateTime> startsAt);
    virtual QCoro::Task<models::MovieDate> updateLineup(qint64 dateId, Json items);
    // Every item of the night as it stands (id and break), then the title.
    virtual QCoro::Task<models::MovieDate> addToNight(models::MovieDate night,
                                                      std::optional<qint64> episodeId,
                                                      qint64 titleId);
    virtual QCoro::Task<std::optional<QString>> startNext(qint64 dateId);

    // The line-up addToNight sends.
    static Json addedLineup(const models::MovieDate& night, std::optional<qint64> episodeId,
                            qint64 titleId);
    // Puts a changed date in place of the held one with its id; a date
    // that is not held is not added, and nothing happens without a list.
    void _replace(const models::MovieDate& date);

    Q_INVOKABLE void refetch();

protected:
    QCoro::Task<QList<models::MovieDate>> fetchNow() override;

private:
    void _append(const models::MovieDate& date);
    void _onEvent(const LiveEvent& event);

    std::optional<qint64> m_scope;
    Broadcast<LiveEvent>::Subscription m_live;
};
extern const reg::StateProvider<DatesNotifier> datesProvider;

// The heart of the movie date with that id: dateHeart of the date when it
// is in the dates list, else the red heart.
QString movieDateHeart(reg::Ref& ref, qint64 dateId);
extern const reg::ValueFamily<QString, qint64> movieDateHeartProvider;

// The title and body of the desktop notification a few minutes before a
// date: "Movie date in 45 min 🍿" / "Alpha Film with Sam at 8:00 PM".
struct DateReminder
{
    QString title;
    QString body;
    bool operator==(const DateReminder&) const = default;
};
DateReminder dateReminderText(const models::MovieDate& date, qint64 minutes,
                              const QString& heart, qint64 me);

// The invitation to show, or none. A date someone else made that awaits
// the user's answer pops up once for the life of this holder (a rebuilt
// one keeps the dates it showed); it clears when answered elsewhere. A
// reminder event becomes a desktop notification.
class DateInviteNotifier : public reg::StateHolder<std::optional<models::MovieDate>>
{
    Q_OBJECT
public:
    std::optional<models::MovieDate> build(reg::Ref& ref) override;
    void handle(const LiveEvent& event);
    // The toast was closed ("Later") or answered: nothing shows.
    Q_INVOKABLE void dismiss();
    qint64 me() const { return m_me; }

private:
    void _remind(const LiveEvent& event);

    qint64 m_me = 0;
    QSet<qint64> m_shown;
    Broadcast<LiveEvent>::Subscription m_live;
};
extern const reg::StateProvider<DateInviteNotifier> dateInviteProvider;

} // namespace ombla
