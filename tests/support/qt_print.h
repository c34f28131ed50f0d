#pragma once

// Readable failure messages for QString comparisons: GoogleTest finds this
// printer for QString by argument-dependent lookup (QString lives in the
// global namespace). One definition for every test, so that test sources
// compiled together in one batch don't define it twice.

#include <QString>

#include <ostream>

inline void PrintTo(const QString& s, std::ostream* os)
{
    *os << '"' << s.toStdString() << '"';
}
