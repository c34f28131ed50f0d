// A host's seek as the guest's player screen takes it: olive (the host)
// seeks the running session, and the time from her snapshot arriving on
// sam's live channel to sam's player standing settled at the new position
// (libmpv no longer seeking, its position within 50 ms of the target)
// stands beside a bare MpvPlayback on the same clip doing the same libmpv
// work in the same run: paused while playing, rate 1, an exact seek to the
// same target, settled the same way. The two take turns going first. The
// figure: the ratio of their 95th percentiles, 1.5 or less passes. Real
// components: the test server, two app-side clients with their live
// channels and clocks, sam's whole player screen in the session, and
// libmpv on null outputs.
//
//   bench_together_seek CLIP             40 seeks
//   bench_together_seek --rounds N CLIP
//   bench_together_seek --smoke CLIP     3 seeks (ctest bench-smoke; not judged)

#include "core/json.h"
#include "event_loop.h"
#include "playback/mpv_playback.h"
#include "services/live_channel.h"
#include "support/lobby_pair.h"
#include "support/recording_router.h"
#include "together/sound_output.h"
#include "ui/player/player_together.h"
#include "unit/player/player_rig.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QGuiApplication>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

using namespace ombla;
using namespace ombla::test;

namespace {

constexpr qint64 kFilmFile = 11;
constexpr qint64 kFilmTitle = 1;
constexpr double kSettledWithinS = 0.05;
// Whole and half seconds: frames of a 25 fps clip, spread over the film so
// that each seek decodes from another keyframe.
constexpr double kTargets[] = {12.5, 47.0, 83.5, 25.0, 101.5, 64.0, 6.5, 92.0, 38.5, 71.0};

[[noreturn]] void fail(const char* what)
{
    std::fprintf(stderr, "bench_together_seek: %s\n", what);
    std::exit(2);
}

// libmpv's own answer to whether the position asked for is reached.
bool seeking(MpvPlayback& p)
{
    bool done = false;
    bool value = true;
    detach(
        [](MpvPlayback* x, bool* v, bool* d) -> QCoro::Task<void> {
            const MpvReply r = co_await x->property(QStringLiteral("seeking"));
            *v = !r.ok() || r.value.toBool();
            *d = true;
        }(&p, &value, &done),
        QStringLiteral("bench"));
    if (!bench::spinUntil([&] { return done; }, 30000))
        fail("libmpv did not answer");
    return value;
}

bool settledAt(MpvPlayback& p, double targetS)
{
    const PlaybackState& st = p.state();
    return !st.playing && std::abs(st.positionS() - targetS) <= kSettledWithinS && !seeking(p);
}

// The guest holds at the target until the session's start time, then plays
// on from it. On a loaded machine its seek can end after that start time,
// so the guest never shows a stop at the target: one playing on from just
// past it has settled too (the targets lie far apart, so the position it
// had before the seek is never in that window).
constexpr double kPlayedOnWithinS = 2.0;
bool guestSettledAt(MpvPlayback& p, double targetS)
{
    const PlaybackState& st = p.state();
    if (!st.playing)
        return settledAt(p, targetS);
    const double past = st.positionS() - targetS;
    return past >= -kSettledWithinS && past <= kPlayedOnWithinS && !seeking(p);
}

double p95(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    const size_t i = size_t(std::ceil(0.95 * double(v.size()))) - 1;
    return v[std::min(i, v.size() - 1)];
}
double median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The soundboard's clips are not part of a seek: none is loaded.
class NoClips final : public SoundOutput
{
public:
    QCoro::Task<std::shared_ptr<PreparedSound>> prepare(models::PackItem) override
    {
        co_return std::shared_ptr<PreparedSound>();
    }
};

// sam's player screen of /play/11?together=1 in his own client's registry.
struct GuestScreen
{
    std::shared_ptr<FixedEngine> engine = std::make_shared<FixedEngine>();
    QTemporaryDir dir;
    RecordingRouter router;
    std::unique_ptr<TogetherClient> client;
    std::unique_ptr<PlayerScreenState> screen;

