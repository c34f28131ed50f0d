// Couch watching on the virtual clock with a scripted now-playing source:
// only playing time counts, the minimum watched time, one write pair per
// seated profile with its own token, the couch session only with a job,
// the capability and outside a together seat, and the seats kept in step
// with who sits on the couch.

#include "account/auth_controller.h"
#include "api/api_exception.h"
#include "core/json_file.h"
#include "core/prefs_store.h"
#include "core/scheduler.h"
#include "core/token_store.h"
#include "downloads/download_engine.h"
#include "services/now_playing.h"
#include "services/together/together_controller.h"
#include "services/watch_store.h"
#include "state/paths_entries.h"
#include "support/async_test.h"
#include "support/list_engine.h"
#include "tv/profiles.h"
#include "tv/tv_api.h"
#include "tv/tv_couch.h"
#include "unit/app/auth_fixture.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace tv_couch_cases {

// Loopback on a closed port: whatever the services send there fails at once.
const QString kServer = QStringLiteral("http://127.0.0.1:9");

// Every call the recorder makes, with the token it was made with.
class CouchApi final : public TvApi
{
public:
    // The base gets no client and no usable token source; the four overrides below record their
    // arguments and do not call it.
    CouchApi()
        : TvApi(
              nullptr, [] { return QString(); }, QString())
    {}
    // The token slot carries what identifies the call: the profile's token for history and state,
    // a fixed tok-u1 for the couch report, and the session id for seats.
    struct Call
    {
        QString op, token;
        Json body;
    };
    std::vector<Call> calls;
    QSet<QString> failing; // ops or tokens that fail
    std::optional<models::TogetherSession> seatsAnswer;

    // Callers record the call first and check afterwards, so a failed attempt still shows up in
    // calls. One set serves both uses: "seats" fails an operation for everybody, "tok-u2" fails
    // every write made for one profile.
    void check(const QString& op, const QString& token)
    {
        if (failing.contains(op) || failing.contains(token))
            throw ApiException(500, QStringLiteral("x"), QStringLiteral("boom"));
    }
    QCoro::Task<void> postCouch(Json report) override
    {
        // This method is given no token. The name written here is that of the signed-in account,
        // which the kit adopts as tok-u1.
        calls.push_back({QStringLiteral("couch"), QStringLiteral("tok-u1"), report});
        check(QStringLiteral("couch"), {});
        co_return;
    }
    QCoro::Task<void> postWatchHistoryAs(QString token, Json entry) override
    {
        calls.push_back({QStringLiteral("history"), token, entry});
        check(QStringLiteral("history"), token);
        co_return;
    }
    QCoro::Task<void> putWatchStateAs(QString token, qint64 id, double positionS, double durationS,
                                      bool completed) override
    {
        calls.push_back({QStringLiteral("state"), token,
                         Json{{"id", id},
                              {"position_s", positionS},
                              {"duration_s", durationS},
                              {"completed", completed}}});
        check(QStringLiteral("state"), token);
        co_return;
    }
    QCoro::Task<models::TogetherSession> setCouch(QString sessionId, QList<qint64> ids) override
    {
        // Starting from an explicit array makes an empty list of ids compare equal to [] and not
        // to null, which the test for clearing the seat needs.
        Json list = Json::array();
        for (qint64 id : ids)
            list.push_back(id);
        calls.push_back({QStringLiteral("seats"), sessionId, list});
        check(QStringLiteral("seats"), {});
        co_return seatsAnswer.value_or(models::TogetherSession{});
    }
    // Gives the calls as "op token" in the order made, so a single comparison covers who was
    // written, what was written and the sequence.
    QStringList ops() const
    {
        QStringList out;
        for (const auto& c : calls)
            out << c.op + QLatin1Char(' ') + c.token;
        return out;
    }
};

// A together state the test sets by hand.
class HeldTogether final : public TogetherController
{
public:
    // The real controller's build is replaced by an empty state, and changes come from put alone.
    TogetherState build(reg::Ref&) override { return {}; }
    void put(TogetherState s) { setState(std::move(s)); }
};

Json profileEntry(qint64 id, const char* name)
{
    // The key is "u" plus the id, the same key under which the kit saves secrets and by which
    // tests seat people. Id 1 is the primary profile.
    return Json{{"key", "u" + std::to_string(id)},
                {"server", kServer.toStdString()},
                {"user", {{"id", id}, {"username", name}, {"display_name", name}}},
                {"device_uid", "dev"},
                {"primary", id == 1}};
}

Json person(qint64 id)
{
    return Json{{"id", id}, {"display_name", "P" + std::to_string(id)}};
}

