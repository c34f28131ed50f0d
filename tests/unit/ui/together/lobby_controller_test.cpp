// The lobby's own steps after each rebuild, on the virtual clock: the
// readiness report once per session, episode and file presence (a manual
// un-ready stays), the download once per session and episode, the stream
// holding both back, the hand-over exactly once, the ready toggle in
// flight, leaving, and the seats the view is given.
#include "downloads/download_actions.h"
#include "downloads/downloads_state.h"
#include "services/catalog_entries.h"
#include "services/catalog_repository.h"
#include "services/download_actions_entry.h"
#include "services/feature_flags.h"
#include "services/together/session_requests.h"
#include "streaming/lobby_streamer.h"
#include "support/list_engine.h"
#include "support/qt_text.h"
#include "support/recording_router.h"
#include "ui/together/lobby_controller.h"
#include "unit/together/together_rig.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// The other participant in the sessions built below. It has to differ from kMe, or the two would
// be one person.
constexpr qint64 kAna = 2;

// Serves titles from a map that the test fills, on top of the shared fake's session calls. The rig
// keeps it behind a shared pointer, so a test can change its answers after the lobby has been set
// up.
class LobbyApi : public FakeTogetherApi
{
public:
    std::map<qint64, Json> titles;
    bool titleFails = false;
    QCoro::Task<Json> title(qint64 titleId) override { return titleOf(this, titleId); }
    static QCoro::Task<Json> titleOf(LobbyApi* self, qint64 titleId)
    {
        // A title missing from the map fails just as titleFails does, so a test has to add a title
        // before a session names it. The throw happens inside the coroutine and reaches the caller
        // when it awaits the task.
        if (self->titleFails || !self->titles.contains(titleId))
            throw ApiException(500, QString(), QStringLiteral("no"));
        co_return self->titles[titleId];
    }
};

// Notes the file ids in the order they are asked for and downloads nothing, so a test can tell
// both which file was started and how often.
class RecordingActions : public DownloadActions
{
public:
    std::vector<qint64> queued;
    bool fail = false;
    DownloadJob download(const models::TitleDetail&, const models::MediaFile& file,
                         std::optional<models::Episode>) override
    {
        // Thrown before the id is noted, so a failed attempt leaves queued unchanged.
        if (fail)
            throw std::runtime_error("disk full");
        queued.push_back(file.id);
        return {};
    }
    QCoro::Task<DownloadJob> downloadFileId(qint64) override { co_return DownloadJob{}; }
    int downloadSeason(const models::TitleDetail&, const models::Season&) override { return 0; }
};

// Answers from plain fields. Changing one notifies nobody, so the lobby sees the new value only
// when something else makes it look again.
class StandInStreamer : public LobbyStreamer
{
public:
    StandInStreamer() : LobbyStreamer(nullptr) {}
    int starts = 0;
    bool isActive = false;
    bool isStarting = false;
    bool canPlay = false;
    std::optional<qint64> file;
    QCoro::Task<bool> maybeStart(models::TogetherSession) override
    {
        // Counts the question itself, also when the answer is no.
        ++starts;
        co_return isActive;
    }
    bool active(const models::TogetherSession&) const override { return isActive; }
    // A stream can be active and still unable to play. Keeping the two apart lets a test hold the
    // lobby in between.
    bool readyFor(const models::TogetherSession&) const override { return isActive && canPlay; }
    bool starting() const override { return isStarting; }
    std::optional<qint64> mediaFileId() const override { return file; }
};

// The page with its message host, as the screen gives them.
class FakeSnacks : public QObject
{
    Q_OBJECT
public:
    QStringList shown;
    Q_INVOKABLE void show(const QVariant& text, const QVariant&) { shown << text.toString(); }
};

// MEMBER exposes the host field under the property name snackHost, so it can be found without
// knowing this class. Both this class and FakeSnacks use Q_OBJECT in a source file, which is why
// the moc output is included at the end.
class FakePage : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QObject* snackHost MEMBER host)
public:
    QObject* host = nullptr;
};