    GuestScreen(TestServer& server, const QString& clipPath)
    {
        DownloadJob j;
        j.id = QStringLiteral("job-11");
        j.file.mediaFileId = kFilmFile;
        j.file.titleId = kFilmTitle;
        j.file.titleName = QStringLiteral("The film");
        j.file.durationS = kFilmS;
        j.file.size = QFileInfo(clipPath).size();
        j.destPath = clipPath;
        j.status = DownloadStatus::completed;
        engine->list.push_back(j);
        auto queue =
            std::make_shared<EventQueue>(dir.filePath(QStringLiteral("events-outbox.json")),
                                         [](std::vector<Json>) -> QCoro::Task<void> { co_return; });
        queue->setEnabled(false);
        PlaybackFactory nullOutputs = [](const QString& source, const QList<TrackOption>& ext,
                                         double volume) -> PlaybackController* {
            MpvSettings s;
            s.vo = QStringLiteral("null");
            s.ao = QStringLiteral("null");
            s.waitForRenderer = false;
            return new MpvPlayback(source, ext, volume, s);
        };
        client = std::make_unique<TogetherClient>(
            server, QStringLiteral("sam"), 0, 0, QString(),
            std::vector<reg::Override>{
                reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>(engine)),
                reg::overrideValue(playbackFactoryProvider, nullOutputs),
                reg::overrideValue(windowControlProvider, std::shared_ptr<WindowControl>(
                                                              std::make_shared<RecordingWindow>())),
                reg::overrideValue(eventQueueProvider, queue),
                reg::overrideValue(soundOutputProvider,
                                   std::shared_ptr<SoundOutput>(std::make_shared<NoClips>())),
            });
    }
    ~GuestScreen()
    {
        screen.reset();
        // The screen's last calls end before the client goes.
        bench::spinUntil([] { return false; }, 300);
        client.reset();
    }
    void open()
    {
        reg::Registry::setCurrent(&client->registry());
        screen = std::make_unique<PlayerScreenState>();
        screen->setMediaFileId(kFilmFile);
        screen->setTogether(true);
        screen->setRouter(&router);
        screen->initState();
        reg::Registry::setCurrent(nullptr);
    }
    MpvPlayback* player() const { return dynamic_cast<MpvPlayback*>(screen->playback()); }
};

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    const QStringList args = app.arguments();
    const bool smoke = args.contains(QStringLiteral("--smoke"));
    int rounds = smoke ? 3 : 40;
    QString clipPath;
    for (int i = 1; i < args.size(); ++i) {
        if (args[i] == u"--rounds" && i + 1 < args.size())
            rounds = std::max(1, args[++i].toInt());
        else if (!args[i].startsWith(QStringLiteral("--")))
            clipPath = QFileInfo(args[i]).absoluteFilePath();
    }
    if (clipPath.isEmpty() || !QFileInfo::exists(clipPath)) {
        std::fprintf(stderr, "usage: bench_together_seek [--smoke] [--rounds N] CLIP\n");
        return 2;
    }
    TogetherController::isForeground = []() { return true; };

    ClipWorld world(clipPath);
    TestServer& server = *world.server;
    TogetherClient olive(server, QStringLiteral("olive"), 0, 0, QString());
    GuestScreen sam(server, clipPath);

    // When the host's seek to a target reached sam's client: the first
    // listener of his live channel, ahead of the session's own controller,
    // hears it before any of the app's handling of it.
    double awaitedS = -1;
    qint64 lastSeq = 0;
    QElapsedTimer clock;
    clock.start();
    qint64 arrivedNs = -1;
    auto sub =
        sam.client->registry().read(liveChannelProvider)->events().listen([&](const LiveEvent& e) {
            if (arrivedNs >= 0 || e.type != u"together")
                return;
            const Json& d = e.data;
            const Json& last = json::member(d, "last_action");
            if (json::member(d, "seq").is_number() && d.at("seq").get<qint64>() > lastSeq &&
                last.is_object() && json::member(last, "action") == "seek" &&
                json::member(d, "position_s").is_number() &&
                std::abs(d.at("position_s").get<double>() - awaitedS) < 1e-6)
                arrivedNs = clock.nsecsElapsed();
        });
    if (!olive.open() || !sam.client->open())
        fail("the clients did not start");
    const Json made = server.control(
        "POST", QStringLiteral("together/session"),
        Json{{"host", "olive"},
             {"title_id", kFilmTitle},
             {"status", "playing"},
             {"position_s", 0.0},
             {"start_in_ms", 1500},
             {"participants",
              Json::array({Json{{"user", "sam"}, {"state", "joined"}, {"ready", true}}})}});
    const QString id = QString::fromStdString(made.at("id").get<std::string>());
    if (!bench::spinUntil(
            [&] {
                return olive.state().session && olive.state().session->id == id &&
                       sam.client->state().session && sam.client->state().session->id == id;
            },
            10000))
        fail("the session did not reach both clients");

    // One libmpv start at a time: the screen's player, then the bare one.
    sam.open();
    if (!sam.screen->sessionPart() || !sam.screen->sessionPart()->inSession())
        fail("sam's player did not join the session");
    if (!bench::spinUntil(
            [&] { return sam.player() && sam.player()->state().duration.count() > 0; }))
        fail("sam's player did not open");
    MpvSettings bareSettings;
    bareSettings.vo = QStringLiteral("null");
    bareSettings.ao = QStringLiteral("null");
    bareSettings.waitForRenderer = false;
    MpvPlayback bare(clipPath, QList<TrackOption>{}, 100, bareSettings);
    if (!bench::spinUntil([&] { return bare.state().duration.count() > 0; }))
        fail("the bare player did not open");
    detach(bare.play(), QStringLiteral("bench"));

    std::vector<double> guestMs, bareMs;
    std::printf("round target_s guest_ms bare_ms\n");
    for (int r = 0; r < rounds; ++r) {
        const double target = kTargets[r % std::size(kTargets)];
        // Both play before the seek, the session past its countdown.
        const bool ready = bench::spinUntil(
            [&] {
                const auto* t = sam.screen->sessionPart();
                return t->session() && t->session()->playing && !t->countdownTarget() &&
                       sam.player()->state().playing && bare.state().playing;
            },
            15000);
        if (!ready)
            fail("a player did not play before the seek");
        bench::spinUntil([] { return false; }, 300);

        const auto guestRound = [&] {
            lastSeq = sam.client->state().session->seq;
            awaitedS = target;
            arrivedNs = -1;
            detach(olive.together().control(QStringLiteral("seek"), target),
                   QStringLiteral("bench"));
            if (!bench::spinUntil([&] { return arrivedNs >= 0; }, 15000))
                fail("the seek's snapshot did not reach sam");
            if (!bench::spinUntil([&] { return guestSettledAt(*sam.player(), target); }, 15000))
                fail("sam's player did not settle at the seek's position");
            guestMs.push_back(double(clock.nsecsElapsed() - arrivedNs) / 1e6);
        };
        const auto bareRound = [&] {
            const qint64 from = clock.nsecsElapsed();
            detach(bare.pause(), QStringLiteral("bench"));
            detach(bare.setRate(1.0), QStringLiteral("bench"));
            detach(bare.seek(TogetherSync::dur(target)), QStringLiteral("bench"));
            if (!bench::spinUntil([&] { return settledAt(bare, target); }, 15000))
                fail("the bare player did not settle");
            bareMs.push_back(double(clock.nsecsElapsed() - from) / 1e6);
            detach(bare.play(), QStringLiteral("bench"));
        };
        if (r % 2 == 0) {
            guestRound();
            bareRound();
        } else {
            bareRound();
            guestRound();
        }
        std::printf("%d %.1f %.1f %.1f\n", r + 1, target, guestMs.back(), bareMs.back());
        std::fflush(stdout);
    }
    sub = {};

    const double ratio = p95(guestMs) / p95(bareMs);
    std::printf("host seek snapshot -> settled: guest median %.1f ms p95 %.1f ms; bare seek median "
                "%.1f ms p95 %.1f ms; p95 ratio %.2f (target <= 1.5)%s\n",
                median(guestMs), p95(guestMs), median(bareMs), p95(bareMs), ratio,
                smoke ? " [smoke: too few seeks for a p95; not judged]" : "");
    bare.dispose();
    if (smoke)
        return 0;
    return ratio <= 1.5 ? 0 : 1;
}
