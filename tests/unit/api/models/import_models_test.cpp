/*
 * Checks both directions of matching local files with the server: the request body listing the
 * files, and the results that come back as an exact match, a guess or neither. Incomplete matches
 * and guesses are quietly left out, but a usable guess with wrongly typed numbers makes the whole
 * answer fail to read.
 */
#include "api/models/import_models.h"

#include "model_test_util.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;

namespace {

TEST(MatchFileModel, WritesKeysInOrder)
{
    // The dumped text is compared so that key order counts too; sorted keys would put "head" first
    // and fail here.
    const MatchFile f{"/home/ana/Up.mkv", "Up.mkv", 4096, "aa11", "bb22"};
    EXPECT_EQ(json::dump(matchRequestBody({f})),
              R"({"files":[{"key":"/home/ana/Up.mkv","name":"Up.mkv","size":4096,)"
              R"("head":"aa11","tail":"bb22"}]})");
}

TEST(MatchResultModel, ExactGuessAndKeys)
{
    struct Case
    {
        const char* json;
        const char* key;
        bool exact, guess;
    };
    // An exact match needs both a media file and a title object, whereas a guess needs only a
    // title object, which may be empty. A numeric key is kept as its printed text, and a missing
    // or null key becomes empty. A null media_file_id is allowed in a guess.
    const Case cases[] = {
        {R"({"key":"/a","match":{"media_file":{"id":1}}})", "/a", false, false},
        {R"({"key":"/a","match":{"media_file":{"id":1},"title":{"id":2}}})", "/a", true, false},
        {R"({"key":"/a","match":{"media_file":{"id":1},"title":{"id":2}},"guess":{"title":{}}})",
         "/a", true, true},
        {R"({"guess":{"title":"Up"}})", "", false, false},
        {R"({"key":42,"guess":{"title":{"id":2},"media_file_id":null,"confidence":0.8}})", "42",
         false, true},
        {R"({"key":null,"match":"yes"})", "", false, false},
    };
    for (const auto& c : cases) {
        const auto r = MatchResult::fromJson(js(c.json));
        EXPECT_EQ(r.key, c.key) << c.json;
        EXPECT_EQ(r.exact.has_value(), c.exact) << c.json;
        EXPECT_EQ(r.guess.has_value(), c.guess) << c.json;
        EXPECT_EQ(r.isExact(), c.exact) << c.json;
        // A result can hold both, as the third row does; the exact match then wins and isGuess is
        // false.
        EXPECT_EQ(r.isGuess(), !c.exact && c.guess) << c.json;
    }

    const auto exact = MatchResult::fromJson(js(R"({"match":{"media_file":{"id":1,"size":9},
        "title":{"id":2,"name":"Up"}}})"));
    ASSERT_TRUE(exact.exact);
    EXPECT_EQ(exact.exact->episode, std::nullopt);
    EXPECT_EQ(exact.exact->mediaFile.size, 9);
    EXPECT_EQ(exact.exact->title.name, "Up");

    // The fractional id 17.9 is cut to 17, and the episode code pads season and episode to two
    // digits.
    const auto guess = MatchResult::fromJson(js(R"({"guess":{"title":{"id":3},
        "episode":{"season_number":1,"episode_number":4},"media_file_id":17.9}})"));
    ASSERT_TRUE(guess.guess);
    EXPECT_EQ(guess.guess->mediaFileId, 17);
    ASSERT_TRUE(guess.guess->episode);
    EXPECT_EQ(guess.guess->episode->code(), "S01E04");

    // The stray "x" is skipped, so "/b" moves up to index 1. Results that are not a list give no
    // entries.
    const auto list = parseMatchResults(js(R"({"results":[{"key":"/a"},"x",{"key":"/b"}]})"));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[1].key, "/b");
    EXPECT_TRUE(parseMatchResults(js(R"({"results":{"key":"/a"}})")).isEmpty());
}

TEST(MatchResultModel, MistypedGuessNumbersFailTheAnswer)
{
    // One bad number rejects the entire answer, even when a good result such as "/a" comes before
    // it. Numbers sent as text are refused here too, so "17" throws although it could be
    // converted.
    const char* bad[] = {
        R"({"results":[{"key":"/a"},{"guess":{"title":{},"media_file_id":"17"}}]})",
        R"({"results":[{"guess":{"title":{},"confidence":"high"}}]})",
        R"({"results":[{"guess":{"title":{},"confidence":[0.5]}}]})",
    };
    for (const char* answer : bad)
        EXPECT_THROW(parseMatchResults(js(answer)), ModelReadError) << answer;
    // Only a usable guess is checked.
    EXPECT_NO_THROW(parseMatchResults(
        js(R"({"results":[{"guess":{"title":"Up","media_file_id":"17","confidence":"x"}}]})")));
}

} // namespace
