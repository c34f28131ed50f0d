// A late joiner who streams: olive starts the film alone, sam joins while
// it plays, on a link shaped at twice the film's bit rate. The time from the
// start of sam's stream (its reservation, job and curve made, a few
// milliseconds after sam joins) to sam's player playing stands beside the
// head start that headStart plans at that moment for that link, from where
// the session was then and with the curve the stream had then (the figure:
// their ratio, 1.2 or less passes). Real components: the test server, two
// app-side clients with their lobby controllers, streamers, download
// engines and proxies, and libmpv on null outputs.
//
//   bench_lobby_join CLIP           three rounds at 2x the film's rate
//   bench_lobby_join --smoke CLIP   one round at 8x (ctest bench-smoke)

#include "streaming/lobby_streamer.h"
#include "streaming/start_planning.h"
#include "streaming/stream_hooks.h"
#include "streaming/stream_playback.h"
#include "support/lobby_pair.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QGuiApplication>

#include <algorithm>
#include <cstdio>

using namespace ombla;
using namespace ombla::test;

namespace {

struct Round
{
    double startToPlayS = 0;
    double plannedS = 0;
    bool played = false;
};

Round failed(const char* why)
{
    std::fprintf(stderr, "round failed: %s\n", why);
    return {};
}

Round oneRound(const QString& clipPath, double linkFactor)
{
    Round round;
    const double size = double(QFileInfo(clipPath).size());
    const double filmBps = size * 8 / kFilmS;
    ClipWorld world(clipPath);
    TestServer& server = *world.server;
    samLink(server, linkFactor * filmBps);
    TogetherClient olive(server, QStringLiteral("olive"), 0, 0, clipPath);
    TogetherClient sam(server, QStringLiteral("sam"), 0, 0, QString(), streaming(2 * filmBps));
    if (!olive.open() || !sam.open() || !adoptFilm(olive, clipPath))
        return failed("the clients did not start");

    // olive alone: the film starts with its only joined participant.
    detach(olive.together().create(1, std::nullopt, std::nullopt, {*sam.me()}),
           QStringLiteral("bench"));
    Lobby oliveLobby;
    if (!pollUntil([&]() { return olive.state().session.has_value(); }, 5000))
        return failed("no session");
    oliveLobby.open(olive.registry());
    const QString id = olive.state().session->id;
    if (!pollUntil(
            [&]() {
                const auto& s = olive.state().session;
                return s && s->status == models::SessionStatus::playing &&
                       s->expectedPositionAt(olive.clock->serverNow()) > 10;
            },
            30000))
        return failed("the film did not start for olive");

    // sam joins the running film.
    if (!pollUntil([&]() { return sam.state().invite.has_value(); }, 5000))
        return failed("sam got no invitation");
    QElapsedTimer took;
    took.start();
    detach(sam.together().join(id), QStringLiteral("bench"));
    if (!pollUntil([&]() { return sam.state().session.has_value(); }, 5000))
        return failed("sam did not join");
    const double fromS = sam.state().session->expectedPositionAt(sam.clock->serverNow());
    Lobby samLobby;
    samLobby.open(sam.registry());
    const auto streamer = sam.registry().read(lobbyStreamerProvider);
    const auto playback = sam.registry().read(streamPlaybackProvider);
    if (!pollUntil([&]() { return streamer->mediaFileId().has_value(); }, 30000))
        return failed("sam's lobby did not stream");
    QElapsedTimer sinceStart;
    sinceStart.start();
    const double streamedS = double(took.elapsed()) / 1000.0;
    // The plan at the stream's start, for the link as it is shaped.
    const auto started = playback->sessionFor(11);
    if (!started)
        return failed("no stream");
    const double startS = sam.state().session->expectedPositionAt(sam.clock->serverNow());
    round.plannedS = headStart(started->curve, linkFactor * filmBps, 30, startS).seconds;
    if (!pollUntil([&]() { return !samLobby.router.replaced.isEmpty(); }, 120000))
        return failed("sam's lobby never handed over");
    const double handedS = double(took.elapsed()) / 1000.0;
    const auto job = playback->jobFor(11);
    if (!job)
        return failed("no stream");
    sam.fileCanPlayAt = [playback](double s) { return playback->canPlayAt(11, s); };
    sam.streamHooks = streamHooksFor(sam.registry(), 11);
    sam.registry().holder(nowPlayingProvider).set(NowPlaying{11, fromS, kFilmS, false});
    sam.openPlayer(job->destPath);
    pollUntil([&]() { return sam.player->state().duration.count() > 0; }, 30000);
    const double openedS = double(took.elapsed()) / 1000.0;
    double firstPos = -1;
    if (!pollUntil(
            [&]() {
                const PlaybackState& st = sam.player->state();
                if (st.playing && firstPos < 0 && st.positionS() > 0)
                    firstPos = st.positionS();
                return st.playing && firstPos >= 0 && st.positionS() > firstPos + 0.2;
            },
            30000)) {
        const PlaybackState& st = sam.player->state();
        std::fprintf(stderr, "player: pos %.2f dur %lld playing %d buffering %d error %s sync %d\n",
                     st.positionS(), (long long)st.duration.count(), st.playing, st.buffering,
                     qPrintable(st.error.value_or(QString())), sam.sync != nullptr);
        return failed("sam's player did not play");
    }
    round.startToPlayS = double(sinceStart.elapsed()) / 1000.0;
    std::fprintf(stderr,
                 "  after the join: streaming at %.2f s, handed over at %.2f s, opened at %.2f s, "
                 "playing at %.2f s\n",
                 streamedS, handedS, openedS, double(took.elapsed()) / 1000.0);
    round.played = true;
    samLobby.close();
    oliveLobby.close();
    return round;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool smoke = args.contains(QStringLiteral("--smoke"));
    QString clipPath;
    for (const QString& a : args.mid(1))
        if (!a.startsWith(QStringLiteral("--")))
            clipPath = QFileInfo(a).absoluteFilePath();
    if (clipPath.isEmpty() || !QFileInfo::exists(clipPath)) {
        std::fprintf(stderr, "usage: bench_lobby_join [--smoke] CLIP\n");
        return 2;
    }
    TogetherController::isForeground = []() { return true; };
    const double factor = smoke ? 8 : 2;
    const int rounds = smoke ? 1 : 3;
    std::printf("round link_x start_to_play_s planned_s ratio\n");
    std::vector<double> ratios;
    for (int i = 0; i < rounds; ++i) {
        const Round r = oneRound(clipPath, factor);
        if (!r.played) {
            std::printf("%d %.0f - - failed: sam's player never played\n", i + 1, factor);
            return 1;
        }
        const double ratio = r.plannedS > 0 ? r.startToPlayS / r.plannedS : 0;
        ratios.push_back(ratio);
        std::printf("%d %.0f %.2f %.2f %.3f\n", i + 1, factor, r.startToPlayS, r.plannedS, ratio);
    }
    std::sort(ratios.begin(), ratios.end());
    const double median = ratios[ratios.size() / 2];
    std::printf("median ratio %.3f (target <= 1.2)%s\n", median,
                smoke ? " [smoke: a fast link, where fixed costs dominate; not judged]" : "");
    if (smoke)
        return 0;
    return median <= 1.2 ? 0 : 1;
}