// Without a file the list is present but empty, which makes a title that has nothing to download.
Json filmTitle(bool withFile = true)
{
    Json files = Json::array();
    if (withFile)
        files.push_back(Json{{"id", 11}, {"file_name", "heat.mkv"}, {"size", 1000}});
    return Json{{"id", 1}, {"kind", "movie"}, {"name", "Heat"}, {"files", files}};
}

// A completed job has all 1000 bytes, any other 400. Passing an episode turns the film's job into
// one for a show, in season 1.
DownloadJob jobOf(qint64 fileId, DownloadStatus status, std::optional<qint64> episode = {})
{
    DownloadJob j;
    j.id = QStringLiteral("job-%1").arg(fileId);
    j.file.mediaFileId = fileId;
    j.file.titleId = 1;
    j.file.size = 1000;
    j.bytesDone = status == DownloadStatus::completed ? 1000 : 400;
    if (episode) {
        j.file.kind = QStringLiteral("show");
        j.file.seasonNumber = 1;
        j.file.episodeId = episode;
    }
    j.status = status;
    return j;
}

// The user's own side of a session, just joined by default. Tests name only the fields that
// differ, and designated initialisers must keep the order state, ready, hasFile.
struct Me
{
    const char* state = "joined";
    bool ready = false;
    bool hasFile = false;
};

// Ana is joined, ready and has the file, so the outcome depends on the user's side alone. She is
// participant 0 and the user participant 1, which the tests that edit the JSON rely on. Tests that
// apply several sessions raise seq each time.
Json lobbySession(Me me, const char* status = "lobby", std::optional<qint64> episode = {},
                  qint64 seq = 1)
{
    Json mine = participantJson(kMe, me.state, false, "Sam");
    mine["ready"] = me.ready;
    mine["has_file"] = me.hasFile;
    Json ana = participantJson(kAna, "joined", false, "Ana");
    ana["ready"] = true;
    ana["has_file"] = true;
    // The user's state goes into the session as well as into the participant, so the two agree.
    Json j = sessionJson("s1", seq, me.state, status);
    j["participants"] = Json::array({ana, mine});
    if (episode) {
        j["episode_id"] = *episode;
        j["episode"] = {
            {"id", *episode}, {"season_number", 1}, {"episode_number", 2}, {"name", "Two"}};
    }
    return j;
}

// The session state as a test sets it, past the controller's own rules.
class ForcedTogether : public TogetherController
{
public:
    void force(TogetherState s) { setState(std::move(s)); }
};

