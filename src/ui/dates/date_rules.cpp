/*
 * Turns movie dates, download jobs and instants into the short texts and lists of the date views,
 * and drives the clock they count down on. The free functions work from their arguments, while
 * buildNextDate and TickingNow take the present from the scheduler's wall clock in UTC. The
 * DateRules methods are thin wrappers that turn a start and a now into a signed distance or unpack
 * a variant. TickingNow repeats one cycle: wait for the boundary, refresh the instant, emit
 * ticked, arm again.
 */
#include "ui/dates/date_rules.h"

#include "core/time_zones.h"
#include "downloads/download_status.h"
#include "together/movie_dates.h"

#include <QStringList>

#include <cmath>

namespace ombla {

using std::chrono::milliseconds;

QString dateDownloadStatus(const models::MovieDate& date, const models::User& user,
                           const std::vector<DownloadJob>& jobs, qint64 myId)
{
    if (user.id == myId) {
        std::vector<const DownloadJob*> mine;
        for (const auto& job : jobs) {
            if (job.file.titleId == date.title.id)
                mine.push_back(&job);
        }
        // Returns the first match in job order, not in the order of the wanted statuses; null when
        // none matches.
        const auto first = [&](std::initializer_list<DownloadStatus> wanted) -> const DownloadJob* {
            for (const DownloadJob* job : mine) {
                if (std::find(wanted.begin(), wanted.end(), job->status) != wanted.end())
                    return job;
            }
            return nullptr;
        };
        // Completed is tested first, so a second, paused job of the same title can't hide a
        // finished one.
        if (first({DownloadStatus::completed}))
            return QStringLiteral("Downloaded ✓");
        // Only a job that is moving reads as a percentage: a paused or
        // failed one at 40 % would otherwise look as if it were on its way.
        if (const DownloadJob* moving =
                first({DownloadStatus::queued, DownloadStatus::downloading, DownloadStatus::waiting}))
            return QStringLiteral("downloading %1%").arg(std::lround(moving->progress() * 100));
        if (const DownloadJob* paused = first({DownloadStatus::paused}))
            return statusLabel(*paused);
        if (first({DownloadStatus::failed}))
            return QStringLiteral("Download failed");
    }
    const auto guest = date.guest(user.id);
    // Someone else without a guest entry gets no line, while the signed-in user without one falls
    // through to "Not downloaded yet".
    if (!guest && user.id != myId)
        return QString();
    return guest && guest->downloaded ? QStringLiteral("Downloaded ✓")
                                      : QStringLiteral("Not downloaded yet");
}

QString dateStatusLine(const models::MovieDate& date, qint64 myId, const QString& heart)
{
    if (date.status == models::DateStatus::confirmed)
        return QStringLiteral("It's a date ") + heart;
    QStringList pending;
    for (const auto& g : date.guests) {
        if (g.response == u"pending" && g.user.id != myId)
            pending.push_back(g.user.name());
    }
    if (pending.isEmpty())
        return QString();
    return QStringLiteral("Waiting for ") + pending.join(QStringLiteral(" & ")) + QStringLiteral("…");
}

QString nextUpCountdown(milliseconds untilStart)
{
    // The cast drops the fraction, so 999 ms counts as 0 and reads "starting…", as does a start
    // already past.
    const qint64 s = std::chrono::duration_cast<std::chrono::seconds>(untilStart).count();
    if (s < 1)
        return QStringLiteral("starting…");
    const qint64 m = s / 60;
    // 245 s gives 4 minutes and a padded 05, "in 4:05"; from 3600 s on the seconds are dropped, so
    // 4500 s reads "in 1 h 15 min".
    if (m < 60)
        return QStringLiteral("in %1:%2").arg(m).arg(s % 60, 2, 10, QLatin1Char('0'));
    return QStringLiteral("in %1 h %2 min").arg(m / 60).arg(m % 60);
}

QString breakLabel(int minutes)
{
    return minutes == 0 ? QStringLiteral("No break") : QStringLiteral("%1 min break").arg(minutes);
}

QList<std::pair<QDateTime, QDateTime>>
estimateLineup(const QDateTime& start, const QList<std::pair<qint64, int>>& rows)
{
    QList<std::pair<QDateTime, QDateTime>> out;
    QDateTime at = start;
    for (const auto& [runtimeS, breakMin] : rows) {
        const QDateTime end = at.addSecs(runtimeS);
        out.push_back({at, end});
        // A 6000 s row from 20:00 with a 10 minute break ends at 21:40, and the next starts at
        // 21:53.
        at = end.addSecs(3 * 60 + breakMin * 60);
    }
    return out;
}

QList<models::Person> datePersons(const models::MovieDate& date, qint64 myId,
                                  const QList<models::Person>& people)
{
    QList<models::Person> out;
    for (const auto& u : date.people()) {
        if (u.id == myId)
            continue;
        for (const auto& p : people) {
            if (p.user.id == u.id) {
                out.push_back(p);
                // Stops at the first match, so a person listed twice appears once.
                break;
            }
        }
    }
    return out;
}

std::optional<models::MovieDate> buildNextDate(reg::Ref& ref)
{
    const auto dates = ref.watch(datesProvider);
    if (!dates.value)
        return std::nullopt;
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::UTC);
    return models::nextMovieDate(*dates.value, now);
}

