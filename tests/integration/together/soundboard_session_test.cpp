// Two people in one session on the test server, each with the app's own
// soundboard: a real clip pool on libmpv, a real film player, the live
// channel. Olive's sound plays on both at the server's stamp and ducks
// both films.

#include "integration/live/live_kit.h"
#include "playback/mpv_core.h"
#include "playback/mpv_playback.h"
#include "support/wait_until.h"
#include "together/soundboard.h"

#include <QDateTime>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// A pool that notes when each prepared clip was started, on the server clock.
class TimedOutput final : public SoundOutput
{
public:
    explicit TimedOutput(PooledSoundOutput::Options o) : pool(std::move(o)) {}
    PooledSoundOutput pool;
    std::vector<std::pair<QString, qint64>> started;

    QCoro::Task<std::shared_ptr<PreparedSound>> prepare(models::PackItem item) override
    {
        return _prepare(this, std::move(item));
    }

private:
    class Noted final : public PreparedSound
    {
    public:
        Noted(TimedOutput* out, QString id, std::shared_ptr<PreparedSound> inner)
            : m_out(out), m_id(std::move(id)), m_inner(std::move(inner))
        {}
        QCoro::Task<void> play(double volume) override
        {
            m_out->started.push_back({m_id, QDateTime::currentMSecsSinceEpoch()});
            return m_inner->play(volume);
        }

    private:
        TimedOutput* m_out;
        QString m_id;
        std::shared_ptr<PreparedSound> m_inner;
    };
    static QCoro::Task<std::shared_ptr<PreparedSound>> _prepare(TimedOutput* self,
                                                                models::PackItem item)
    {
        auto inner = co_await self->pool.prepare(item);
        if (!inner)
            co_return std::shared_ptr<PreparedSound>();
        co_return std::make_shared<Noted>(self, item.id, inner);
    }
};

struct Seat
{
    Seat(TestServer& server, const char* token, const QString& film, const QString& clips)
        : kit(server), channel(kit)
    {
        kit.token = QString::fromLatin1(token);
        PooledSoundOutput::Options o;
        o.clipsDir = clips;
        o.ao = QStringLiteral("null");
        output = std::make_shared<TimedOutput>(o);
        MpvSettings s;
        s.vo = QStringLiteral("null");
        s.ao = QStringLiteral("null");
        s.waitForRenderer = false;
        player = std::make_unique<MpvPlayback>(film, QList<TrackOption>{}, 100, s);
        SoundboardInputs in;
        in.api = std::shared_ptr<OmblaApi>(kit.api.get(), [](OmblaApi*) {});
        // The test server's clock is this machine's (no skew in this test).
        in.serverNow = [] { return QDateTime::currentMSecsSinceEpoch(); };
        in.output = output;
        in.prefs = [] { return SoundboardPrefs{}; };
        in.catalog = [] { return models::PacksCatalog{}; };
        in.allowed = [] { return true; };
        in.ducker = std::make_unique<MovieDucker>(player.get());
        board = std::make_unique<SoundboardController>(std::move(in));
        sub = channel.channel.events().listen(
            [this](const LiveEvent& e) { board->onLive(e, sessionId); });
        channel.channel.start();
    }
    ~Seat() { board->dispose(false); }

    ServerClientKit kit;
    ChannelRig channel;
    std::shared_ptr<TimedOutput> output;
    std::unique_ptr<MpvPlayback> player;
    std::unique_ptr<SoundboardController> board;
    std::optional<QString> sessionId;
    Broadcast<LiveEvent>::Subscription sub;
};

bool waitReal(const std::function<bool()>& pred, int ms = 15000)
{
    QElapsedTimer t;
    t.start();
    while (!pred()) {
        if (t.elapsed() > ms)
            return false;
        ombla::test::waitForEvents(5);
    }
    return true;
}

TEST(SoundboardSession, OlivesSoundPlaysOnBothAtItsStampAndDucksBothFilms)
{
    QTemporaryDir dir;
    const QString film = dir.filePath("film.m4a");
    ASSERT_EQ(
        QProcess::execute("ffmpeg", {"-hide_banner", "-loglevel", "error", "-y", "-f", "lavfi",
                                     "-i", "sine=frequency=220:duration=30", "-c:a", "aac", film}),
        0);
    TestServer server;
    const Json session =
        server.control("POST", "together/session",
                       Json{{"host", "olive"},
                            {"participants", {{{"user", "sam"}, {"state", "joined"}}}},
                            {"status", "playing"}});
    const QString sid = QString::fromStdString(session["id"].get<std::string>());

    // The lowest film volume each player reported: the duck holds its floor
    // for a moment only, which a starved event loop can miss if both floors
    // have to be seen in one look.
    double oliveLow = 100, samLow = 100;
    Seat olive(server, "tok-olive", film, dir.filePath("clips"));
    Seat sam(server, "tok-sam", film, dir.filePath("clips"));
    olive.sessionId = sam.sessionId = sid;
    QObject::connect(olive.player.get(), &PlaybackController::changed,
                     [&] { oliveLow = std::min(oliveLow, olive.player->state().volume); });
    QObject::connect(sam.player.get(), &PlaybackController::changed,
                     [&] { samLow = std::min(samLow, sam.player->state().volume); });
    ASSERT_TRUE(waitReal([&] {
        return olive.channel.channel.isConnected() && sam.channel.channel.isConnected() &&
               olive.player->state().volume == 100 && sam.player->state().volume == 100;
    }));

    auto sending = olive.board->send(sid, *models::PacksCatalog{}.sound("std:ba_dum_tss"));
    server.waitForRequest("/api/together/" + sid + "/sound");
    ASSERT_TRUE(waitReal(
        [&] { return olive.output->started.size() == 1 && sam.output->started.size() == 1; }));
    qint64 stamp = 0;
    for (const LiveEvent& e : sam.channel.events)
        if (e.type == "sound")
            stamp = e.data.value("at_ms", qint64(0));
    ASSERT_GT(stamp, 0);
    // Both start at the stamp: never before it, and after it only as late
    // as a busy machine's event loop runs a timer (how close to the stamp
    // the pool starts is the onset benchmark's figure).
    const qint64 oliveAt = olive.output->started[0].second, samAt = sam.output->started[0].second;
    for (const qint64 at : {oliveAt, samAt}) {
        EXPECT_GE(at - stamp, -50);
        EXPECT_LE(at - stamp, 1000);
    }
    EXPECT_EQ(olive.output->started[0].first, "std:ba_dum_tss");

    // The films go down to about 73.56 and come back after the clip.
    ASSERT_TRUE(waitReal([&] { return oliveLow < 74.16 && samLow < 74.16; }));
    EXPECT_NEAR(oliveLow, 73.56, 0.6);
    EXPECT_NEAR(samLow, 73.56, 0.6);
    ASSERT_TRUE(waitReal(
        [&] { return olive.player->state().volume > 99.4 && sam.player->state().volume > 99.4; }));
    EXPECT_EQ(olive.output->started.size(), 1u) << "the echo of my own sound is a duplicate";
}

} // namespace
} // namespace ombla::test