// Wires a real lobby to the fakes above. The order of the members matters: the overrides in rig
// copy api, engine, actions and streamer, so these have to exist first. The lobby comes last and
// is therefore destroyed before the router, the page and the registry it was given. Each rig has
// its own temporary directory for the catalog, so nothing carries over between two rigs in one
// test.
struct LobbyRig
{
    QTemporaryDir dir;
    std::shared_ptr<LobbyApi> api = std::make_shared<LobbyApi>();
    std::shared_ptr<ListEngine> engine = std::make_shared<ListEngine>();
    std::shared_ptr<RecordingActions> actions = std::make_shared<RecordingActions>();
    std::shared_ptr<StandInStreamer> streamer = std::make_shared<StandInStreamer>();
    TogetherRig rig{{
        reg::overrideWith(togetherProvider, std::function<std::unique_ptr<TogetherController>()>(
                                                [] { return std::make_unique<ForcedTogether>(); })),
        reg::overrideValue(serviceApiProvider, std::shared_ptr<OmblaApi>(api)),
        reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>(engine)),
        reg::overrideValue(downloadActionsProvider, std::shared_ptr<DownloadActions>(actions)),
        reg::overrideValue(lobbyStreamerProvider, std::shared_ptr<LobbyStreamer>(streamer)),
        reg::overrideValue(featureFlagsProvider, FeatureFlags{}),
        reg::overrideWith(
            catalogProvider,
            std::function<std::shared_ptr<CatalogRepository>(reg::Ref&)>(
                [this](reg::Ref&) { return CatalogRepository::create(api, dir.path(), nullptr); })),
    }};
    RecordingRouter router;
    FakeSnacks snacks;
    FakePage page;
    LobbyController lobby;

    LobbyRig()
    {
        // Opened as the first page: nothing to go back to.
        router.poppable = false;
        api->titles[1] = filmTitle();
        page.host = &snacks;
        // The lobby gets its registry, router and page by hand, before anything can start it.
        lobby.setRegistry(rig.registry.get());
        lobby.setProperty("router", QVariant::fromValue<QObject*>(&router));
        lobby.setProperty("page", QVariant::fromValue<QObject*>(&page));
    }
    // Stops the lobby while everything it was given is still alive.
    ~LobbyRig() { lobby.stop(); }

    // The session is applied before the start, so the first build already sees it.
    void open(const Json& session)
    {
        apply(session);
        lobby.start();
        settle();
    }
    void apply(const Json& session)
    {
        rig.together().applySession(sessionOf(session));
        settle();
    }
    void jobs(std::vector<DownloadJob> list)
    {
        // The engine and the downloads state get the same jobs, so they cannot disagree. The copy
        // has to come before the move, which would leave nothing to copy.
        engine->list = list;
        rig.registry->holder(downloadsProvider).setJobs(std::move(list));
        settle();
    }
    // The registry's flush, the queued steps and the answers they wait for.
    void settle()
    {
        // One round is not enough: a step run by the clock can change the registry, and that needs
        // another flush before the next step can follow.
        for (int i = 0; i < 4; ++i) {
            rig.registry->flush();
            rig.clock->runDue();
        }
    }
    int ready() const { return api->count("ready"); }
    Json lastReady() const
    {
        // Searched from the newest call back, so the first match is the last report. Without any
        // report the result is a null Json.
        for (auto it = api->calls.rbegin(); it != api->calls.rend(); ++it)
            if (it->op == "ready")
                return it->args;
        return Json();
    }
};

TEST(LobbyAfterBuild, ReportsReadyOncePerKeyAndKeepsAManualUnready)
{
    LobbyRig t;
    t.open(lobbySession({}));
    ASSERT_EQ(t.ready(), 1) << "a newly joined user is marked ready at once";
    EXPECT_EQ(t.lastReady()["has_file"], false);
    EXPECT_EQ(t.lastReady()["ready"], true);
    // The server's answer, and any later rebuild, send nothing more.
    t.apply(lobbySession({.ready = true}, "lobby", {}, 2));
    // The user un-readies by hand: it stays.
    t.apply(lobbySession({.ready = false}, "lobby", {}, 3));
    // A copy still downloading does not count as having the file, so the key is unchanged and the
    // manual un-ready stands.
    t.jobs({jobOf(11, DownloadStatus::downloading)});
    EXPECT_EQ(t.ready(), 1);
    // The file arrives: has_file true is reported with ready true.
    t.jobs({jobOf(11, DownloadStatus::completed)});
    // The finished file changes the key, so one new report goes out, and it says ready again
    // although the last session said otherwise.
    ASSERT_EQ(t.ready(), 2);
    EXPECT_EQ(t.lastReady()["has_file"], true);
    EXPECT_EQ(t.lastReady()["ready"], true);
    // The parts are session, episode and file presence; a film has no episode, so the middle is
    // empty.
    EXPECT_EQ(*t.lobby.readyKey(), u"s1::true");
    // Already ready with the file: a new key alone sends nothing.
    t.apply(lobbySession({.ready = true, .hasFile = true}, "lobby", {}, 4));
    EXPECT_EQ(t.ready(), 2);
}

