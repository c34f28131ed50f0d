#pragma once

// Whole player screens in one session for the media tests: each person an
// app-side client of the test server's demo world with its own registry,
// sign-in, live channel and a player screen on libmpv (null outputs) over
// the demo's own files, and the fixture that seats them.

#include "api/ombla_api.h"
#include "media_support.h"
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

constexpr qint64 kPairOlive = 1, kPairAda = 2;
constexpr qint64 kPairFilm = 2; // The Quiet Orbit, 8 s
constexpr qint64 kPairFilmFile = 102;
constexpr qint64 kPairSeries = 5; // Signal Lane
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
        Noted(std::shared_ptr<QStringList> log, QString id)
            : m_log(std::move(log)), m_id(std::move(id))
        {}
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

    // output: how the seat's clips sound; by default they are only noted.
    PairSeat(TestServer& server, const QString& who, std::shared_ptr<SoundOutput> output = nullptr)
        : name(who)
    {
        const Json token =
            server.control("POST", QStringLiteral("tokens"), Json{{"username", who.toStdString()}});
        auto queue =
            std::make_shared<EventQueue>(dir.filePath(QStringLiteral("events-outbox.json")),
                                         [](std::vector<Json>) -> QCoro::Task<void> { co_return; });
        queue->setEnabled(false);
        client = std::make_unique<TogetherClient>(
            server, who, 0, 0, QString(),
            std::vector<reg::Override>{
                reg::overrideValue(bootTokenProvider, std::optional<QString>(QString::fromStdString(
                                                          token.at("token").get<std::string>()))),
                reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>(engine)),
                reg::overrideValue(playbackFactoryProvider, nullPlaybackFactory()),
                reg::overrideValue(windowControlProvider, std::shared_ptr<WindowControl>(
                                                              std::make_shared<RecordingWindow>())),
                reg::overrideValue(eventQueueProvider, queue),
                reg::overrideValue(soundOutputProvider,
                                   output ? output : std::shared_ptr<SoundOutput>(sounds)),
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
        j.file.titleName =
            episodeId ? QStringLiteral("Signal Lane") : QStringLiteral("The Quiet Orbit");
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
        pollUntil(
            [&] { return screen->playback() && screen->playback()->state().duration.count() > 0; },
            15000);
        if (PlaybackController* p = screen->playback())
            QObject::connect(p, &PlaybackController::changed, p, [this, p] {
                lowestVolume = std::min(lowestVolume, p->state().volume);
            });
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
        return screen && screen->playback()
                   ? double(screen->playback()->state().position.count()) / 1000.0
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

    void SetUp() override
    {
        TogetherController::isForeground = []() { return true; };
    }
    void TearDown() override
    {
        seats.clear();
        TogetherController::isForeground = savedForeground;
    }

    PairSeat& seat(const char* who, std::shared_ptr<SoundOutput> output = nullptr)
    {
        seats.push_back(
            std::make_unique<PairSeat>(server, QString::fromLatin1(who), std::move(output)));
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
    QString waitingOnTheFilm(PairSeat& olive, PairSeat& sam, qint64 startInMs = 60000)
    {
        for (PairSeat* p : {&olive, &sam})
            p->owns(kPairFilmFile, kPairFilm, QStringLiteral("the-quiet-orbit"));
        const QString id = start(Json{{"title_id", kPairFilm},
                                      {"start_in_ms", startInMs},
                                      {"participants", Json::array({joined("sam")})}});
        return everyoneHas(id, {&olive, &sam}) ? id : QString();
    }
    // A toast waits its turn behind those before it.
    static bool shown(PairSeat& p, const QString& text)
    {
        return pollUntil([&] { return p.toasts.has(text); }, 15000);
    }
    static Json joined(const char* who)
    {
        return Json{{"user", who}, {"state", "joined"}, {"ready", true}};
    }
};

} // namespace ombla::test
