/*
 * Translates between Value trees and the binary message format, and prints values as JSON-like
 * text. Writer and Reader mirror each other: a tag byte, then a size or padding where the type
 * needs it, then the data, with lists and maps recursing. Method calls are two values in a row,
 * and envelopes put a status byte in front of the values. Decoding is all or nothing: a bad tag, a
 * short input or leftover bytes give no result. The hex helpers convert raw bytes to text and
 * back.
 */
#include "host/common/method_codec.h"

#include <charconv>
#include <cstring>
#include <system_error>
#include <type_traits>

namespace ombla::host {

namespace {

// These numbers are the bytes on the wire; changing one breaks the exchange with the other side.
enum Tag : std::uint8_t {
    kNull = 0,
    kTrue = 1,
    kFalse = 2,
    kInt32 = 3,
    kInt64 = 4,
    kLargeInt = 5, // never written; refused when read
    kFloat64 = 6,
    kString = 7,
    kUint8List = 8,
    kInt32List = 9,
    kInt64List = 10,
    kFloat64List = 11,
    kList = 12,
    kMap = 13,
    kFloat32List = 14,
};

// Appends to a buffer owned by the caller. Padding is counted from the start of that buffer, so it
// must be empty when a message begins, or Reader will look for the data at other offsets.
class Writer
{
public:
    explicit Writer(Bytes& out) : m_out(out) {}

    void byte(std::uint8_t b) { m_out.push_back(b); }

    // Numbers are written byte by byte so the result does not depend on the
    // host's byte order.
    template <class T> void number(T v)
    {
        using U = std::make_unsigned_t<
            std::conditional_t<sizeof(T) == 4, std::int32_t,
                               std::conditional_t<sizeof(T) == 8, std::int64_t, std::int16_t>>>;
        // Copying the bits into an unsigned integer lets floats and negative numbers use the same
        // shifts. The int32 258 becomes 02 01 00 00.
        U u;
        std::memcpy(&u, &v, sizeof u);
        for (std::size_t i = 0; i < sizeof u; ++i)
            m_out.push_back(static_cast<std::uint8_t>(u >> (8 * i)));
    }

    void size(std::size_t n)
    {
        // Small sizes take one byte; 254 and 255 announce a 16-bit or 32-bit size. So 253 is FD,
        // 254 is FE FE 00, and 65536 is FF 00 00 01 00.
        if (n < 254) {
            byte(static_cast<std::uint8_t>(n));
        } else if (n <= 0xffff) {
            byte(254);
            number(static_cast<std::uint16_t>(n));
        } else {
            byte(255);
            number(static_cast<std::uint32_t>(n));
        }
    }

    void align(std::size_t a)
    {
        // With 9 bytes written and an alignment of 8, this adds 7 zeros; at 16 it adds none.
        while (m_out.size() % a != 0)
            m_out.push_back(0);
    }

    void raw(const void* p, std::size_t n)
    {
        auto b = static_cast<const std::uint8_t*>(p);
        m_out.insert(m_out.end(), b, b + n);
    }

    template <class T> void numberList(Tag tag, const std::vector<T>& list)
    {
        // The count comes before the padding, and only the first element needs aligning because
        // the rest follow without gaps. A message holding one double is tag, count, 6 zeros, then
        // 8 bytes.
        byte(tag);
        size(list.size());
        align(sizeof(T));
        for (T v : list)
            number(v);
    }

