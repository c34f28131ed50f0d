// Two app-side clients in a watch-together lobby against the test server:
// olive has the film downloaded, sam has not and streams it. Each runs the
// real lobby controller, streamer, download engine and proxy; sam's player
// is libmpv on the proxy's address once the lobby hands over.
#include "downloads/download_engine.h"
#include "downloads/downloads_state.h"
#include "media_support.h"
#include "services/now_playing.h"
#include "streaming/lobby_streamer.h"
#include "streaming/stream_hooks.h"
#include "streaming/stream_playback.h"
#include "streaming/together_streaming.h"
#include "support/async_test.h"
#include "support/lobby_pair.h"

#include <QFileInfo>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

bool released(TestServer& server)
{
    for (const Json& r : server.requests(QStringLiteral("/api/streams/*")))
        if (r.at("method") == "DELETE")
            return true;
    return false;
}

struct Film
{
    QString path = clip(QStringLiteral("together120.mkv"));
    qint64 size = QFileInfo(path).size();
    double bps = double(size) * 8 / kFilmS;
};

TEST(LobbyStream, TheGuestStreamsReportsOnChangePlaysWhenReadyAndOutlivesTheLobby)
{
    Film film;
    ASSERT_GT(film.size, 100'000) << "the clip is made by the clip fixture";
    ClipWorld world(film.path);
    TestServer& server = *world.server;
    // sam's link carries twice the film's rate.
    samLink(server, 2 * film.bps);
    const auto savedForeground = TogetherController::isForeground;
    TogetherController::isForeground = []() { return true; };
    struct Restore
    {
        std::function<void()> fn;
        ~Restore() { fn(); }
    } restore{[&]() { TogetherController::isForeground = savedForeground; }};

    TogetherClient olive(server, QStringLiteral("olive"), 0, 0, film.path);
    TogetherClient sam(server, QStringLiteral("sam"), 0, 0, QString(), streaming(2 * film.bps));
    ASSERT_TRUE(olive.open());
    ASSERT_TRUE(sam.open());
    ASSERT_TRUE(adoptFilm(olive, film.path));
    const QString id = sessionOf(olive, sam, 1);
    ASSERT_FALSE(id.isEmpty());

    Lobby oliveLobby, samLobby;
    oliveLobby.open(olive.registry());
    samLobby.open(sam.registry());

    // sam streams: first a wait, then ready; olive reads the same.
    ASSERT_TRUE(pollUntil(
        [&]() {
            const QStringList n = notesOf(olive);
            return n.size() == 1 && n[0].startsWith(QStringLiteral("Sam can start in"));
        },
        15000))
        << notesOf(olive).join(QLatin1Char('|')).toStdString();
    ASSERT_TRUE(pollUntil(
        [&]() { return notesOf(olive) == QStringList{QStringLiteral("Sam is streaming, ready")}; },
        40000))
        << notesOf(olive).join(QLatin1Char('|')).toStdString();
    // Each client reads the session from its own live channel: sam's may
    // come a moment after olive's.
    EXPECT_TRUE(pollUntil(
        [&]() { return notesOf(sam) == QStringList{QStringLiteral("You are streaming, ready")}; },
        15000))
        << notesOf(sam).join(QLatin1Char('|')).toStdString();

    // The session starts; both lobbies hand over once, sam's to the stream.
    // The server may hold the start up to a minute for a streamer whose
    // readiness it has not yet taken in, so the bound is past that.
    const QString play = QStringLiteral("/play/11?together=1");
    ASSERT_TRUE(pollUntil(
        [&]() {
            return !samLobby.router.replaced.isEmpty() && !oliveLobby.router.replaced.isEmpty();
        },
        75000));
    EXPECT_EQ(samLobby.router.replaced, QStringList{play});
    EXPECT_EQ(oliveLobby.router.replaced, QStringList{play});

    // The readiness the server recorded changed at every report.
    const std::vector<Json> reports = streamReports(server, id, *sam.me());
    ASSERT_GE(reports.size(), 2u);
    EXPECT_EQ(reports.front().at("ready"), false);
    EXPECT_EQ(reports.back().at("ready"), true);
    for (std::size_t i = 1; i < reports.size(); ++i) {
        const auto minutes = [](const Json& r) {
            return (r.at("can_start_in_s").get<qint64>() + 59) / 60;
        };
        EXPECT_TRUE(reports[i].at("ready") != reports[i - 1].at("ready") ||
                    minutes(reports[i]) != minutes(reports[i - 1]))
            << "report " << i << " repeats the one before";
    }

    // sam's player opens on the stream, as the player screen would.
    const auto playback = sam.registry().read(streamPlaybackProvider);
    const auto job = playback->jobFor(11);
    ASSERT_TRUE(job);
    sam.fileCanPlayAt = [playback](double s) { return playback->canPlayAt(11, s); };
    sam.streamHooks = streamHooksFor(sam.registry(), 11);
    sam.registry().holder(nowPlayingProvider).set(NowPlaying{11, 0, kFilmS, false});
    sam.openPlayer(job->destPath);
    ASSERT_TRUE(pollUntil([&]() { return sam.player->state().positionS() > 2; }, 20000))
        << sam.player->state().error.value_or(QString()).toStdString();

    // The lobby closes; the stream and its ticks go on.
    samLobby.close();
    oliveLobby.close();
    const auto streamer = sam.registry().read(lobbyStreamerProvider);
    pollUntil([]() { return false; }, 3500);
    EXPECT_TRUE(playback->sessionFor(11));
    EXPECT_TRUE(streamer->ticking());
    EXPECT_FALSE(released(server));

    // sam's player stalls: the stall goes out as the sync sends it (how the
    // sync detects one is its own tests' business), the session waits for
    // sam, and each side's wait card says so.
    detach(sam.together().control(QStringLiteral("stall"), sam.player->state().positionS()),
           QStringLiteral("test"));
    ASSERT_TRUE(pollUntil(
        [&]() {
            const auto& s = olive.state().session;
            return s && bufferingWaitShows(&*s, olive.clock->serverNow(), *olive.me());
        },
        15000));
    const auto oliveCard =
        waitCardText(*olive.state().session, olive.clock->serverNow(), *olive.me());
    ASSERT_TRUE(oliveCard);
    EXPECT_EQ(oliveCard->title, u"Waiting for Sam (buffering)");
    ASSERT_TRUE(pollUntil(
        [&]() {
            const auto& s = sam.state().session;
            return s && bufferingWaitShows(&*s, sam.clock->serverNow(), *sam.me());
        },
        5000));
    EXPECT_EQ(waitCardText(*sam.state().session, sam.clock->serverNow(), *sam.me())->title,
              u"Catching up\u2026");
    EXPECT_LE(oliveCard->leftS, 30);
}

TEST(LobbyStream, ARefusalFallsBackToTheDownloadAndASlowGuestIsStartedWithout)
{
    Film film;
    ClipWorld world(film.path);
    TestServer& server = *world.server;
    const auto savedForeground = TogetherController::isForeground;
    TogetherController::isForeground = []() { return true; };
    struct Restore
    {
        std::function<void()> fn;
        ~Restore() { fn(); }
    } restore{[&]() { TogetherController::isForeground = savedForeground; }};

    TogetherClient olive(server, QStringLiteral("olive"), 0, 0, QString());
    TogetherClient sam(server, QStringLiteral("sam"), 0, 0, QString(), streaming(2 * film.bps));
    ASSERT_TRUE(olive.open());
    ASSERT_TRUE(sam.open());
    ASSERT_TRUE(adoptFilm(olive, film.path));

    // The server refuses sam's stream of film 2: the lobby downloads it,
    // and does not ask again for that session.
    server.next(Json{{"path", "/api/streams"}, {"status", 409}, {"body", {{"message", "Full."}}}});
    const QString refused = sessionOf(olive, sam, 2);
    ASSERT_FALSE(refused.isEmpty());
    Lobby samLobby;
    samLobby.open(sam.registry());
    const auto engine = sam.registry().read(engineProvider);
    ASSERT_TRUE(pollUntil(
        [&]() {
            const auto jobs = engine->jobs();
            return std::any_of(jobs.begin(), jobs.end(), [](const DownloadJob& j) {
                return j.file.mediaFileId == 12 && !j.progressive;
            });
        },
        10000));
    pollUntil([]() { return false; }, 3500);
    EXPECT_EQ(server.requests(QStringLiteral("/api/streams")).size(), 1u);
    samLobby.close();
    run(sam.together().leave());
    run(olive.together().leave());

    // A link at a quarter of the film's rate: sam is slow, and olive, the
    // host, may start without sam; a failed start says so.
    samLink(server, film.bps / 4);
    const QString id = sessionOf(olive, sam, 1);
    ASSERT_FALSE(id.isEmpty());
    Lobby oliveLobby;
    oliveLobby.open(olive.registry());
    samLobby.open(sam.registry());
    ASSERT_TRUE(pollUntil(
        [&]() {
            const auto& s = olive.state().session;
            return s && lobbyStreamNotes(*s, *olive.me()).startLabel ==
                            u"Start now, Sam joins when ready";
        },
        15000))
        << notesOf(olive).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(lobbyStreamNotes(*olive.state().session, *olive.me()).waitLabel, u"Wait for Sam");
    EXPECT_TRUE(lobbyStreamNotes(*sam.state().session, *sam.me()).startLabel.isEmpty())
        << "only the host chooses";
    server.next(Json{{"path", QStringLiteral("/api/together/%1/start_now").arg(id).toStdString()},
                     {"status", 500}});
    (void)oliveLobby.controller->startNow();
    ASSERT_TRUE(pollUntil([&]() { return !oliveLobby.snacks.shown.isEmpty(); }, 5000));
    EXPECT_EQ(oliveLobby.snacks.shown, QStringList{LobbyController::kStartFailed});
    (void)oliveLobby.controller->startNow();
    ASSERT_TRUE(pollUntil(
        [&]() {
            return notesOf(sam) ==
                   QStringList{QStringLiteral("You will join when the video catches up")};
        },
        10000))
        << notesOf(sam).join(QLatin1Char('|')).toStdString();
    EXPECT_TRUE(pollUntil(
        [&]() {
            const auto& s = olive.state().session;
            return s && s->status == models::SessionStatus::playing;
        },
        15000));
    EXPECT_TRUE(lobbyStreamNotes(*olive.state().session, *olive.me()).startLabel.isEmpty());

    // sam leaves before the stream ever played: it ends, the download stays.
    const auto playback = sam.registry().read(streamPlaybackProvider);
    ASSERT_TRUE(playback->sessionFor(11));
    (void)samLobby.controller->leave();
    ASSERT_TRUE(pollUntil([&]() { return released(server); }, 10000));
    EXPECT_FALSE(playback->sessionFor(11));
    const auto jobs = engine->jobs();
    EXPECT_TRUE(std::any_of(jobs.begin(), jobs.end(), [](const DownloadJob& j) {
        return j.file.mediaFileId == 11 && j.status != DownloadStatus::canceled;
    }));
}

} // namespace
} // namespace ombla::test
