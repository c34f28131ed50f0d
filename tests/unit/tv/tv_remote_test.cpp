// The TV's side of the remote on the virtual clock: commands from the live
// channel to the action sink, the text receiver and the router (and none
// after stop), the state report's timing and its screen names, and
// playing a file from a download or through its title page.

#include "core/app_log.h"
#include "downloads/downloads_state.h"
#include "tv/tv_input.h"
#include "tv/tv_player.h"
#include "tv/tv_remote.h"
#include "unit/tv/remote_fakes.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// An open player whose status the case sets; it records the seeks.
class StatusBridge final : public TvPlayerBridge
{
public:
    // Starts as a paused film at 10 s. Tests change single members in place, and the next status()
    // call returns them.
    Json state = Json{{"now_playing", {{"media_file_id", 7}, {"title", "Film"}}},
                      {"position_s", 10.0},
                      {"paused", true}};
    QStringList log;
    bool handle(TvAction a) override
    {
        log << tvAction::name(a);
        return true;
    }
    void toggle() override { log << QStringLiteral("toggle"); }
    void play() override {}
    void pause() override {}
    void seekTo(double s) override { log << QStringLiteral("seekTo %1").arg(s); }
    void seekBy(double s) override { log << QStringLiteral("seekBy %1").arg(s); }
    void volume(std::optional<double>, std::optional<double>) override {}
    void track(const QString&, const std::optional<QString>&) override {}
    Json status() override { return state; }
};

// Adds the TV's own end to the shared kit: the remote is started at once and its actions are kept
// by name. Neither a paired remote nor an open player is there until a test asks for one.
struct TvSideKit : RemoteKit
{
    TvSideKit()
    {
        remote = registry->read(tvRemoteProvider);
        // The sink captures this kit, so the kit has to stay where it was built for as long as the
        // remote may call it.
        remote->start([this](TvAction a) { actions << tvAction::name(a); });
    }
    void paired()
    {
        RemotePairings p;
        p.remotes = {pairingOf(1, 20, "Phone", true)};
        setPairings(p);
    }
    // Publishing the bridge is what makes a player count as open. The kit keeps its own pointer,
    // so the log can still be read after the provider is set to null.
    void openPlayer() { registry->holder(tvPlayerProvider).set(bridge); }

    std::shared_ptr<TvRemote> remote;
    std::shared_ptr<StatusBridge> bridge = std::make_shared<StatusBridge>();
    QStringList actions;
};

TEST(TvRemote, CommandsFromTheLiveChannel)
{
    TvSideKit kit;
    QStringList typed;
    // Just the address matters: it marks who set the receiver, and the value is not read.
    int owner = 0;
    kit.registry->holder(tvTextTargetProvider)
        .set(TvTextReceiver{[&](const QString& t) { typed << t; }, &owner});
    struct Case
    {
        Json command;
        QStringList actions;
        QStringList typed;
        // Empty means that the command must not navigate.
        QString place;
    };
    // Malformed commands are dropped without effect: an unknown direction or action, a number
    // where a word belongs, a title id given as a string, or a command that is no object. A
    // fractional id is accepted and cut down, so 12.9 opens title 12.
    const std::vector<Case> cases = {
        {{{"action", "nav"}, {"dir", "up"}}, {"up"}, {}, {}},
        {{{"action", "nav"}, {"dir", "select"}}, {"select"}, {}, {}},
        {{{"action", "nav"}, {"dir", "home"}}, {"home"}, {}, {}},
        {{{"action", "nav"}, {"dir", "menu"}}, {}, {}, {}},
        {{{"action", "nav"}, {"dir", 1}}, {}, {}, {}},
        {{{"action", "text"}, {"value", "abc"}}, {}, {"abc"}, {}},
        {{{"action", "text"}, {"value", 12}}, {}, {}, {}},
        {{{"action", "open"}, {"title_id", 12.9}}, {}, {}, "/tv/title/12"},
        {{{"action", "open"}, {"title_id", 12}, {"episode_id", 3}},
         {},
         {},
         "/tv/title/12?episode=3"},
        {{{"action", "open"}, {"title_id", "12"}}, {}, {}, {}},
        {{{"action", "reboot"}}, {}, {}, {}},
        {Json::array({1}), {}, {}, {}},
    };
    for (const Case& c : cases) {
        kit.actions.clear();
        typed.clear();
        kit.places.clear();
        kit.live("remote", c.command);
        EXPECT_EQ(kit.actions, c.actions) << c.command.dump();
        EXPECT_EQ(typed, c.typed) << c.command.dump();
        // An empty place has to become an empty list, since a list holding one empty string would
        // not equal it.
        EXPECT_EQ(kit.places, c.place.isEmpty() ? QStringList() : QStringList{c.place})
            << c.command.dump();
    }

    // Both members: the move first, then the place.
    kit.openPlayer();
    // The relative move runs before the absolute one, so the film ends at 100 s whatever the delta
    // was.
    kit.live("remote", {{"action", "seek"}, {"delta_s", 30}, {"position_s", 100}});
    EXPECT_EQ(kit.bridge->log, (QStringList{"seekBy 30", "seekTo 100"}));

    kit.remote->stop();
    // The last case of the loop left actions empty, so anything found there now would come from
    // this command.
    kit.live("remote", {{"action", "nav"}, {"dir", "up"}});
    EXPECT_TRUE(kit.actions.isEmpty()) << "no subscription after stop";
    EXPECT_FALSE(kit.remote->running());
}

