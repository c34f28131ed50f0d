#pragma once

#include <QDateTime>
#include <QLocale>
#include <QString>

#include <chrono>
#include <optional>

// The short English texts the screens show for times, durations, sizes,
// speeds, ratings and language codes. Pure functions: the only outside fact
// they read is "now" (from the Scheduler) when the caller gives none, and
// they never fail on the inputs they document.
namespace ombla {

// The app's one locale for date and time patterns, whatever the device's.
const QLocale& formatLocale();

// Minutes and seconds, with hours in front when there are any: 0:05, 1:05,
// 1:02:05, -1:05, 10:00:00. Fractions of a second are cut off.
QString formatClock(std::chrono::milliseconds duration);
// formatClock of a position in seconds, rounded to the nearest millisecond
// first (so 59.9996 s is 1:00). A position that is not a finite number (an
// unknown duration) shows as 0:00.
QString formatSeconds(double seconds);
// 45m, 2h, 1h 52m; empty for none, zero or negative.
QString formatRuntime(std::optional<int> minutes);
// 7:05 PM, read in the time's own zone.
QString formatTimeOfDay(const QDateTime& time);
// Time left of a download: "less than a minute left", "12 min left",
// "1 h 31 min left", "3 days left"; empty for none.
QString formatEta(std::optional<qint64> seconds);
// A byte count in steps of 1024 ("999 B", "1.0 KB", "100 KB", "2048 TB"):
// the unit goes up while the value is at least 1000, with one decimal above
// B while the value is below 100.
QString formatBytes(double bytes);
// formatBytes of the rate followed by "/s"; empty for zero, negative or a
// rate that is not a finite number (a transfer with no elapsed time yet).
QString formatSpeed(double bytesPerSecond);
// "Today", "Tomorrow", "Yesterday", else "Tuesday, Mar 3" (with ", 2027" in
// another year). The date's own calendar day is compared with now's local
// one; now defaults to the scheduler's wall clock.
QString formatDayHeading(const QDateTime& date, std::optional<QDateTime> now = {});
// "MAR 3", in the date's own zone.
QString formatDateBadge(const QDateTime& date);
// "Mar 7": the locale's abbreviated month and the day, in local time.
QString monthDay(const QDateTime& date);
// "29 Nov": the day of the month and the English short month, in local time.
QString shortDate(const QDateTime& date);
// The locale's long date without its weekday, in local time: "December 15,
// 2026" in American English, "15. Dezember 2026" in German.
QString longDate(const QDateTime& date, const QLocale& locale = QLocale());
// "Out now", "in 59 min", "in 2 h 5m", "in 1 day 6 h", "in 2 days"; now
// defaults to the scheduler's wall clock.
QString formatCountdown(const QDateTime& at, std::optional<QDateTime> now = {});
// One decimal (8.0, 7.9); empty for none.
QString formatRating(std::optional<double> rating);
// Lower-cased code with the common three-letter codes turned into their
// two-letter form (ENG → en); "und" for none.
QString normalizeLang(const std::optional<QString>& code);
// English name of a two- or three-letter code; "Unknown" for none, empty or
// "und"; an unknown code is answered upper-cased.
QString languageName(const std::optional<QString>& code);

} // namespace ombla
