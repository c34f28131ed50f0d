// The action table, dispatch with and without a player, the nearest
// control by geometry and remote typing's receiver.

#include "tv/tv_input.h"
#include "tv/tv_player.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Checks the TV action table, where actions go, which control a direction reaches, and who
// receives remote text. The bridge stands in for a player: it records each action given to handle
// and claims it, while its other controls do nothing. Dispatch is tried with the bridge and with a
// null player, counting the Back and Home callbacks. Geometry and text receivers are tested apart
// from it.
class CountingBridge final : public TvPlayerBridge
{
public:
    QList<TvAction> handled;
    bool handle(TvAction action) override
    {
        handled << action;
        return true;
    }
    void toggle() override {}
    void play() override {}
    void pause() override {}
    void seekTo(double) override {}
    void seekBy(double) override {}
    void volume(std::optional<double>, std::optional<double>) override {}
    void track(const QString&, const std::optional<QString>&) override {}
    Json status() override { return Json::object(); }
};

TEST(TvActions, OrderLabelsAndMoves)
{
    const char* labels[] = {
        "Up",   "Down",     "Left",         "Right",      "OK",        "Back",        "Home",
        "Menu", "Page up",  "Page down",    "Play/Pause", "Play",      "Pause",       "Stop",
        "Next", "Previous", "Fast forward", "Rewind",     "Volume up", "Volume down", "Mute"};
    QStringList moves;
    // Position in the enum is part of the contract: labels is indexed by it, so a new action needs
    // its label at the same place, and isMedia is expected to split the table at 10, Play/Pause.
    for (int i = 0; i < kTvActionCount; ++i) {
        const TvAction a = tvAction::at(i);
        EXPECT_EQ(tvAction::label(a), labels[i]) << i;
        EXPECT_EQ(tvAction::fromName(tvAction::name(a)), a);
        EXPECT_EQ(tvAction::isMedia(a), i >= 10) << i;
        if (tvAction::isMove(a))
            moves << tvAction::name(a);
    }
    EXPECT_EQ(tvAction::name(TvAction::seekForward), "seekForward");
    EXPECT_EQ(static_cast<int>(TvAction::seekForward), 16);
    EXPECT_EQ(moves, (QStringList{"up", "down", "left", "right", "pageUp", "pageDown"}));
    // Lookup goes by the name, "up", not by the label "Up", and case matters.
    EXPECT_EQ(tvAction::fromName("Up"), std::nullopt);
}

TEST(TvActions, WithAPlayerEverythingGoesToIt)
{
    CountingBridge bridge;
    int backs = 0;
    int homes = 0;
    for (int i = 0; i < kTvActionCount; ++i)
        dispatchTvAction(
            tvAction::at(i), [&] { ++backs; }, [&] { ++homes; }, &bridge, nullptr);
    EXPECT_EQ(bridge.handled.size(), kTvActionCount);
    EXPECT_EQ(backs + homes, 0) << "Back and Home are the player's too";

    // Without a player: Back and Home run, media actions do nothing.
    dispatchTvAction(
        TvAction::back, [&] { ++backs; }, [&] { ++homes; }, nullptr, nullptr);
    dispatchTvAction(
        TvAction::home, [&] { ++backs; }, [&] { ++homes; }, nullptr, nullptr);
    dispatchTvAction(
        TvAction::playPause, [&] { ++backs; }, [&] { ++homes; }, nullptr, nullptr);
    EXPECT_EQ(backs, 1);
    EXPECT_EQ(homes, 1);
}

TEST(TvActions, NearestByGeometry)
{
    const QRectF from(100, 100, 100, 100);
    struct Row
    {
        const char* name;
        QList<QRectF> candidates;
        TvAction direction;
        int expected;
    };
    const Row rows[] = {
        {"in line beats nearer aside",
         {{300, 300, 100, 100}, {500, 100, 100, 100}},
         TvAction::right,
         1},
        {"behind is never a candidate", {{0, 100, 50, 100}}, TvAction::right, -1},
        {"the nearer edge in line", {{600, 120, 50, 50}, {300, 90, 50, 50}}, TvAction::right, 1},
        {"ties go to the earlier",
         {{300, 100, 100, 100}, {300, 100, 100, 100}},
         TvAction::right,
         0},
        {"a shorter next row: its last item",
         {{40, 240, 50, 100}, {100, 600, 100, 100}},
         TvAction::down,
         0},
        {"up", {{100, -200, 100, 100}, {100, 0, 100, 50}}, TvAction::up, 1},
    };
    for (const auto& r : rows)
        EXPECT_EQ(TvFocus::nearest(from, r.candidates, r.direction), r.expected) << r.name;
}

TEST(TvTextTarget, AnOlderPageClosingKeepsTheNewerReceiver)
{
    reg::Registry registry;
    auto& target = registry.holder(tvTextTargetProvider);
    QStringList got;
    // These two serve by their addresses alone, as owner marks; clearing with a mark that is no
    // longer the current one must leave the receiver in place.
    int older = 0;
    int newer = 0;
    target.set({[&](const QString& t) { got << QStringLiteral("old ") + t; }, &older});
    target.set({[&](const QString& t) { got << QStringLiteral("new ") + t; }, &newer});
    target.clear(&older);
    EXPECT_TRUE(target.deliver(QString(1200, QLatin1Char('x'))));
    ASSERT_EQ(got.size(), 1);
    // The 4 is the "new " prefix added by the receiver, which also shows that the newer one got
    // the text.
    EXPECT_EQ(got[0].size(), 4 + 1000) << "cut to 1,000 characters";
    target.clear(&newer);
    EXPECT_FALSE(target.deliver(QStringLiteral("x")));
}

} // namespace
} // namespace ombla::test
