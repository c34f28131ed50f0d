// The soundboard on the virtual clock, through the sound-output interface:
// which clips play, when, how many at once, and how the film is ducked.

#include "api/api_exception.h"
#include "api/ombla_api.h"
#include "core/app_log.h"
#include "core/scheduler.h"
#include "playback/playback_controller.h"
#include "together/soundboard.h"

#include <deque>
#include <list>

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// Base of the fake server clock; Board::now() adds the virtual time and the skew to it.
constexpr qint64 kServerStart = 1'800'000'000'000;

// A film player whose volume follows every command, at once or, like a
// loaded player, reportMs later and in order.
class VolumePlayer final : public PlaybackController
{
public:
    // Holds only what setVolume was told, so its size counts the ducker's steps; the user's
    // changes never appear here.
    std::vector<double> volumes;
    qint64 reportMs = 0;
    // Owns the timers of delayed reports. Entries stay after they fire, until the player is
    // destroyed.
    std::list<Timer> reports;
    // Takes the same path as a command, so with reportMs set the user's change is seen late as
    // well.
    void userSets(double v) { _report(v); }
    QQuickItem* buildVideo(const SubtitleStyle&, QQuickItem*) override { return nullptr; }
    QCoro::Task<void> seek(Millis) override { co_return; }
    QCoro::Task<void> play() override { co_return; }
    QCoro::Task<void> pause() override { co_return; }
    QCoro::Task<void> playOrPause() override { co_return; }
    QCoro::Task<void> selectAudio(TrackOption) override { co_return; }
    QCoro::Task<void> selectSubtitle(TrackOption) override { co_return; }
    QCoro::Task<QList<Chapter>> chapters() override { co_return QList<Chapter>{}; }
    QCoro::Task<void> setVolume(double v) override
    {
        // Noted when the command is given, even if the state follows only later.
        volumes.push_back(v);
        _report(v);
        co_return;
    }
    QCoro::Task<void> toggleMute() override { co_return; }
    QCoro::Task<void> addExternalSubtitle(TrackOption) override { co_return; }
    QCoro::Task<void> setRate(double) override { co_return; }
    void dispose() override {}

private:
    void _report(double v)
    {
        if (reportMs == 0) {
            set(state().copyWith({.volume = v}));
            return;
        }
        // Every report waits equally long, which keeps them in the order of the commands as long
        // as reportMs is not changed midway.
        reports.push_back(
            Timer::singleShot(reportMs, [this, v] { set(state().copyWith({.volume = v})); }));
    }
};

struct Played
{
    QString item;
    qint64 serverMs;
    double volume;
};

// Stands in for the real output. prepare() notes the id at once and hands over a clip after
// loadMs; the clip's play() then notes the server time and the volume, so a test can tell loading
// from playing.
class FakeOutput final : public SoundOutput
{
public:
    // Must be set before a clip plays, because calling an empty std::function throws. Board sets
    // it.
    std::function<qint64()> serverNow;
    qint64 loadMs = 50;
    std::vector<QString> prepared;
    std::vector<Played> played;

    QCoro::Task<std::shared_ptr<PreparedSound>> prepare(models::PackItem item) override
    {
        prepared.push_back(item.id);
        // The delay is copied at this call, so changing loadMs later does not affect a load under
        // way.
        return _prepare(this, item.id, loadMs);
    }

private:
    class Clip final : public PreparedSound
    {
    public:
        Clip(FakeOutput* out, QString id) : m_out(out), m_id(std::move(id)) {}
        QCoro::Task<void> play(double volume) override
        {
            m_out->played.push_back({m_id, m_out->serverNow(), volume});
            co_return;
        }

    private:
        // Not owned: the output must outlive its clips.
        FakeOutput* m_out;
        QString m_id;
    };
    static QCoro::Task<std::shared_ptr<PreparedSound>> _prepare(FakeOutput* self, QString id,
                                                                qint64 ms)
    {
        co_await ombla::sleep(ms);
        co_return std::make_shared<Clip>(self, id);
    }
};

