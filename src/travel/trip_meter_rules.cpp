/*
 * Turns the numbers and dates of a trip into the colours, widths and sentences of its meter and
 * cards. The functions share no state and none calls another, so they can be used in any order.
 * Only `doneAround` depends on the default locale.
 */
#include "travel/trip_meter_rules.h"

#include "core/format.h"

#include <QLocale>

#include <array>
#include <cmath>

namespace ombla {

QColor tripShareColour(int index)
{
    static constexpr std::array<QRgb, 7> kColours = {0xFFFF5A36, 0xFFFF4F9A, 0xFF6FF0D2, 0xFF8AB4FF,
                                                     0xFFF5C518, 0xFFC49BFF, 0xFFFF9F7A};
    // The second remainder brings negative positions into 0 to 6: -1 stays -1, becomes 6 and picks
    // the last colour, while 7 wraps to 0.
    const int i = ((index % 7) + 7) % 7;
    return QColor::fromRgba(kColours[static_cast<std::size_t>(i)]);
}

QList<double> meterSegmentWidths(const QList<qint64>& bytes, qint64 capacityBytes, double barWidth)
{
    // With capacity 100 and a bar of 200, bytes of 30 and 90 give 60 and then 140, because 180 is
    // cut to the room left. With base 1, a first segment of many bytes takes the whole bar.
    const double base = capacityBytes > 0 ? double(capacityBytes) : 1.0;
    QList<double> out;
    double laid = 0;
    for (qint64 b : bytes) {
        // Sums of fractional widths can overshoot the bar by a hair.
        const double room = std::max(0.0, barWidth - laid);
        const double w = std::clamp(double(b) / base * barWidth, 0.0, room);
        out.append(w);
        laid += w;
    }
    return out;
}

QString meterLeftLine(qint64 leftBytes, qint64 avgTitleBytes)
{
    // Whole division rounds down, so 10 GB left at an average of 4 GB promises 2 movies, never 3.
    const qint64 more = avgTitleBytes > 0 ? leftBytes / avgTitleBytes : 0;
    const QString left = formatBytes(double(leftBytes));
    if (more < 1)
        return QStringLiteral("%1 left").arg(left);
    return QStringLiteral("%1 left, about %2 more %3 at your library's average size")
        .arg(left)
        .arg(more)
        .arg(more == 1 ? QStringLiteral("movie") : QStringLiteral("movies"));
}

QString tripDates(const QDate& start, const QDate& end)
{
    const QLocale c(QLocale::English, QLocale::UnitedStates);
    const QString pattern =
        start.year() == end.year() ? QStringLiteral("MMM d") : QStringLiteral("MMM d, yyyy");
    QString text =
        QStringLiteral("%1 to %2").arg(c.toString(start, pattern), c.toString(end, pattern));
    const qint64 nights = start.daysTo(end);
    if (nights >= 1)
        text += QStringLiteral(" · %1 %2")
                    .arg(nights)
                    .arg(nights == 1 ? QStringLiteral("night") : QStringLiteral("nights"));
    return text;
}

std::optional<QString> doneAround(std::optional<qint64> etaS, const QDateTime& now)
{
    if (!etaS || *etaS <= 0)
        return std::nullopt;
    const QLocale locale;
    const QDateTime localNow = now.toLocalTime();
    // At 23:30 an estimate of 3600 seconds lands on 00:30 of the next date, so the weekday is
    // added.
    const QDateTime t = localNow.addSecs(*etaS);
    const QString time = locale.toString(t, QStringLiteral("h:mm AP"));
    if (t.date() == localNow.date())
        return QStringLiteral("done around %1").arg(time);
    return QStringLiteral("done %1 around %2").arg(locale.toString(t, QStringLiteral("ddd")), time);
}

std::optional<qint64> quotaBytesFromText(const QString& text)
{
    bool ok = false;
    const double gb = text.trimmed().toDouble(&ok);
    if (!ok || !std::isfinite(gb))
        return std::nullopt;
    return static_cast<qint64>(std::llround(gb * 1e9));
}

} // namespace ombla
