// The byte codec of the method channels between the host program and `app`.
//
// It is the engine world's "standard" message and method codec, written
// without Qt so the same source is compiled into `app` (g++ on Linux, later
// MSVC or mingw on Windows) and into the Windows host (mingw); the golden
// byte vectors in tests/unit/host prove that the builds agree.
//
// Wire format (all numbers little-endian, alignment counted from the first
// byte of the message):
//   0 null, 1 true, 2 false, 3 int32, 4 int64, 6 float64 (aligned to 8),
//   7 UTF-8 string, 8 bytes, 9 int32 list (aligned 4), 10 int64 list
//   (aligned 8), 11 float64 list (aligned 8), 12 list, 13 map, 14 float32
//   list (aligned 4).
// A size is one byte below 254, else 254 and a uint16, else 255 and a
// uint32. A method call is the method name (a string value) followed by the
// argument value. A reply envelope is 0 and the result value (success), or 1,
// the error code (string), the message (string or null) and the details
// (error); an empty reply means "not implemented".
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace ombla::host {

using Bytes = std::vector<std::uint8_t>;
using ByteView = std::span<const std::uint8_t>;

struct Value;
using ValueList = std::vector<Value>;
// Entries keep the order they were written in, so encodings are stable.
using ValueMap = std::vector<std::pair<Value, Value>>;

// One value of the standard codec.
struct Value
{
    using Data = std::variant<std::monostate, bool, std::int32_t, std::int64_t, double, std::string,
                              Bytes, std::vector<std::int32_t>, std::vector<std::int64_t>,
                              std::vector<double>, ValueList, ValueMap, std::vector<float>>;
    Data data;

    Value() = default;
    Value(bool v) : data(v) {}
    Value(std::int32_t v) : data(v) {}
    Value(std::int64_t v) : data(v) {}
    Value(double v) : data(v) {}
    Value(const char* v) : data(std::string(v)) {}
    Value(std::string_view v) : data(std::string(v)) {}
    Value(std::string v) : data(std::move(v)) {}
    Value(Bytes v) : data(std::move(v)) {}
    Value(std::vector<std::int32_t> v) : data(std::move(v)) {}
    Value(std::vector<std::int64_t> v) : data(std::move(v)) {}
    Value(std::vector<double> v) : data(std::move(v)) {}
    Value(std::vector<float> v) : data(std::move(v)) {}
    Value(ValueList v) : data(std::move(v)) {}
    Value(ValueMap v) : data(std::move(v)) {}

    // An integer as the codec's writers pick it: int32 when it fits.
    static Value integer(std::int64_t v);

    bool isNull() const { return std::holds_alternative<std::monostate>(data); }
    template <class T> bool is() const { return std::holds_alternative<T>(data); }
    template <class T> const T* get() const { return std::get_if<T>(&data); }

    // The value under a string key when this is a map, else none.
    const Value* find(std::string_view key) const;

    friend bool operator==(const Value& a, const Value& b) { return a.data == b.data; }
};

// Encoding never fails. Decoding returns none for anything that is not
// exactly one well-formed value (unknown type, truncated data, bytes left
// over, nesting deeper than kMaxDepth).
constexpr int kMaxDepth = 64;
Bytes encodeValue(const Value& value);
std::optional<Value> decodeValue(ByteView bytes);

struct MethodCall
{
    std::string method;
    Value arguments;
};

Bytes encodeMethodCall(std::string_view method, const Value& arguments);
std::optional<MethodCall> decodeMethodCall(ByteView bytes);

struct MethodResult
{
    enum class Kind { Success, Error, NotImplemented };
    Kind kind = Kind::NotImplemented;
    Value value; // success: the result; error: the details
    std::string errorCode;
    std::optional<std::string> errorMessage;

    static MethodResult success(Value v = {}) { return {Kind::Success, std::move(v), {}, {}}; }
    static MethodResult error(std::string code, std::optional<std::string> message = {},
                              Value details = {})
    {
        return {Kind::Error, std::move(details), std::move(code), std::move(message)};
    }
    static MethodResult notImplemented() { return {}; }

    friend bool operator==(const MethodResult&, const MethodResult&) = default;
};

Bytes encodeEnvelope(const MethodResult& result);
// An empty reply decodes as not implemented.
std::optional<MethodResult> decodeEnvelope(ByteView bytes);

// Readable JSON text of a value, for logs and test records: bytes become
// {"$bytes":"<hex>"}, typed lists {"$int32s":[...]} and so on, maps with
// non-string keys {"$map":[[key,value],...]}.
std::string describeValue(const Value& value);
std::string describeResult(const MethodResult& result);
std::string toHex(ByteView bytes);
std::optional<Bytes> fromHex(std::string_view hex);

} // namespace ombla::host
