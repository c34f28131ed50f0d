/*
 * Checks the JSON helpers: reading integers, parsing and printing, picking members out of values
 * of unexpected shape, and converting to QVariant and back. Failures come back as an empty
 * optional, an empty container or a null value, and the tests look for those instead of
 * exceptions.
 */
#include "core/json.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace ombla;

namespace {

struct IntCase
{
    const char* name;
    Json value;
    std::optional<qint64> expected;
};

TEST(Json, ToIntTruncatesAndTreatsNonFiniteAndOutOfRangeAsAbsent)
{
    // Reals are cut toward zero, and text or bool is not converted. The 2^63 row is one above the
    // largest qint64; that maximum rounds up to the same double, so a plain "not greater than max"
    // test on doubles would let it through.
    const IntCase cases[] = {
        {"integer", 42, 42},
        {"negative", -7, -7},
        {"real truncates", 12.9, 12},
        {"negative real truncates toward zero", -12.9, -12},
        {"max int64", std::numeric_limits<qint64>::max(), std::numeric_limits<qint64>::max()},
        {"unsigned past int64", std::numeric_limits<std::uint64_t>::max(), std::nullopt},
        {"huge real", 1e300, std::nullopt},
        {"2^63 exactly", 9223372036854775808.0, std::nullopt},
        {"nan", std::numeric_limits<double>::quiet_NaN(), std::nullopt},
        {"inf", std::numeric_limits<double>::infinity(), std::nullopt},
        {"text", "12", std::nullopt},
        {"bool", true, std::nullopt},
        {"null", nullptr, std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(json::toInt(c.value), c.expected) << c.name;
}

TEST(Json, KeepsKeyOrderAndPrintedFormOfReals)
{
    auto doc = json::parse(R"({"z":1,"a":7.0,"m":[7,7.5]})");
    ASSERT_TRUE(doc);
    // Printing gives back the input exactly: "z" stays before "a", and 7.0 does not shrink to the
    // integer 7.
    EXPECT_EQ(json::dump(*doc), QByteArray(R"({"z":1,"a":7.0,"m":[7,7.5]})"));
    EXPECT_FALSE(json::parse("{broken").has_value());
    auto scalar = json::parse("7");
    ASSERT_TRUE(scalar);
    EXPECT_EQ(json::toInt(*scalar), 7) << "a top-level scalar is a document";
}

TEST(Json, ShapeHelpersNeverThrowOnTheWrongShape)
{
    const Json items = Json::parse(R"([{"id":1}, 2, "x", null, {"id":3}])");
    const auto objects = json::itemsOfObjects(items);
    ASSERT_EQ(objects.size(), 2u);
    // Items that are not objects are dropped and the order is kept, so the fifth item becomes the
    // second.
    EXPECT_EQ(objects[1]["id"], 3);
    EXPECT_TRUE(json::itemsOfObjects(Json::object()).empty());
    EXPECT_TRUE(json::objectOrEmpty(Json::array()).is_object());
    // Asking a text for a member gives null, just as a caller would see for a missing value.
    EXPECT_TRUE(json::member(Json("text"), "id").is_null());
    EXPECT_EQ(json::member(Json::parse(R"({"id":5})"), "id"), 5);
}

TEST(Json, VariantRoundTripForViews)
{
    const Json doc = Json::parse(R"({"title":"Up","year":2009,"rating":8.2,"tags":["a","b"],"none":null,"ok":true})");
    const QVariant v = json::toVariant(doc);
    const QVariantMap map = v.toMap();
    EXPECT_EQ(map.value("title").toString(), "Up");
    EXPECT_EQ(map.value("year").toLongLong(), 2009);
    // JSON null becomes an invalid QVariant, and the way back below turns that into null again
    // instead of losing the key.
    EXPECT_FALSE(map.value("none").isValid());
    const Json back = json::fromVariant(v);
    EXPECT_EQ(back["year"], 2009);
    EXPECT_EQ(back["tags"], Json::parse(R"(["a","b"])"));
    EXPECT_TRUE(back["none"].is_null());
    EXPECT_EQ(back["ok"], true);
}

} // namespace
