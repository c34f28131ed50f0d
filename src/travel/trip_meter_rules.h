#pragma once

#include <QColor>
#include <QDateTime>
#include <QList>
#include <QString>

#include <optional>

namespace ombla {

// The colour of the traveller at position i of a trip's party: seven
// colours taken in turn, the eighth starting again at the first.
QColor tripShareColour(int index);

// The widths of the meter's segments laid from the left on a bar of width
// `barWidth`, each bytes / base of it and never more than the room left,
// so the bar never overflows. base is the capacity, or 1 without one.
QList<double> meterSegmentWidths(const QList<qint64>& bytes, qint64 capacityBytes, double barWidth);

// "<left> left", with an estimate of how many more films fit when the
// library's average size is known and at least one does.
QString meterLeftLine(qint64 leftBytes, qint64 avgTitleBytes);

// "Dec 30, 2026 to Jan 2, 2027 · 3 nights"; the year only when the dates
// fall in different years, no nights below one.
QString tripDates(const QDate& start, const QDate& end);

// When packing should end, from an estimate in seconds: "done around
// 4:05 PM", with the weekday when that is another day; none without an
// estimate above 0.
std::optional<QString> doneAround(std::optional<qint64> etaS, const QDateTime& now);

// A traveller's share typed in GB (10^9 bytes): the bytes to send, halves
// away from zero; none (back to the even split) when the text is no number.
std::optional<qint64> quotaBytesFromText(const QString& text);

} // namespace ombla
