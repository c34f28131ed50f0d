// The player screen end to end: libmpv playing a generated 1300 s episode
// at one frame a second (null outputs), the demo series of the test
// server (Signal Lane, title 5, its episodes' media files 201 and 202)
// holding the watch positions, and the app's router. Resume from a saved
// position, a track choice carried to the next episode, skipping the
// credits, and the countdown into the next episode. And a couch of three
// on one of the demo's own 8 s episodes: what the couch recorder writes for
// the two beside the signed-in profile, each with a token of its own.
#include "core/json_file.h"
#include "core/prefs_store.h"
#include "core/token_store.h"
#include "integration/api/server_client_kit.h"
#include "media_support.h"
#include "nav/router.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"
#include "tv/profile_files.h"
#include "tv/profile_secrets.h"
#include "tv/profiles.h"
#include "tv/tv_api.h"
#include "tv/tv_couch.h"
#include "ui/player/player_controls_state.h"
#include "unit/player/player_rig.h"

#include <QDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using namespace std::chrono_literals;

// The tests write these ids out again inside route strings such as /title/5 and /play/202, so
// changing a number here means changing those strings too.
constexpr qint64 kTitle = 5;
constexpr qint64 kFirst = 201;  // S01E01 "Dead Air"
constexpr qint64 kSecond = 202; // S01E02 "Call-In"

// Members are built from top to bottom and destroyed in reverse: the server exists before the kit
// made from it, and the registry goes before the directory its files lie in. The screens are
// locals of the test bodies, so they are gone before any of these.
class PlayerEndToEnd : public ::testing::Test
{
protected:
    TestServer server{{QStringLiteral("--demo"), clip(QStringLiteral("demo"))}};
    ServerClientKit kit{server};
    QTemporaryDir dir;
    // Shared with the registry, so a job pushed onto its list after the registry is built still
    // reaches the code under test. SetUp relies on this, as it adds the episodes last.
    std::shared_ptr<FixedEngine> engine = std::make_shared<FixedEngine>();
    std::shared_ptr<RecordingWindow> window = std::make_shared<RecordingWindow>();
    std::unique_ptr<reg::Registry> registry;
    Router router{[] { return RedirectInputs{.signedIn = true}; }};
    QList<QPointer<MpvPlayback>> players;
    // Further entries a derived case puts in the registry.
    std::vector<reg::Override> more;

