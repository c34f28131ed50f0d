#pragma once

// The coming-up page's rules: which entries show, their days, each
// entry's kind line, downloaded state and plan row.

#include "api/models/date_models.h"
#include "api/models/home_models.h"
#include "downloads/downloads_state.h"

#include <QDate>
#include <QDateTime>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

namespace ombla {

// One local calendar day of the page with its entries in list order.
struct ScheduleDay
{
    Q_GADGET
    Q_PROPERTY(QDate day MEMBER day)
    Q_PROPERTY(QString heading MEMBER heading)
    Q_PROPERTY(QList<ombla::models::ScheduleEntry> entries MEMBER entries)
public:
    QDate day;
    QString heading;
    QList<models::ScheduleEntry> entries;
    bool operator==(const ScheduleDay&) const = default;
};

// Entries later than now minus 24 h, grouped by the local day of their
// date; days and entries keep the list's order.
QList<ScheduleDay> scheduleDays(const QList<models::ScheduleEntry>& entries, const QDateTime& now);

struct KindLook
{
    QString icon;
    QString label;
    // The three date kinds show their icon in pink.
    bool pink = false;
    bool operator==(const KindLook&) const = default;
};
// `heart` is the heart of the entry's movie date (the red heart when the
// date is not known).
KindLook kindLook(const models::ScheduleEntry& entry, const QString& heart);

// At least one of the entry's files has a job, and every job found is
// finished; files without a job do not count.
bool entryDownloaded(const models::ScheduleEntry& entry, const DownloadsState& downloads);

// "Planned: Sat 8:00 PM with Sam & Ada".
QString planLabel(const models::SchedulePlan& plan);

struct PlanChip
{
    QString key;
    QString label;
    qint64 dateId = 0;
    // The plan's date is in the dates list.
    bool clickable = false;
    bool operator==(const PlanChip&) const = default;
};
struct PlanRowView
{
    bool visible = false;
    QList<PlanChip> chips;
    // "See the plan", "Lineup" or "" when the entry's date has no line-up.
    QString lineupLabel;
    qint64 lineupDateId = 0;
    // "Watch it together", "Plan another" or "" when it cannot be planned.
    QString planLabel;
    bool operator==(const PlanRowView&) const = default;
};
PlanRowView planRow(const models::ScheduleEntry& entry, const QList<models::MovieDate>& dates);

// The page's rules for the views.
class ScheduleRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    // The scheduler's wall clock, taken once when the page is built.
    Q_INVOKABLE QDateTime now() const;
    // The ScheduleDay list of the schedule's entries.
    Q_INVOKABLE QVariantList days(const QVariant& entries, const QDateTime& now) const;
    // "Times are shown in your time zone (CET)."
    Q_INVOKABLE QString zoneLine() const;
    // {icon, label, pink}; the heart comes from the dates list.
    Q_INVOKABLE QVariantMap kind(const QVariant& entry) const;
    // "downloaded", "auto" or "".
    Q_INVOKABLE QString pill(const QVariant& entry, const QVariant& downloads) const;
    // {visible, chips [{key, label, dateId, clickable}], lineupLabel,
    // lineupDateId, planLabel}.
    Q_INVOKABLE QVariantMap planRow(const QVariant& entry, const QVariant& dates) const;
    Q_INVOKABLE QString timeOfDay(const QDateTime& time) const;
};

} // namespace ombla
