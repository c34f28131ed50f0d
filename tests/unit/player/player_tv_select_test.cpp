// Select on the TV plays the next episode while its up-next card shows,
// and toggles play and pause otherwise.
#include "nav/router.h"
#include "tv/tv_player.h"
#include "unit/player/player_rig.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using namespace std::chrono_literals;

TEST(PlayerTvSelect, UpNextOrPlayPause)
{
    PlayerRig rig;
    Router router{[] { return RedirectInputs{.signedIn = true}; }};
    // The loop builds the same show on disk twice: id 70 becomes episode 1 and id 71 episode 2 (id
    // - 69), so 70 has a next episode to go to.
    for (const qint64 id : {70, 71}) {
        DownloadJob j = rig.film(id, true, true, 600);
        // The job just added is taken off again and an edited copy is put in its place; changing j
        // alone would leave the listed entry a film.
        rig.engine->list.pop_back();
        j.file.kind = QStringLiteral("show");
        j.file.titleId = 7;
        j.file.seasonNumber = 1;
        j.file.episodeNumber = int(id - 69);
        rig.engine->list.push_back(j);
    }
    router.go(QStringLiteral("/title/7"));
    router.push(QStringLiteral("/play/70"));
    // The registry is current just while the screen is built and initialised, and is cleared again
    // before the clock runs.
    reg::Registry::setCurrent(rig.registry.get());
    auto screen = std::make_unique<PlayerScreenState>();
    screen->setMediaFileId(70);
    screen->setStartValue(0.0);
    screen->setRouter(&router);
    screen->initState();
    reg::Registry::setCurrent(nullptr);
    rig.clock->advance(0);
    auto bridge = rig.registry->read(tvPlayerProvider);
    ASSERT_TRUE(bridge) << "published right after the start, TV mode or not";

    auto* p = rig.player();
    p->change({.position = 100s, .duration = 600s});
    const int toggles = p->toggles;
    bridge->handle(TvAction::select);
    EXPECT_EQ(p->toggles, toggles + 1) << "no card: play and pause";
    EXPECT_FALSE(screen->leaving());

    // 580 of 600 s leaves 20 s, which brings up the card; the same Select now leaves the toggle
    // count alone.
    p->change({.position = 580s});
    ASSERT_TRUE(screen->upNextShows());
    bridge->handle(TvAction::select);
    EXPECT_EQ(p->toggles, toggles + 1);
    EXPECT_TRUE(screen->leaving());
    rig.clock->advance(0);
    EXPECT_EQ(router.location(), QString("/play/71?start=0"));
}

} // namespace
} // namespace ombla::test
