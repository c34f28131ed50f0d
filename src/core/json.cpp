/*
 * Reads loosely shaped JSON and converts it to and from bytes, Qt strings and QVariant. The
 * readers test the stored type before they take the value out, since the library's get throws on a
 * mismatch, and report a misfit as an absent or empty result. Text enters through parse and leaves
 * through dump. toVariant and fromVariant walk a document recursively, each calling itself for
 * every element or member, and use qstr and str for text and keys.
 */
#include "core/json.h"

#include <QDateTime>
#include <QJSValue>
#include <QUrl>

#include <cmath>
#include <limits>

namespace ombla::json {

const Json& objectOrEmpty(const Json& value)
{
    // The result refers either to the argument or to this static, so it must not outlive the
    // argument.
    static const Json empty = Json::object();
    return value.is_object() ? value : empty;
}

const Json& member(const Json& value, std::string_view key)
{
    static const Json null;
    if (!value.is_object())
        return null;
    // find leaves a missing key to be handled here; operator[] on a const object requires the key
    // to exist.
    auto it = value.find(key);
    return it == value.end() ? null : *it;
}

std::vector<Json> itemsOfObjects(const Json& value)
{
    std::vector<Json> out;
    if (!value.is_array())
        return out;
    out.reserve(value.size());
    for (const auto& item : value) {
        if (item.is_object())
            out.push_back(item);
    }
    return out;
}

std::optional<qint64> toInt(const Json& value)
{
    // is_number_integer is also true for unsigned values, so those are excluded and get their
    // range check below. Parsed text stores -7 as signed and 7 as unsigned.
    if (value.is_number_integer() && !value.is_number_unsigned())
        return value.get<qint64>();
    if (value.is_number_unsigned()) {
        const auto u = value.get<std::uint64_t>();
        // 9223372036854775807 still fits; one more is absent instead of wrapping to a negative
        // number.
        if (u > static_cast<std::uint64_t>(std::numeric_limits<qint64>::max()))
            return std::nullopt;
        return static_cast<qint64>(u);
    }
    if (value.is_number_float()) {
        // 7.9 gives 7 and -7.9 gives -7. NaN and infinities pass through trunc unchanged and are
        // caught next.
        const double d = std::trunc(value.get<double>());
        if (!std::isfinite(d))
            return std::nullopt;
        // 2^63 is exactly representable; anything at or past it overflows.
        if (d >= 9223372036854775808.0 || d < -9223372036854775808.0)
            return std::nullopt;
        return static_cast<qint64>(d);
    }
    return std::nullopt;
}

std::optional<double> toDouble(const Json& value)
{
    if (!value.is_number())
        return std::nullopt;
    // Integers are accepted too, but beyond 2^53 they may be rounded: 9007199254740993 becomes
    // 9007199254740992.
    const double d = value.get<double>();
    if (!std::isfinite(d))
        return std::nullopt;
    return d;
}

std::optional<QString> toString(const Json& value)
{
    if (!value.is_string())
        return std::nullopt;
    return QString::fromStdString(value.get_ref<const std::string&>());
}

std::optional<bool> toBool(const Json& value)
{
    if (!value.is_boolean())
        return std::nullopt;
    return value.get<bool>();
}

std::optional<Json> parse(const QByteArray& bytes)
{
    // The last argument turns exceptions off, so bad input yields a discarded value. The text
    // "null" is valid and gives a present JSON null, not an absent result.
    Json out = Json::parse(bytes.constBegin(), bytes.constEnd(), nullptr, false);
    if (out.is_discarded())
        return std::nullopt;
    return out;
}

// The output is one compact line, with non-ASCII characters left as UTF-8 rather than escaped.
QByteArray dump(const Json& value)
{
    // Replace invalid UTF-8 rather than throwing: a stray byte from a peer
    // must not make a whole document unwritable.
    const std::string s = value.dump(-1, ' ', false, Json::error_handler_t::replace);
    return QByteArray(s.data(), static_cast<qsizetype>(s.size()));
}

QString qstr(const std::string& s)
{
    return QString::fromStdString(s);
}

std::string str(const QString& s)
{
    return s.toStdString();
}

QVariant toVariant(const Json& value)
{
    switch (value.type()) {
    case Json::value_t::null:
    case Json::value_t::discarded:
        return {};
    case Json::value_t::boolean:
        return value.get<bool>();
    case Json::value_t::number_integer:
        return QVariant::fromValue<qint64>(value.get<qint64>());
    // Kept apart from signed numbers so that values above the qint64 range survive, and
    // fromVariant can restore the same kind.
    case Json::value_t::number_unsigned:
        return QVariant::fromValue<quint64>(value.get<quint64>());
    case Json::value_t::number_float:
        return value.get<double>();
    case Json::value_t::string:
        return qstr(value.get_ref<const std::string&>());
    case Json::value_t::array: {
        QVariantList list;
        list.reserve(static_cast<qsizetype>(value.size()));
        for (const auto& item : value)
            list.push_back(toVariant(item));
        return list;
    }
    case Json::value_t::object: {
        QVariantMap map;
        for (auto it = value.begin(); it != value.end(); ++it)
            map.insert(qstr(it.key()), toVariant(it.value()));
        return map;
    }
    case Json::value_t::binary:
        return {};
    }
    return {};
}

Json fromVariant(const QVariant& value)
{
    // The counterpart of toVariant, which turns JSON null into an invalid variant.
    if (!value.isValid() || value.isNull())
        return nullptr;
    // QJSValue has no constant in QMetaType to switch on, so it is unwrapped first and its content
    // converted by a second call.
    if (value.metaType() == QMetaType::fromType<QJSValue>())
        return fromVariant(value.value<QJSValue>().toVariant());
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return value.toBool();
    case QMetaType::Int:
    case QMetaType::Long:
    case QMetaType::LongLong:
    case QMetaType::Short:
        return value.toLongLong();
    case QMetaType::UInt:
    case QMetaType::ULong:
    case QMetaType::ULongLong:
    case QMetaType::UShort:
        return value.toULongLong();
    // A whole double stays a float: 7.0 is dumped as 7.0, not 7.
    case QMetaType::Double:
    case QMetaType::Float:
        return value.toDouble();
    case QMetaType::QString:
        return str(value.toString());
    // The bytes are copied unchanged into a JSON string; any that are not UTF-8 are replaced once
    // dump writes them.
    case QMetaType::QByteArray:
        return value.toByteArray().toStdString();
    case QMetaType::QUrl:
        return str(value.toUrl().toString());
    // Converted to UTC so the text doesn't depend on the local zone: 12:00 at +02:00 ends in
    // T10:00:00.000Z.
    case QMetaType::QDateTime:
        return str(value.toDateTime().toUTC().toString(Qt::ISODateWithMs));
    case QMetaType::QVariantList:
    case QMetaType::QStringList: {
        Json arr = Json::array();
        for (const auto& item : value.toList())
            arr.push_back(fromVariant(item));
        return arr;
    }
    case QMetaType::QVariantMap: {
        Json obj = Json::object();
        const auto map = value.toMap();
        for (auto it = map.begin(); it != map.end(); ++it)
            obj[str(it.key())] = fromVariant(it.value());
        return obj;
    }
    // A hash iterates in no fixed order, so the members' order may differ between runs; a
    // QVariantMap gives them sorted by key.
    case QMetaType::QVariantHash: {
        Json obj = Json::object();
        const auto map = value.toHash();
        for (auto it = map.begin(); it != map.end(); ++it)
            obj[str(it.key())] = fromVariant(it.value());
        return obj;
    }
    // Other types are stored as their text when Qt has a conversion to QString, else as null.
    default:
        if (value.canConvert<QString>())
            return str(value.toString());
        return nullptr;
    }
}

} // namespace ombla::json
