#pragma once

// The rules of the movie date views that need no dialog state: download
// lines, status lines, countdowns, break labels and the estimated times of
// a line-up, the next date of the scope, and the ticking clock the
// countdowns rebuild on.

#include "api/models/date_models.h"
#include "api/models/people_models.h"
#include "core/scheduler.h"
#include "downloads/download_job.h"
#include "registry/registry.h"

#include <QDateTime>
#include <QList>
#include <QObject>
#include <QQmlParserStatus>
#include <QString>
#include <QVariant>
#include <QtQml/qqmlregistration.h>

#include <chrono>
#include <optional>
#include <utility>
#include <vector>

namespace ombla {

// The download line of one of the date's people; empty: no line. The
// signed-in user's own jobs of the title come first: a completed one reads
// "Downloaded ✓"; a queued, downloading or waiting one "downloading 43%";
// with none of those a paused job reads its own status and a failed one
// "Download failed". Otherwise the guest entry tells, and a guest never
// sees a line for the creator.
QString dateDownloadStatus(const models::MovieDate& date, const models::User& user,
                           const std::vector<DownloadJob>& jobs, qint64 myId);

// "It's a date ❤️" for a confirmed date, "Waiting for A & B…" while
// guests have not answered, else "".
QString dateStatusLine(const models::MovieDate& date, qint64 myId, const QString& heart);

// "starting…", "in 4:05", "in 1 h 15 min".
QString nextUpCountdown(std::chrono::milliseconds untilStart);

// "No break" or "15 min break".
QString breakLabel(int minutes);

// Each row's (start, end): a row lasts its runtime, and the next starts 3
// minutes plus the row's break after its end. rows: (runtime in seconds,
// break in minutes).
QList<std::pair<QDateTime, QDateTime>>
estimateLineup(const QDateTime& start, const QList<std::pair<qint64, int>>& rows);

// The people of the list for the date's people other than me, in order;
// people not in the list are dropped.
QList<models::Person> datePersons(const models::MovieDate& date, qint64 myId,
                                  const QList<models::Person>& people);

// The soonest proposed or confirmed date of the scope that started less
// than 3 hours ago or starts later.
std::optional<models::MovieDate> buildNextDate(reg::Ref& ref);
extern const reg::ValueProvider<std::optional<models::MovieDate>> nextDateProvider;

// Hands its content the present instant on every boundary of the period:
// one timer at a time, to the next boundary of the scheduler's wall time,
// set again each time it fires; none while inactive.
class TickingNow : public QObject, public QQmlParserStatus
{
    Q_OBJECT
    Q_INTERFACES(QQmlParserStatus)
    QML_ELEMENT
    Q_PROPERTY(int period READ period WRITE setPeriod NOTIFY periodChanged)
    Q_PROPERTY(bool active READ active WRITE setActive NOTIFY activeChanged)
    Q_PROPERTY(QDateTime now READ now NOTIFY ticked)
public:
    explicit TickingNow(QObject* parent = nullptr);

    int period() const { return m_period; }
    void setPeriod(int ms);
    bool active() const { return m_active; }
    void setActive(bool on);
    QDateTime now() const { return m_now; }
    // Milliseconds from wallMs to the next boundary of the period.
    static qint64 untilBoundary(qint64 wallMs, qint64 periodMs);
    // How many times the content was rebuilt.
    int builds() const { return m_builds; }

    void classBegin() override {}
    void componentComplete() override;

Q_SIGNALS:
    void periodChanged();
    void activeChanged();
    void ticked();

private:
    void _rebuild();
    void _arm();

    int m_period = 1000;
    bool m_active = true;
    bool m_complete = false;
    int m_builds = 0;
    QDateTime m_now;
    Timer m_timer;
};

// The texts the date views ask for, from QML.
class DateRules : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
public:
    using QObject::QObject;
    Q_INVOKABLE QString countdown(const QDateTime& start, const QDateTime& now) const;
    Q_INVOKABLE QString nextUpCountdown(const QDateTime& start, const QDateTime& now) const;
    Q_INVOKABLE QString breakLabel(int minutes) const { return ombla::breakLabel(minutes); }
    Q_INVOKABLE QString nightSummary(const QVariant& date) const;
    Q_INVOKABLE QString dayClock(const QDateTime& instant) const;
};

} // namespace ombla