    void value(const Value& v)
    {
        // The held type selects the write overload; lists and maps come back here for their
        // elements.
        std::visit([this](const auto& x) { write(x); }, v.data);
    }

private:
    void write(std::monostate) { byte(kNull); }
    void write(bool b) { byte(b ? kTrue : kFalse); }
    void write(std::int32_t i)
    {
        byte(kInt32);
        number(i);
    }
    void write(std::int64_t i)
    {
        byte(kInt64);
        number(i);
    }
    void write(double d)
    {
        byte(kFloat64);
        // Doubles are padded to 8 bytes but 64-bit integers are not; Reader makes the same
        // distinction, so change both sides together.
        align(8);
        number(d);
    }
    void write(const std::string& s)
    {
        byte(kString);
        size(s.size());
        raw(s.data(), s.size());
    }
    void write(const Bytes& b)
    {
        byte(kUint8List);
        size(b.size());
        raw(b.data(), b.size());
    }
    void write(const std::vector<std::int32_t>& l) { numberList(kInt32List, l); }
    void write(const std::vector<std::int64_t>& l) { numberList(kInt64List, l); }
    void write(const std::vector<double>& l) { numberList(kFloat64List, l); }
    void write(const std::vector<float>& l) { numberList(kFloat32List, l); }
    void write(const ValueList& l)
    {
        byte(kList);
        size(l.size());
        for (const Value& v : l)
            value(v);
    }
    void write(const ValueMap& m)
    {
        // Entries go out in stored order, without sorting, and a key may be of any value type.
        byte(kMap);
        size(m.size());
        for (const auto& [k, v] : m) {
            value(k);
            value(v);
        }
    }

    Bytes& m_out;
};

// Walks the input once and checks the remaining length before it consumes anything. After a false
// the position may lie in the middle of a value, so callers give up the whole message.
class Reader
{
public:
    explicit Reader(ByteView in) : m_in(in) {}

    bool atEnd() const { return m_pos == m_in.size(); }
    std::size_t left() const { return m_in.size() - m_pos; }

    bool byte(std::uint8_t& b)
    {
        if (left() < 1)
            return false;
        b = m_in[m_pos++];
        return true;
    }

    template <class T> bool number(T& v)
    {
        using U = std::make_unsigned_t<
            std::conditional_t<sizeof(T) == 4, std::int32_t,
                               std::conditional_t<sizeof(T) == 8, std::int64_t, std::int16_t>>>;
        if (left() < sizeof(U))
            return false;
        // Rebuilds the number from its lowest byte, the reverse of Writer::number.
        U u = 0;
        for (std::size_t i = 0; i < sizeof u; ++i)
            u |= static_cast<U>(static_cast<U>(m_in[m_pos + i]) << (8 * i));
        m_pos += sizeof u;
        std::memcpy(&v, &u, sizeof v);
        return true;
    }

    bool size(std::size_t& n)
    {
        std::uint8_t b;
        if (!byte(b))
            return false;
        // Longer forms of small sizes are accepted too: FE 05 00 reads as 5, although Writer would
        // write 05.
        if (b < 254) {
            n = b;
        } else if (b == 254) {
            std::uint16_t s;
            if (!number(s))
                return false;
            n = s;
        } else {
            std::uint32_t s;
            if (!number(s))
                return false;
            n = s;
        }
        return true;
    }

    bool align(std::size_t a)
    {
        // The outer remainder turns a full step into none: for a = 8, position 9 gives 7 and
        // position 16 gives 0.
        std::size_t pad = (a - m_pos % a) % a;
        if (left() < pad)
            return false;
        m_pos += pad;
        return true;
    }

    template <class T> bool numberList(std::vector<T>& out)
    {
        std::size_t n;
        // Checked before resize, so a short message cannot ask for a huge vector. Dividing the
        // bytes left, rather than multiplying n, cannot overflow.
        if (!size(n) || !align(sizeof(T)) || left() / sizeof(T) < n)
            return false;
        out.resize(n);
        // The result of number can be ignored here, as the room for all n elements was checked
        // above.
        for (T& v : out)
            number(v);
        return true;
    }

