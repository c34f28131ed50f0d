/*
 * Checks how a JSON report from a TV becomes the values that a remote view shows. One rule builds
 * the face, with its line, title, times and play state, and the other builds the list for a track
 * chooser. Both accept a missing report and reports with missing fields, and must still return
 * something usable. Each test passes its report directly, so no state carries over between calls.
 */
#include "ui/phone/now_on_tv.h"

#include <gtest/gtest.h>

using namespace ombla;

namespace {

const Json kTvPlaying = Json::parse(R"({"now_playing": {"title": "Dune", "subtitle": "S1:E2"},
    "position_s": 60, "duration_s": 3600, "paused": false})");

TEST(NowOnTv, FaceOfEachReport)
{
    const struct
    {
        const char* name;
        std::optional<Json> report;
        // The position in seconds where the thumb is being held. It wins over the reported 60, and
        // its label drops the fraction: 754.6 reads 12:34.
        std::optional<double> drag;
        // Lists the keys that matter for the row; other keys in the face are not compared. Past
        // the end, value is held at the duration of 600 while left still shows the reported 700
        // seconds as 11:40. Without a duration the range ends at 1.0 and seeking is off.
        QVariantMap expect;
    } cases[] = {
        {"no report",
         std::nullopt,
         std::nullopt,
         {{"media", false}, {"line", "Waiting to hear from the TV\u2026"}}},
        {"nothing known",
         Json::object(),
         std::nullopt,
         {{"media", false}, {"line", "On the TV: someone, home"}}},
        {"who and where",
         Json::parse(R"({"profile": {"name": "Ada"}, "screen": "search"})"),
         std::nullopt,
         {{"line", "On the TV: Ada, search"}}},
        {"no duration",
         Json::parse(R"({"now_playing": {"title": "Dune"}, "position_s": 30})"),
         std::nullopt,
         {{"media", true},
          {"seekEnabled", false},
          {"to", 1.0},
          {"value", 0.0},
          {"left", "0:30"},
          {"right", "-0:00"},
          {"playsNow", false}}},
        {"past the end",
         Json::parse(R"({"now_playing": {"title": "Dune"}, "position_s": 700, "duration_s": 600})"),
         std::nullopt,
         {{"value", 600.0}, {"right", "-0:00"}, {"left", "11:40"}}},
        {"paused missing shows play",
         Json::parse(R"({"now_playing": {}, "duration_s": 10})"),
         std::nullopt,
         {{"playsNow", false}, {"title", ""}}},
        {"playing",
         kTvPlaying,
         std::nullopt,
         {{"playsNow", true},
          {"title", "Dune"},
          {"subtitle", "S1:E2"},
          {"value", 60.0},
          {"right", "-59:00"}}},
        // A report during a drag does not move the thumb.
        {"held drag", kTvPlaying, 754.6, {{"value", 754.6}, {"left", "12:34"}}},
    };
    for (const auto& c : cases) {
        const QVariantMap face = nowOnTv::face(c.report, c.drag);
        for (auto it = c.expect.begin(); it != c.expect.end(); ++it)
            EXPECT_EQ(face.value(it.key()), it.value()) << c.name << " " << it.key().toStdString();
        // With nothing playing, the subtitle key must be absent and not merely empty.
        if (c.report && !c.report->contains("now_playing"))
            EXPECT_FALSE(face.contains("subtitle")) << c.name;
    }
}

TEST(NowOnTv, TracksMarkTheCurrentOneByText)
{
    // The ids are numbers but audio_id is a string, so the match has to be made on their text. The
    // "junk" entry is not an object and is skipped, which leaves two audio tracks.
    const Json report = Json::parse(R"({"tracks": {
        "audio": [{"id": 1, "label": "English"}, {"id": 2, "label": "French"}, "junk"],
        "audio_id": "2",
        "sub": [{"id": "s1"}], "sub_id": null}})");
    const QVariantList audio = nowOnTv::tracks(report, "audio");
    ASSERT_EQ(audio.size(), 2);
    EXPECT_EQ(audio[0].toMap().value("current"), false);
    EXPECT_EQ(audio[1].toMap().value("current"), true);
    // The id comes back as text even though the report holds a number.
    EXPECT_EQ(audio[1].toMap().value("id"), "2");
    // An entry without a label shows its id.
    const QVariantList sub = nowOnTv::tracks(report, "sub");
    ASSERT_EQ(sub.size(), 1);
    EXPECT_EQ(sub[0].toMap().value("label"), "s1");
    // A null sub_id marks no track as current.
    EXPECT_EQ(sub[0].toMap().value("current"), false);
    // No list: the chooser sends the command without a value.
    EXPECT_TRUE(nowOnTv::tracks(Json::parse(R"({"tracks": {"sub": []}})"), "sub").isEmpty());
    EXPECT_TRUE(nowOnTv::tracks(Json::object(), "audio").isEmpty());
    EXPECT_TRUE(nowOnTv::tracks(std::nullopt, "audio").isEmpty());
}

} // namespace
