/*
 * Parses version texts and orders them by semantic-version precedence. tryParse fills three
 * numbers and a list of pre-release identifiers, and compareTo goes through them from the most
 * significant down. Equality rests on compareTo, so qHash must agree with it: both use
 * isWholeNumber and withoutLeadingZeros to treat numeric identifiers alike.
 */
#include "core/semver.h"

#include <QHashFunctions>
#include <QRegularExpression>

namespace ombla {

namespace {

bool isWholeNumber(const QString& s)
{
    if (s.isEmpty())
        return false;
    for (QChar c : s) {
        if (c < QLatin1Char('0') || c > QLatin1Char('9'))
            return false;
    }
    return true;
}

QStringView withoutLeadingZeros(const QString& digits)
{
    // Stops before the last digit, so "000" becomes "0" and not an empty text. The result is a
    // view into digits, which must outlive it.
    qsizetype i = 0;
    while (i + 1 < digits.size() && digits[i] == QLatin1Char('0'))
        ++i;
    return QStringView(digits).mid(i);
}

// Numeric order of two digit strings of any length, so identifiers longer
// than 64 bits still compare by value.
int compareDigits(const QString& a, const QString& b)
{
    const QStringView x = withoutLeadingZeros(a);
    const QStringView y = withoutLeadingZeros(b);
    // With leading zeros gone, the longer text is the larger number: "10" beats "9" by length, and
    // only equal lengths need a comparison of digits.
    if (x.size() != y.size())
        return x.size() < y.size() ? -1 : 1;
    return x.compare(y);
}

} // namespace

std::optional<SemVer> SemVer::tryParse(const QString& text)
{
    static const QRegularExpression pattern(QStringLiteral(
        R"(^v?(\d+)(?:\.(\d+))?(?:\.(\d+))?(?:-([0-9A-Za-z.-]+))?(?:\+[0-9A-Za-z.-]+)?$)"));
    const QString trimmed = text.trimmed();
    const auto m = pattern.match(trimmed);
    // "$" also matches before a final line feed; trimming removed any, but
    // the whole text must still be the match.
    if (!m.hasMatch() || m.capturedLength(0) != trimmed.size())
        return std::nullopt;
    SemVer v;
    qint64* parts[] = {&v.major, &v.minor, &v.patch};
    for (int i = 0; i < 3; ++i) {
        const QString group = m.captured(i + 1);
        if (group.isEmpty())
            continue;
        bool ok = false;
        *parts[i] = group.toLongLong(&ok);
        if (!ok)
            return std::nullopt;
    }
    const QString pre = m.captured(4);
    if (!pre.isEmpty())
        v.pre = pre.split(QLatin1Char('.'));
    return v;
}

int SemVer::compareTo(const SemVer& other) const
{
    if (major != other.major)
        return major < other.major ? -1 : 1;
    if (minor != other.minor)
        return minor < other.minor ? -1 : 1;
    if (patch != other.patch)
        return patch < other.patch ? -1 : 1;
    // A version without identifiers ranks above the same numbers with some, so 1.0.0 comes after
    // 1.0.0-rc.1.
    if (pre.isEmpty() || other.pre.isEmpty()) {
        if (pre.isEmpty() && other.pre.isEmpty())
            return 0;
        return pre.isEmpty() ? 1 : -1;
    }
    const qsizetype shared = std::min(pre.size(), other.pre.size());
    for (qsizetype i = 0; i < shared; ++i) {
        const QString& a = pre[i];
        const QString& b = other.pre[i];
        const bool an = isWholeNumber(a);
        const bool bn = isWholeNumber(b);
        // Two numeric identifiers compare by value, which puts "beta.2" before "beta.11"; a
        // numeric one ranks below one with other characters.
        int c = 0;
        if (an && bn)
            c = compareDigits(a, b);
        else if (an != bn)
            c = an ? -1 : 1;
        else
            c = a.compare(b); // by character codes
        if (c != 0)
            return c < 0 ? -1 : 1;
    }
    // Every shared identifier was equal, so the longer list ranks higher: "alpha" comes before
    // "alpha.1".
    if (pre.size() == other.pre.size())
        return 0;
    return pre.size() < other.pre.size() ? -1 : 1;
}

QString SemVer::toString() const
{
    QString out = QStringLiteral("%1.%2.%3").arg(major).arg(minor).arg(patch);
    if (!pre.isEmpty())
        out += QLatin1Char('-') + pre.join(QLatin1Char('.'));
    return out;
}

size_t qHash(const SemVer& v, size_t seed)
{
    // Numeric identifiers without their leading zeros: "rc.01" equals
    // "rc.1", so the two must hash alike.
    QStringList ids;
    for (const QString& id : v.pre) {
        ids << (isWholeNumber(id) ? withoutLeadingZeros(id).toString() : id);
    }
    return qHashMulti(seed, v.major, v.minor, v.patch, ids.join(QLatin1Char('.')));
}

int compareVersions(const std::optional<QString>& a, const std::optional<QString>& b)
{
    const auto x = SemVer::tryParse(a.value_or(QString()));
    const auto y = SemVer::tryParse(b.value_or(QString()));
    if (x && y)
        return x->compareTo(*y);
    return (x ? 1 : 0) - (y ? 1 : 0);
}

} // namespace ombla