    // The registry takes its overrides once, when it is built, so every replacement has to be in
    // the list by then. The episodes and the first route need no such order and follow.
    void SetUp() override
    {
        // The sender ends at once without sending anything and the queue is switched off as well,
        // so no event from here joins the requests that the server records.
        auto queue =
            std::make_shared<EventQueue>(dir.filePath("events-outbox.json"),
                                         [](std::vector<Json>) -> QCoro::Task<void> { co_return; });
        queue->setEnabled(false);
        // Runs each time a screen asks for a player. It hands out a bare pointer without a parent;
        // nothing in this fixture deletes it, and the list only watches it through a QPointer.
        PlaybackFactory factory = [this](const QString& source, const QList<TrackOption>& ext,
                                         double volume) -> PlaybackController* {
            MpvSettings s;
            s.vo = QStringLiteral("null");
            s.ao = QStringLiteral("null");
            // No video surface is ever created in these tests, so a player waiting for a renderer
            // would not get going.
            s.waitForRenderer = false;
            auto* p = new MpvPlayback(source, ext, volume, s);
            players << p;
            return p;
        };
        std::vector<reg::Override> overrides{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(
                apiProvider, std::shared_ptr<OmblaApi>(std::make_shared<HttpOmblaApi>(kit.client))),
            reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>(engine)),
            reg::overrideValue(windowControlProvider, std::shared_ptr<WindowControl>(window)),
            reg::overrideValue(eventQueueProvider, queue),
            reg::overrideValue(playbackFactoryProvider, factory),
        };
        // Entries are moved out, so the list serves for one registry only. A derived fixture has
        // to fill it in its constructor, which googletest runs before SetUp.
        for (auto& o : more)
            overrides.push_back(std::move(o));
        registry = std::make_unique<reg::Registry>(std::move(overrides));
        // Two finished downloads of the series, each the long clip.
        addEpisode(kFirst, 1, "Dead Air");
        addEpisode(kSecond, 2, "Call-In");
        // The title page is the bottom of the stack. With a player pushed on top the depth is 2,
        // the number the credits test checks.
        router.go(QStringLiteral("/title/5"));
    }

    // Puts a copy of a clip in the temporary directory and lists it as a finished download. It
    // returns void because the fatal assertion inside needs that; a failed copy leaves this
    // function before the job is added.
    void addEpisode(qint64 id, int number, const char* name,
                    const QString& source = clip(QStringLiteral("long1300.mkv")),
                    double durationS = 1300)
    {
        const QString path = dir.filePath(QStringLiteral("signal-lane-s01e%1.mkv").arg(number));
        // QFile::copy does not overwrite, so a second call with the same number needs the earlier
        // file removed first, as the couch fixture does.
        ASSERT_TRUE(QFile::copy(source, path));
        DownloadJob j;
        j.id = QStringLiteral("job-%1").arg(id);
        j.file.mediaFileId = id;
        j.file.titleId = kTitle;
        // Episode 1 gets the id 501, which the couch test expects to find again in the report.
        j.file.episodeId = 500 + number;
        j.file.kind = QStringLiteral("show");
        j.file.titleName = QStringLiteral("Signal Lane");
        j.file.seasonNumber = 1;
        j.file.episodeNumber = number;
        j.file.episodeName = QString::fromLatin1(name);
        j.file.durationS = durationS;
        j.file.size = QFileInfo(path).size();
        j.destPath = path;
        j.status = DownloadStatus::completed;
        engine->list.push_back(j);
    }

    // An invalid start means that none was given, which allows the resume prompt; 0.0 is a valid
    // start and means from the beginning. For example open(kFirst, 1185.0) pushes
    // /play/201?start=1185, and open(kFirst) pushes /play/201.
    std::unique_ptr<PlayerScreenState> open(qint64 id, QVariant start = {})
    {
        router.push(start.isValid()
                        ? QStringLiteral("/play/%1?start=%2").arg(id).arg(start.toDouble())
                        : QStringLiteral("/play/%1").arg(id));
        // The registry is the current one only while the state is made and initialised, then it is
        // taken back. The setters have to come before initState(), which works with the id, start
        // and router they leave.
        reg::Registry::setCurrent(registry.get());
        auto s = std::make_unique<PlayerScreenState>();
        s->setMediaFileId(id);
        s->setStartValue(start);
        s->setRouter(&router);
        s->initState();
        reg::Registry::setCurrent(nullptr);
        return s;
    }
    // The screen of the route on top, as the page stack would make it.
    std::unique_ptr<PlayerScreenState> follow(qint64 id)
    {
        // Nothing is pushed here, because the screen before has already moved the router to this
        // route; a push would add a page. The start of 0 matches the ?start=0 of that route.
        reg::Registry::setCurrent(registry.get());
        auto s = std::make_unique<PlayerScreenState>();
        s->setMediaFileId(id);
        s->setStartValue(0.0);
        s->setRouter(&router);
        s->initState();
        reg::Registry::setCurrent(nullptr);
        return s;
    }
    // Needs a player: playback() is dereferenced unchecked, so tests first assert hasPlayer() or
    // test playback() in the same wait. The reference is to the live state, which is why waits
    // call this afresh every round.
    const PlaybackState& state(PlayerScreenState& s) { return s.playback()->state(); }
    WatchStore& watch() { return registry->holder(watchStoreProvider); }
    // The last watch-state PUT of a media file the server received.
    Json lastPut(qint64 id)
    {
        // Read from the newest request back, so the first PUT met is the latest. Without one the
        // result is a null Json, which callers must tell apart before they look up a key in it.
        const Json items = server.requests(QStringLiteral("/api/watch-state/%1").arg(id));
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            if ((*it)["method"] == "PUT")
                return (*it)["json"];
        return Json();
    }
    bool serverHasCompleted(qint64 id)
    {
        const Json put = lastPut(id);
        // The is_object() test comes first since value() throws on a null Json, which is what
        // lastPut() gives until the first PUT arrives.
        return put.is_object() && put.value("completed", false);
    }
};

