/*
 * Turns durations, byte counts, dates, ratings and language codes into display text, mostly by
 * integer division into units and then a choice of wording. Where a caller passes no current time,
 * the relative texts take it from the Scheduler through one shared helper. Missing or unusable
 * input mostly gives an empty string, so callers can show the result without checking first. Date
 * patterns use one fixed English locale, except in longDate, which follows the locale passed in,
 * and shortDate, which has its own month table. Nothing is kept between calls but constant tables
 * and objects.
 */
#include "core/format.h"

#include "core/scheduler.h"

#include <QHash>
#include <QRegularExpression>

#include <array>
#include <cmath>
#include <cstdlib>

namespace ombla {

namespace {

using namespace std::chrono;

QDateTime _deviceNow()
{
    return QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::LocalTime);
}

QString _num(qint64 n)
{
    return QString::number(n);
}

} // namespace

const QLocale& formatLocale()
{
    // Built on the first call and never destroyed before program exit, so callers may keep the
    // reference.
    static const QLocale locale(QLocale::English, QLocale::UnitedStates);
    return locale;
}

QString formatClock(milliseconds duration)
{
    const qint64 ms = duration.count();
    // Whole seconds before taking the sign off, so the most negative count
    // cannot overflow.
    const qint64 total = std::llabs(ms / 1000);
    // 3,725,000 ms gives total 3725, so 1 hour, 2 minutes and 5 seconds: "1:02:05".
    const qint64 hours = total / 3600;
    const qint64 minutes = total / 60 % 60;
    const qint64 seconds = total % 60;
    // The sign has to come from ms because total no longer carries it; -500 ms therefore reads
    // "-0:00".
    QString text = ms < 0 ? QStringLiteral("-") : QString();
    // Minutes are padded to two digits only behind an hour; on their own they stay "1:05", not
    // "01:05".
    if (hours >= 1)
        text += _num(hours) + u':' + QStringLiteral("%1").arg(minutes, 2, 10, QChar(u'0'));
    else
        text += _num(minutes);
    return text + u':' + QStringLiteral("%1").arg(seconds, 2, 10, QChar(u'0'));
}

QString formatSeconds(double seconds)
{
    // llround has no defined result for NaN or infinity, so these must be caught before the
    // conversion.
    if (!std::isfinite(seconds))
        return formatClock(milliseconds(0));
    // llround rounds halves away from zero, as the rule asks.
    return formatClock(milliseconds(std::llround(seconds * 1000.0)));
}

QString formatRuntime(std::optional<int> minutes)
{
    if (!minutes || *minutes <= 0)
        return {};
    const int h = *minutes / 60;
    const int m = *minutes % 60;
    // The total is above zero here, so with no hours m is at least 1 and "0m" cannot appear.
    if (h == 0)
        return _num(m) + u'm';
    if (m == 0)
        return _num(h) + u'h';
    return _num(h) + QStringLiteral("h ") + _num(m) + u'm';
}

QString formatTimeOfDay(const QDateTime& time)
{
    return formatLocale().toString(time.time(), QStringLiteral("h:mm AP"));
}

QString formatEta(std::optional<qint64> seconds)
{
    if (!seconds)
        return {};
    // Negative estimates end up here too, so the rounding below sees only values of 60 and up.
    if (*seconds < 60)
        return QStringLiteral("less than a minute left");
    // Both roundings are of positive values, so adding half the divisor
    // rounds halves up (away from zero) without floating point.
    const qint64 minutes = (*seconds + 30) / 60;
    // The unit is chosen after rounding: 3569 s is "59 min left", while 3570 s rounds to 60
    // minutes and becomes "1 h left", never "60 min left".
    if (minutes < 60)
        return _num(minutes) + QStringLiteral(" min left");
    const qint64 h = minutes / 60;
    const qint64 m = minutes % 60;
    // From 48 hours on, the minutes are dropped and whole hours round to the nearest day, halves
    // up: 59 h is 2 days, 60 h is 3.
    if (h >= 48)
        return _num((h + 12) / 24) + QStringLiteral(" days left");
    if (m == 0)
        return _num(h) + QStringLiteral(" h left");
    return _num(h) + QStringLiteral(" h ") + _num(m) + QStringLiteral(" min left");
}