TickingNow::TickingNow(QObject* parent) : QObject(parent)
{
    m_now = QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::UTC);
}

qint64 TickingNow::untilBoundary(qint64 wallMs, qint64 periodMs)
{
    if (periodMs <= 0)
        return 1000;
    qint64 r = wallMs % periodMs;
    // The remainder keeps the sign of wallMs: -300 with a period of 1000 becomes 700, which leaves
    // 300 to wait.
    if (r < 0)
        r += periodMs;
    // Between 1 and periodMs: exactly on a boundary it is a whole period, so a tick never arms a
    // zero wait.
    return periodMs - r;
}

void TickingNow::setPeriod(int ms)
{
    if (ms == m_period || ms <= 0)
        return;
    m_period = ms;
    Q_EMIT periodChanged();
    _arm();
}

void TickingNow::setActive(bool on)
{
    if (on == m_active)
        return;
    m_active = on;
    Q_EMIT activeChanged();
    // The instant stood still while inactive, so it is refreshed before the next boundary.
    if (on)
        _rebuild();
    _arm();
}

void TickingNow::componentComplete()
{
    // Must be set before _arm, which starts no timer until the QML properties are in place.
    m_complete = true;
    _rebuild();
    _arm();
}

void TickingNow::_rebuild()
{
    m_now = QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::UTC);
    ++m_builds;
    Q_EMIT ticked();
}

void TickingNow::_arm()
{
    m_timer.cancel();
    if (!m_complete || !m_active)
        return;
    // Measured anew from the wall time on every arming, so late ticks don't add up to a drift.
    const qint64 wait = untilBoundary(Scheduler::instance().wallMs(), m_period);
    m_timer = Timer::singleShot(wait, [this]() {
        if (!m_active)
            return;
        _rebuild();
        // Armed after ticked was emitted, so a period or active state changed by a handler already
        // counts.
        _arm();
    });
}

QString DateRules::countdown(const QDateTime& start, const QDateTime& now) const
{
    return dateCountdown(milliseconds(now.msecsTo(start)));
}

QString DateRules::nextUpCountdown(const QDateTime& start, const QDateTime& now) const
{
    // The qualifier is needed: the member of the same name hides the free function.
    return ombla::nextUpCountdown(milliseconds(now.msecsTo(start)));
}

QString DateRules::nightSummary(const QVariant& date) const
{
    return ombla::nightSummary(date.value<models::MovieDate>());
}

QString DateRules::dayClock(const QDateTime& instant) const
{
    return dayClockLabel(myWallTime(instant));
}

} // namespace ombla

namespace ombla {

const reg::ValueProvider<std::optional<models::MovieDate>> nextDateProvider("nextDateProvider",
                                                                           buildNextDate);

} // namespace ombla

#include "moc_date_rules.cpp"