TEST_F(PlayerEndToEnd, ResumesFromTheSavedPositionAndPushesItAtThePause)
{
    // Saved before the screen opens, because askResume() is asserted straight after open() with no
    // wait in between.
    watch().savePosition(kFirst, 640, 1300);
    auto screen = open(kFirst);
    ASSERT_TRUE(screen->hasPlayer()) << screen->errorText().toStdString();
    ASSERT_TRUE(screen->askResume());
    EXPECT_EQ(screen->resumeTitle(), QString::fromUtf8("Signal Lane · S1:E1 “Dead Air”"));
    // A duration above zero shows that the file is open. Before that the player is not playing
    // anyway, and the check for the pause would prove nothing.
    ASSERT_TRUE(waitUntil([&] { return state(*screen).duration > 0ms; }));
    EXPECT_FALSE(state(*screen).playing) << "paused under the prompt";
    screen->resume(true);
    // The lower bound rules out a start from 0, and the check after it allows 20 s beyond the
    // saved 640 for playback that runs on meanwhile.
    ASSERT_TRUE(waitUntil([&] {
        return state(*screen).playing && state(*screen).position >= 640s;
    })) << state(*screen).position.count();
    EXPECT_LT(state(*screen).position, 660s);
    screen->playPause();
    ASSERT_TRUE(waitUntil([&] {
        const Json put = lastPut(kFirst);
        return put.is_object() && put.value("position_s", 0.0) >= 640;
    })) << lastPut(kFirst).dump();
    // The default is true, so a body that lacks the key fails here just like one that says the
    // episode was completed.
    EXPECT_FALSE(lastPut(kFirst).value("completed", true));
}

TEST_F(PlayerEndToEnd, AnAudioChoiceCarriesToTheNextEpisode)
{
    auto screen = open(kFirst, 0.0);
    ASSERT_TRUE(waitUntil([&] { return state(*screen).audioTracks.size() == 2; }));
    PlayerControlsState controls;
    // No QML joins the controls to the screen in this test, so the signal is connected by hand;
    // without it the choice would change the track but would not be remembered.
    QObject::connect(&controls, &PlayerControlsState::tracksChosen, screen.get(),
                     &PlayerScreenState::rememberTrackIds);
    controls.setPlayback(screen->playback());
    const TrackOption german = state(*screen).audioTracks[1];
    ASSERT_EQ(german.language, QString("de"));
    controls.chooseAudio(german.id);
    ASSERT_TRUE(waitUntil([&] { return state(*screen).audioId == german.id; }));
    // The choice is kept under the title's id, here "5", and as a language instead of a track id.
    // That is what lets it apply to another episode's file.
    const auto choice =
        registry->holder(prefsProvider).state().trackChoices.value(QString::number(kTitle));
    EXPECT_EQ(choice.audio, QString("de"));
    // The controls outlive the screen, which is reset below, so they let go of its player first.
    controls.setPlayback(nullptr);
    screen->goNext();
    ASSERT_TRUE(waitUntil([&] { return router.location() == QString("/play/202?start=0"); }));
    screen.reset();

    auto next = follow(kSecond);
    // Both episodes are copies of one clip, so the German track has the same id in each and the id
    // from the first screen can be compared. playback() is tested first because the player may not
    // exist yet.
    ASSERT_TRUE(waitUntil([&] { return next->playback() && state(*next).audioId == german.id; }))
        << "the remembered German track on the next episode";
    EXPECT_FALSE(next->askResume());
}

TEST_F(PlayerEndToEnd, SkippingTheCreditsMovesOnAndSavesTheEpisodeWatched)
{
    // The credits are taken to begin at 1300 - 120 = 1180 s, so a start at 1185 is already inside
    // them and the button can show without a long wait.
    auto screen = open(kFirst, 1185.0);
    ASSERT_TRUE(
        waitUntil([&] { return state(*screen).playing && state(*screen).position >= 1185s; }));
    ASSERT_TRUE(screen->creditsAtS());
    EXPECT_NEAR(*screen->creditsAtS(), 1180.0, 0.5) << "no chapters: 2 minutes before the end";
    ASSERT_TRUE(waitUntil([&] { return screen->showSkipCredits(); }));
    screen->skipCredits();
    ASSERT_TRUE(waitUntil([&] { return router.location() == QString("/play/202?start=0"); }));
    EXPECT_EQ(router.depth(), 2) << "the next episode replaced this one";
    // The local store is checked at once, as it is marked before the route changes; the server
    // hears of it by a request of its own and has to be waited for.
    EXPECT_TRUE(watch().get(kFirst)->completed);
    ASSERT_TRUE(waitUntil([&] { return serverHasCompleted(kFirst); })) << lastPut(kFirst).dump();
}

