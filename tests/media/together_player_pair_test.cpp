// Whole player screens in one session: two or three app-side clients of
// the test server's demo world, each with its own registry, sign-in, live
// channel and a player screen on libmpv (null outputs) over the demo's own
// files. The countdown and the host-only hint, who joined, left and came
// back, reactions and the host's mute, a player out of step and its
// resync, a sound heard on both, the film's end on every screen with
// one "Done" for everyone, a late joiner on the end cards, the next episode
// through the lobby, the session's end and the season's end.
#include "media_support.h"
#include "api/ombla_api.h"
#include "services/together/session_games.h"
#include "services/together/together_controller.h"
#include "support/together_pair.h"
#include "together/sound_output.h"
#include "ui/player/player_together.h"
#include "ui/together/year/year_rules.h"
#include "unit/player/player_rig.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

#include "support/recording_router.h"

#include <gtest/gtest.h>

namespace ombla::test {

namespace {

constexpr qint64 kPairOlive = 1, kPairAda = 2;
constexpr qint64 kPairFilm = 2;        // The Quiet Orbit, 8 s
constexpr qint64 kPairFilmFile = 102;
constexpr qint64 kPairSeries = 5;      // Signal Lane
constexpr int kPairFilmS = 8;

// Notes each clip a player starts; how a clip sounds is the soundboard's
// own tests', so none is loaded.
class PairNotedSounds final : public SoundOutput
{
public:
    std::shared_ptr<QStringList> started = std::make_shared<QStringList>();
    QCoro::Task<std::shared_ptr<PreparedSound>> prepare(models::PackItem item) override
    {
        co_return std::make_shared<Noted>(started, item.id);
    }

private:
    class Noted final : public PreparedSound
    {
    public:
        Noted(std::shared_ptr<QStringList> log, QString id) : m_log(std::move(log)), m_id(std::move(id)) {}
        QCoro::Task<void> play(double) override
        {
            *m_log << m_id;
            co_return;
        }

    private:
        std::shared_ptr<QStringList> m_log;
        QString m_id;
    };
};

// The production drift correction, until the test cues a trip: the next
// sample trips, and the player stays out of step until a resync resets it.
class PairTripOnCue final : public DriftPolicy
{
public:
    explicit PairTripOnCue(std::shared_ptr<bool> cue) : m_cue(std::move(cue)) {}
    DriftAction sample(bool countingDown, bool shouldPlay, double expectedS, double localS) override
    {
        if (*m_cue && !m_tripped) {
            *m_cue = false;
            m_tripped = true;
            return DriftAction::trippedAction();
        }
        if (m_tripped)
            return DriftAction::none();
        return m_real.sample(countingDown, shouldPlay, expectedS, localS);
    }
    std::optional<double> drift() const override { return m_real.drift(); }
    double rate() const override { return m_tripped ? 1.0 : m_real.rate(); }
    bool tripped() const override { return m_tripped || m_real.tripped(); }
    double lead() const override { return m_real.lead(); }
    void settle() override { m_real.settle(); }
    void reset() override
    {
        m_tripped = false;
        m_real.reset();
    }

private:
    std::shared_ptr<bool> m_cue;
    DriftController m_real;
    bool m_tripped = false;
};

// Every toast a session part put on screen, in order.
struct PairToastLog
{
    QStringList texts;
    QMetaObject::Connection c;
    void follow(PlayerTogether* t)
    {
        c = QObject::connect(&t->toasts(), &TogetherToastController::changed, [this, t] {
            for (const TogetherToast& x : t->toasts().current())
                if (texts.isEmpty() || texts.last() != x.text)
                    texts << x.text;
        });
    }
    bool has(const QString& text) const { return texts.contains(text); }
};

// One person: a client of the server and, once opened, a player screen.
struct PairSeat
{
    QString name;
    std::shared_ptr<FixedEngine> engine = std::make_shared<FixedEngine>();
    QTemporaryDir dir;
    std::unique_ptr<TogetherClient> client;
    std::unique_ptr<RecordingRouter> router = std::make_unique<RecordingRouter>();
    std::unique_ptr<PlayerScreenState> screen;
    PairToastLog toasts;
    int mostFloats = 0;
    std::shared_ptr<PairNotedSounds> sounds = std::make_shared<PairNotedSounds>();
    std::shared_ptr<bool> tripCue = std::make_shared<bool>(false);
    double lowestVolume = 100;

    PairSeat(TestServer& server, const QString& who) : name(who)
    {
        const Json token =
            server.control("POST", QStringLiteral("tokens"), Json{{"username", who.toStdString()}});
        auto queue = std::make_shared<EventQueue>(
            dir.filePath(QStringLiteral("events-outbox.json")), [](std::vector<Json>) -> QCoro::Task<void> { co_return; });
        queue->setEnabled(false);
        client = std::make_unique<TogetherClient>(
            server, who, 0, 0, QString(),
            std::vector<reg::Override>{
                reg::overrideValue(bootTokenProvider,
                                   std::optional<QString>(QString::fromStdString(
                                       token.at("token").get<std::string>()))),
                reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>(engine)),
                reg::overrideValue(playbackFactoryProvider, nullPlaybackFactory()),
                reg::overrideValue(windowControlProvider, std::shared_ptr<WindowControl>(
                                                              std::make_shared<RecordingWindow>())),
                reg::overrideValue(eventQueueProvider, queue),
                reg::overrideValue(soundOutputProvider, std::shared_ptr<SoundOutput>(sounds)),
                reg::overrideValue(sessionDriftProvider, DriftPolicyMaker([cue = tripCue] {
                                       return std::unique_ptr<DriftPolicy>(
                                           std::make_unique<PairTripOnCue>(cue));
                                   })),
            });
    }
    ~PairSeat()
    {
        // A screen that leaves its session: the call ends before the client.
        screen.reset();
        pump(300);
        client.reset();
    }
    static void pump(qint64 ms)
    {
        QElapsedTimer t;
        t.start();
        pollUntil([&] { return t.elapsed() >= ms; }, int(ms) + 1000);
    }