QString formatBytes(double bytes)
{
    static constexpr std::array<const char*, 5> units{"B", "KB", "MB", "GB", "TB"};
    double value = bytes;
    std::size_t index = 0;
    // The step up comes at 1000 though the divisor is 1024, which avoids texts such as "1010 B":
    // 1000 bytes become 0.98 and print as "1.0 KB". The index bound stops at the last unit, so
    // larger values just grow in TB.
    while (value >= 1000 && index < units.size() - 1) {
        value /= 1024;
        ++index;
    }
    const int decimals = index > 0 && value < 100 ? 1 : 0;
    // QString::number rounds an exact tie away from zero (1.25 → 1.3), the
    // usual fixed-point rule; printf would round it to even.
    return QString::number(value, 'f', decimals) + u' ' + QLatin1String(units[index]);
}

QString formatSpeed(double bytesPerSecond)
{
    // Written as a negated comparison so that NaN fails it as well. Infinity needs its own test,
    // as formatBytes would carry it up to TB and print it.
    if (!(bytesPerSecond > 0) || !std::isfinite(bytesPerSecond))
        return {};
    return formatBytes(bytesPerSecond) + QStringLiteral("/s");
}

QString formatDayHeading(const QDateTime& date, std::optional<QDateTime> now)
{
    // An invalid date has no day; answering "Today" for it would be a lie.
    if (!date.isValid())
        return {};
    const QDate today = (now ? *now : _deviceNow()).toLocalTime().date();
    const QDate day = date.date();
    // Calendar days are counted, not spans of 24 hours: 00:01 is "Tomorrow" when seen from 23:59
    // the evening before.
    switch (today.daysTo(day)) {
    case 0:
        return QStringLiteral("Today");
    case 1:
        return QStringLiteral("Tomorrow");
    case -1:
        return QStringLiteral("Yesterday");
    default:
        break;
    }
    // Only the year number matters, not the distance: on Dec 30, 2026, a date three days later
    // reads "Saturday, Jan 2, 2027".
    const QString pattern = day.year() == today.year() ? QStringLiteral("dddd, MMM d")
                                                       : QStringLiteral("dddd, MMM d, yyyy");
    return formatLocale().toString(day, pattern);
}

QString formatDateBadge(const QDateTime& date)
{
    // No conversion to local time here, unlike monthDay, so the two can name different days for
    // the same moment.
    return formatLocale().toString(date.date(), QStringLiteral("MMM d")).toUpper();
}

QString monthDay(const QDateTime& date)
{
    const QDate day = date.toLocalTime().date();
    return day.isValid() ? formatLocale().toString(day, QStringLiteral("MMM d")) : QString();
}

QString shortDate(const QDateTime& date)
{
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QDate day = date.toLocalTime().date();
    if (!day.isValid())
        return {};
    // Months count from 1 and the table from 0. An invalid date has month 0 and would index before
    // the table, hence the check above.
    return QString::number(day.day()) + u' ' + QLatin1String(months[day.month() - 1]);
}

QString longDate(const QDateTime& date, const QLocale& locale)
{
    const QDate day = date.toLocalTime().date();
    if (!day.isValid())
        return {};
    // Qt has no date skeletons; its long pattern is the weekday plus the
    // year, full month and day, so the weekday and the separators beside it
    // are taken out of that pattern.
    static const QRegularExpression weekday(
        QStringLiteral("[\\s,\u060C\uFF0C\u3001]*(?<!d)d{3,4}(?!d)[\\s,\u060C\uFF0C\u3001]*"));
    QString pattern = locale.dateFormat(QLocale::LongFormat);
    // "dddd, MMMM d, yyyy" becomes " MMMM d, yyyy", and trimming removes the blank left at the
    // edge. A space is put in rather than nothing so that parts on both sides of a weekday stay
    // apart. The lookarounds leave "d" and "dd", the day of the month, alone.
    pattern.replace(weekday, QStringLiteral(" "));
    return locale.toString(day, pattern.trimmed());
}

