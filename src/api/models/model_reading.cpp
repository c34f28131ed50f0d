/*
 * Converts single JSON values into Qt and C++ values, and times back into text. The tolerant
 * readers answer a wrong type with an absent value, a fallback or an empty list, while the strict
 * ones accept null as absent and throw on other types. Both kinds share the same date-time parser,
 * whose pattern is also used a second time to recover the microseconds that QDateTime cannot hold.
 * The functions keep no state between calls apart from patterns compiled once.
 */
#include "api/models/model_reading.h"

#include "core/scheduler.h"

#include <QRegularExpression>
#include <QTimeZone>

#include <cmath>
#include <cstdlib>

namespace ombla::models {

namespace {

// QChar::isDigit would also accept the decimal digits of other scripts.
bool _isAsciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9';
}

// Only ASCII digits after an optional sign count as a decimal integer; the
// shape is checked by hand and toLongLong then only checks the range.
std::optional<qint64> _parseWhole(const QString& raw)
{
    const QString s = raw.trimmed();
    qsizetype i = 0;
    if (i < s.size() && (s[i] == u'+' || s[i] == u'-'))
        ++i;
    // Empty text and a lone sign end here, since the loop below would find no bad character in
    // them.
    if (i == s.size())
        return std::nullopt;
    for (qsizetype j = i; j < s.size(); ++j) {
        if (!_isAsciiDigit(s[j]))
            return std::nullopt;
    }
    bool ok = false;
    // "007" gives 7 in base 10, and "9223372036854775808", one above the largest qint64, clears
    // ok.
    const qint64 n = s.toLongLong(&ok, 10);
    if (!ok) // outside the 64-bit range
        return std::nullopt;
    return n;
}

std::optional<double> _parseReal(const QString& raw)
{
    // The shape is checked first: strtod-style parsers also take "nan",
    // "inf" and hex floats, none of which a server means as a number.
    static const QRegularExpression shape(
        QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    const QString s = raw.trimmed();
    // "5.", ".5" and "1e3" pass the pattern; a bare "." or "e3" does not.
    if (!shape.match(s).hasMatch())
        return std::nullopt;
    bool ok = false;
    const double d = s.toDouble(&ok); // QString::toDouble is locale-independent
    // "1e999" has a valid shape but is too large for a double, so the range still has to be
    // checked after the pattern.
    if (!ok || !std::isfinite(d))
        return std::nullopt;
    return d;
}

// Being noreturn, it lets the strict readers call it as a guard and go on to read the value. A
// string under "media_file_id" gives "type error: media_file_id should be a number, got string";
// the message carries the type, not the value.
[[noreturn]] void _typeError(std::string_view what, const char* expected, const Json& v)
{
    std::string msg = "type error: ";
    msg += what.empty() ? std::string("value") : std::string(what);
    msg += " should be ";
    msg += expected;
    msg += ", got ";
    msg += v.type_name();
    throw ModelReadError(msg);
}

} // namespace

namespace reading {

// The number 7.9 gives 7, but the string "7.9" is absent, because text must hold digits only after
// its sign. Booleans are absent too.
std::optional<qint64> whole(const Json& v)
{
    if (v.is_number())
        return json::toInt(v);
    if (v.is_string())
        return _parseWhole(QString::fromStdString(v.get_ref<const std::string&>()));
    return std::nullopt;
}

std::optional<qint64> numberOnly(const Json& v)
{
    return v.is_number() ? json::toInt(v) : std::nullopt;
}

std::optional<double> real(const Json& v)
{
    if (v.is_number())
        return json::toDouble(v);
    if (v.is_string())
        return _parseReal(QString::fromStdString(v.get_ref<const std::string&>()));
    return std::nullopt;
}

std::optional<QString> text(const Json& v)
{
    return json::toString(v);
}

std::optional<QString> nonEmptyText(const Json& v)
{
    if (!v.is_string() || v.get_ref<const std::string&>().empty())
        return std::nullopt;
    return QString::fromStdString(v.get_ref<const std::string&>());
}

std::optional<QString> printedText(const Json& v)
{
    // A discarded value is what a failed parse without exceptions leaves behind; it has no printed
    // form worth keeping, so it is treated like null.
    if (v.is_null() || v.is_discarded())
        return std::nullopt;
    if (v.is_string())
        return QString::fromStdString(v.get_ref<const std::string&>());
    // The JSON type keeps 7.0 apart from 7, so dump gives the printed form.
    return QString::fromUtf8(json::dump(v));
}

std::optional<QString> printedNonEmpty(const Json& v)
{
    auto s = printedText(v);
    if (s && s->isEmpty())
        return std::nullopt;
    return s;
}

std::optional<QDateTime> dateTime(const Json& v)
{
    if (!v.is_string())
        return std::nullopt;
    return parseDateTime(QString::fromStdString(v.get_ref<const std::string&>()));
}

bool flag(const Json& v)
{
    // The type is tested first because get<bool>() throws on a value that is not a boolean.
    return v.is_boolean() && v.get<bool>();
}

bool flagOr(const Json& v, bool fallback)
{
    return v.is_boolean() ? v.get<bool>() : fallback;
}

// Returns a reference, which lets Fields look up keys without copying the object.
const Json& object(const Json& v)
{
    return json::objectOrEmpty(v);
}

std::vector<Json> objects(const Json& v)
{
    return json::itemsOfObjects(v);
}

QStringList texts(const Json& v)
{
    QStringList out;
    if (!v.is_array())
        return out;
    for (const auto& item : v) {
        if (item.is_string())
            out.push_back(QString::fromStdString(item.get_ref<const std::string&>()));
    }
    return out;
}

QStringList nonEmptyTexts(const Json& v)
{
    QStringList out = texts(v);
    // A null QString equals an empty one, so this removes every empty string.
    out.removeAll(QString());
    return out;
}

QList<qint64> numberElements(const Json& v)
{
    QList<qint64> out;
    if (!v.is_array())
        return out;
    for (const auto& item : v) {
        if (!item.is_number())
            continue;
        // A skipped element leaves no gap, so positions in the result may differ from those in the
        // JSON list.
        if (auto n = json::toInt(item))
            out.push_back(*n);
    }
    return out;
}

// An empty list stays distinct from no list: [] gives an empty result, while a missing key or a
// string gives none. Elements go through whole(), so ["5", 6.8, true] gives 5 and 6.
std::optional<QList<qint64>> wholeElements(const Json& v)
{
    if (!v.is_array())
        return std::nullopt;
    QList<qint64> out;
    for (const auto& item : v) {
        if (auto n = whole(item))
            out.push_back(*n);
    }
    return out;
}

std::optional<qint64> strictWhole(const Json& v, std::string_view what)
{
    if (v.is_null())
        return std::nullopt;
    if (!v.is_number())
        _typeError(what, "a number", v);
    // Only the type is strict: a number outside the 64-bit range is absent and does not throw.
    return json::toInt(v);
}

std::optional<QString> strictText(const Json& v, std::string_view what)
{
    if (v.is_null())
        return std::nullopt;
    if (!v.is_string())
        _typeError(what, "a string", v);
    return QString::fromStdString(v.get_ref<const std::string&>());
}

std::optional<QDateTime> strictDateTime(const Json& v, std::string_view what)
{
    if (v.is_null())
        return std::nullopt;
    if (!v.is_string())
        _typeError(what, "a date-time string", v);
    return dateTime(v);
}

std::optional<bool> strictFlag(const Json& v, std::string_view what)
{
    if (v.is_null())
        return std::nullopt;
    if (!v.is_boolean())
        _typeError(what, "a boolean", v);
    return v.get<bool>();
}

namespace {

// The ISO form both readers accept; group 7 is the fraction of a second.
const QRegularExpression& _isoPattern()
{
    // Groups 1 to 3 are the date, 4 to 6 the time, 8 the whole zone and 9 to 11 its sign, hours
    // and minutes. The readers below use these numbers, so a new capturing group would shift them.
    // The zone sits inside the optional time part, so a date followed directly by "Z" does not
    // match.
    static const QRegularExpression iso(
        QStringLiteral(R"(^(\d{4})-?(\d\d)-?(\d\d))"
                       R"((?:[T ](\d\d)(?::?(\d\d)(?::?(\d\d)(?:[.,](\d+))?)?)?)"
                       R"((Z|z|([+-])(\d\d)(?::?(\d\d))?)?)?$)"));
    return iso;
}

} // namespace

std::optional<QDateTime> parseDateTime(QStringView s)
{
    const auto m = _isoPattern().match(s.toString());
    if (!m.hasMatch())
        return std::nullopt;
    const auto num = [&m](int group) { return m.capturedView(group).toInt(); };
    const QDate date(num(1), num(2), num(3));
    int ms = 0;
    if (m.hasCaptured(7)) {
        // Milliseconds are the first three digits; QDateTime keeps no more.
        const QString frac = m.captured(7).left(3).leftJustified(3, u'0');
        // ".5" is padded to "500" and gives 500 ms, where the bare digit would give 5; ".1239" is
        // cut to 123.
        ms = frac.toInt();
    }
    const QTime time(m.hasCaptured(4) ? num(4) : 0, m.hasCaptured(5) ? num(5) : 0,
                     m.hasCaptured(6) ? num(6) : 0, ms);
    // The pattern checks only digit counts, so 30 February, 24:00 and second 60 are refused here.
    if (!date.isValid() || !time.isValid())
        return std::nullopt;
    // Without a zone the result is local time, and a date alone means local midnight.
    if (!m.hasCaptured(8)) {
        const QDateTime local(date, time, Qt::LocalTime);
        if (!local.isValid()) // a wall time skipped by a DST change
            return std::nullopt;
        return local;
    }
    QDateTime utc(date, time, Qt::UTC);
    // "Z" matches group 8 but not 9, so the time already stands as UTC.
    if (m.hasCaptured(9)) {
        const int hours = num(10);
        const int minutes = m.hasCaptured(11) ? num(11) : 0;
        if (minutes > 59)
            return std::nullopt;
        // The offset is how far the written time is ahead of UTC, so it is subtracted: 12:00+02:30
        // has an offset of 9000 seconds and becomes 09:30 UTC.
        const int offset = (hours * 3600 + minutes * 60) * (m.captured(9) == u"-" ? -1 : 1);
        utc = utc.addSecs(-offset);
    }
    return utc;
}

std::optional<qint64> parseDateTimeUs(QStringView s)
{
    const auto t = parseDateTime(s);
    if (!t)
        return std::nullopt;
    qint64 us = t->toMSecsSinceEpoch() * 1000;
    // This match cannot fail, because parseDateTime has just accepted the same text with the same
    // pattern.
    const auto m = _isoPattern().match(s.toString());
    // The first three digits are already in the milliseconds. ".12345" gives 123000 plus "45"
    // padded to 450, so 123450; with three digits or fewer the padding yields 000 and adds
    // nothing.
    if (m.hasCaptured(7))
        us += m.captured(7).mid(3, 3).leftJustified(3, u'0').toInt();
    return us;
}

std::optional<qint64> dateTimeUs(const Json& v)
{
    if (!v.is_string())
        return std::nullopt;
    return parseDateTimeUs(QString::fromStdString(v.get_ref<const std::string&>()));
}

} // namespace reading

namespace writing {

QString utcIsoText(const QDateTime& t)
{
    // Whole milliseconds leave no microsecond part, so this form always ends in exactly three
    // decimals.
    return utcIsoTextUs(t.toMSecsSinceEpoch() * 1000);
}

QString utcIsoTextUs(qint64 epochUs)
{
    // Floor division keeps instants before the epoch on the right second.
    qint64 ms = epochUs / 1000;
    qint64 us = epochUs % 1000;
    // C++ division truncates toward zero, so -1 gives ms 0 and us -1; the correction makes them -1
    // and 999, written as 1969-12-31T23:59:59.999999Z.
    if (us < 0) {
        us += 1000;
        --ms;
    }
    const QDateTime t = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
    const QDate d = t.date();
    const QTime tm = t.time();
    QString out = QString::asprintf("%04d-%02d-%02dT%02d:%02d:%02d.%03d", d.year(), d.month(),
                                    d.day(), tm.hour(), tm.minute(), tm.second(), tm.msec());
    // Zero padding keeps the digits in place: 5 microseconds after .123 must read .123005, not
    // .1235.
    if (us != 0)
        out += QString::asprintf("%03d", static_cast<int>(us));
    out += u'Z';
    return out;
}

} // namespace writing

QDateTime readingMomentUtc()
{
    return QDateTime::fromMSecsSinceEpoch(Scheduler::instance().wallMs(), Qt::UTC);
}

} // namespace ombla::models