    // A finished download of one of the demo's files.
    void owns(qint64 mediaFileId, qint64 titleId, const QString& slug,
              std::optional<qint64> episodeId = std::nullopt, int season = 0, int number = 0)
    {
        DownloadJob j;
        j.id = QStringLiteral("job-%1").arg(mediaFileId);
        j.file.mediaFileId = mediaFileId;
        j.file.titleId = titleId;
        j.file.titleName = episodeId ? QStringLiteral("Signal Lane") : QStringLiteral("The Quiet Orbit");
        j.file.durationS = kPairFilmS;
        if (episodeId) {
            j.file.kind = QStringLiteral("show");
            j.file.episodeId = episodeId;
            j.file.seasonNumber = season;
            j.file.episodeNumber = number;
        }
        j.destPath = clip(QStringLiteral("demo/media/") + slug + QStringLiteral(".mkv"));
        j.file.size = QFileInfo(j.destPath).size();
        j.status = DownloadStatus::completed;
        engine->list.push_back(j);
    }

    // The player screen of /play/<id>?together=1.
    PlayerTogether* open(qint64 mediaFileId)
    {
        if (screen) {
            screen.reset();
            pump(100);
        }
        router->calls.clear();
        reg::Registry::setCurrent(&client->registry());
        screen = std::make_unique<PlayerScreenState>();
        screen->setMediaFileId(mediaFileId);
        screen->setTogether(true);
        screen->setRouter(router.get());
        screen->initState();
        reg::Registry::setCurrent(nullptr);
        // One libmpv start at a time: two players starting at once in one
        // process crash inside libmpv's property call (see the report).
        pollUntil([&] { return screen->playback() && screen->playback()->state().duration.count() > 0; },
                  15000);
        if (PlaybackController* p = screen->playback())
            QObject::connect(p, &PlaybackController::changed, p,
                             [this, p] { lowestVolume = std::min(lowestVolume, p->state().volume); });
        PlayerTogether* t = screen->sessionPart();
        if (t) {
            toasts.follow(t);
            QObject::connect(t, &PlayerTogether::changed, t, [this, t] {
                mostFloats = std::max(mostFloats, int(t->floats().size()));
            });
        }
        return t;
    }
    PlayerTogether* t() const { return screen ? screen->sessionPart() : nullptr; }
    double positionS() const
    {
        return screen && screen->playback() ? double(screen->playback()->state().position.count()) / 1000.0
                                            : -1;
    }
    bool inSession() const { return t() && t()->inSession(); }
    TogetherController& together() { return client->together(); }
};

// The sync log of every screen in the process.
struct PairSyncLines
{
    std::vector<std::pair<QString, Json>> lines;
    SyncLogSink saved = syncLogSink();
    PairSyncLines()
    {
        syncLogSink() = [this](const QString& e, const Json& f) { lines.emplace_back(e, f); };
    }
    ~PairSyncLines() { syncLogSink() = saved; }
    int count(const char* event, const char* key, const Json& value) const
    {
        int n = 0;
        for (const auto& [e, f] : lines)
            n += e == QLatin1String(event) && f.contains(key) && f.at(key) == value;
        return n;
    }
};

class TogetherPlayerPair : public ::testing::Test
{
protected:
    TestServer server{{QStringLiteral("--demo"), clip(QStringLiteral("demo"))}};
    PairSyncLines sync;
    std::function<bool()> savedForeground = TogetherController::isForeground;
    std::vector<std::unique_ptr<PairSeat>> seats;

    void SetUp() override { TogetherController::isForeground = []() { return true; }; }
    void TearDown() override
    {
        seats.clear();
        TogetherController::isForeground = savedForeground;
    }

    PairSeat& seat(const char* who)
    {
        seats.push_back(std::make_unique<PairSeat>(server, QString::fromLatin1(who)));
        PairSeat& s = *seats.back();
        EXPECT_TRUE(s.client->open()) << who;
        return s;
    }

