#pragma once

// Movie dates as the schedule page needs them: the list of dates of the
// current scope, planning a date from a schedule entry, and the line that
// tells a date's start on everybody's clock.

#include "api/models/date_models.h"
#include "api/models/people_models.h"
#include "registry/registry.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QTime>

#include <optional>

#include <qcoro/qcorotask.h>

namespace ombla {

// "Sat 8:00 PM for you", then " · Sun 4:00 AM for Sam" for each person
// whose zone resolves; people whose zone does not are left out.
QString datePeopleTimes(const QDateTime& startsAt, const QList<models::Person>& people);

// A date planned from the schedule, with the server's notes about a title
// it was asked to request.
struct PlannedDate
{
    models::MovieDate date;
    QStringList requestNotes;
    bool operator==(const PlannedDate&) const = default;
};

// The movie dates of the current scope. The list itself is not fetched
// yet and stays empty; planning from the schedule already goes to the
// server.
class DatesNotifier : public reg::StateHolder<QList<models::MovieDate>>
{
    Q_OBJECT
public:
    QList<models::MovieDate> build(reg::Ref& ref) override;

    // POST /api/schedule/<entryId>/plan; then the schedule loads again.
    // Throws ApiException when the server refuses or cannot be reached.
    virtual QCoro::Task<PlannedDate>
    planFromSchedule(qint64 entryId, std::optional<QList<qint64>> guestIds,
                     QList<qint64> moreTitleIds, std::optional<QTime> releaseTime, bool request,
                     std::optional<QDateTime> startsAt);
};
extern const reg::StateProvider<DatesNotifier> datesProvider;

// The heart of the movie date with that id: dateHeart of the date when it
// is in the dates list, else the red heart.
QString movieDateHeart(reg::Ref& ref, qint64 dateId);
extern const reg::ValueFamily<QString, qint64> movieDateHeartProvider;

} // namespace ombla
