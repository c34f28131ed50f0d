/*
 * Gives the model tests short ways to write their inputs and expected values: JSON from literal
 * text, and moments in UTC from calendar numbers.
 */
#pragma once

#include "support/scoped_tz.h"
#include "core/json.h"

#include <QByteArray>
#include <QDateTime>

#include <ctime>
#include <string>

namespace ombla::test {

inline Json js(const char* text)
{
    return Json::parse(text);
}

using ScopedTimeZone = ombla::test::ScopedTz;

inline QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace ombla::test
