// The rules the sign-in look draws from: which pictures make the backdrop,
// how the poster wall is tiled, where the glows drift, and the button's and
// the server icon's decoration.
#include "core/theme.h"
#include "ui/signin/sign_in_look.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace ombla;
using namespace ombla::signin;

namespace {

// Checks the sign-in look's calculations as plain values, without drawing anything. Saved home
// data goes in as JSON and comes out as a list of picture paths; the tiling, glow and decoration
// functions turn sizes, times and flags into numbers and colours. Those take all their input as
// arguments, whereas reduceMotion() reads a source set beforehand and shared between calls, so the
// test that sets it also has to clear it.
TEST(SignInLook, BackdropArtworkFromTheSavedHome)
{
    EXPECT_TRUE(backdropArtwork(std::nullopt).isEmpty());

    // Item 5 has no picture and adds nothing to the list, not even an empty path that would leave
    // a blank tile.
    const auto home = models::HomeData::fromJson(Json::parse(R"({
        "hero": [{"id": 1, "name": "A", "backdrop": "/b/1", "poster": "/p/1"},
                 {"id": 2, "name": "B", "poster": "/p/2"},
                 {"id": 3, "name": "C", "backdrop": "/b/3"}],
        "rows": [{"id": "new", "title": "New", "items": [
                    {"id": 4, "name": "D", "poster": "/p/4", "backdrop": "/b/4"},
                    {"id": 5, "name": "E"}]},
                 {"id": "more", "title": "More", "items": [{"id": 6, "name": "F", "poster": "/p/6"}]}]
    })"));
    // Hero backdrops first, then row posters; hero posters and row backdrops
    // are not part of the wall.
    EXPECT_EQ(backdropArtwork(home), (QStringList{"/b/1", "/b/3", "/p/4", "/p/6"}));

    Json many = Json::parse(R"({"rows": [{"id": "r", "title": "R", "items": []}]})");
    for (int i = 0; i < 40; ++i)
        many["rows"][0]["items"].push_back({{"id", i + 1}, {"poster", "/p/" + std::to_string(i)}});
    const auto capped = backdropArtwork(models::HomeData::fromJson(many));
    ASSERT_EQ(capped.size(), kBackdropArtworkMax);
    // Paths count from 0, so ending at "/p/23" means the first 24 of the 40 posters were kept, in
    // order.
    EXPECT_EQ(capped.last(), QStringLiteral("/p/23"));
}

// The wall has eight columns, with tiles one and a half times as high as wide. At 800 wide a tile
// is 100 by 150, so 600 needs 4 rows plus a spare one, 5 in all; 601 rounds up to 5 and becomes 6.
TEST(SignInLook, CollageTiling)
{
    struct Case
    {
        const char* name;
        double width, height;
        int artwork;
        int tiles;
    };
    const Case cases[] = {
        {"fits exactly: one spare row", 800, 600, 3, 8 * 5},
        {"a partial row rounds up", 800, 601, 3, 8 * 6},
        {"no artwork", 800, 600, 0, 0},
        {"no space", 0, 600, 3, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto tiles = collageTiles(c.width, c.height, c.artwork);
        ASSERT_EQ(tiles.size(), c.tiles);
        for (const auto& t : tiles) {
            EXPECT_DOUBLE_EQ(t.width, c.width / 8);
            EXPECT_DOUBLE_EQ(t.height, 1.5 * t.width);
            // With no artwork there are no tiles, so this never divides by zero.
            EXPECT_EQ(t.artwork, t.index % c.artwork);
        }
    }
    const auto tiles = collageTiles(800, 600, 1);
    // Tile 9 is the second tile of the second row: 9 % 8 = 1 puts it at x 100, and 9 / 8 = 1 at y
    // 150.
    EXPECT_EQ(tiles[9], (CollageTile{9, 0, 100, 150, 100, 150}));
    // One picture fills every tile.
    for (const auto& t : tiles)
        EXPECT_EQ(t.artwork, 0);
}

TEST(SignInLook, GlowsDriftOnTheirPaths)
{
    struct Case
    {
        int glow;
        double t;
        double x, y;
    };
    // The time counts whole turns, so 0.25 is a quarter turn: glow 0 moves by 0.15 across and -0.1
    // down. Start and end must agree, or a repeating drift would jump.
    const Case cases[] = {
        {0, 0, -0.7, -0.5},
        {0, 0.25, -0.55, -0.6},
        {1, 0, 0.92, 0.7},
        {1, 0.25, 0.8, 0.8},
        {2, 0, 0.6 * std::sin(1.0), 0.08 * std::cos(1.0) - 0.9},
        {2, 1, 0.6 * std::sin(1.0), 0.08 * std::cos(1.0) - 0.9}, // a full drift comes back
    };
    for (const auto& c : cases) {
        const QPointF at = glowAlignment(c.glow, c.t);
        EXPECT_NEAR(at.x(), c.x, 1e-9) << c.glow << " at " << c.t;
        EXPECT_NEAR(at.y(), c.y, 1e-9) << c.glow << " at " << c.t;
    }
}

TEST(SignInLook, ButtonAndIconDecoration)
{
    const QList<QColor> resting = {LookColor(9), LookColor(7), LookColor(11)};
    const QList<QColor> lit = {LookColor(7), LookColor(10), LookColor(11)};
    struct Case
    {
        const char* name;
        bool busy, hovered;
        QList<QColor> colors;
        double middleStop;
        double shadowOpacity, shadowBlur, veil;
    };
    // Being busy overrides hovering: it brings back the resting colours, drops the shadow's
    // opacity to 0 and adds the veil, but leaves the blur at 16.
    const Case cases[] = {
        {"resting", false, false, resting, 0.35, 0.25, 16, 0},
        {"hovered", false, true, lit, 0.45, 0.45, 26, 0},
        {"busy", true, false, resting, 0.35, 0, 16, 0.4},
        {"hovered, then busy: rests", true, true, resting, 0.35, 0, 16, 0.4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const auto look = glowButtonLook(c.busy, c.hovered);
        ASSERT_EQ(look.stops.size(), 3);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(look.stops[i].second, c.colors[i]) << i;
        EXPECT_DOUBLE_EQ(look.stops[1].first, c.middleStop);
        EXPECT_DOUBLE_EQ(look.shadowOpacity, c.shadowOpacity);
        EXPECT_DOUBLE_EQ(look.shadowBlur, c.shadowBlur);
        EXPECT_DOUBLE_EQ(look.veilOpacity, c.veil);
    }
    EXPECT_DOUBLE_EQ(iconGlowOpacity(0), 0.18);
    EXPECT_DOUBLE_EQ(iconGlowBlur(0), 18);
    EXPECT_DOUBLE_EQ(iconGlowOpacity(1), 0.48);
    EXPECT_DOUBLE_EQ(iconGlowBlur(1), 32);
}

TEST(SignInLook, ReducedMotionFollowsItsSource)
{
    bool reduce = true;
    // The source is asked on every call, so changing the variable is enough to change the answer.
    setReduceMotionSource([&reduce]() { return reduce; });
    EXPECT_TRUE(reduceMotion());
    reduce = false;
    EXPECT_FALSE(reduceMotion());
    // The lambda refers to a local variable, so it must be removed before the test returns.
    // Without a source the answer is false.
    setReduceMotionSource({});
    EXPECT_FALSE(reduceMotion());
}

} // namespace