    bool value(Value& out, int depth)
    {
        // The outermost value has depth 0 and each list or map adds one. The limit keeps deeply
        // nested input from exhausting the stack.
        if (depth > kMaxDepth)
            return false;
        std::uint8_t tag;
        if (!byte(tag))
            return false;
        switch (tag) {
        case kNull:
            out = Value();
            return true;
        case kTrue:
            out = Value(true);
            return true;
        case kFalse:
            out = Value(false);
            return true;
        case kInt32: {
            std::int32_t i;
            if (!number(i))
                return false;
            out = Value(i);
            return true;
        }
        case kInt64: {
            std::int64_t i;
            if (!number(i))
                return false;
            out = Value(i);
            return true;
        }
        case kFloat64: {
            double d;
            if (!align(8) || !number(d))
                return false;
            out = Value(d);
            return true;
        }
        // Both have the same layout, a size and then raw bytes; only the resulting type differs.
        // The text is not checked for valid UTF-8.
        case kString:
        case kUint8List: {
            std::size_t n;
            if (!size(n) || left() < n)
                return false;
            auto first = m_in.begin() + static_cast<std::ptrdiff_t>(m_pos);
            auto last = first + static_cast<std::ptrdiff_t>(n);
            if (tag == kString)
                out = Value(std::string(first, last));
            else
                out = Value(Bytes(first, last));
            m_pos += n;
            return true;
        }
        case kInt32List:
            return typedList<std::int32_t>(out);
        case kInt64List:
            return typedList<std::int64_t>(out);
        case kFloat64List:
            return typedList<double>(out);
        case kFloat32List:
            return typedList<float>(out);
        case kList: {
            std::size_t n;
            // Each element takes at least one byte: refuse sizes the input cannot hold.
            if (!size(n) || left() < n)
                return false;
            ValueList list(n);
            for (Value& v : list)
                if (!value(v, depth + 1))
                    return false;
            out = Value(std::move(list));
            return true;
        }
        case kMap: {
            std::size_t n;
            // An entry takes at least two bytes, one for the key and one for the value, so 5 bytes
            // left allow at most 2 entries.
            if (!size(n) || left() / 2 < n)
                return false;
            ValueMap map(n);
            for (auto& [k, v] : map)
                if (!value(k, depth + 1) || !value(v, depth + 1))
                    return false;
            out = Value(std::move(map));
            return true;
        }
        default: // kLargeInt and unknown tags
            return false;
        }
    }

private:
    template <class T> bool typedList(Value& out)
    {
        // Reads into a local list, so `out` changes only when the whole list was read.
        std::vector<T> list;
        if (!numberList(list))
            return false;
        out = Value(std::move(list));
        return true;
    }