class SoundApi final : public HttpOmblaApi
{
public:
    SoundApi() : HttpOmblaApi(nullptr) {}
    std::deque<std::function<Json()>> answers;
    std::vector<std::pair<QString, QString>> sent;
    QCoro::Task<Json> togetherSound(QString sessionId, QString itemId) override
    {
        sent.push_back({sessionId, itemId});
        // With no answer queued, the server replies with an empty object.
        std::function<Json()> next = [] { return Json::object(); };
        if (!answers.empty()) {
            // Answers are used in the order they were queued, one for each request.
            next = answers.front();
            answers.pop_front();
        }
        return _answer(next);
    }
    static QCoro::Task<Json> _answer(std::function<Json()> next)
    {
        co_await ombla::sleep(20);
        // The answer is made only after the delay, so one that throws ApiException fails inside
        // the awaited task, as a refused request would.
        co_return next();
    }
};

// Wires a controller to the fakes. The order of the members matters: the clock comes first, so it
// exists before and outlives everything that schedules on it, and the board comes last, so it is
// destroyed before the film, the output and the lists its callbacks write to. The callbacks
// capture this, so a Board must stay where it was built.
struct Board
{
    ScopedVirtualScheduler clock;
    VolumePlayer film;
    std::shared_ptr<FakeOutput> output = std::make_shared<FakeOutput>();
    std::shared_ptr<SoundApi> api = std::make_shared<SoundApi>();
    SoundboardPrefs prefs;
    bool allowed = true;
    qint64 skew = 0; // server clock corrections
    std::vector<std::pair<qint64, QString>> seats;
    std::vector<QString> toasts, used;
    std::unique_ptr<SoundboardController> board;

    Board()
    {
        // Set as the user would, so volumes is still empty when a test starts.
        film.userSets(100);
        output->serverNow = [this] { return now(); };
        SoundboardInputs in;
        in.api = api;
        in.serverNow = [this] { return now(); };
        in.output = output;
        // Preferences and leave are handed over as functions, so a test can change them while a
        // clip is loading or waiting.
        in.prefs = [this] { return prefs; };
        // An empty catalogue is enough for these tests, since the "std:" sounds are found without
        // any server pack.
        in.catalog = [] { return models::PacksCatalog{}; };
        in.allowed = [this] { return allowed; };
        // The events built by sound() come from user 2 unless told otherwise, so they count as
        // somebody else's.
        in.myId = 1;
        in.ducker = std::make_unique<MovieDucker>(&film);
        in.onSeat = [this](qint64 id, QString emoji) { seats.push_back({id, emoji}); };
        in.onToast = [this](QString t) { toasts.push_back(t); };
        in.onUsed = [this](QString id) { used.push_back(id); };
        board = std::make_unique<SoundboardController>(std::move(in));
    }
    // Changing skew moves the server time without moving the timers, which run on the virtual
    // clock.
    qint64 now() { return kServerStart + clock->monotonicMs() + skew; }
    static Json sound(const char* item, qint64 at, qint64 user = 2, const char* session = "s1")
    {
        Json d{{"item", item}, {"at_ms", at}, {"user", {{"id", user}, {"display_name", "Olive"}}}};
        // nullptr leaves the key out, while an empty text is sent as an empty "session_id"; the
        // two are separate cases.
        if (session)
            d["session_id"] = session;
        return d;
    }
    void receive(const Json& d) { board->handle(d, "s1"); }
    std::vector<QString> playedIds() const
    {
        std::vector<QString> ids;
        for (const Played& p : output->played)
            ids.push_back(p.item);
        return ids;
    }
};

