// What the travel views say of the box link: the status sentence of each
// state, first match winning, and the play-from-box tooltip on both sides
// of its 40 Mbit/s line.
#include "ui/travel/travel_settings.h"

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// Builds box links from a few switches and checks the sentence, name and network test derived from
// them, then checks the bit rate and the tooltip that depends on it. A link made here always has a
// pass for "Blue Box"; token and address stay unset unless asked for, since their absence is
// itself a case. The lan flag is not a parameter, so a test that needs it sets it afterwards.
BoxLink linkWith(bool reachable, bool token, bool url, std::optional<models::TripState> state,
                 bool preferHome, std::optional<QString> error = std::nullopt)
{
    BoxLink l;
    TripPassEntry pass;
    pass.box.name = QStringLiteral("Blue Box");
    l.pass = pass;
    l.reachable = reachable;
    if (token)
        l.token = QStringLiteral("t");
    if (url)
        l.url = QStringLiteral("https://10.0.0.7:8443");
    l.tripState = state;
    l.preferHome = preferHome;
    l.error = std::move(error);
    return l;
}

TEST(TravelViewRules, StatusSentenceFirstMatchWins)
{
    using models::TripState;
    struct Row
    {
        const char* name;
        BoxLink link;
        const char* sentence;
    };
    // The rows pin the order of the checks. An unreachable box wins over a token, an address and a
    // running trip. A missing token or a missing address gives the same signing-in sentence, and
    // an error text replaces it when the token is missing. Choosing home gives one sentence
    // whether the trip is away or still planned.
    const Row rows[] = {
        {"on the trip", linkWith(true, true, true, TripState::away, false),
         "On the trip: this app is using the box."},
        {"away but home chosen", linkWith(true, true, true, TripState::away, true),
         "Nearby. You chose to use home instead."},
        {"planned, home chosen", linkWith(true, true, true, TripState::planning, true),
         "Nearby. You chose to use home instead."},
        {"planned", linkWith(true, true, true, TripState::planning, false),
         "Nearby and ready. Ombla switches to it when the trip starts."},
        {"not reachable though signed in", linkWith(false, true, true, TripState::away, false),
         "Not nearby right now."},
        {"reachable, no token", linkWith(true, false, true, std::nullopt, false),
         "Nearby, signing in…"},
        {"reachable, no token, an error",
         linkWith(true, false, true, std::nullopt, false, QStringLiteral("This pass expired.")),
         "This pass expired."},
        {"reachable, no address", linkWith(true, true, false, TripState::away, false),
         "Nearby, signing in…"},
    };
    for (const Row& r : rows)
        EXPECT_EQ(boxStatusSentence(r.link), QString::fromUtf8(r.sentence)) << r.name;
    // A default link has no pass to take a name from, so the fallback name is expected.
    EXPECT_EQ(boxNameOf(BoxLink{}), "Travel Box");
    EXPECT_EQ(boxNameOf(rows[0].link), "Blue Box");
    EXPECT_TRUE(boxNearbyOnLan([] {
        auto l = linkWith(true, true, true, models::TripState::planning, false);
        // Same kind of reachable link as the rows above, with only the lan flag added; this is
        // what makes the box count as nearby on its network.
        l.lan = true;
        return l;
    }()));
    EXPECT_FALSE(boxNearbyOnLan(rows[0].link)) << "reached, but not on the box's own network";
}

TEST(TravelViewRules, PlayFromBoxTooltipByBitRate)
{
    const QString advice = QStringLiteral("Plays from the box; download for the smoothest picture");
    const QString straight = QStringLiteral("Plays straight from Blue Box");
    struct Row
    {
        qint64 size;
        std::optional<double> duration;
        double mbps;
        QString tooltip;
    };
    // Rate is size in bytes times 8, over seconds, over one million: 6'000'000'000 bytes in 1000 s
    // is 48 Mbit/s. Exactly 40 still plays straight, so the advice starts strictly above the line.
    // A missing, zero or negative duration gives a rate of 0 instead of a division, and so the
    // plain tooltip.
    const Row rows[] = {
        {6'000'000'000, 1000.0, 48, advice},   {4'000'000'000, 1000.0, 32, straight},
        {5'000'000'000, 1000.0, 40, straight}, {6'000'000'000, std::nullopt, 0, straight},
        {6'000'000'000, 0.0, 0, straight},     {6'000'000'000, -5.0, 0, straight},
    };
    for (const Row& r : rows) {
        // Rate and tooltip are checked from the same inputs, so a failure shows whether the
        // arithmetic or the threshold moved.
        EXPECT_DOUBLE_EQ(averageMbps(r.size, r.duration), r.mbps);
        EXPECT_EQ(playFromBoxTooltip(r.size, r.duration, QStringLiteral("Blue Box")), r.tooltip);
    }
}

} // namespace
