// Golden byte vectors of the method codec (src/host/common/method_codec.h).
//
// The same table is checked by the Linux unit test (method_codec_test.cpp,
// g++) and by tests/host/win/codec_golden.cpp (mingw, run under wine), so
// both builds are held to the same bytes. The hex strings were written by
// derive_golden.py, an encoder of the published wire format that shares no
// code with the C++ one.
#pragma once

#include "host/common/method_codec.h"

#include <cstdint>
#include <string>
#include <vector>

namespace ombla::host::golden {

// One row of the table. `kind` tells which fields count, and the others stay at their defaults, so
// a check must look at `kind` before it reads `value`, `method` or `result`.
struct Case
{
    enum class Kind { Value, Call, Envelope };
    std::string name;
    Kind kind;
    Value value;         // Value: the value; Call: the arguments
    std::string method;  // Call only
    MethodResult result; // Envelope only
    std::string hex;
};

// The three builders fill Case by position, so a change to the order of its fields must be made in
// each of them too.
inline Case valueCase(std::string name, Value v, std::string hex)
{
    return {std::move(name), Case::Kind::Value, std::move(v), {}, {}, std::move(hex)};
}

inline Case callCase(std::string name, std::string method, Value args, std::string hex)
{
    return {std::move(name), Case::Kind::Call, std::move(args), std::move(method), {},
            std::move(hex)};
}

inline Case envelopeCase(std::string name, MethodResult r, std::string hex)
{
    return {std::move(name), Case::Kind::Envelope, {}, {}, std::move(r), std::move(hex)};
}

// Appends the pairs in the order given. The order shows up in the encoded bytes, so the map must
// not be sorted: png has to come out before dib. The values are moved out of the list, which is
// why it is taken by value.
inline ValueMap entries(std::vector<std::pair<std::string, Value>> list)
{
    ValueMap map;
    for (auto& [k, v] : list)
        map.emplace_back(Value(k), std::move(v));
    return map;
}

// The hex reads as a tag byte, then a size where the type has one, then the content, with numbers
// in little-endian order. "link" starts 07 13: a string of 0x13 = 19 bytes. Integers follow the
// C++ type and not the amount, so an int64 of -2 still takes tag 04 and eight bytes. Envelopes
// start with 00 for success or 01 for an error, which is followed by code, message and details,
// with null for those left out. Not implemented is no bytes at all.
inline std::vector<Case> cases()
{
    // Padding is counted from the start of the message, not from the value. A lone 1.5 has 7 zero
    // bytes after its tag, but inside a list the tag is the third byte and only 5 are needed to
    // reach offset 8. In nowPlaying the tag of 2.0 is at offset 36, so 3 zero bytes bring the
    // number to offset 40.
    return {
        valueCase("null", Value(), "00"),
        valueCase("true", Value(true), "01"),
        valueCase("false", Value(false), "02"),
        valueCase("int32 1", Value(1), "0301000000"),
        valueCase("int32 -1", Value(-1), "03ffffffff"),
        valueCase("int32 min", Value(INT32_MIN), "0300000080"),
        valueCase("int64 2^32", Value(std::int64_t{1} << 32), "040000000001000000"),
        valueCase("int64 -2", Value(std::int64_t{-2}), "04feffffffffffffff"),
        valueCase("float64 aligned to 8", Value(1.5), "0600000000000000000000000000f83f"),
        valueCase("empty string", Value(""), "0700"),
        valueCase("link", Value("ombla:join?code=ABC"),
                  "07136f6d626c613a6a6f696e3f636f64653d414243"),
        valueCase("utf-8 string", Value("Zo\xc3\xab\xf0\x9f\x98\x80"), "07085a6fc3abf09f9880"),
        valueCase("bytes", Value(Bytes{1, 2, 3}), "0803010203"),
        valueCase("list", Value(ValueList{Value(1), Value("a"), Value()}),
                  "0c03030100000007016100"),
        valueCase("map keeps order",
                  Value(entries({{"png", Value(Bytes{0x89, 0x50})}, {"dib", Value(Bytes{})}})),
                  "0d020703706e670802895007036469620800"),
        valueCase("int32 list aligned to 4", Value(std::vector<std::int32_t>{1, -1}),
                  "0902000001000000ffffffff"),
        valueCase("float64 list aligned to 8", Value(std::vector<double>{0.5}),
                  "0b01000000000000000000000000e03f"),
        valueCase("float32 list aligned to 4", Value(std::vector<float>{1.0f}), "0e0100000000803f"),
        valueCase("int64 list aligned to 8", Value(std::vector<std::int64_t>{3}),
                  "0a010000000000000300000000000000"),
        valueCase("double inside a list", Value(ValueList{Value(1.5)}),
                  "0c01060000000000000000000000f83f"),

        callCase("setActive true", "setActive", Value(true), "070973657441637469766501"),
        callCase("setActive 1", "setActive", Value(1), "07097365744163746976650301000000"),
        callCase("copyImage", "copyImage",
                 Value(entries({{"png", Value(Bytes{1})}, {"dib", Value(Bytes{2})}})),
                 "0709636f7079496d6167650d020703706e670801010703646962080102"),
        callCase("open", "open", Value("ombla:x"), "07046f70656e07076f6d626c613a78"),
        callCase("key", "key", Value("toggle"), "07036b65790706746f67676c65"),
        callCase("initialLinks", "initialLinks", Value(), "070c696e697469616c4c696e6b7300"),
        callCase("nowPlaying aligns within the message", "nowPlaying",
                 Value(entries({{"title", Value("T")}, {"position_s", Value(2.0)}})),
                 "070a6e6f77506c6179696e670d0207057469746c65070154070a706f736974696f6e5f7306"
                 "0000000000000000000040"),

        envelopeCase("success true", MethodResult::success(Value(true)), "0001"),
        envelopeCase("success null", MethodResult::success(), "0000"),
        envelopeCase("success empty list", MethodResult::success(Value(ValueList{})), "000c00"),
        envelopeCase("success double aligned", MethodResult::success(Value(1.5)),
                     "0006000000000000000000000000f83f"),
        envelopeCase("error without message", MethodResult::error("bad_link"),
                     "0107086261645f6c696e6b0000"),
        envelopeCase("error with message and details", MethodResult::error("E", "msg", Value(7)),
                     "0107014507036d73670307000000"),
        envelopeCase("not implemented", MethodResult::notImplemented(), ""),
    };
}

// Size headers: a byte array of `length` bytes starts with this header.
struct SizeCase
{
    // Only the length is stored, so a check has to build the array itself and compare the start of
    // the result.
    std::size_t length;
    std::string headerHex;
};

inline std::vector<SizeCase> sizeCases()
{
    // Each pair sits on both sides of a change in the size's form. Up to 253 the size is one byte;
    // from 254 it is fe and two bytes; from 65536 it is ff and four bytes. So 254 gives fe fe00,
    // after the tag 08.
    return {{253, "08fd"}, {254, "08fefe00"}, {65535, "08feffff"}, {65536, "08ff00000100"}};
}

// Bytes that must not decode as one value.
inline std::vector<std::pair<std::string, std::string>> badValues()
{
    // Some rows begin well and fail later. "0000" is a complete null with one byte too many, and
    // "07056162" promises 5 bytes of text but holds 2. "0cffffffffff" claims 4,294,967,295
    // elements in a message of six bytes, so a decoder must not trust the count before it has seen
    // the data.
    return {
        {"empty", ""},
        {"truncated int32", "030100"},
        {"large int refused", "0501"},
        {"unknown tag", "0f"},
        {"bytes left over", "0000"},
        {"string past the end", "07056162"},
        {"huge list size", "0cffffffffff"},
        {"map without value", "0d01070161"},
        {"truncated float64 padding", "060000"},
        {"truncated size", "08fe01"},
    };
}

} // namespace ombla::host::golden