QString formatCountdown(const QDateTime& at, std::optional<QDateTime> now)
{
    // An unknown time is not "Out now".
    if (!at.isValid())
        return {};
    // Both sides are milliseconds since the epoch, so the two times may be in different zones.
    const qint64 remaining =
        at.toMSecsSinceEpoch() - (now ? *now : _deviceNow()).toMSecsSinceEpoch();
    if (remaining < 1000)
        return QStringLiteral("Out now");
    const qint64 minutes = remaining / 60'000;
    // Units are cut off, not rounded, so 1 to 59 seconds would give 0 minutes; the max turns that
    // into "in 1 min".
    if (minutes < 60)
        return QStringLiteral("in ") + _num(std::max<qint64>(minutes, 1)) + QStringLiteral(" min");
    const qint64 hours = remaining / 3'600'000;
    // 30 hours give "in 1 day 6 h"; 50 hours give "in 2 days", with the odd hours dropped.
    if (hours >= 24) {
        const qint64 days = hours / 24;
        if (days >= 2)
            return QStringLiteral("in ") + _num(days) + QStringLiteral(" days");
        return QStringLiteral("in 1 day ") + _num(hours - 24) + QStringLiteral(" h");
    }
    const qint64 m = minutes % 60;
    if (m == 0)
        return QStringLiteral("in ") + _num(hours) + QStringLiteral(" h");
    return QStringLiteral("in ") + _num(hours) + QStringLiteral(" h ") + _num(m) + u'm';
}

QString formatRating(std::optional<double> rating)
{
    if (!rating)
        return {};
    return QString::number(*rating, 'f', 1);
}

QString normalizeLang(const std::optional<QString>& code)
{
    if (!code)
        return QStringLiteral("und");
    static const QHash<QString, QString> twoLetter{
        {"eng", "en"}, {"tha", "th"}, {"spa", "es"}, {"fre", "fr"}, {"fra", "fr"},
        {"ger", "de"}, {"deu", "de"}, {"ita", "it"}, {"por", "pt"}, {"jpn", "ja"},
        {"kor", "ko"}, {"chi", "zh"}, {"zho", "zh"}, {"rus", "ru"},
    };
    const QString lower = code->toLower();
    // The second argument is the fallback: a code without an entry, including one already in two
    // letters, comes back lower-cased. An empty code stays empty; only a missing one is "und".
    return twoLetter.value(lower, lower);
}

QString languageName(const std::optional<QString>& code)
{
    if (!code || code->isEmpty() || *code == QLatin1String("und"))
        return QStringLiteral("Unknown");
    // Flattened once, on the first call, into one entry per code, so each later call is a single
    // hash lookup.
    static const QHash<QString, QString> names = [] {
        // Plain arrays: nested initializer lists would dangle once built.
        struct Row
        {
            const char* name;
            // Slots a row leaves out are null, which the loop below relies on to skip them.
            const char* codes[4];
        };
        static const Row table[] = {
            {"English", {"en", "eng"}},       {"Thai", {"th", "tha"}},
            {"Spanish", {"es", "spa"}},       {"French", {"fr", "fre", "fra"}},
            {"German", {"de", "ger", "deu"}}, {"Italian", {"it", "ita"}},
            {"Portuguese", {"pt", "por"}},    {"Japanese", {"ja", "jpn"}},
            {"Korean", {"ko", "kor"}},        {"Chinese", {"zh", "chi", "zho"}},
            {"Russian", {"ru", "rus"}},       {"Hindi", {"hi", "hin"}},
            {"Arabic", {"ar", "ara"}},        {"Dutch", {"nl", "dut", "nld"}},
            {"Swedish", {"sv", "swe"}},       {"Norwegian", {"no", "nor", "nb"}},
            {"Danish", {"da", "dan"}},        {"Finnish", {"fi", "fin"}},
            {"Polish", {"pl", "pol"}},        {"Turkish", {"tr", "tur"}},
            {"Vietnamese", {"vi", "vie"}},    {"Indonesian", {"id", "ind"}},
            {"Malay", {"ms", "msa", "may"}},  {"Hebrew", {"he", "heb"}},
            {"Greek", {"el", "gre", "ell"}},  {"Czech", {"cs", "cze", "ces"}},
            {"Hungarian", {"hu", "hun"}},     {"Ukrainian", {"uk", "ukr"}},
            {"Filipino", {"tl", "fil"}},      {"Lao", {"lo", "lao"}},
            {"Khmer", {"km", "khm"}},         {"Burmese", {"my", "bur"}},
        };
        QHash<QString, QString> byCode;
        for (const auto& row : table)
            for (const char* c : row.codes)
                if (c)
                    byCode.insert(QLatin1String(c), QLatin1String(row.name));
        return byCode;
    }();
    // Keys are matched in lower case, so new table rows must be written that way to be found.
    const auto found = names.constFind(code->toLower());
    return found != names.constEnd() ? *found : code->toUpper();
}

} // namespace ombla
