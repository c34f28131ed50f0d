#pragma once

#include <QByteArray>
#include <QtGlobal>

#include <ctime>

namespace ombla::test {

// Runs a scope in a given TZ (a zone name or a POSIX rule) so local readings
// differ from UTC; the previous zone comes back afterwards.
class ScopedTz
{
public:
    explicit ScopedTz(const char* zone) : m_had(qEnvironmentVariableIsSet("TZ")), m_old(qgetenv("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~ScopedTz()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        tzset();
    }
    ScopedTz(const ScopedTz&) = delete;
    ScopedTz& operator=(const ScopedTz&) = delete;

private:
    bool m_had;
    QByteArray m_old;
};

} // namespace ombla::test