TEST(Soundboard, SessionFilterLatenessAndTheFarFutureMend)
{
    struct Case
    {
        const char* name;
        const char* session; // "session_id" of the event, nullptr: none
        qint64 offsetMs;     // at_ms minus the server time on receipt
        bool plays;
    } cases[] = {
        {"this session", "s1", 0, true},
        {"another session", "s2", 0, false},
        {"no session id", nullptr, 0, true},
        {"an empty session id", "", 0, true},
        {"1500 ms late", "s1", -1500, true},
        {"1501 ms late", "s1", -1501, false},
        {"30 s ahead", "s1", 30'000, true},
        {"30.001 s ahead: a broken stamp", "s1", 30'001, false},
    };
    for (const auto& c : cases) {
        Board b;
        b.output->loadMs = 0;
        b.receive(Board::sound("std:gasp", b.now() + c.offsetMs, 2, c.session));
        // Passes the longest accepted wait of 30 s, so a clip that has not played by now was
        // dropped.
        b.clock->advance(31'000);
        EXPECT_EQ(b.output->played.size(), c.plays ? 1u : 0u) << c.name;
        if (c.plays)
            EXPECT_EQ(b.output->played[0].serverMs,
                      b.now() - 31'000 + std::max<qint64>(0, c.offsetMs))
                << c.name << ": starts at its stamp";
        // Only a foreign session hides the seat. A sound too late or too far ahead to play still
        // shows who sent it.
        const bool otherSession = c.session && std::string(c.session) == "s2";
        EXPECT_EQ(b.seats.size(), otherSession ? 0u : 1u) << c.name << ": the sender's seat";
    }
}

TEST(Soundboard, LateAfterLoadingIsDroppedAndAFutureClipWaitsForItsMoment)
{
    {
        Board b;
        b.output->loadMs = 400;
        // At 1200 ms late the event passes the limit of 1500 ms on receipt, so lateness has to be
        // checked again after the 400 ms load.
        b.receive(Board::sound("std:gasp", b.now() - 1200)); // 1600 late once loaded
        b.clock->advance(2000);
        EXPECT_TRUE(b.output->played.empty());
    }
    {
        Board b;
        const qint64 at = b.now() + 1500;
        b.receive(Board::sound("std:gasp", at));
        // The load takes 50 ms, so for the rest of this time the clip is ready and only its stamp
        // holds it back.
        b.clock->advance(1499);
        EXPECT_TRUE(b.output->played.empty()) << "loaded, waiting";
        EXPECT_EQ(b.board->pendingCount(), 1u);
        b.clock->advance(1);
        ASSERT_EQ(b.output->played.size(), 1u);
        EXPECT_EQ(b.output->played[0].serverMs, at);
        // The default volume of the preferences.
        EXPECT_DOUBLE_EQ(b.output->played[0].volume, 0.8);
    }
    {
        // The server clock is read again when the timer fires.
        Board b;
        const qint64 at = b.now() + 1000;
        b.receive(Board::sound("std:gasp", at));
        b.clock->advance(100);
        b.skew = 1800; // a correction: the stamp is now 700 ms past, still within 1.5 s
        b.clock->advance(1000);
        EXPECT_EQ(b.output->played.size(), 1u);
    }
}

TEST(Soundboard, DuplicatesPlayOnceAndTheOldestKeyIsForgottenAfter200)
{
    Board b;
    b.output->loadMs = 0;
    const qint64 at = b.now();
    b.receive(Board::sound("std:gasp", at));
    b.receive(Board::sound("std:gasp", at));
    b.receive(Board::sound("std:gasp", at, 3));  // another sender: another key
    b.receive(Board::sound("std:gasp", at + 1)); // another moment: another key
    b.clock->advance(10);
    // Four events but three loads: a key is made of the item, the sender and the stamp.
    EXPECT_EQ(b.output->prepared.size(), 3u);

    // Muted sounds load nothing, so from here on the seats show whether an event was taken as new.
    b.prefs.muted = true; // the keys count, the clips need not play
    // Three keys are known already, so 199 more make 202 and the two oldest go: (at, user 2) and
    // (at, user 3). The key of at + 1 is the oldest one left, which is why it is still refused
    // below. The stamps start at at + 100 to miss the earlier ones.
    for (int i = 0; i < 199; ++i)
        b.receive(Board::sound("std:gasp", at + 100 + i));
    b.receive(Board::sound("std:gasp", at + 1));
    EXPECT_EQ(b.seats.size(), 3u + 199u) << "the 199 others and nothing for a known key";
    b.receive(Board::sound("std:gasp", at));
    EXPECT_EQ(b.seats.size(), 3u + 199u + 1u) << "the first key fell out of the 200";
}

TEST(Soundboard, AtMostThreeAtOnce)
{
    Board b;
    b.output->loadMs = 0;
    // Gasp lasts 1200 ms.
    for (int i = 0; i < 4; ++i)
        b.receive(Board::sound("std:gasp", b.now(), 10 + i));
    b.clock->advance(10);
    EXPECT_EQ(b.output->played.size(), 3u) << "a fourth is dropped, not queued";
    b.clock->advance(1190); // t = 1200: the three gasps (1200 ms) have ended
    // The places are free again, yet the fourth gasp does not start late.
    EXPECT_EQ(b.output->played.size(), 3u);
    // A new sound does get one of the freed places.
    b.receive(Board::sound("std:gasp", b.now(), 20));
    b.clock->advance(10);
    EXPECT_EQ(b.output->played.size(), 4u);
}

TEST(Soundboard, PreferencesDecideWhatPlays)
{
    struct Case
    {
        const char* name;
        std::function<void(SoundboardPrefs&)> set;
        const char* item;
        bool plays;
    } cases[] = {
        {"on", [](SoundboardPrefs&) {}, "std:gasp", true},
        {"off", [](SoundboardPrefs& p) { p.mode = SoundboardMode::off; }, "std:gasp", false},
        {"muted", [](SoundboardPrefs& p) { p.muted = true; }, "std:gasp", false},
        {"favourites, starred",
         [](SoundboardPrefs& p) {
             p.mode = SoundboardMode::favourites;
             p.favourites = {"std:gasp"};
         },
         "std:gasp", true},
        {"favourites, not starred",
         [](SoundboardPrefs& p) {
             p.mode = SoundboardMode::favourites;
             p.favourites = {"std:boo"};
         },
         "std:gasp", false},
        {"the airhorn without leave", [](SoundboardPrefs&) {}, "std:airhorn", false},
        {"the airhorn allowed", [](SoundboardPrefs& p) { p.airhorn = true; }, "std:airhorn", true},
        {"an unknown item", [](SoundboardPrefs&) {}, "std:nothing", false},
    };
    for (const auto& c : cases) {
        Board b;
        // The choices are in place before the event arrives; a change during the load is tested
        // separately.
        c.set(b.prefs);
        b.receive(Board::sound(c.item, b.now()));
        // Longer than the default load of 50 ms.
        b.clock->advance(100);
        EXPECT_EQ(b.output->played.size(), c.plays ? 1u : 0u) << c.name;
    }
    Board b;
    b.allowed = false;
    b.receive(Board::sound("std:gasp", b.now()));
    b.clock->advance(100);
    EXPECT_TRUE(b.output->played.empty()) << "not allowed in this session";
    EXPECT_EQ(b.seats.size(), 1u) << "the seat still shows the emoji";
    // The emoji comes from the catalogue's entry for the item, as the event carries none.
    EXPECT_EQ(b.seats[0], (std::pair<qint64, QString>{2, "😱"}));
}

TEST(Soundboard, MuteDuringLoadWinsAndASlowLoadIsSkippedWithAWarning)
{
    {
        Board b;
        b.output->loadMs = 500;
        b.receive(Board::sound("std:gasp", b.now()));
        b.clock->advance(100);
        // The load is 100 ms into its 500, so the preferences must be read again once the clip is
        // ready. The one entry in prepared shows that loading had begun.
        b.prefs.muted = true;
        b.clock->advance(1000);
        EXPECT_TRUE(b.output->played.empty());
        EXPECT_EQ(b.output->prepared.size(), 1u);
    }
    struct Case
    {
        qint64 loadMs;
        // The limit is 2000 ms and a load that takes exactly that long already fails.
        bool plays;
    } cases[] = {{1999, true}, {2000, false}};
    for (const auto& c : cases) {
        Board b;
        b.output->loadMs = c.loadMs;
        auto timedOut = [] {
            int n = 0;
            for (const LogRecord& r : appLog().recent())
                n += r.component == "soundboard" && r.level == LogLevel::Warn &&
                     r.msg == "clip load timed out, skipped" &&
                     r.fields == Json{{"item", "std:gasp"}};
            return n;
        };
        // The log is shared by the whole process and may hold the same warning from before, so
        // only the difference counts.
        const int before = timedOut();
        // The stamp lies beyond both load times, so a skipped clip was skipped for its slow load
        // and not for being late.
        b.receive(Board::sound("std:gasp", b.now() + 2500));
        b.clock->advance(3000);
        EXPECT_EQ(b.output->played.size(), c.plays ? 1u : 0u) << c.loadMs;
        EXPECT_EQ(timedOut() - before, c.plays ? 0 : 1) << c.loadMs;
    }
}

TEST(Soundboard, SendShowsMySeatSchedulesFromTheAnswerAndTheEchoIsADuplicate)
{
    Board b;
    const qint64 at = b.now() + 1500;
    // The server's answer has the form of a live event, and its stamp decides when the clip plays
    // here.
    b.api->answers.push_back([at] {
        return Json{{"session_id", "s1"},
                    {"item", "std:boo"},
                    {"at_ms", at},
                    {"user", {{"id", 1}, {"display_name", "Me"}}}};
    });
    const auto boo = models::PacksCatalog{}.sound("std:boo");
    ASSERT_TRUE(boo);
    // Not awaited: the seat and the used id are checked before the answer comes 20 ms later.
    auto sending = b.board->send("s1", *boo);
    EXPECT_EQ(b.seats, (std::vector<std::pair<qint64, QString>>{{1, "👎"}})) << "at once";
    EXPECT_EQ(b.used, (std::vector<QString>{"std:boo"}));
    // By now the answer has been handled, so its key is known before the echo with the same item,
    // sender and stamp arrives.
    b.clock->advance(30);
    // The live echo of my own sound.
    b.receive(Board::sound("std:boo", at, 1));
    // Moves to t = 1530, past the stamp at 1500, where a second playing would show as well.
    b.clock->advance(1500);
    ASSERT_EQ(b.output->played.size(), 1u);
    EXPECT_EQ(b.output->played[0].serverMs, at);
    EXPECT_EQ(b.seats.size(), 1u) << "my own sound does not show my seat twice";
    ASSERT_EQ(b.api->sent.size(), 1u);
    EXPECT_EQ(b.api->sent[0], (std::pair<QString, QString>{"s1", "std:boo"}));
}

TEST(Soundboard, SendFailuresSaySoInOneSentence)
{
    struct Case
    {
        const char* name;
        // No status stands for a request that got no answer from a server.
        std::optional<int> status;
        std::vector<QString> toasts;
    } cases[] = {
        {"rate limited", 429, {"Easy there 😄"}},
        {"refused", 403, {"Sounds are off for this session"}},
        {"no connection", std::nullopt, {"Sounds need a connection"}},
        {"any other refusal", 500, {}},
    };
    for (const auto& c : cases) {
        Board b;
        const auto status = c.status;
        b.api->answers.push_back(
            [status]() -> Json { throw ApiException(status, QString(), QStringLiteral("x")); });
        auto sending = b.board->send("s1", *models::PacksCatalog{}.sound("std:boo"));
        b.clock->advance(100);
        EXPECT_EQ(b.toasts, c.toasts) << c.name;
        // The seat and the used id are set before the request, and a failure does not take them
        // back.
        EXPECT_EQ(b.seats.size(), 1u) << c.name << ": the seat emoji stays";
        EXPECT_EQ(b.used.size(), 1u) << c.name;
    }
    Board b;
    // Without leave, send() stops before its first effect: no request and no seat.
    b.allowed = false;
    auto sending = b.board->send("s1", *models::PacksCatalog{}.sound("std:boo"));
    b.clock->advance(100);
    EXPECT_TRUE(b.api->sent.empty());
    EXPECT_TRUE(b.seats.empty());
}

TEST(MovieDucker, DucksInFourStepsHoldsForTheLongestClipAndGlidesBackInThirteen)
{
    Board b;
    MovieDucker& ducker = b.board->ducker();
    // Alone, this clip would end at 1000 and the film would start back at 1150.
    ducker.duck(std::chrono::milliseconds(1000));
    EXPECT_EQ(b.film.volumes.size(), 1u) << "the first step at once";
    // Three more steps, 30 ms apart.
    b.clock->advance(90);
    ASSERT_EQ(b.film.volumes.size(), 4u);
    // The glide eases in: the first of four steps covers 4.131 of the 26.436 down to 73.564, where
    // an even quarter would be 6.609.
    EXPECT_NEAR(b.film.volumes[0], 95.869, 0.001);
    EXPECT_NEAR(b.film.volumes[3], 73.564, 0.001);
    // The volume from before the duck, kept while the film is quiet.
    EXPECT_EQ(ducker.baseVolume(), std::optional<double>(100));

    b.clock->advance(410);                        // t = 500
    // The end moves to 500 + 1000 = 1500, and 150 ms on top give 1650.
    ducker.duck(std::chrono::milliseconds(1000)); // ends later: restore at 1650
    b.clock->advance(100);
    // At t = 600 this clip would end at 800, before the 1500 already held for.
    ducker.duck(std::chrono::milliseconds(200)); // ends earlier: no change
    b.clock->advance(1649 - 600);
    EXPECT_EQ(b.film.volumes.size(), 4u) << "still ducked at 1649 ms";
    b.clock->advance(1);
    EXPECT_EQ(b.film.volumes.size(), 5u) << "the glide back starts 150 ms after the end";
    // One step up was sent at 1650; twelve more complete the thirteen.
    b.clock->advance(12 * 30);
    EXPECT_EQ(b.film.volumes.size(), 4u + 13u);
    EXPECT_DOUBLE_EQ(b.film.volumes.back(), 100);
    // Cleared once the film is back, so the next duck starts from the volume of that time.
    EXPECT_FALSE(ducker.baseVolume());
    b.clock->advance(1000);
    EXPECT_EQ(b.film.volumes.size(), 17u);
}

TEST(MovieDucker, TheUsersVolumeWinsDuringADuck)
{
    // At 45 ms the steps of 0 and 30 ms are sent and two are still due; at 500 ms all four are
    // done and only the way back remains.
    for (qint64 dragAt : {45, 500}) { // during the glide down, and while held
        Board b;
        MovieDucker& ducker = b.board->ducker();
        ducker.duck(std::chrono::milliseconds(1000));
        b.clock->advance(dragAt);
        b.film.userSets(40);
        const std::size_t before = b.film.volumes.size();
        // Goes well past 1150 ms, when the glide back would have started.
        b.clock->advance(3000);
        EXPECT_EQ(b.film.volumes.size(), before) << dragAt << ": nothing overrides the drag";
        EXPECT_DOUBLE_EQ(b.film.state().volume, 40) << dragAt;
    }
}

TEST(MovieDucker, APlayerReportingStepsLateStillGlidesAllTheWayAndTheUserStillWins)
{
    // The player shows each volume 100 ms (three steps) after it was set.
    for (qint64 dragAt : {-1, 45, 500, 1300}) { // no drag, gliding down, held, gliding back
        Board b;
        // The state now trails the commands by several steps, so a state that differs from the
        // last command is not yet a sign of the user: it may be an older step of the ducker's own.
        b.film.reportMs = 100;
        MovieDucker& ducker = b.board->ducker();
        ducker.duck(std::chrono::milliseconds(1000)); // back from 1150 ms
        if (dragAt < 0) {
            // The last step back is sent at 1150 + 12 * 30 = 1510 and reported at 1610, well
            // within this time.
            b.clock->advance(3000);
            ASSERT_EQ(b.film.volumes.size(), 4u + 13u) << "every step of both glides";
            EXPECT_NEAR(b.film.volumes[3], 73.564, 0.001);
            EXPECT_DOUBLE_EQ(b.film.state().volume, 100);
            EXPECT_FALSE(ducker.baseVolume());
            continue;
        }
        // A drag of the user's over 300 ms; the ducker sees it one report
        // later and sends nothing more from the next step on.
        b.clock->advance(dragAt);
        // With dragAt 45, the steps sent at 0, 30, 60 and 90 show at 100, 130, 160 and 190, while
        // this 40 shows at 145, in the middle of them. The ducker has to pick it out.
        b.film.userSets(40);
        // Waits for the report and one step more, the last moment at which a step may still go
        // out.
        b.clock->advance(100 + MovieDucker::kStepMs);
        const std::size_t sent = b.film.volumes.size();
        b.film.userSets(45);
        b.clock->advance(170);
        b.film.userSets(50);
        b.clock->advance(3000);
        EXPECT_EQ(b.film.volumes.size(), sent) << dragAt;
        // Shows that the glides were cut short. For the drag at 1300 the count is taken at 1430,
        // before the last step due at 1510.
        EXPECT_LT(sent, 4u + 13u) << dragAt;
        EXPECT_DOUBLE_EQ(b.film.state().volume, 50) << dragAt;
    }
}

TEST(MovieDucker, AClipDuringTheGlideBackReturnsToTheFullVolume)
{
    for (qint64 reportMs : {0, 100}) {
        Board b;
        b.film.reportMs = reportMs;
        MovieDucker& ducker = b.board->ducker();
        ducker.duck(std::chrono::milliseconds(500));
        // The way back starts at 650, so at 850 seven of its thirteen steps are sent.
        b.clock->advance(500 + 150 + 200); // halfway up
        ASSERT_GT(b.film.volumes.back(), 80) << reportMs;
        ASSERT_LT(b.film.volumes.back(), 99) << reportMs;
        ducker.duck(std::chrono::milliseconds(500));
        // The base must stay 100. Taking the half-restored volume instead would leave the film
        // quieter after each such clip.
        EXPECT_EQ(ducker.baseVolume(), std::optional<double>(100)) << reportMs;
        b.clock->advance(500);
        // The second duck goes to the same depth as the first and is not taken from the halfway
        // volume.
        EXPECT_NEAR(b.film.volumes.back(), 73.564, 0.001) << reportMs;
        b.clock->advance(2000);
        EXPECT_DOUBLE_EQ(b.film.state().volume, 100) << reportMs;
    }
}

TEST(MovieDucker, LeavingRestoresAtOnceClosingLeavesTheVolumeAndKeepsTheBase)
{
    {
        Board b;
        b.board->ducker().duck(std::chrono::milliseconds(3000));
        b.clock->advance(200);
        // Without an argument, dispose() puts the base volume back in one go, with no glide.
        b.board->dispose(); // the session ended for the player
        EXPECT_DOUBLE_EQ(b.film.state().volume, 100);
        const std::size_t n = b.film.volumes.size();
        b.clock->advance(5000);
        // The clip's end at 3000 passes without another command, so the restore timer is gone too.
        EXPECT_EQ(b.film.volumes.size(), n);
    }
    {
        Board b;
        b.board->ducker().duck(std::chrono::milliseconds(3000));
        b.clock->advance(200);
        const auto base = b.board->ducker().baseVolume(); // what the player stores
        // With false the film stays at the ducked volume, so whoever needs the base has to read it
        // before this call.
        b.board->dispose(false);
        EXPECT_EQ(base, std::optional<double>(100));
        EXPECT_NEAR(b.film.state().volume, 73.564, 0.001);
        b.clock->advance(5000);
        EXPECT_NEAR(b.film.state().volume, 73.564, 0.001);
    }
    {
        // A clip waiting for its moment never plays after dispose.
        Board b;
        b.receive(Board::sound("std:gasp", b.now() + 1000));
        // The 50 ms load is over, so dispose() meets a clip that is only waiting for its stamp.
        b.clock->advance(100);
        b.board->dispose();
        b.clock->advance(2000);
        EXPECT_TRUE(b.output->played.empty());
    }
}

TEST(MovieDucker, NoDuckLeavesTheFilmAlone)
{
    Board b;
    b.prefs.noDuck = true;
    b.output->loadMs = 0;
    b.receive(Board::sound("std:gasp", b.now()));
    b.clock->advance(100);
    EXPECT_EQ(b.output->played.size(), 1u);
    // The choice stops the ducking but not the clip: the sound plays and the film gets no command
    // at all.
    EXPECT_TRUE(b.film.volumes.empty());
}

} // namespace
