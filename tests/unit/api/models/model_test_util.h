#pragma once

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

// Runs a scope in a named time zone so local readings differ from UTC; the
// previous zone comes back afterwards.
class ScopedTimeZone
{
public:
    explicit ScopedTimeZone(const char* zone)
        : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTimeZone()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }

private:
    bool m_had;
    QByteArray m_old;
};

inline QDateTime utc(int y, int mo, int d, int h = 0, int mi = 0, int s = 0, int ms = 0)
{
    return QDateTime(QDate(y, mo, d), QTime(h, mi, s, ms), Qt::UTC);
}

} // namespace ombla::test
