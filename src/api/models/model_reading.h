#pragma once

// The reading kit every model record uses. Server answers are read
// tolerantly: a missing or mistyped value becomes "absent" and the record
// substitutes its stated default, so one odd field never costs a whole page.
// The few strict readings throw ModelReadError instead, for the records whose
// callers must refuse a malformed answer as a whole.

#include "core/json.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <array>
#include <optional>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace ombla::models {

// A strict reading met a value of another JSON type.
class ModelReadError : public std::runtime_error
{
public:
    using std::runtime_error::runtime_error;
};

namespace reading {

// Whole number: a JSON number truncated toward zero, or a string holding a
// decimal integer (optional sign, white space around it ignored). Anything
// else, and anything outside the 64-bit range, NaN or infinite, is absent.
std::optional<qint64> whole(const Json& v);
// Only a JSON number, read as whole() does; a numeric string is no value
// (for ids and numbers the server never sends as text).
std::optional<qint64> numberOnly(const Json& v);
// Real number: a finite JSON number, or a string holding a decimal real
// (optional sign, fraction and exponent; white space around it ignored).
std::optional<double> real(const Json& v);
// Text: a JSON string, the empty string included.
std::optional<QString> text(const Json& v);
// Non-empty text: a JSON string of at least one character; nothing trimmed.
std::optional<QString> nonEmptyText(const Json& v);
// Printed text: any value but null; strings unchanged, numbers and booleans
// in their printed form (7, 7.5, 7.0, true), objects and lists as JSON.
std::optional<QString> printedText(const Json& v);
// Printed text where an empty result counts as absent.
std::optional<QString> printedNonEmpty(const Json& v);
// Date-time from an ISO-8601 string (see parseDateTime).
std::optional<QDateTime> dateTime(const Json& v);
// Flag: true only for the JSON literal true.
bool flag(const Json& v);
// The JSON boolean when the value is one, else the fallback.
bool flagOr(const Json& v, bool fallback);
// The value when it is an object, else an empty object.
const Json& object(const Json& v);
// The object elements of a list, in order; empty for anything else.
std::vector<Json> objects(const Json& v);
// The string elements of a list, in order; empty for anything else.
QStringList texts(const Json& v);
// The same, without the empty strings.
QStringList nonEmptyTexts(const Json& v);
// The number elements of a list, each truncated toward zero; strings and
// other elements (and numbers outside the 64-bit range) are skipped.
QList<qint64> numberElements(const Json& v);
// Each element read as a whole number (numeric strings included), elements
// that give absent skipped; none when the value is not a list.
std::optional<QList<qint64>> wholeElements(const Json& v);

// Strict readings: a missing key or null is absent, a value of the expected
// type is read, any other JSON type throws ModelReadError naming `what`.
std::optional<qint64> strictWhole(const Json& v, std::string_view what = {});
std::optional<QString> strictText(const Json& v, std::string_view what = {});
// A string that does not parse as a date-time is absent, not an error.
std::optional<QDateTime> strictDateTime(const Json& v, std::string_view what = {});
std::optional<bool> strictFlag(const Json& v, std::string_view what = {});

// ISO-8601 date or date-time: the date with or without dashes, optionally a
// time after "T" or a space (colons optional), an optional fraction of a
// second and an optional "Z" or ±hh[:mm] offset. With a zone the result is a
// UTC instant, without one it is local time. Impossible calendar values
// (month 13, 25 o'clock) are absent. Sub-millisecond digits are dropped.
std::optional<QDateTime> parseDateTime(QStringView s);
// The same instant as microseconds since the epoch, keeping the fraction's
// fourth to sixth digits, for times that are compared to the microsecond.
std::optional<qint64> parseDateTimeUs(QStringView s);
std::optional<qint64> dateTimeUs(const Json& v);

// A list of records: the reader applied to each object element.
template <typename T, typename Reader> QList<T> records(const Json& v, Reader reader)
{
    QList<T> out;
    if (!v.is_array())
        return out;
    for (const auto& item : v) {
        if (item.is_object())
            out.push_back(reader(item));
    }
    return out;
}
template <typename T> QList<T> records(const Json& v)
{
    return records<T>(v, [](const Json& o) { return T::fromJson(o); });
}
// A nested record, read only when the value is an object.
template <typename T> std::optional<T> record(const Json& v)
{
    if (!v.is_object())
        return std::nullopt;
    return T::fromJson(v);
}

// Key-based access to one JSON object; a non-object reads as empty, so a
// record reader never checks the shape before looking up its keys. It
// borrows the value, which must outlive it.
class Fields
{
public:
    explicit Fields(const Json& value) : m_obj(reading::object(value)) {}

    const Json& json() const { return m_obj; }
    const Json& operator[](std::string_view key) const { return json::member(m_obj, key); }
    bool has(std::string_view key) const { return m_obj.contains(key); }