TEST(TvRemote, ScreenNames)
{
    // An open player wins over the path, as the two rows for /tv/title/12 show. A path with no
    // name of its own, such as /settings, counts as home.
    const std::vector<std::tuple<const char*, bool, const char*>> cases = {
        {"/tv", false, "profiles"},
        {"/tv/home", false, "home"},
        {"/tv/title/12", false, "title"},
        {"/tv/search", false, "search"},
        {"/together/lobby", false, "together"},
        {"/settings", false, "home"},
        {"/tv/title/12", true, "player"},
    };
    for (const auto& [path, player, screen] : cases)
        EXPECT_EQ(TvRemote::screenOf(QString::fromLatin1(path), player), QLatin1String(screen))
            << path;

    TvSideKit kit;
    // The query part must not disturb the name: "/together/lobby?date=1" still gives "together".
    // The whole object is compared, so without a player there must be no playback members either.
    kit.router.go(QStringLiteral("/together/lobby?date=1"));
    EXPECT_EQ(kit.remote->currentState(),
              (Json{{"profile", {{"id", 1}, {"name", "Olive"}}}, {"screen", "together"}}));
}

TEST(TvRemote, ReportsOnlyWhileARemoteListens)
{
    TvSideKit kit;
    kit.settle();
    // Time for reports to go out, before and after a change of screen, so the empty list is not
    // just a matter of a tick that had not come yet.
    kit.clock->advance(3000);
    kit.router.go(QStringLiteral("/settings"));
    kit.clock->advance(3000);
    EXPECT_TRUE(kit.api->states.empty()) << "nobody paired";

    QStringList names;
    auto listening = kit.remote->pairedNames().listen([&](const QString& n) { names << n; });
    // Changed before the message is sent, so that a reread of the pairings prompted by it finds
    // the phone.
    kit.api->pairings.remotes = {pairingOf(1, 20, "Phone", true)};
    kit.live("remote_paired", {{"remote", {{"name", "Phone"}}}});
    kit.settle();
    EXPECT_EQ(names, QStringList{"Phone"});
    kit.clock->advance(TvRemote::kReportMs);
    ASSERT_EQ(kit.api->states.size(), 1u) << "the next tick after the pairing";
    EXPECT_EQ(kit.api->states[0]["screen"], "home");

    kit.clock->advance(3000);
    EXPECT_EQ(kit.api->states.size(), 1u) << "nothing changed";
    // The state is the same as in the last report, so the second post can be explained by the new
    // pairing alone.
    kit.live("remote_paired", {{"remote", {{"name", "Laptop"}}}});
    kit.clock->advance(TvRemote::kReportMs);
    EXPECT_EQ(kit.api->states.size(), 2u) << "a new remote forgets the last report";
    EXPECT_EQ(names, (QStringList{"Phone", "Laptop"}));
}

TEST(TvRemote, PlayingRefreshesEveryFiveSecondsAndPausedOnlyOnChange)
{
    TvSideKit kit;
    kit.paired();
    kit.openPlayer();
    kit.clock->advance(TvRemote::kReportMs);
    ASSERT_EQ(kit.api->states.size(), 1u);
    EXPECT_EQ(kit.api->states[0]["screen"], "player");

    // Paused: only the position moves, nothing goes out.
    for (int i = 0; i < 20; ++i) {
        // Goes from 10 to 29 s while paused. A position by itself is no reason to report.
        kit.bridge->state["position_s"] = 10.0 + i;
        kit.clock->advance(TvRemote::kReportMs);
    }
    EXPECT_EQ(kit.api->states.size(), 1u);

    // Playing: at once (the key changed), then at least 5 s apart.
    kit.bridge->state["paused"] = false;
    std::vector<qint64> at;
    for (int i = 0; i < 40; ++i) {
        const auto before = kit.api->states.size();
        // A different position on every tick, so a report that carried an older one would fail the
        // comparison below.
        kit.bridge->state["position_s"] = 40.0 + i * 0.6;
        kit.clock->advance(TvRemote::kReportMs);
        if (kit.api->states.size() > before) {
            // Virtual time, so the gaps measured below are exact and do not depend on how fast the
            // test runs.
            at.push_back(Scheduler::instance().wallMs());
            EXPECT_EQ(kit.api->states.back()["position_s"], kit.bridge->state["position_s"])
                << "a report carries the position of its moment";
        }
    }
    // An assertion that stops the test, since at[0] and at[1] are read below.
    ASSERT_GE(at.size(), 4u);
    for (size_t i = 1; i < at.size(); ++i)
        EXPECT_GE(at[i] - at[i - 1], TvRemote::kPlayingRefreshMs);
    // Whether a refresh is due is looked at on ticks, so it can come up to one tick late but no
    // later.
    EXPECT_LT(at[1] - at[0], TvRemote::kPlayingRefreshMs + TvRemote::kReportMs);
}