// A session in which olive (u1) has joined, with olive's seat holding the
// given people; each one newer than the last.
models::TogetherSession session(const char* id, std::vector<qint64> seated = {},
                                const char* mine = "joined")
{
    // The counter is static and so keeps rising across kits and tests; no two sessions made here
    // share a seq.
    static qint64 seq = 0;
    Json people = Json::array();
    for (qint64 p : seated)
        people.push_back(person(p));
    Json couches = Json::array();
    // With nobody seated the couches list stays empty, rather than holding a couch without people.
    if (!seated.empty())
        couches.push_back(Json{{"lead_id", 1}, {"name", "Den"}, {"people", people}});
    // User 1 takes the state given in mine, while the host, user 9, has joined in every session.
    return models::TogetherSession::fromJson(
        Json{{"id", id},
             {"status", "playing"},
             {"seq", ++seq},
             {"host", person(9)},
             {"participants", Json::array({Json{{"user", person(1)}, {"state", mine}},
                                           Json{{"user", person(9)}, {"state", "joined"}}})},
             {"couches", couches}});
}

// Olive (u1, signed in), ada (u2), sam (u3), kim (u4, no token saved); file
// 12 is episode 77 of title 5 and downloaded.
struct CouchKit
{
    explicit CouchKit(std::vector<std::string> caps = {"profiles.v1", "couch_seats.v1"},
                      bool withJob = true)
    {
        // The prefs and the profiles file are written before the registry exists, so the providers
        // find them on their first read.
        const AppPaths paths(dir.path());
        PrefsStore store(paths.prefsFile());
        AppPrefs prefs = store.load();
        prefs.serverUrl = kServer;
        store.save(prefs);
        JsonFile::writeSync(
            paths.profilesFile(),
            Json{{"profiles", Json::array({profileEntry(1, "olive"), profileEntry(2, "ada"),
                                           profileEntry(3, "sam"), profileEntry(4, "kim")})}});
        // The secret's name is made from key and server, so the server must be the one in the
        // profile entries. Leaving out u4 gives a seated profile that cannot be written for.
        for (const char* key : {"u2", "u3"})
            run(secrets->write(profileAccountName(QString::fromLatin1(key), kServer),
                               QStringLiteral("tok-") + QString::fromLatin1(key)));
        if (withJob) {
            // The job links file 12 to its title and episode, which the couch report needs. Other
            // files, such as 13, have no job and therefore no report.
            DownloadJob j;
            j.id = QStringLiteral("job-12");
            j.file.mediaFileId = 12;
            j.file.titleId = 5;
            j.file.episodeId = 77;
            j.file.kind = QStringLiteral("show");
            j.status = DownloadStatus::completed;
            engine->list.push_back(j);
        }
        // The real providers stay in place except for these, so the recorder runs against the
        // actual profile, now-playing and watch state holders while secrets, API, engine and
        // together state are in the test's hands.
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, paths),
            reg::overrideValue(tokenStoreProvider,
                               std::shared_ptr<TokenStore>(std::make_shared<MemoryTokenStore>())),
            reg::overrideValue(profileSecretsProvider, std::shared_ptr<ProfileSecrets>(secrets)),
            reg::overrideValue(tvApiProvider, std::shared_ptr<TvApi>(api)),
            reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>(engine)),
            reg::overrideWith(togetherProvider,
                              std::function<std::unique_ptr<TogetherController>()>(
                                  [] { return std::make_unique<HeldTogether>(); })),
        });
        Json user = userJson(1, "olive");
        user["capabilities"] = Json::array();
        for (const auto& c : caps)
            user["capabilities"].push_back(c);
        // The account and its capabilities are adopted before the profiles and the recorder are
        // read, so both start out signed in as u1.
        run(registry->holder(authProvider).adopt(QStringLiteral("tok-u1"), user));
        registry->read(profilesProvider);
        couch = registry->read(tvCouchProvider);
        couch->start();
        settle();
    }
    // Stopping in the destructor's body means the recorder ends while the registry, API and clock
    // it works with are all still alive.
    ~CouchKit() { couch->stop(); }

    // Handling an event may make a timer due and the other way round, so the two alternate. The
    // clock does not advance here, which keeps the watched times in the tests exact; work that
    // chains further than five rounds would be left over.
    void settle()
    {
        for (int i = 0; i < 5; ++i) {
            QCoreApplication::processEvents();
            clock->runDue();
        }
    }
    // Replaces the whole couch, so an empty list clears it. Olive is not named in it: she is the
    // signed-in account and is added by the recorder to the report.
    void seat(QStringList keys)
    {
        registry->holder(profilesProvider).setCouch(keys);
        settle();
    }
    // Calling this again with the same file changes the position or the pause within one viewing;
    // another file number ends that viewing and begins the next. The duration is fixed at 1800 s.
    void plays(qint64 file, double positionS, bool paused = false)
    {
        registry->holder(nowPlayingProvider).set(NowPlaying{file, positionS, 1800, paused});
        settle();
    }
    void ends()
    {
        registry->holder(nowPlayingProvider).set(std::nullopt);
        settle();
    }
    void together(std::optional<models::TogetherSession> s)
    {
        TogetherState t;
        t.session = std::move(s);
        // The cast holds because the registry's override creates a HeldTogether for this provider.
        static_cast<HeldTogether&>(registry->holder(togetherProvider)).put(t);
        settle();
    }
    // Keeps the order of the calls, so with u2 seated first, index 0 of "history" is ada's entry
    // and index 1 is sam's.
    std::vector<CouchApi::Call> of(const char* op) const
    {
        std::vector<CouchApi::Call> out;
        for (const auto& c : api->calls)
            if (c.op == QLatin1String(op))
                out.push_back(c);
        return out;
    }

    // Declared first and so destroyed last. In the other direction the recorder goes first and
    // then the registry, before the objects they use.
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    std::shared_ptr<MemoryProfileSecrets> secrets = std::make_shared<MemoryProfileSecrets>();
    std::shared_ptr<CouchApi> api = std::make_shared<CouchApi>();
    std::shared_ptr<ListEngine> engine = std::make_shared<ListEngine>();
    std::unique_ptr<reg::Registry> registry;
    std::shared_ptr<TvCouch> couch;
};