    std::optional<qint64> whole(std::string_view key) const { return reading::whole((*this)[key]); }
    std::optional<double> real(std::string_view key) const { return reading::real((*this)[key]); }
    std::optional<QString> text(std::string_view key) const { return reading::text((*this)[key]); }
    std::optional<QString> nonEmptyText(std::string_view key) const
    {
        return reading::nonEmptyText((*this)[key]);
    }
    std::optional<QString> printedText(std::string_view key) const
    {
        return reading::printedText((*this)[key]);
    }
    std::optional<QDateTime> dateTime(std::string_view key) const
    {
        return reading::dateTime((*this)[key]);
    }
    std::optional<qint64> dateTimeUs(std::string_view key) const
    {
        return reading::dateTimeUs((*this)[key]);
    }
    bool flag(std::string_view key) const { return reading::flag((*this)[key]); }
    bool flagOr(std::string_view key, bool fallback) const
    {
        return reading::flagOr((*this)[key], fallback);
    }
    Fields fields(std::string_view key) const { return Fields((*this)[key]); }
    QStringList texts(std::string_view key) const { return reading::texts((*this)[key]); }
    QList<qint64> numberElements(std::string_view key) const
    {
        return reading::numberElements((*this)[key]);
    }
    template <typename T> QList<T> records(std::string_view key) const
    {
        return reading::records<T>((*this)[key]);
    }
    template <typename T> std::optional<T> record(std::string_view key) const
    {
        return reading::record<T>((*this)[key]);
    }

    std::optional<qint64> strictWhole(std::string_view key) const
    {
        return reading::strictWhole((*this)[key], key);
    }
    std::optional<QString> strictText(std::string_view key) const
    {
        return reading::strictText((*this)[key], key);
    }
    std::optional<QDateTime> strictDateTime(std::string_view key) const
    {
        return reading::strictDateTime((*this)[key], key);
    }
    std::optional<bool> strictFlag(std::string_view key) const
    {
        return reading::strictFlag((*this)[key], key);
    }

private:
    const Json& m_obj;
};

} // namespace reading

// Enumerations read from wire names. One table per enumeration: its values
// with their wire names in declaration order, optional aliases and the
// fallback for anything that matches nothing (a missing key, a non-text).
template <typename E, std::size_t N, std::size_t A = 0> struct WireEnum
{
    std::array<std::pair<E, std::string_view>, N> names;
    E fallback;
    std::array<std::pair<std::string_view, E>, A> aliases = {};

    std::optional<E> find(std::string_view wire) const
    {
        for (const auto& [value, name] : names) {
            if (name == wire)
                return value;
        }
        for (const auto& [name, value] : aliases) {
            if (name == wire)
                return value;
        }
        return std::nullopt;
    }
    E parse(const Json& v) const
    {
        if (!v.is_string())
            return fallback;
        return find(v.get_ref<const std::string&>()).value_or(fallback);
    }
    E parse(const std::optional<QString>& text) const
    {
        if (!text)
            return fallback;
        const std::string s = text->toStdString();
        return find(s).value_or(fallback);
    }
    QString wire(E value) const
    {
        for (const auto& [v, name] : names) {
            if (v == value)
                return QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
        }
        return {};
    }
};

namespace writing {

// UTC ISO text: yyyy-MM-ddTHH:mm:ss.mmmZ in UTC.
QString utcIsoText(const QDateTime& t);
// The same from microseconds since the epoch; three more digits follow the
// milliseconds only when the microsecond part is not zero.
QString utcIsoTextUs(qint64 epochUs);

inline Json value(const QString& s)
{
    return s.toStdString();
}
inline Json value(const QDateTime& t)
{
    return utcIsoText(t).toStdString();
}
inline Json value(const QStringList& list)
{
    Json out = Json::array();
    for (const auto& s : list)
        out.push_back(s.toStdString());
    return out;
}
inline Json value(const QList<qint64>& list)
{
    Json out = Json::array();
    for (qint64 n : list)
        out.push_back(n);
    return out;
}
inline Json value(qint64 n)
{
    return n;
}
inline Json value(double d)
{
    return d;
}
inline Json value(bool b)
{
    return b;
}

// Writes the key only when the value is present: optional keys are left out.
template <typename T> void putOptional(Json& out, const char* key, const std::optional<T>& v)
{
    if (v)
        out[key] = value(*v);
}
// The value, or JSON null when absent.
template <typename T> Json nullable(const std::optional<T>& v)
{
    return v ? value(*v) : Json(nullptr);
}

} // namespace writing

// An optional field as QML sees it: undefined when absent.
template <typename T> QVariant qmlOptional(const std::optional<T>& v)
{
    return v ? QVariant::fromValue(*v) : QVariant();
}
inline QVariant qmlOptional(const std::optional<QList<qint64>>& v)
{
    if (!v)
        return {};
    QVariantList out;
    for (qint64 n : *v)
        out.push_back(n);
    return out;
}

// The wall clock of the scheduler, so "the moment of reading" defaults are
// exact on a virtual clock.
QDateTime readingMomentUtc();

} // namespace ombla::models