    // A session made as after its lobby: playing from 0 once startInMs has
    // passed; everyone named but the host is joined, the invited waiting.
    QString start(Json body)
    {
        body["host"] = "olive";
        body["status"] = "playing";
        body["position_s"] = 0.0;
        const Json s = server.control("POST", QStringLiteral("together/session"), body);
        return QString::fromStdString(s.at("id").get<std::string>());
    }
    bool everyoneHas(const QString& id, std::initializer_list<PairSeat*> who)
    {
        return pollUntil(
            [&] {
                for (PairSeat* s : who)
                    if (!s->client->state().session || s->client->state().session->id != id)
                        return false;
                return true;
            },
            10000);
    }
    // Olive hosting Sam on the demo film, both holding it, with a long
    // countdown so that the short film waits while a case tries the
    // session: its id once both have it, else empty.
    QString waitingOnTheFilm(PairSeat& olive, PairSeat& sam)
    {
        for (PairSeat* p : {&olive, &sam})
            p->owns(kPairFilmFile, kPairFilm, QStringLiteral("the-quiet-orbit"));
        const QString id = start(Json{{"title_id", kPairFilm},
                                      {"start_in_ms", 60000},
                                      {"participants", Json::array({joined("sam")})}});
        return everyoneHas(id, {&olive, &sam}) ? id : QString();
    }
    // A toast waits its turn behind those before it.
    static bool shown(PairSeat& p, const QString& text)
    {
        return pollUntil([&] { return p.toasts.has(text); }, 15000);
    }
    static Json joined(const char* who) { return Json{{"user", who}, {"state", "joined"}, {"ready", true}}; }
};

TEST_F(TogetherPlayerPair, FilmFromTheCountdownToOneDoneForEveryone)
{
    PairSeat& olive = seat("olive");
    PairSeat& sam = seat("sam");
    PairSeat& ada = seat("ada");
    olive.owns(kPairFilmFile, kPairFilm, QStringLiteral("the-quiet-orbit"));
    sam.owns(kPairFilmFile, kPairFilm, QStringLiteral("the-quiet-orbit"));
    const QString id = start(Json{{"title_id", kPairFilm},
                                  {"control", "host"},
                                  {"start_in_ms", 6000},
                                  {"participants", Json::array({joined("sam"),
                                                                Json{{"user", "ada"}, {"state", "invited"}}})}});
    ASSERT_TRUE(everyoneHas(id, {&olive, &sam}));
    ASSERT_TRUE(pollUntil([&] { return ada.client->state().invite.has_value(); }, 10000));

    PlayerTogether* o = olive.open(kPairFilmFile);
    PlayerTogether* s = sam.open(kPairFilmFile);
    ASSERT_TRUE(o && o->inSession());
    ASSERT_TRUE(s && s->inSession());
    // The themeless start counts down on both.
    EXPECT_TRUE(o->countdownTarget().has_value());
    EXPECT_EQ(o->countdownLabelText(), "Starting together");
    EXPECT_EQ(s->countdownLabelText(), "Starting together");
    EXPECT_EQ(o->countdownTarget().value_or(0), s->countdownTarget().value_or(-1));

    // Only the host controls: the guest's Space is a hint, the session keeps
    // its start.
    ASSERT_TRUE(s->playPause());
    EXPECT_TRUE(shown(sam, QStringLiteral("Ask Olive to pause")));
    EXPECT_EQ(server.control("GET", QStringLiteral("together/") + id)
                  .at("last_action").at("action"), "start");

    // Ada joins, leaves and comes back: both screens say so and log it.
    const auto onBoth = [&](const QString& text) {
        return pollUntil([&] { return olive.toasts.has(text) && sam.toasts.has(text); }, 10000);
    };
    detach(ada.together().join(id), QStringLiteral("test"));
    ASSERT_TRUE(onBoth(QStringLiteral("Ada joined"))) << olive.toasts.texts.join('|').toStdString();
    detach(ada.together().leave(), QStringLiteral("test"));
    ASSERT_TRUE(onBoth(QStringLiteral("Ada left"))) << olive.toasts.texts.join('|').toStdString();
    detach(ada.together().join(id), QStringLiteral("test"));
    ASSERT_TRUE(onBoth(QStringLiteral("Ada is back"))) << olive.toasts.texts.join('|').toStdString();
    EXPECT_EQ(sync.count("presence", "now", "joined"), 2);
    EXPECT_EQ(sync.count("presence", "now", "left"), 2);
    EXPECT_EQ(sync.count("presence", "now", "back"), 2);
    EXPECT_EQ(sync.count("presence", "user", kPairAda), 6);

    // A reaction floats once on each screen: the sender's own echo draws
    // nothing more.
    o->react(QStringLiteral("\U0001F525"));
    EXPECT_EQ(o->floats().size(), 1);
    ASSERT_TRUE(pollUntil([&] { return sam.mostFloats == 1; }, 10000));
    EXPECT_EQ(s->floats().first().user.id, kPairOlive);
    // The echo reached olive's channel along with sam's.
    PairSeat::pump(500);
    EXPECT_EQ(olive.mostFloats, 1);

    // The host mutes reactions: the guest's reaction is only a toast.
    detach([](std::shared_ptr<OmblaApi> api, QString sid) -> QCoro::Task<void> {
        co_await api->togetherSettings(sid, Json{{"reactions", "muted"}});
    }(olive.client->api(), id),
           QStringLiteral("test"));
    ASSERT_TRUE(pollUntil(
        [&] {
            return s->session() && models::groupSession::settings(*s->session()).reactionsMuted;
        },
        10000));
    const int floatsBefore = int(s->floats().size());
    s->react(QStringLiteral("\U0001F602"));
    EXPECT_TRUE(shown(sam, QStringLiteral("The host muted reactions")));
    EXPECT_EQ(int(s->floats().size()), floatsBefore);

    // The film ends on both screens: the end cards open for everyone.
    ASSERT_TRUE(pollUntil([&] { return o->endFlowOpen() && s->endFlowOpen(); },
                          (kPairFilmS + 20) * 1000));
    EXPECT_EQ(sync.count("end-flow", "why", "ended"), 2);
    EXPECT_EQ(o->steps().first(), EndStepKind::rating);

    // Sam closes the cards for everyone: olive's card names him, his own
    // thanks; both screens close after 1800 ms.
    QElapsedTimer wrap;
    wrap.start();
    s->endFlow()->done();
    EXPECT_TRUE(s->wrappedUp());
    EXPECT_EQ(s->wrappedBy(), std::nullopt);
    ASSERT_TRUE(pollUntil([&] { return o->wrappedUp(); }, 10000));
    EXPECT_EQ(o->wrappedBy(), std::optional<QString>("Sam"));
    ASSERT_TRUE(pollUntil(
        [&] { return !olive.router->calls.isEmpty() && !sam.router->calls.isEmpty(); }, 10000));
    EXPECT_GE(wrap.elapsed(), PlayerTogether::kWrapMs - 50);
    EXPECT_EQ(olive.router->calls, QStringList{"pop"});
    EXPECT_EQ(sam.router->calls, QStringList{"pop"});
}

TEST_F(TogetherPlayerPair, LateJoinerGetsTheEndCardsFromTheCredits)
{
    PairSeat& olive = seat("olive");
    PairSeat& sam = seat("sam");
    PairSeat& ada = seat("ada");
    for (PairSeat* p : {&olive, &sam, &ada})
        p->owns(kPairFilmFile, kPairFilm, QStringLiteral("the-quiet-orbit"));
    const QString id = start(Json{{"title_id", kPairFilm},
                                  {"start_in_ms", 8000},
                                  {"participants", Json::array({joined("sam"),
                                                                Json{{"user", "ada"}, {"state", "invited"}}})}});
    ASSERT_TRUE(everyoneHas(id, {&olive, &sam}));
    PlayerTogether* o = olive.open(kPairFilmFile);
    PlayerTogether* s = sam.open(kPairFilmFile);
    ASSERT_TRUE(o && s && o->inSession() && s->inSession());
    ASSERT_TRUE(pollUntil([&] { return !o->countdownTarget(); }, 10000));

    // Olive skips the credits: her cards and, through the finale, sam's.
    ASSERT_TRUE(o->skipCredits());
    ASSERT_TRUE(pollUntil([&] { return o->endFlowOpen() && s->endFlowOpen(); }, 10000));
    // Olive's own finale event may come before her answer: either opens hers.
    EXPECT_EQ(sync.count("end-flow", "why", "ended"), 0);
    EXPECT_GE(sync.count("end-flow", "why", "finale"), 1);

    // Ada arrives now and her player opens on the cards.
    detach(ada.together().join(id), QStringLiteral("test"));
    ASSERT_TRUE(everyoneHas(id, {&ada}));
    PlayerTogether* a = ada.open(kPairFilmFile);
    ASSERT_TRUE(a && a->inSession());
    ASSERT_TRUE(pollUntil([&] { return a->endFlowOpen(); }, 10000));
    EXPECT_GE(sync.count("end-flow", "why", "rejoined"), 1);

    // Olive closes them for everyone.
    o->endFlow()->done();
    ASSERT_TRUE(pollUntil([&] { return s->wrappedUp() && a->wrappedUp(); }, 10000));
    EXPECT_EQ(s->wrappedBy(), std::optional<QString>("Olive"));
    EXPECT_EQ(a->wrappedBy(), std::optional<QString>("Olive"));
    EXPECT_EQ(o->wrappedBy(), std::nullopt);
}

TEST_F(TogetherPlayerPair, ThreeWatchTheFilmToItsEndCardsGuessTheYearAndOneClosesThem)
{
    PairSeat& olive = seat("olive");
    PairSeat& sam = seat("sam");
    PairSeat& ada = seat("ada");
    for (PairSeat* p : {&olive, &sam, &ada})
        p->owns(kPairFilmFile, kPairFilm, QStringLiteral("the-quiet-orbit"));
    const QString id =
        start(Json{{"title_id", kPairFilm},
                   {"start_in_ms", 8000},
                   {"participants", Json::array({joined("sam"), joined("ada")})}});
    ASSERT_TRUE(everyoneHas(id, {&olive, &sam, &ada}));
    PlayerTogether* o = olive.open(kPairFilmFile);
    PlayerTogether* s = sam.open(kPairFilmFile);
    PlayerTogether* a = ada.open(kPairFilmFile);
    ASSERT_TRUE(o && s && a && o->inSession() && s->inSession() && a->inSession());
    const QList<PlayerTogether*> all{o, s, a};
    const auto everyone = [&](const std::function<bool(PlayerTogether*)>& holds) {
        return std::all_of(all.begin(), all.end(), holds);
    };
    const auto inPhase = [](const char* phase) {
        return [phase](PlayerTogether* t) {
            return t->endFlow() && t->endFlow()->phaseName() == QLatin1String(phase);
        };
    };

    // The film (from 2019) ends on all three: the cards open on each with
    // the rating and then the year, the input phase's 45 s on the pill.
    ASSERT_TRUE(pollUntil([&] { return everyone([](PlayerTogether* t) { return t->endFlowOpen(); }); },
                          (kPairFilmS + 30) * 1000));
    EXPECT_EQ(sync.count("end-flow", "why", "ended"), 3);
    for (PlayerTogether* t : all) {
        ASSERT_EQ(t->steps(), (QList<EndStepKind>{EndStepKind::rating, EndStepKind::year}));
        EXPECT_EQ(t->endFlow()->stepLine(), QStringLiteral("1 of 2 \u00B7 How was it?"));
        EXPECT_EQ(t->endFlow()->nextLabel(), QStringLiteral("Skip"));
        EXPECT_GE(t->endFlow()->secondsLeft(), 40);
        EXPECT_LE(t->endFlow()->secondsLeft(), 45);
    }

    // Two rate and wait with the waiting phase's 25 s; the third's rating
    // brings the result to all three, shown for 12 s at most.
    const auto rate = [](PairSeat& p, double stars) {
        detach(p.client->registry().holder(sessionRatingProvider).submit(QString(), stars),
               QStringLiteral("test"));
    };
    rate(olive, 4.5);
    rate(sam, 4);
    ASSERT_TRUE(pollUntil([&] { return inPhase("waiting")(o) && inPhase("waiting")(s); }, 10000));
    EXPECT_LE(o->endFlow()->secondsLeft(), 25);
    EXPECT_GE(o->endFlow()->secondsLeft(), 20);
    EXPECT_EQ(o->endFlow()->nextLabel(), QStringLiteral("Next"));
    rate(ada, 3.5);
    ASSERT_TRUE(pollUntil([&] { return everyone(inPhase("resolved")); }, 10000));
    for (PlayerTogether* t : all)
        EXPECT_LE(t->endFlow()->secondsLeft(), 12);

    // On to the year: everyone guesses, and the reveal reaches all three
    // with its podium of three places.
    for (PlayerTogether* t : all)
        t->endFlow()->next();
    ASSERT_TRUE(pollUntil(
        [&] {
            return everyone([](PlayerTogether* t) {
                return t->endFlow()->stepLine() == QStringLiteral("2 of 2 \u00B7 Guess the year") &&
                       t->endFlow()->phaseName() == QLatin1String("input");
            });
        },
        10000));
    EXPECT_EQ(o->endFlow()->nextLabel(), QStringLiteral("Finish"));
    o->guessYear(2018);
    s->guessYear(2021);
    ASSERT_TRUE(pollUntil([&] { return inPhase("waiting")(o) && inPhase("waiting")(s); }, 10000));
    a->guessYear(2010);
    ASSERT_TRUE(pollUntil([&] { return everyone(inPhase("resolved")); }, 10000));
    for (PairSeat* p : {&olive, &sam, &ada}) {
        const YearGameState& game = p->client->registry().holder(yearGameProvider).state();
        ASSERT_TRUE(game.reveal) << p->name.toStdString();
        EXPECT_EQ(game.reveal->year, 2019);
        ASSERT_EQ(game.reveal->guesses.size(), 3);
        const QList<YearPodiumPlace> podium = yearPodium(*game.reveal);
        ASSERT_EQ(podium.size(), 3);
        EXPECT_EQ(podium[0].place, 2);
        EXPECT_EQ(podium[1].place, 1);
        EXPECT_EQ(podium[2].place, 3);
        EXPECT_EQ(podium[1].guesses.first().year, 2018);
    }
    EXPECT_EQ(yearHeadline(*olive.client->registry().holder(yearGameProvider).state().reveal,
                           o->myId()),
              QStringLiteral("You win \u00B7 1 year off"));
    EXPECT_EQ(yearHeadline(*sam.client->registry().holder(yearGameProvider).state().reveal,
                           s->myId()),
              QStringLiteral("Olive wins \u00B7 1 year off"));

    // Olive closes the cards for everyone: the others' wrap cards name her,
    // hers thanks; all three players close 1800 ms later.
    QElapsedTimer wrap;
    wrap.start();
    o->endFlow()->done();
    EXPECT_TRUE(o->wrappedUp());
    EXPECT_EQ(o->wrappedBy(), std::nullopt);
    ASSERT_TRUE(pollUntil([&] { return s->wrappedUp() && a->wrappedUp(); }, 10000));
    EXPECT_EQ(s->wrappedBy(), std::optional<QString>("Olive"));
    EXPECT_EQ(a->wrappedBy(), std::optional<QString>("Olive"));
    ASSERT_TRUE(pollUntil(
        [&] {
            return !olive.router->calls.isEmpty() && !sam.router->calls.isEmpty() &&
                   !ada.router->calls.isEmpty();
        },
        10000));
    EXPECT_GE(wrap.elapsed(), PlayerTogether::kWrapMs - 50);
    for (PairSeat* p : {&olive, &sam, &ada})
        EXPECT_EQ(p->router->calls, QStringList{"pop"}) << p->name.toStdString();
}

// A film long enough for a credits point: 1300 s at one frame a second,
// made in seconds, owned by every seat in place of the demo film's file.
QString longFilm(const QTemporaryDir& dir)
{
    const QString path = dir.filePath(QStringLiteral("long-film.mkv"));
    QProcess ff;
    ff.start(QStringLiteral("ffmpeg"),
             {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"), QStringLiteral("error"),
              QStringLiteral("-nostdin"), QStringLiteral("-y"), QStringLiteral("-f"),
              QStringLiteral("lavfi"), QStringLiteral("-i"),
              QStringLiteral("color=c=gray:size=64x36:rate=1:duration=1300"),
              QStringLiteral("-c:v"), QStringLiteral("libx264"), QStringLiteral("-g"),
              QStringLiteral("30"), path});
    if (!ff.waitForFinished(120'000) || ff.exitCode() != 0)
        return {};
    return path;
}

TEST_F(TogetherPlayerPair, SkippingTheCreditsOfALongFilmOpensTheCardsOnEveryScreen)
{
    QTemporaryDir dir;
    const QString film = longFilm(dir);
    ASSERT_FALSE(film.isEmpty()) << "ffmpeg made no film";
    PairSeat& olive = seat("olive");
    PairSeat& sam = seat("sam");
    for (PairSeat* p : {&olive, &sam}) {
        p->owns(kPairFilmFile, kPairFilm, QStringLiteral("the-quiet-orbit"));
        DownloadJob& j = p->engine->list.back();
        j.destPath = film;
        j.file.durationS = 1300;
        j.file.size = QFileInfo(film).size();
    }
    const QString id = start(Json{{"title_id", kPairFilm},
                                  {"start_in_ms", 8000},
                                  {"participants", Json::array({joined("sam")})}});
    ASSERT_TRUE(everyoneHas(id, {&olive, &sam}));
    PlayerTogether* o = olive.open(kPairFilmFile);
    PlayerTogether* s = sam.open(kPairFilmFile);
    ASSERT_TRUE(o && s && o->inSession() && s->inSession());
    ASSERT_TRUE(pollUntil([&] { return !o->countdownTarget() && olive.screen->playback()->state().playing; },
                          20000));

    // Before the credits (1300 - 120 = 1180 s) there is no button; past
    // them it shows, with its own words for a film.
    EXPECT_FALSE(olive.screen->showSkipCredits());
    olive.screen->seekTo(1200'000);
    ASSERT_TRUE(pollUntil([&] { return olive.screen->showSkipCredits(); }, 15000))
        << olive.screen->positionS();
    EXPECT_FALSE(o->creditsLabel().isValid());

    // Pressing it tells the server the credits and opens the cards here and,
    // through the live finale, on the other screen.
    olive.screen->skipCredits();
    ASSERT_TRUE(pollUntil([&] { return o->endFlowOpen() && s->endFlowOpen(); }, 10000));
    EXPECT_EQ(server.control("GET", QStringLiteral("together/") + id).at("finale"), "credits");
    EXPECT_EQ(sync.count("skip-credits", "together", true), 1);
    EXPECT_GE(sync.count("end-flow", "why", "finale"), 1);
    EXPECT_FALSE(olive.screen->showSkipCredits()) << "no button over the cards";
}

TEST_F(TogetherPlayerPair, ThemedStartPausesAndRequestsAnsweredByKeys)
{
    PairSeat& olive = seat("olive");
    PairSeat& sam = seat("sam");
    const QString id = waitingOnTheFilm(olive, sam);
    ASSERT_FALSE(id.isEmpty());
    PlayerTogether* o = olive.open(kPairFilmFile);
    PlayerTogether* s = sam.open(kPairFilmFile);
    ASSERT_TRUE(o && s && o->inSession() && s->inSession());

    // The host picks a theme: the start is themed, with the curtain at the
    // start time, on both.
    detach([](std::shared_ptr<OmblaApi> api, QString sid) -> QCoro::Task<void> {
        co_await api->togetherSettings(sid, Json{{"theme", "velvet"}});
    }(olive.client->api(), id),
           QStringLiteral("test"));
    ASSERT_TRUE(pollUntil([&] { return o->themeName() == u"velvet" && s->themeName() == u"velvet"; },
                          10000));
    EXPECT_TRUE(o->startSequence());
    EXPECT_GT(o->curtainAtMs(), 0);
    EXPECT_EQ(o->curtainAtMs(), o->countdownTargetMs());
    EXPECT_EQ(s->curtainAtMs(), s->countdownTargetMs());

    // Sam pauses, then his stream stalls: olive's card names him, and its
    // key changes so the card comes anew.
    s->playPause();
    ASSERT_TRUE(pollUntil([&] { return o->pausedKey() == u"paused-3-false"; }, 10000))
        << o->pausedKey().toStdString();
    EXPECT_TRUE(s->pausedKey().isEmpty()) << "my own pause draws no card";
    detach(sam.together().control(QStringLiteral("stall"), 0.0), QStringLiteral("test"));
    ASSERT_TRUE(pollUntil([&] { return o->pausedKey() == u"paused-3-true"; }, 10000));

    // Olive asks to see it again: Enter on sam's player accepts.
    o->askRewind();
    ASSERT_TRUE(pollUntil([&] { return s->requestWaiting(); }, 10000));
    EXPECT_TRUE(shown(olive, QStringLiteral("Asked Sam to see that again")));
    EXPECT_TRUE(sam.screen->onKey(Qt::Key_Return, 0, false, false));
    ASSERT_TRUE(pollUntil(
        [&] {
            return o->session()->lastAction && o->session()->lastAction->action == u"rewind";
        },
        10000));
    EXPECT_FALSE(s->requestWaiting());
    // Olive suggests another title: Escape on sam's player declines.
    o->switchPicked(1, QStringLiteral("Night Harbor"));
    ASSERT_TRUE(pollUntil([&] { return s->requestWaiting(); }, 10000));
    EXPECT_TRUE(shown(olive, QStringLiteral("Suggested Night Harbor")));
    EXPECT_TRUE(sam.screen->onKey(Qt::Key_Escape, 0, false, false));
    ASSERT_TRUE(pollUntil([&] { return !s->requestWaiting(); }, 10000));
    EXPECT_EQ(o->session()->titleId, kPairFilm);
}

TEST_F(TogetherPlayerPair, ResyncAfterATripAndASoundHeardOnBoth)
{
    PairSeat& olive = seat("olive");
    PairSeat& sam = seat("sam");
    // The host's seek to the start after the players open gives both the
    // whole short film from one moment.
    const QString id = waitingOnTheFilm(olive, sam);
    ASSERT_FALSE(id.isEmpty());
    PlayerTogether* o = olive.open(kPairFilmFile);
    PlayerTogether* s = sam.open(kPairFilmFile);
    ASSERT_TRUE(o && s && o->inSession() && s->inSession());
    ASSERT_TRUE(o->seekTo(0));
    ASSERT_TRUE(pollUntil(
        [&] {
            return o->session()->lastAction && o->session()->lastAction->action == u"seek" &&
                   !o->countdownTarget() && !s->countdownTarget() && olive.positionS() > 0.5 &&
                   sam.positionS() > 0.5;
        },
        15000));

    // Sam's player jumps 3 s ahead and its correction trips: only his
    // screen offers the resync, and nothing moves his player meanwhile.
    EXPECT_FALSE(o->outOfSync());
    EXPECT_FALSE(s->outOfSync());
    detach(sam.screen->playback()->seek(Millis{qint64(sam.positionS() * 1000) + 3000}),
           QStringLiteral("test"));
    *sam.tripCue = true;
    ASSERT_TRUE(pollUntil([&] { return s->outOfSync(); }, 5000));
    EXPECT_FALSE(o->outOfSync());
    PairSeat::pump(1200);
    EXPECT_TRUE(s->outOfSync());
    EXPECT_GT(sam.positionS() - olive.positionS(), 1.5)
        << olive.positionS() << " against " << sam.positionS();

    // The chip's tap: the clock is read again, the player seeks to where
    // the session is and plays on in step with olive's.
    s->resync();
    ASSERT_TRUE(pollUntil([&] { return !s->outOfSync(); }, 10000));
    ASSERT_TRUE(pollUntil(
        [&] { return std::abs(olive.positionS() - sam.positionS()) < 0.5 && sam.screen->playback()->state().playing; },
        10000))
        << olive.positionS() << " against " << sam.positionS();
    int resyncs = 0;
    for (const auto& [e, f] : sync.lines)
        resyncs += e == u"resync";
    EXPECT_EQ(resyncs, 1);

    // Olive plays a sound: it is heard on both players and ducks both
    // films, and sam's screen shows it on olive's seat. Her own echo plays
    // it no second time.
    ASSERT_TRUE(o->soundsAllowed());
    o->playSound(QStringLiteral("std:ba_dum_tss"));
    ASSERT_TRUE(pollUntil(
        [&] { return olive.sounds->started->size() == 1 && sam.sounds->started->size() == 1; },
        10000));
    EXPECT_EQ(sam.sounds->started->first(), "std:ba_dum_tss");
    ASSERT_TRUE(s->seats().events().contains(kPairOlive));
    EXPECT_EQ(s->seats().events().value(kPairOlive).emoji.value_or(QString()),
              QStringLiteral("\U0001F941"));
    ASSERT_TRUE(pollUntil([&] { return olive.lowestVolume < 90 && sam.lowestVolume < 90; }, 10000))
        << olive.lowestVolume << " and " << sam.lowestVolume;
    PairSeat::pump(500);
    EXPECT_EQ(olive.sounds->started->size(), 1);
}

TEST_F(TogetherPlayerPair, BigReactionsShowOnBothAtOneServerTimeAndRefusalsAreTold)
{
    PairSeat& olive = seat("olive");
    PairSeat& sam = seat("sam");
    const QString id = waitingOnTheFilm(olive, sam);
    ASSERT_FALSE(id.isEmpty());
    PlayerTogether* o = olive.open(kPairFilmFile);
    PlayerTogether* s = sam.open(kPairFilmFile);
    ASSERT_TRUE(o && s && o->inSession() && s->inSession());

    // The server time at which each screen put its big reaction up.
    struct Shown
    {
        qint64 atMs = 0;
        qint64 serverNow = 0;
        int shows = 0;
    };
    Shown onOlive, onSam;
    const auto follow = [](PlayerTogether* t, Shown* into) {
        QObject::connect(&t->big(), &BigReactionController::changed, t, [t, into] {
            if (t->big().showing() && t->big().seq() != into->shows) {
                into->shows = t->big().seq();
                into->atMs = t->big().current()->atMs;
                into->serverNow = qint64(t->serverNow());
            }
        });
    };
    follow(o, &onOlive);
    follow(s, &onSam);

    o->bigReact(QStringLiteral("confetti"));
    // One big moment at a time, whoever sends the next.
    ASSERT_TRUE(pollUntil([&] { return o->big().pending() > 0 || o->big().showing(); }, 10000));
    s->bigReact(QStringLiteral("hearts"));
    EXPECT_TRUE(shown(sam, QStringLiteral("One big moment at a time \U0001F604")));
    ASSERT_TRUE(pollUntil([&] { return onOlive.shows > 0 && onSam.shows > 0; }, 10000));
    std::printf("big reaction at_ms %lld: olive showed it at %lld, sam at %lld (server clock)\n",
                (long long)onOlive.atMs, (long long)onOlive.serverNow, (long long)onSam.serverNow);
    EXPECT_EQ(onOlive.atMs, onSam.atMs);
    // Neither shows it before its time; a timer may fire a little late.
    EXPECT_GE(onOlive.serverNow, onOlive.atMs - 20);
    EXPECT_GE(onSam.serverNow, onSam.atMs - 20);
    // The sender's own live copy is a repeat: one show each.
    PairSeat::pump(1500);
    EXPECT_EQ(onOlive.shows, 1);
    EXPECT_EQ(onSam.shows, 1);

    // Muted by the host: refused before anything is sent.
    detach([](std::shared_ptr<OmblaApi> api, QString sid) -> QCoro::Task<void> {
        co_await api->togetherSettings(sid, Json{{"reactions", "muted"}});
    }(olive.client->api(), id),
           QStringLiteral("test"));
    ASSERT_TRUE(pollUntil(
        [&] {
            return s->session() && models::groupSession::settings(*s->session()).reactionsMuted;
        },
        10000));
    PairSeat::pump(3100);
    const int shows = onSam.shows;
    s->bigReact(QStringLiteral("spotlight"));
    EXPECT_TRUE(shown(sam, QStringLiteral("The host muted reactions")));
    PairSeat::pump(2000);
    EXPECT_EQ(onSam.shows, shows);
}

TEST_F(TogetherPlayerPair, SeriesNextEpisodeThroughTheLobbyTheEndAndTheSeasonsEnd)
{
    PairSeat& olive = seat("olive");
    PairSeat& sam = seat("sam");
    for (PairSeat* p : {&olive, &sam}) {
        p->owns(201, kPairSeries, QStringLiteral("signal-lane-s01e01"), 501, 1, 1);
        p->owns(202, kPairSeries, QStringLiteral("signal-lane-s01e02"), 502, 1, 2);
        p->owns(205, kPairSeries, QStringLiteral("signal-lane-s02e02"), 505, 2, 2);
    }
    // The host skips to the next episode: the up-next card on both, then
    // the lobby after 2600 ms.
    QString id = start(Json{{"title_id", kPairSeries},
                            {"episode_id", 501},
                            {"start_in_ms", 1500},
                            {"participants", Json::array({joined("sam")})}});
    ASSERT_TRUE(everyoneHas(id, {&olive, &sam}));
    PlayerTogether* o = olive.open(201);
    PlayerTogether* s = sam.open(201);
    ASSERT_TRUE(o && s && o->inSession() && s->inSession());
    ASSERT_TRUE(pollUntil([&] { return !o->nextLoading() && !s->nextLoading(); }, 10000));
    ASSERT_TRUE(o->togetherNext().has_value());
    EXPECT_EQ(o->togetherNext()->id, 502);
    EXPECT_EQ(o->nextLabel().value_or(QString()), QStringLiteral("Next episode together: E02 (N)"));
    ASSERT_TRUE(o->goNext());
    ASSERT_TRUE(o->confirmSkipValue().isValid());
    EXPECT_EQ(o->confirmSkipValue().toMap().value(QStringLiteral("title")).toString(),
              QStringLiteral("Skip to E02 together?"));
    QElapsedTimer moved;
    o->answerSkip(true);
    ASSERT_TRUE(pollUntil([&] { return o->movingTo() && s->movingTo(); }, 10000));
    moved.start();
    EXPECT_EQ(s->movingTo()->id, 502);
    EXPECT_TRUE(o->sessionHandled() && s->sessionHandled());
    ASSERT_TRUE(pollUntil(
        [&] { return !olive.router->calls.isEmpty() && !sam.router->calls.isEmpty(); }, 10000));
    EXPECT_GE(moved.elapsed(), PlayerTogether::kLobbyMoveMs - 1000);
    EXPECT_EQ(olive.router->calls, QStringList{"replace /together"});
    EXPECT_EQ(sam.router->calls, QStringList{"replace /together"});
    EXPECT_EQ(sync.count("lobby-move", "title", kPairSeries), 2);

    // The next session ends while both play it: solo, with the notice.
    server.control("POST", QStringLiteral("together/end"), Json{{"id", id.toStdString()}});
    id = start(Json{{"title_id", kPairSeries},
                    {"episode_id", 502},
                    {"start_in_ms", 1500},
                    {"participants", Json::array({joined("sam")})}});
    ASSERT_TRUE(everyoneHas(id, {&olive, &sam}));
    o = olive.open(202);
    s = sam.open(202);
    ASSERT_TRUE(o && s && o->inSession() && s->inSession());
    server.control("POST", QStringLiteral("together/end"), Json{{"id", id.toStdString()}});
    ASSERT_TRUE(pollUntil([&] { return !o->inSession() && !s->inSession(); }, 10000));
    EXPECT_TRUE(shown(olive, QStringLiteral("Session ended")));
    EXPECT_TRUE(shown(sam, QStringLiteral("Session ended")));
    EXPECT_TRUE(olive.router->calls.isEmpty());
    EXPECT_TRUE(o->menuItems().isEmpty());

    // The season's last episode ends: its card on both, then they leave.
    id = start(Json{{"title_id", kPairSeries},
                    {"episode_id", 505},
                    {"start_in_ms", 1500},
                    {"participants", Json::array({joined("sam")})}});
    ASSERT_TRUE(everyoneHas(id, {&olive, &sam}));
    o = olive.open(205);
    s = sam.open(205);
    ASSERT_TRUE(o && s && o->inSession() && s->inSession());
    ASSERT_TRUE(pollUntil([&] { return o->seasonEnded() && s->seasonEnded(); },
                          (kPairFilmS + 20) * 1000));
    QElapsedTimer ended;
    ended.start();
    EXPECT_FALSE(o->endFlowOpen());
    ASSERT_TRUE(pollUntil(
        [&] { return !olive.router->calls.isEmpty() && !sam.router->calls.isEmpty(); }, 15000));
    EXPECT_GE(ended.elapsed(), PlayerTogether::kSeasonEndMs - 1500);
    EXPECT_EQ(olive.router->calls, QStringList{"pop"});
    // Both left the session on their way out, which ends it.
    EXPECT_TRUE(pollUntil(
        [&] { return server.control("GET", QStringLiteral("together/") + id).at("status") == "ended"; },
        10000));
}

} // namespace
} // namespace ombla::test

