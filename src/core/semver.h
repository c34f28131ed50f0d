#pragma once

#include <QString>
#include <QStringList>

#include <cstddef>
#include <optional>

namespace ombla {

// A semantic version: three numbers and the pre-release identifiers. Build
// metadata is accepted when parsing and dropped.
struct SemVer
{
    qint64 major = 0;
    qint64 minor = 0;
    qint64 patch = 0;
    QStringList pre;

    // Reads forms such as "v1.2.3-beta.2+77" after trimming; a missing minor
    // or patch is 0. None when the text is no version, or when a number does
    // not fit in 64 bits (such a text cannot be ordered honestly).
    static std::optional<SemVer> tryParse(const QString& text);

    // Semantic-version precedence: negative, zero or positive.
    int compareTo(const SemVer& other) const;
    // "1.2.0-rc.1": the three numbers, then the identifiers when there are any.
    QString toString() const;

    bool operator==(const SemVer& other) const { return compareTo(other) == 0; }
};

size_t qHash(const SemVer& v, size_t seed = 0);

// Compares two version texts by precedence. A text that does not parse
// sorts below one that does; two that do not parse are equal.
int compareVersions(const std::optional<QString>& a, const std::optional<QString>& b);

} // namespace ombla