TEST(LobbyAfterBuild, DownloadsOncePerSessionAndEpisode)
{
    LobbyRig t;
    t.open(lobbySession({}));
    // Nobody pressed anything: opening the lobby queued the film's file.
    EXPECT_EQ(t.actions->queued, std::vector<qint64>{11});
    // Cancelled by the user: not started again for this session.
    t.jobs({jobOf(11, DownloadStatus::canceled)});
    t.apply(lobbySession({}, "lobby", {}, 2));
    EXPECT_EQ(t.actions->queued.size(), 1u);
    // This key has only session and episode. A canceled job changes neither, so it opens no new
    // occasion.
    EXPECT_EQ(*t.lobby.downloadKey(), u"s1:");

    // Another episode is another occasion.
    t.api->titles[2] = Json{
        {"id", 2},
        {"kind", "show"},
        {"name", "Lost"},
        {"seasons",
         Json::array(
             {Json{{"id", 9},
                   {"season_number", 1},
                   {"episodes", Json::array({Json{{"id", 502},
                                                  {"episode_number", 2},
                                                  {"file", {{"id", 52}, {"size", 10}}}}})}}})}};
    // Episode 502 belongs to title 2 and has file 52. The session has to name that title as well,
    // since the catalog looks the episode up there.
    Json episode = lobbySession({}, "lobby", 502, 3);
    episode["title_id"] = 2;
    t.apply(episode);
    EXPECT_EQ(t.actions->queued, (std::vector<qint64>{11, 52}));
}

TEST(LobbyAfterBuild, OnlyAJoinedParticipantDownloadsByItself)
{
    // Each state gets a fresh rig, so no key is left over from the one before.
    for (const char* state : {"invited", "declined", "left"}) {
        LobbyRig t;
        TogetherState s;
        s.session = sessionOf(lobbySession({.state = state}));
        // The cast holds because the rig's override makes togetherProvider create a
        // ForcedTogether.
        static_cast<ForcedTogether&>(t.rig.together()).force(s);
        t.lobby.start();
        t.settle();
        EXPECT_TRUE(t.actions->queued.empty()) << state;
        EXPECT_FALSE(t.lobby.downloadKey().has_value()) << state;
        EXPECT_EQ(t.ready(), 0) << state;
        // The download box's own button still starts it.
        (void)t.lobby.download();
        t.settle();
        EXPECT_EQ(t.actions->queued, std::vector<qint64>{11}) << state;
    }
}

TEST(LobbyAfterBuild, AStreamHoldsBackTheReportAndTheDownload)
{
    LobbyRig t;
    // Set before the lobby opens, so the very first build already finds the stream starting.
    t.streamer->isStarting = true;
    t.open(lobbySession({}));
    EXPECT_GE(t.streamer->starts, 1) << "asked at every build";
    EXPECT_TRUE(t.actions->queued.empty()) << "no download while the stream starts";
    // Starting is not streaming yet: the lobby's own report went out.
    EXPECT_EQ(t.ready(), 1);

    // The second rig has a stream that is already running, where the first was only starting.
    LobbyRig u;
    u.streamer->isActive = true;
    u.streamer->file = 11;
    u.open(lobbySession({}));
    EXPECT_EQ(u.ready(), 0) << "the streamer reports for itself";
    EXPECT_TRUE(u.actions->queued.empty());
    // Playing: the lobby waits until the stream can play where it joins.
    u.apply(lobbySession({}, "playing", {}, 2));
    // The stream is active, but canPlay is false, so the playing session must not open the player
    // yet.
    EXPECT_TRUE(u.router.calls.isEmpty());
    u.streamer->canPlay = true;
    u.apply(lobbySession({}, "playing", {}, 3));
    u.apply(lobbySession({}, "playing", {}, 4));
    // The file id in the route is the streamer's, as there is no finished copy. Two playing
    // sessions follow canPlay, and still only one call is made.
    EXPECT_EQ(u.router.calls, QStringList{QStringLiteral("replace /play/11?together=1")});
    EXPECT_TRUE(u.lobby.navigated());
}

