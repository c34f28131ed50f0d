// Watching alone: other people's saved reactions rise at their positions
// as playback moves forward, never for a seek, paused or with replay off.

#include "unit/player/session_player_rig.h"

#include "services/solo_reactions.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::test;

namespace {

// Rows by position: one at 2 s, one at 10 s, then a burst of seven. The 10 s row has a blank name,
// but the tests here seek past it, so that name never reaches a caption.
Json savedReactions()
{
    Json items = Json::array();
    const auto add = [&items](double at, const char* emoji, qint64 user, const char* name) {
        items.push_back(Json{{"position_s", at},
                             {"emoji", emoji},
                             {"title_id", 1},
                             {"user", {{"id", user}, {"display_name", name}}}});
    };
    add(2.0, "🔥", 5, "Ana");
    add(10.0, "😂", 6, "");
    // The seven land from 20.1 to 20.7 s, so the single step from 19.5 to 20.8 crosses all of
    // them.
    for (int i = 0; i < 7; ++i)
        add(20.1 + 0.1 * i, "👏", 5, "Ana");
    return Json{{"items", items}};
}

struct Alone
{
    SessionPlayerRig rig;
    std::unique_ptr<PlayerScreenState> screen;

    // The flag is overridden while the rig is built, and the reactions are put in place before the
    // title opens, because opening it is what loads them.
    explicit Alone(bool replay)
        : rig(std::vector<reg::Override>{reg::overrideValue(soloReactionsOnProvider, replay)})
    {
        rig.api->fallback["reactions"] = savedReactions();
        rig.film(11, 1);
        screen = rig.open(11, false);
    }
    // Playback reports a position (seconds).
    void at(double s, bool playing = true)
    {
        // Seconds become whole milliseconds, so 2.2 reports 2200. Running the due work then lets
        // queued updates finish without moving time on.
        rig.player()->change({.position = Millis{qint64(s * 1000)}, .playing = playing});
        rig.clock->runDue();
    }
    QStringList floats() const
    {
        QStringList out;
        for (const FloatingReaction& f : screen->sessionPart()->floats())
            out << f.emoji + u'|' + f.caption;
        return out;
    }
};

TEST(SoloReplay, ReactionsRiseAtTheirPositionsAtMostFivePerStepAndNoneAfterASeek)
{
    Alone a(true);
    EXPECT_EQ(a.rig.api->count("reactions"), 1) << "loaded when the title opens";
    a.at(1);
    a.at(2.2);
    EXPECT_EQ(a.floats(), QStringList{"🔥|Ana"}) << "captioned with the name (no age known)";
    // A seek never pours out what it skipped.
    a.screen->seekTo(19'500);
    a.rig.clock->runDue();
    // seekTo takes milliseconds and this takes seconds, so both name the same place and the next
    // step starts at 19.5.
    a.at(19.5);
    EXPECT_EQ(a.floats().size(), 1) << "the 10 s reaction was skipped";
    // One float from before plus at most five of this step's seven makes 6.
    a.at(20.8);
    EXPECT_EQ(a.floats().size(), 6) << "five of the seven at one moment";
    // This step starts at 20.8, already past the whole burst, so the two left out are not picked
    // up late.
    a.at(21.5);
    EXPECT_EQ(a.floats().size(), 6) << "the other two never come";
}

TEST(SoloReplay, NothingWhilePausedOrWithReplayOff)
{
    {
        Alone a(true);
        a.at(1);
        // This step crosses the reaction at 2 s, but without playing.
        a.at(2.5, false);
        EXPECT_TRUE(a.floats().isEmpty()) << "paused";
        a.at(2.6);
        EXPECT_TRUE(a.floats().isEmpty()) << "the paused step moved the start along";
    }
    {
        // The steps cross 2 s while playing, so the override is the one thing keeping the list
        // empty.
        Alone a(false);
        a.at(1);
        a.at(2.5);
        EXPECT_TRUE(a.floats().isEmpty()) << "replay off";
    }
}

} // namespace