    ByteView m_in;
    std::size_t m_pos = 0;
};

void appendJsonString(std::string& out, std::string_view s)
{
    static const char* hex = "0123456789abcdef";
    out += '"';
    for (char c : s) {
        // Where char is signed, bytes from 0x80 up would be negative and pass the `< 0x20` test
        // below; the unsigned copy prevents that.
        auto u = static_cast<unsigned char>(c);
        switch (c) {
        case '"':
            out += "\\\"";
            break;
        case '\\':
            out += "\\\\";
            break;
        case '\n':
            out += "\\n";
            break;
        case '\r':
            out += "\\r";
            break;
        case '\t':
            out += "\\t";
            break;
        default:
            if (u < 0x20) {
                out += "\\u00";
                out += hex[u >> 4];
                out += hex[u & 15];
            } else {
                out += c; // UTF-8 passes through as it is
            }
        }
    }
    out += '"';
}

// Shortest round-trip form, independent of the C locale (Qt sets it from
// the environment, and "%f" would then write a decimal comma).
void appendDouble(std::string& out, double d)
{
    char buffer[64];
    auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, d);
    // If the conversion fails, the range is empty and nothing is appended.
    out.append(buffer, ec == std::errc() ? end : buffer);
}

template <class T> void appendNumbers(std::string& out, const char* name, const std::vector<T>& l)
{
    // Wraps the numbers in an object keyed by the list type, so that a typed list differs from a
    // plain one: {"$int32s":[1,2]} against [1,2].
    out += "{\"";
    out += name;
    out += "\":[";
    for (std::size_t i = 0; i < l.size(); ++i) {
        if (i)
            out += ',';
        // A float is widened first and printed with the digits of the double, so 0.1f appears as
        // 0.10000000149011612.
        if constexpr (std::is_floating_point_v<T>)
            appendDouble(out, static_cast<double>(l[i]));
        else
            out += std::to_string(l[i]);
    }
    out += "]}";
}

// Tries the types one after another and recurses for lists and maps. An int32 and an int64 of the
// same value give the same text, so the output does not show which one was held.
void appendValue(std::string& out, const Value& v)
{
    if (v.isNull()) {
        out += "null";
    } else if (auto b = v.get<bool>()) {
        out += *b ? "true" : "false";
    } else if (auto i = v.get<std::int32_t>()) {
        out += std::to_string(*i);
    } else if (auto l = v.get<std::int64_t>()) {
        out += std::to_string(*l);
    } else if (auto d = v.get<double>()) {
        appendDouble(out, *d);
    } else if (auto s = v.get<std::string>()) {
        appendJsonString(out, *s);
    } else if (auto bytes = v.get<Bytes>()) {
        out += "{\"$bytes\":\"" + toHex(*bytes) + "\"}";
    } else if (auto i32s = v.get<std::vector<std::int32_t>>()) {
        appendNumbers(out, "$int32s", *i32s);
    } else if (auto i64s = v.get<std::vector<std::int64_t>>()) {
        appendNumbers(out, "$int64s", *i64s);
    } else if (auto f64s = v.get<std::vector<double>>()) {
        appendNumbers(out, "$float64s", *f64s);
    } else if (auto f32s = v.get<std::vector<float>>()) {
        appendNumbers(out, "$float32s", *f32s);
    } else if (auto list = v.get<ValueList>()) {
        out += '[';
        for (std::size_t n = 0; n < list->size(); ++n) {
            if (n)
                out += ',';
            appendValue(out, (*list)[n]);
        }
        out += ']';
    } else if (auto map = v.get<ValueMap>()) {
        // A JSON object needs text keys. One key of another type switches the whole map to a list
        // of pairs: 1 mapped to true gives {"$map":[[1,true]]}. An empty map prints as {}.
        bool stringKeys = true;
        for (const auto& entry : *map)
            stringKeys = stringKeys && entry.first.is<std::string>();
        out += stringKeys ? "{" : "{\"$map\":[";
        bool first = true;
        for (const auto& [key, value] : *map) {
            if (!first)
                out += ',';
            first = false;
            if (stringKeys) {
                appendJsonString(out, *key.get<std::string>());
                out += ':';
                appendValue(out, value);
            } else {
                out += '[';
                appendValue(out, key);
                out += ',';
                appendValue(out, value);
                out += ']';
            }
        }
        out += stringKeys ? "}" : "]}";
    }
}

} // namespace

Value Value::integer(std::int64_t v)
{
    // Picks the smaller type whenever the number fits: 2147483647 is held as int32, 2147483648 as
    // int64.
    if (v >= INT32_MIN && v <= INT32_MAX)
        return Value(static_cast<std::int32_t>(v));
    return Value(v);
}

const Value* Value::find(std::string_view key) const
{
    // Scans in stored order, so the first of several equal keys wins; keys that are not text are
    // skipped. The result points into this map and is valid only as long as the map is unchanged.
    // A value that is not a map gives null.
    if (auto map = get<ValueMap>())
        for (const auto& [k, v] : *map)
            if (auto s = k.get<std::string>(); s && *s == key)
                return &v;
    return nullptr;
}

Bytes encodeValue(const Value& value)
{
    Bytes out;
    Writer(out).value(value);
    return out;
}

std::optional<Value> decodeValue(ByteView bytes)
{
    Reader r(bytes);
    Value v;
    // Bytes left over after the value make the decoding fail, as a truncated value does.
    if (!r.value(v, 0) || !r.atEnd())
        return std::nullopt;
    return v;
}

Bytes encodeMethodCall(std::string_view method, const Value& arguments)
{
    Bytes out;
    // One Writer for both values, because the padding inside the arguments is counted from the
    // start of the method name. Arguments encoded on their own and then appended could be padded
    // wrongly.
    Writer w(out);
    w.value(Value(method));
    w.value(arguments);
    return out;
}

std::optional<MethodCall> decodeMethodCall(ByteView bytes)
{
    Reader r(bytes);
    Value name, args;
    // The same Reader goes on from the name to the arguments, which keeps its offsets in step with
    // encodeMethodCall.
    if (!r.value(name, 0) || !name.is<std::string>() || !r.value(args, 0) || !r.atEnd())
        return std::nullopt;
    return MethodCall{std::move(*std::get_if<std::string>(&name.data)), std::move(args)};
}