TEST(LobbyAfterBuild, HandsOverToThePlayerOnce)
{
    LobbyRig t;
    // The finished copy is there before the lobby opens, so the first build needs neither a stream
    // nor a download.
    t.jobs({jobOf(11, DownloadStatus::completed)});
    t.open(lobbySession({.ready = true, .hasFile = true}));
    EXPECT_TRUE(t.router.calls.isEmpty()) << "still gathering";
    EXPECT_EQ(t.streamer->starts, 0) << "a finished copy streams nothing";
    t.apply(lobbySession({.ready = true, .hasFile = true}, "playing", {}, 2));
    // A paused session would also be a reason to open the player, but the hand-over has already
    // happened.
    t.apply(lobbySession({.ready = true, .hasFile = true}, "paused", {}, 3));
    EXPECT_EQ(t.router.calls, QStringList{QStringLiteral("replace /play/11?together=1")});
}

TEST(LobbyAfterBuild, NotAParticipant)
{
    LobbyRig t;
    Json s = lobbySession({}, "playing");
    // Keeps only Ana, so the user is in no seat of a session that is already playing.
    s["participants"] = Json::array({s["participants"][0]});
    t.jobs({jobOf(11, DownloadStatus::completed)});
    // The controller holds no such session itself; a lobby must still cope.
    TogetherState state;
    state.session = sessionOf(s);
    static_cast<ForcedTogether&>(t.rig.together()).force(state);
    t.lobby.start();
    t.settle();
    EXPECT_EQ(t.ready(), 0);
    EXPECT_TRUE(t.actions->queued.empty());
    EXPECT_EQ(t.streamer->starts, 0);
    EXPECT_EQ(t.router.calls, QStringList{QStringLiteral("replace /play/11?together=1")})
        << "the hand-over follows the status with a finished copy";
    // Ana is the only participant left and she is ready, which is enough for this line.
    EXPECT_EQ(t.lobby.statusLine(), u"Everyone's ready!");
}

TEST(LobbyAfterBuild, NothingRunsOnceTheLobbyCloses)
{
    LobbyRig t;
    t.apply(lobbySession({}));
    // No settle follows the start, so the lobby's step is queued but has not run.
    t.lobby.start();
    // Without a step waiting here, the empty results at the end would prove nothing.
    EXPECT_TRUE(t.lobby.afterBuildQueued());
    EXPECT_TRUE(t.rig.registry->contains(awayReporterProvider)) << "read when the lobby opens";
    t.lobby.stop();
    t.settle();
    EXPECT_EQ(t.ready(), 0);
    EXPECT_TRUE(t.actions->queued.empty());
}

TEST(LobbyActions, ToggleReadyIsOneAtATime)
{
    LobbyRig t;
    t.jobs({jobOf(11, DownloadStatus::completed)});
    t.open(lobbySession({.ready = true, .hasFile = true}));
    ASSERT_TRUE(t.lobby.hasCopy());
    // Queued after the lobby has opened. Opening sends no report, as the session already says
    // ready with the file, so this answer is kept for the tap: a 500 after 2000 ms of virtual
    // time.
    t.api->queue("ready", answerFailing(httpFailure(500), 2000));
    const int before = t.ready();
    (void)t.lobby.toggleReady();
    EXPECT_TRUE(t.lobby.busy());
    (void)t.lobby.toggleReady();
    // Half of the 2000 ms: the first request is still open when the calls are counted.
    t.rig.clock->advance(1000);
    EXPECT_EQ(t.ready(), before + 1) << "the second tap while in flight does nothing";
    // The toggle turns the session's ready true into false and still reports the file.
    EXPECT_EQ(t.lastReady()["ready"], false);
    EXPECT_EQ(t.lastReady()["has_file"], true);
    // 1000 and 1500 together pass the 2000 ms, so the failure arrives, the toggle is free again
    // and the message is shown once.
    t.rig.clock->advance(1500);
    t.settle();
    EXPECT_FALSE(t.lobby.busy());
    EXPECT_EQ(t.snacks.shown, QStringList{LobbyController::kReadyFailed});
}

