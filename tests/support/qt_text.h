#pragma once

// A QString as std::string, so a test compares it with a literal and a
// failure prints it. One definition for the tests that are compiled
// together in one batch.

#include <QString>

#include <string>

namespace ombla::test {

inline std::string s(const QString& text)
{
    return text.toStdString();
}

} // namespace ombla::test
