/*
 * Checks how avatar packs are read for picking: pictures without a usable url are dropped first,
 * then packs left with no picture. What remains gets printable ids and a default name, and a
 * picture's value() is its id behind "pack:".
 */
#include "api/models/avatar_pack_models.h"

#include "model_test_util.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;

namespace {

TEST(AvatarPackModel, PacksWithoutUsablePicturesAreDropped)
{
    // Of the six entries in cats, ids 1 and the one without an id have a non-empty text url, so
    // two survive. The pack with id 7 has no name and falls back to "Pack".
    const auto packs = parseAvatarPacks(js(R"({"items":[
        {"id":"cats","name":"Cats","avatars":[{"id":1,"url":"/a/1.png"},{"id":2},
            {"id":3,"url":""},{"id":4,"url":7},"x",{"url":"/a/5.png"}]},
        {"id":"empty","name":"Blank","avatars":[{"id":9},{"id":10,"url":""}]},
        {"id":7,"avatars":[{"id":"d","url":"/d.png"}]},
        {"id":"none"},
        3]})"));
    ASSERT_EQ(packs.size(), 2) << "a pack whose avatars all lack a url is not listed";
    EXPECT_EQ(packs[0].id, "cats");
    ASSERT_EQ(packs[0].avatars.size(), 2);
    EXPECT_EQ(packs[0].avatars[0].value(), "pack:1");
    EXPECT_EQ(packs[0].avatars[1].id, "null") << "a missing id prints as null";
    EXPECT_EQ(packs[0].avatars[1].value(), "pack:null");
    EXPECT_EQ(packs[1].id, "7") << "a numeric pack id is printed";
    EXPECT_EQ(packs[1].name, "Pack");
    EXPECT_EQ(packs[1].avatars[0].url, "/d.png");

    EXPECT_TRUE(parseAvatarPacks(js(R"({"items":{"id":"x"}})")).isEmpty());
    EXPECT_EQ(AvatarPack::fromJson(js(R"({"name":""})")).name, "Pack");
    EXPECT_EQ(PackAvatar::tryParse(js(R"("/a.png")")), std::nullopt);
}

} // namespace