TEST(LobbyActions, DownloadFailsOrHasNothingToDo)
{
    LobbyRig t;
    t.jobs({jobOf(11, DownloadStatus::downloading)});
    t.open(lobbySession({}));
    // Turned on only after opening, so the opening itself cannot cause the message.
    t.actions->fail = true;
    (void)t.lobby.download();
    t.settle();
    EXPECT_EQ(t.snacks.shown, QStringList{LobbyController::kDownloadFailed});

    LobbyRig u;
    // Replaces the film that the rig's constructor put in, before the lobby loads it.
    u.api->titles[1] = filmTitle(false);
    u.open(lobbySession({}));
    (void)u.lobby.download();
    u.settle();
    EXPECT_TRUE(u.actions->queued.empty()) << "a title without a file: nothing happens";
    EXPECT_TRUE(u.snacks.shown.isEmpty());
}

TEST(LobbyActions, LeaveClosesTheLobby)
{
    LobbyRig t;
    t.jobs({jobOf(11, DownloadStatus::completed)});
    t.open(lobbySession({.ready = true, .hasFile = true}));
    (void)t.lobby.leave();
    t.settle();
    EXPECT_EQ(t.api->count("leave"), 1);
    EXPECT_FALSE(t.lobby.hasSession());
    // This router cannot go back, so leaving goes to the start page. The second rig can, and pops
    // instead.
    EXPECT_EQ(t.router.calls, QStringList{QStringLiteral("go /")});
    EXPECT_EQ(t.lobby.emptyTitle(), u"No one is here yet");

    LobbyRig u;
    u.router.poppable = true;
    u.open(lobbySession({.ready = true, .hasFile = true}));
    EXPECT_TRUE(u.lobby.keyPressed(Qt::Key_Escape));
    // A key the lobby does not use is reported as not handled.
    EXPECT_FALSE(u.lobby.keyPressed(Qt::Key_Space));
    u.settle();
    EXPECT_EQ(u.router.calls, QStringList{QStringLiteral("pop")});
}

TEST(LobbyActions, AGoneSessionShowsTheNotice)
{
    LobbyRig t;
    // Queued before opening, because the automatic ready report is the call that has to meet the
    // 404.
    t.api->queue("ready", answerFailing(httpFailure(404)));
    t.open(lobbySession({}));
    EXPECT_FALSE(t.lobby.hasSession());
    // A different text from the one shown after leaving by choice.
    EXPECT_EQ(t.lobby.emptyTitle(), u"Session ended");
}

TEST(LobbySeats, TwoLinkedThenTheStrip)
{
    LobbyRig t;
    Json s = lobbySession({.ready = true, .hasFile = true});
    // Participant 0 is Ana. Someone who is only invited has a seat but no link to it.
    s["participants"][0]["state"] = "invited";
    t.jobs({jobOf(11, DownloadStatus::completed)});
    t.open(s);
    ASSERT_EQ(t.lobby.seats().size(), 2);
    // The session lists Ana first, so the seats are reordered and not taken as they come.
    EXPECT_EQ(t.lobby.seats()[0].toMap()[QStringLiteral("isMe")], true) << "me first";
    EXPECT_FALSE(t.lobby.linkActive());
    EXPECT_FALSE(t.lobby.useStrip());
    s["participants"][0]["state"] = "joined";
    // Joined without the file, which brings up the download text on her seat.
    s["participants"][0]["has_file"] = false;
    s["seq"] = 2;
    t.apply(s);
    EXPECT_TRUE(t.lobby.linkActive());
    EXPECT_EQ(t.lobby.seats()[1].toMap()[QStringLiteral("downloadText")].toString(),
              u"Downloading it\u2026");
    // Id 4 makes a third person. Two seats stand linked side by side, and the third is what
    // switches the view to the strip.
    Json third = participantJson(4, "joined", false, "Ben");
    s["participants"].push_back(third);
    s["seq"] = 3;
    t.apply(s);
    EXPECT_TRUE(t.lobby.useStrip());
    EXPECT_EQ(t.lobby.seats().size(), 3);
}

} // namespace
} // namespace ombla::test

#include "lobby_controller_test.moc"
