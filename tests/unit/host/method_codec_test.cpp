/*
 * Checks the method codec in both directions against shared tables of hex vectors: each golden
 * case is encoded and compared as hex text, then its bytes are decoded and compared with the
 * original value, call or envelope. Separate tests cover length headers, the nesting limit and
 * malformed input, where a decoder must return an empty optional. The last two tests fix the
 * choice of integer width and the JSON text that the failure messages above print through
 * describeValue and describeResult.
 */
#include "codec_golden_cases.h"

#include "host/common/method_codec.h"

#include <gtest/gtest.h>

using namespace ombla::host;

namespace {

// Bad hex in a table is reported here with its text, and the test goes on with empty bytes.
// Without that check a typo in a malformed-input table could pass as a refusal.
Bytes hexBytes(const std::string& hex)
{
    std::optional<Bytes> b = fromHex(hex);
    EXPECT_TRUE(b.has_value()) << hex;
    return b.value_or(Bytes{});
}

} // namespace

// The same table runs under wine in the mingw build (codec_golden.exe).
TEST(MethodCodec, GoldenVectorsEncodeAndDecode)
{
    for (const golden::Case& c : golden::cases()) {
        SCOPED_TRACE(c.name);
        const Bytes expected = hexBytes(c.hex);
        switch (c.kind) {
        case golden::Case::Kind::Value: {
            EXPECT_EQ(toHex(encodeValue(c.value)), c.hex);
            std::optional<Value> back = decodeValue(expected);
            // ASSERT leaves the whole test, not just this case, because the next line dereferences
            // the optional.
            ASSERT_TRUE(back.has_value());
            EXPECT_TRUE(*back == c.value) << describeValue(*back);
            break;
        }
        case golden::Case::Kind::Call: {
            EXPECT_EQ(toHex(encodeMethodCall(c.method, c.value)), c.hex);
            std::optional<MethodCall> back = decodeMethodCall(expected);
            ASSERT_TRUE(back.has_value());
            EXPECT_EQ(back->method, c.method);
            EXPECT_TRUE(back->arguments == c.value) << describeValue(back->arguments);
            break;
        }
        case golden::Case::Kind::Envelope: {
            EXPECT_EQ(toHex(encodeEnvelope(c.result)), c.hex);
            std::optional<MethodResult> back = decodeEnvelope(expected);
            ASSERT_TRUE(back.has_value());
            EXPECT_TRUE(*back == c.result) << describeResult(*back);
            break;
        }
        }
    }
}

TEST(MethodCodec, SizeHeadersAtTheBoundaries)
{
    for (const golden::SizeCase& c : golden::sizeCases()) {
        SCOPED_TRACE(c.length);
        // The parentheses ask for c.length copies of 0xab; braces would make a list of two bytes.
        const Bytes encoded = encodeValue(Value(Bytes(c.length, 0xab)));
        const std::size_t header = c.headerHex.size() / 2;
        // Must hold before first(header) below, which needs at least that many bytes in the view.
        ASSERT_EQ(encoded.size(), header + c.length);
        EXPECT_EQ(toHex(ByteView(encoded).first(header)), c.headerHex);
        std::optional<Value> back = decodeValue(encoded);
        ASSERT_TRUE(back && back->is<Bytes>());
        EXPECT_EQ(back->get<Bytes>()->size(), c.length);
    }
}

TEST(MethodCodec, RefusesMalformedValues)
{
    for (const auto& [name, hex] : golden::badValues()) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(decodeValue(hexBytes(hex)).has_value());
    }
}

TEST(MethodCodec, NestingLimit)
{
    // Depth counts the lists, not the value inside them: nested(2) gives 12 1 12 1 0.
    auto nested = [](int depth) {
        Bytes b;
        for (int i = 0; i < depth; ++i) {
            b.push_back(12); // list
            b.push_back(1);  // of one element
        }
        b.push_back(0);
        return b;
    };
    EXPECT_TRUE(decodeValue(nested(kMaxDepth)).has_value());
    EXPECT_FALSE(decodeValue(nested(kMaxDepth + 1)).has_value());
}

TEST(MethodCodec, RefusesMalformedCallsAndEnvelopes)
{
    // The third row is the second plus two zero bytes: the first would serve as the arguments, so
    // the other is left over and must cause the refusal.
    const std::vector<std::pair<std::string, std::string>> calls = {
        {"method name not a string", "030100000000"},
        {"no arguments", "07036b6579"},
        {"bytes after the arguments", "07036b65790000"},
    };
    for (const auto& [name, hex] : calls) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(decodeMethodCall(hexBytes(hex)).has_value());
    }
    const std::vector<std::pair<std::string, std::string>> envelopes = {
        {"unknown kind", "0200"},
        {"success without value", "00"},
        {"error code not a string", "0103010000000000"},
        {"error message not a string", "010701450100"},
        {"error without details", "0107014500"},
    };
    for (const auto& [name, hex] : envelopes) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(decodeEnvelope(hexBytes(hex)).has_value());
    }
}

TEST(MethodCodec, IntegerPicksTheNarrowType)
{
    EXPECT_TRUE(Value::integer(INT32_MAX).is<std::int32_t>());
    // Widening to 64 bits before adding 1 matters, since INT32_MAX + 1 in 32 bits would be signed
    // overflow.
    EXPECT_TRUE(Value::integer(std::int64_t{INT32_MAX} + 1).is<std::int64_t>());
    EXPECT_TRUE(Value::integer(INT32_MIN).is<std::int32_t>());
}

TEST(MethodCodec, DescribeIsJson)
{
    // Entries are appended and printed in that order, so the whole text can be compared. String
    // keys give a plain JSON object, while the integer key further down needs the $map form with
    // pairs.
    ValueMap m;
    m.emplace_back(Value("png"), Value(Bytes{0x89, 0x50}));
    m.emplace_back(Value("t\"x"), Value(ValueList{Value(true), Value(), Value(-3)}));
    EXPECT_EQ(describeValue(Value(m)), R"({"png":{"$bytes":"8950"},"t\"x":[true,null,-3]})");
    ValueMap intKeys;
    intKeys.emplace_back(Value(1), Value("a"));
    EXPECT_EQ(describeValue(Value(intKeys)), R"({"$map":[[1,"a"]]})");
    // 1.5 and 0.25 are exact in binary, so no rounding digits can appear in the text.
    EXPECT_EQ(describeValue(Value(ValueList{Value(1.5), Value(std::vector<float>{0.25f})})),
              R"([1.5,{"$float32s":[0.25]}])");
    EXPECT_EQ(describeResult(MethodResult::notImplemented()), R"({"kind":"not_implemented"})");
    EXPECT_EQ(describeResult(MethodResult::error("E")),
              R"({"kind":"error","code":"E","message":null,"details":null})");
}