TEST(TvCouch, AViewingIsWrittenForEachSeatedProfileOnceItLastedAMinute)
{
    {
        CouchKit kit;
        kit.seat({"u2", "u3"});
        kit.plays(12, 100);
        // One second short of the minimum. The next case runs for exactly 60 s and is written, so
        // the limit itself counts as long enough.
        kit.clock->advance(59'000);
        kit.ends();
        EXPECT_TRUE(kit.api->calls.empty()) << "59 s write nothing";
    }
    {
        CouchKit kit;
        kit.seat({"u2", "u3"});
        kit.plays(12, 100);
        kit.clock->advance(60'000);
        // The saved position has to be there when the viewing ends. It also brings about the state
        // writes: in the tests without a saved position each profile gets a history entry alone.
        kit.registry->holder(watchStoreProvider).savePosition(12, 160, 1800);
        kit.ends();
        // Each seated profile gets its state and then its history before the next one's turn, and
        // the report comes last. Nothing is written for u1 separately; she appears just among the
        // report's user_ids.
        EXPECT_EQ(kit.api->ops(), (QStringList{"state tok-u2", "history tok-u2", "state tok-u3",
                                               "history tok-u3", "couch tok-u1"}));
        const Json history = kit.of("history")[0].body;
        EXPECT_EQ(history["media_file_id"], 12);
        EXPECT_EQ(history["from_s"], 100.0);
        EXPECT_EQ(history["to_s"], 160.0) << "the local watch state's position";
        // The virtual clock's calendar starts at this moment, so the end lies exactly one minute
        // of advanced time later.
        EXPECT_EQ(history["started_at"], "2026-01-01T00:00:00.000Z");
        EXPECT_EQ(history["ended_at"], "2026-01-01T00:01:00.000Z");
        EXPECT_EQ(kit.of("state")[1].body["position_s"], 160.0);
        const Json report = kit.of("couch")[0].body;
        EXPECT_EQ(report["user_ids"], Json::array({1, 2, 3}));
        EXPECT_EQ(report["title_id"], 5);
        EXPECT_EQ(report["episode_id"], 77);
        EXPECT_EQ(report["watched_s"], 60.0);
        EXPECT_EQ(report["client_id"].get<std::string>().size(), 36u);
    }
    {
        // Watching alone writes nothing.
        CouchKit kit;
        kit.plays(12, 0);
        kit.clock->advance(120'000);
        kit.ends();
        EXPECT_TRUE(kit.api->calls.empty());
    }
}

TEST(TvCouch, PausesDoNotCountAndTheNextFileIsANewViewing)
{
    CouchKit kit;
    kit.seat({"u2"});
    kit.plays(12, 0);
    kit.clock->advance(600'000);
    kit.plays(12, 600, true);
    kit.clock->advance(600'000);
    // Resuming the same file continues the viewing. Its start position stays 0, so the end is
    // worked out as 0 plus 600 and 600 watched seconds, with the paused stretch left out.
    kit.plays(12, 600);
    kit.clock->advance(600'000);
    // No call to ends is needed: the change of file closes and writes the old viewing, and the new
    // one starts at its own position of 5.
    kit.plays(13, 5); // the next episode
    ASSERT_EQ(kit.of("couch").size(), 1u);
    EXPECT_EQ(kit.of("couch")[0].body["watched_s"], 1200.0) << "ten paused minutes of thirty";
    EXPECT_EQ(kit.of("history")[0].body["to_s"], 1200.0) << "start plus watched without a state";
    ASSERT_TRUE(kit.couch->current());
    EXPECT_EQ(kit.couch->current()->mediaFileId, 13);
    EXPECT_EQ(kit.couch->current()->startPositionS, 5);
    kit.clock->advance(90'000);
    // Stopping also closes a running viewing, and 90 s are above the minimum. The writes are
    // asynchronous, hence the settle that follows.
    kit.couch->stop();
    kit.settle();
    EXPECT_EQ(kit.of("history").size(), 2u);
    EXPECT_EQ(kit.of("couch").size(), 1u) << "file 13 has no download job";
}

TEST(TvCouch, WhoGetsWrittenAndWhenTheCouchSessionIsReported)
{
    struct Case
    {
        const char* name;
        std::vector<std::string> caps;
        QStringList failing;
        bool seatedTogether;
        QStringList ops;
    };
    // Losing profiles.v1 or sitting in a together seat drops just the couch report, while the
    // history entries remain. The row with a failing token expects the same list as the first,
    // because the attempt is recorded before it throws and must not hold up sam's write or the
    // report.
    const Case cases[] = {
        {"kim has no token",
         {"profiles.v1"},
         {},
         false,
         {"history tok-u2", "history tok-u3", "couch tok-u1"}},
        {"without profiles.v1", {}, {}, false, {"history tok-u2", "history tok-u3"}},
        {"ada's write fails",
         {"profiles.v1"},
         {"tok-u2"},
         false,
         {"history tok-u2", "history tok-u3", "couch tok-u1"}},
        {"seated together", {"profiles.v1"}, {}, true, {"history tok-u2", "history tok-u3"}},
    };
    for (const Case& c : cases) {
        CouchKit kit(c.caps);
        for (const auto& f : c.failing)
            kit.api->failing.insert(f);
        // Kim sits between the other two, so the expected lists also show that a profile without a
        // token is passed over and does not end the loop.
        kit.seat({"u2", "u4", "u3"});
        // The case's capabilities leave out couch_seats.v1, so although this session's seat
        // differs from the couch, no seats call is expected among the ops.
        if (c.seatedTogether)
            kit.together(session("s-1", {1, 2}));
        kit.plays(12, 0);
        kit.clock->advance(61'000);
        kit.ends();
        EXPECT_EQ(kit.api->ops(), c.ops) << c.name;
    }
}

TEST(TvCouch, SeatsFollowTheCouchInAJoinedSession)
{
    CouchKit kit;
    kit.together(session("s-1"));
    EXPECT_TRUE(kit.of("seats").empty()) << "nobody on the couch, nobody seated";
    // The answer is prepared before seating ada, since the request goes out while seat settles.
    kit.api->seatsAnswer = session("s-1", {1, 2});
    kit.seat({"u2"});
    ASSERT_EQ(kit.of("seats").size(), 1u);
    EXPECT_EQ(kit.of("seats")[0].token, "s-1");
    // Olive leads the couch and is not sent; the list names the other people on it.
    EXPECT_EQ(kit.of("seats")[0].body, Json::array({2}));
    // The same change again (the answer not applied yet) is sent once.
    kit.together(session("s-1"));
    EXPECT_EQ(kit.of("seats").size(), 1u);
    // Removing ada empties the seat; a failure is sent again next time.
    kit.together(session("s-1", {1, 2}));
    kit.api->failing.insert(QStringLiteral("seats"));
    kit.seat({});
    EXPECT_EQ(kit.of("seats").size(), 2u);
    EXPECT_EQ(kit.of("seats")[1].body, Json::array());
    kit.api->failing.clear();
    kit.api->seatsAnswer = session("s-1");
    // The session still shows ada seated while the couch is empty. Unlike the repeated change
    // earlier, which had succeeded, this one failed and so must go out again.
    kit.together(session("s-1", {1, 2}));
    ASSERT_EQ(kit.of("seats").size(), 3u);
    EXPECT_EQ(kit.of("seats")[2].body, Json::array());
    // Not joined, or an ended session: nothing is sent.
    kit.together(session("s-2", {}, "invited"));
    // Ada's place is taken by sam, a change that would be sent in a joined session; olive is
    // merely invited to s-2, so the count stays at 3.
    kit.seat({"u3"});
    EXPECT_EQ(kit.of("seats").size(), 3u);
}

} // namespace tv_couch_cases
} // namespace ombla::test