TEST_F(PlayerEndToEnd, TheCountdownGoesIntoTheNextEpisodeAndItStartsAtZero)
{
    // This leaves 38 s of the 1300, near enough to the end for the countdown to appear within the
    // default wait.
    auto screen = open(kFirst, 1262.0);
    ASSERT_TRUE(waitUntil([&] { return screen->countdown().has_value(); }));
    EXPECT_EQ(screen->upNextLabel(), QString::fromUtf8("S01E02 · Call-In"));
    // Ten ticks of a second each: a bounded wait on the real clock.
    ASSERT_TRUE(
        waitUntil([&] { return router.location() == QString("/play/202?start=0"); }, 20000));
    EXPECT_TRUE(watch().get(kFirst)->completed);
    ASSERT_TRUE(waitUntil([&] { return serverHasCompleted(kFirst); })) << lastPut(kFirst).dump();
    screen.reset();

    auto next = follow(kSecond);
    ASSERT_TRUE(waitUntil([&] { return next->playback() && state(*next).playing; }));
    EXPECT_LT(state(*next).position, 5s) << "from the start, without a prompt";
    EXPECT_FALSE(next->askResume());
}

// Olive signed in on a TV with Ada and Sam on the couch beside her, each
// signed in with a token of their own, the first episode being the demo's
// own 8 s file; the recorder's minimum is lowered to 5 s to fit it.
class PlayerEndToEndCouch : public PlayerEndToEnd
{
protected:
    // Kept as a member so that SetUp can write the tokens into the very object the registry hands
    // to the code under test.
    std::shared_ptr<MemoryProfileSecrets> secrets = std::make_shared<MemoryProfileSecrets>();
    std::shared_ptr<TvApi> tvApi = std::make_shared<TvApi>(
        kit.client, [this] { return kit.base; }, kAppHeader);
    std::map<QString, QString> tokens; // by username

    // The members above are ready when this body runs, and the base SetUp has not yet built the
    // registry, so the entries are still in time.
    PlayerEndToEndCouch()
    {
        more.push_back(reg::overrideValue(tvCouchMinimumProvider, 5.0));
        more.push_back(
            reg::overrideValue(profileSecretsProvider, std::shared_ptr<ProfileSecrets>(secrets)));
        more.push_back(reg::overrideValue(tvApiProvider, tvApi));
        more.push_back(reg::overrideValue(
            tokenStoreProvider, std::shared_ptr<TokenStore>(std::make_shared<MemoryTokenStore>())));
    }
    // The base comes first, since the registry and the two long episodes must exist before one is
    // exchanged and the profiles are signed in.
    void SetUp() override
    {
        PlayerEndToEnd::SetUp();
        // The first episode becomes the demo's own file.
        std::erase_if(engine->list, [](const DownloadJob& j) {
            // The test of the id comes first, so only the first episode's file is deleted. It has
            // to go because the copy made next uses the same name and would fail on an existing
            // file.
            return j.file.mediaFileId == kFirst && QFile::remove(j.destPath);
        });
        addEpisode(kFirst, 1, "Dead Air", clip(QStringLiteral("demo/media/signal-lane-s01e01.mkv")),
                   8);
        // The three sign in as the add-profile page signs them in.
        Json entries = Json::array();
        Json olive;
        for (const char* name : {"olive", "ada", "sam"}) {
            const Json answer = run(tvApi->signIn(QString::fromLatin1(name), "ombla-demo",
                                                  Json{{"device_uid", "den-tv"}, {"name", "Den"}}));
            ASSERT_TRUE(answer.contains("token")) << answer.dump();
            const QString token = json::qstr(answer["token"]);
            tokens[QString::fromLatin1(name)] = token;
            const Json user = answer["user"];
            const QString key = QStringLiteral("u%1").arg(user["id"].get<qint64>());
            // The entry carries no token. Those of Ada and Sam go to the secrets below, under a
            // name made from this key and the server; Olive's goes to the auth holder instead.
            entries.push_back(Json{{"key", key.toStdString()},
                                   {"server", kit.base.toStdString()},
                                   {"user", user},
                                   {"device_uid", "den-tv"},
                                   {"primary", std::string(name) == "olive"}});
            if (std::string(name) == "olive")
                olive = user;
            else
                run(secrets->write(profileAccountName(key, kit.base), token));
        }
        const AppPaths paths(dir.path());
        PrefsStore store(paths.prefsFile());
        AppPrefs prefs = store.load();
        prefs.serverUrl = kit.base;
        store.save(prefs);
        // The profiles come from this file alone, so it is written before setCouch() picks two of
        // them.
        JsonFile::writeSync(paths.profilesFile(), Json{{"profiles", entries}});
        kit.token = tokens["olive"];
        run(registry->holder(authProvider).adopt(tokens["olive"], olive));
        // A key is "u" and the server's user id, so this counts on the demo giving Ada and Sam the
        // ids 2 and 3.
        registry->holder(profilesProvider).setCouch({QStringLiteral("u2"), QStringLiteral("u3")});
    }
    // A request without the header gives an empty string, which equals none of the "Bearer ..."
    // values it is compared with.
    static QString bearerOf(const Json& recorded)
    {
        const Json h = TestServer::header(recorded, QStringLiteral("authorization"));
        return h.is_string() ? json::qstr(h.get<std::string>()) : QString();
    }
    // The body of the last request to a path made with a token.
    Json lastBodyOf(const QString& path, const QString& token)
    {
        const Json items = server.requests(path);
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            if (bearerOf(*it) == QStringLiteral("Bearer ") + token)
                return (*it)["json"];
        return Json();
    }
};

