#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>

#include <nlohmann/json.hpp>

#include <optional>
#include <vector>

namespace ombla {

// The one JSON type of the core: keeps key order (files and request bodies
// are compared byte for byte), top-level scalars, and 7.0 apart from 7.
using Json = nlohmann::ordered_json;

namespace json {

// The value when it is an object, else a shared empty object; readers can
// then look up keys without checking the shape first.
const Json& objectOrEmpty(const Json& value);
// The member `key` of an object value, or null when absent or not an object.
const Json& member(const Json& value, std::string_view key);

// The JSON objects of an array, skipping every other element; empty when
// the value is not an array.
std::vector<Json> itemsOfObjects(const Json& value);

// A number as a 64-bit integer, truncated towards zero. NaN, infinities,
// values outside the 64-bit range and non-numbers are absent.
std::optional<qint64> toInt(const Json& value);
// A finite number as a double; anything else is absent.
std::optional<double> toDouble(const Json& value);
// A string value; anything else is absent.
std::optional<QString> toString(const Json& value);
// A boolean value; anything else is absent.
std::optional<bool> toBool(const Json& value);

// Parses UTF-8 bytes; absent when they are not one JSON document.
std::optional<Json> parse(const QByteArray& bytes);
QByteArray dump(const Json& value);

QString qstr(const std::string& s);
std::string str(const QString& s);

// Conversion for QML: objects become QVariantMap (keys keep no order there),
// arrays QVariantList, null an invalid QVariant.
QVariant toVariant(const Json& value);
Json fromVariant(const QVariant& value);

} // namespace json
} // namespace ombla