Bytes encodeEnvelope(const MethodResult& result)
{
    Bytes out;
    Writer w(out);
    switch (result.kind) {
    // Writes nothing at all: the empty reply is itself the sign for "not implemented", and
    // decodeEnvelope reads it that way.
    case MethodResult::Kind::NotImplemented:
        break;
    case MethodResult::Kind::Success:
        w.byte(0);
        w.value(result.value);
        break;
    case MethodResult::Kind::Error:
        // Status 1 is followed by exactly three values: code, message and details. A missing
        // message is written as null to keep its place.
        w.byte(1);
        w.value(Value(result.errorCode));
        w.value(result.errorMessage ? Value(*result.errorMessage) : Value());
        w.value(result.value);
        break;
    }
    return out;
}

std::optional<MethodResult> decodeEnvelope(ByteView bytes)
{
    // Must come first: it gives the empty reply its meaning and guarantees that the status byte
    // read below exists.
    if (bytes.empty())
        return MethodResult::notImplemented();
    Reader r(bytes);
    std::uint8_t kind;
    r.byte(kind);
    if (kind == 0) {
        Value v;
        if (!r.value(v, 0) || !r.atEnd())
            return std::nullopt;
        return MethodResult::success(std::move(v));
    }
    if (kind != 1)
        return std::nullopt;
    Value code, message, details;
    // The order of the tests is the order on the wire. The code must be text, the message text or
    // null, and the details may be any value.
    if (!r.value(code, 0) || !code.is<std::string>() || !r.value(message, 0) ||
        !(message.isNull() || message.is<std::string>()) || !r.value(details, 0) || !r.atEnd())
        return std::nullopt;
    std::optional<std::string> text;
    // A null message leaves `text` without a value, which is different from an empty message.
    if (auto s = message.get<std::string>())
        text = *s;
    return MethodResult::error(*code.get<std::string>(), std::move(text), std::move(details));
}

std::string describeValue(const Value& value)
{
    std::string out;
    appendValue(out, value);
    return out;
}

std::string describeResult(const MethodResult& result)
{
    std::string out;
    switch (result.kind) {
    case MethodResult::Kind::NotImplemented:
        // Returns directly because this text already has its closing brace; the other kinds get
        // theirs at the end.
        return "{\"kind\":\"not_implemented\"}";
    case MethodResult::Kind::Success:
        out = "{\"kind\":\"success\",\"value\":";
        appendValue(out, result.value);
        break;
    case MethodResult::Kind::Error:
        out = "{\"kind\":\"error\",\"code\":";
        appendJsonString(out, result.errorCode);
        out += ",\"message\":";
        if (result.errorMessage)
            appendJsonString(out, *result.errorMessage);
        else
            out += "null";
        out += ",\"details\":";
        appendValue(out, result.value);
        break;
    }
    out += '}';
    return out;
}

std::string toHex(ByteView bytes)
{
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2);
    // Writes the high half first, in lower case: the byte 0x3F becomes "3f".
    for (std::uint8_t b : bytes) {
        out += hex[b >> 4];
        out += hex[b & 15];
    }
    return out;
}

std::optional<Bytes> fromHex(std::string_view hex)
{
    auto digit = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    Bytes out;
    // Holds the first digit of a pair, or -1 between pairs. Skipped spaces do not reset it, so "4
    // f" still gives the byte 0x4F.
    int high = -1;
    for (char c : hex) {
        if (c == ' ' || c == '\n' || c == '\t')
            continue; // readable golden vectors may be spaced
        int d = digit(c);
        if (d < 0)
            return std::nullopt;
        if (high < 0) {
            high = d;
        } else {
            out.push_back(static_cast<std::uint8_t>(high << 4 | d));
            high = -1;
        }
    }
    // An odd number of digits leaves half a byte over and is refused. Input without digits gives
    // an empty byte list, not a failure.
    if (high >= 0)
        return std::nullopt;
    return out;
}

} // namespace ombla::host