TEST_F(PlayerEndToEndCouch, EachProfileOnTheCouchGetsItsWritesWithItsOwnToken)
{
    ASSERT_EQ(registry->read(profilesProvider).watching().size(), 3);
    auto couch = registry->read(tvCouchProvider);
    // Started before the screen opens, so the viewing is recorded from its first second; the check
    // of from_s below depends on it.
    couch->start();
    auto screen = open(kFirst, 0.0);
    ASSERT_TRUE(screen->hasPlayer()) << screen->errorText().toStdString();
    // More than the minimum played, then paused (which keeps the position)
    // and closed, which ends the viewing.
    ASSERT_TRUE(waitUntil([&] { return state(*screen).position >= 6s; }))
        << state(*screen).position.count();
    screen->playPause();
    ASSERT_TRUE(
        waitUntil([&] { return !state(*screen).playing && watch().get(kFirst).has_value(); }));
    // Taken before the screen closes, as the yardstick for the positions written for Ada and Sam.
    const double savedS = watch().get(kFirst)->positionS;
    screen.reset();
    // The report is the last of the five requests expected below, so once it is there the other
    // four are too.
    ASSERT_TRUE(waitUntil([&] { return !server.requests("/api/together/couch").empty(); }));

    const QString ada = "Bearer " + tokens["ada"], sam = "Bearer " + tokens["sam"],
                  olive = "Bearer " + tokens["olive"];
    QStringList seen;
    // Keeps what was sent with Ada's or Sam's token, and the couch report whoever sent it. Olive's
    // other requests are left out; a report with an unexpected token would show as "?".
    for (const Json& r : server.requests(QStringLiteral("/api/*"))) {
        const QString bearer = bearerOf(r);
        const QString path = json::qstr(r["path"].get<std::string>());
        if (bearer == ada || bearer == sam || path == QLatin1String("/api/together/couch"))
            seen << json::qstr(r["method"].get<std::string>()) + ' ' + path + ' ' +
                        (bearer == ada     ? "ada"
                         : bearer == sam   ? "sam"
                         : bearer == olive ? "olive"
                                           : "?");
    }
    // The lists are compared in order and in length, so a doubled write, a missing one or one with
    // the wrong token fails: position then history for each person, and the report at the end.
    EXPECT_EQ(seen, (QStringList{"PUT /api/watch-state/201 ada", "POST /api/watch-history ada",
                                 "PUT /api/watch-state/201 sam", "POST /api/watch-history sam",
                                 "POST /api/together/couch olive"}));
    const Json history = lastBodyOf(QStringLiteral("/api/watch-history"), tokens["sam"]);
    ASSERT_TRUE(history.is_object());
    EXPECT_EQ(history["media_file_id"], kFirst);
    EXPECT_LT(history["from_s"].get<double>(), 1) << "from the start";
    EXPECT_NEAR(history["to_s"].get<double>(), savedS, 0.01) << "the position the player saved";
    const Json put = lastBodyOf(QStringLiteral("/api/watch-state/201"), tokens["ada"]);
    ASSERT_TRUE(put.is_object());
    EXPECT_NEAR(put["position_s"].get<double>(), savedS, 0.01);
    const Json report = lastBodyOf(QStringLiteral("/api/together/couch"), tokens["olive"]);
    EXPECT_EQ(report["user_ids"], Json::array({1, 2, 3}));
    EXPECT_EQ(report["title_id"], kTitle);
    EXPECT_EQ(report["episode_id"], 501);
    EXPECT_GE(report["watched_s"].get<double>(), 5);
    // The file lasts 8 s; the ninth is slack for how the time is measured.
    EXPECT_LE(report["watched_s"].get<double>(), 9);
    couch->stop();
}

} // namespace
} // namespace ombla::test