TEST(TvRemote, OnePostInFlightAndAFailedOneIsTriedAgain)
{
    TvSideKit kit;
    kit.paired();
    // The first post starts on the first tick and takes 2000 ms. At 1800 ms it is still running,
    // so the change to the search screen has to wait; one more tick lets it out.
    kit.api->stateDelayMs = 2000;
    kit.clock->advance(TvRemote::kReportMs);
    kit.router.go(QStringLiteral("/tv/search"));
    kit.clock->advance(1800);
    EXPECT_EQ(kit.api->states.size(), 1u) << "ticks during a post do nothing";
    kit.clock->advance(TvRemote::kReportMs);
    EXPECT_EQ(kit.api->states.size(), 2u);
    EXPECT_EQ(kit.api->states[1]["screen"], "search");

    kit.api->stateDelayMs = 0;
    kit.api->failStates = true;
    kit.router.go(QStringLiteral("/tv/library"));
    // Long enough for the slow second post to end and for several failing ones to follow. Failed
    // attempts are counted in states too, so four means at least two tries beyond the earlier two.
    kit.clock->advance(4000);
    const auto tried = kit.api->states.size();
    EXPECT_GE(tried, 4u) << "a failed post goes again on the next tick";
    kit.api->failStates = false;
    kit.clock->advance(TvRemote::kReportMs * 3);
    // Three ticks but a single new post: once one succeeds, the unchanged state is not sent again.
    EXPECT_EQ(kit.api->states.size(), tried + 1);
}

TEST(TvRemote, PlayOnTvFromADownloadOrItsTitlePage)
{
    TvSideKit kit;
    // Builds a job with the members these cases need; the id follows from the file, so file 7
    // becomes "job-7".
    auto job = [](qint64 file, qint64 title, DownloadStatus status) {
        DownloadJob j;
        j.id = QStringLiteral("job-%1").arg(file);
        j.file.mediaFileId = file;
        j.file.titleId = title;
        j.status = status;
        return j;
    };
    kit.registry->holder(downloadsProvider)
        .setJobs({job(7, 70, DownloadStatus::completed), job(8, 80, DownloadStatus::canceled),
                  job(6, 60, DownloadStatus::downloading)});
    // File 9 has no download, so its title can be learned only by asking the media service.
    kit.media->files[9] = Json{{"id", 9}, {"title_id", 90}};

    struct Case
    {
        qint64 file;
        bool player;
        QStringList places;
        // The files looked up in the media service. It stays empty where a download already names
        // the title.
        std::vector<qint64> asked;
    };
    // A completed download plays directly, and with a player open the route goes by /tv/home
    // first. A canceled or unknown file opens its title page with the file in ?play=, even while a
    // player is open, as for file 9.
    const std::vector<Case> cases = {
        {7, true, {"/tv/home", "/play/7"}, {}},
        {7, false, {"/play/7"}, {}},
        {8, false, {"/tv/title/80?play=8"}, {}},
        // No engine to read its parts from: the partial file goes by its page.
        {6, false, {"/tv/title/60?play=6"}, {}},
        {9, true, {"/tv/title/90?play=9"}, {9}},
    };
    for (const Case& c : cases) {
        kit.registry->holder(tvPlayerProvider).set(c.player ? kit.bridge : nullptr);
        // Every case starts from the same place. The lists are cleared after this move, so what
        // they hold comes from the command.
        kit.router.go(QStringLiteral("/tv/library"));
        kit.places.clear();
        kit.media->asked.clear();
        kit.live("remote", {{"action", "play"}, {"media_file_id", c.file}});
        EXPECT_EQ(kit.places, c.places) << c.file;
        EXPECT_EQ(kit.media->asked, c.asked) << c.file;
    }

    kit.places.clear();
    // Neither a download nor the media service knows file 404. The error ends inside playOnTv as a
    // log record: run() returns normally and the screen stays where it was.
    run(kit.remote->playOnTv(404));
    EXPECT_TRUE(kit.places.isEmpty());
    const auto records = appLog().recent();
    ASSERT_FALSE(records.isEmpty());
    EXPECT_EQ(records.last().msg, QStringLiteral("play on TV: no such file"));
    EXPECT_EQ(records.last().component, QStringLiteral("tv"));
    EXPECT_EQ(records.last().fields["error"], Json("ApiException(404 not_found: No such file.)"));
}

} // namespace
} // namespace ombla::test
