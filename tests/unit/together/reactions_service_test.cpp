// The reactions service on the virtual clock: the outbox's order, retries
// and refusals, the account each entry belongs to, clearing and summing,
// the cache of downloaded titles and what refreshes it.

#include "account/service_inputs.h"
#include "api/api_exception.h"
#include "api/ombla_api.h"
#include "core/json_file.h"
#include "core/scheduler.h"
#include "services/live_channel.h"
#include "services/server_caps.h"
#include "services/together/reactions_service.h"
#include "state/app_entries.h"
#include "state/paths_entries.h"

#include "support/async_test.h"
#include "support/list_engine.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <deque>

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// A server in memory. postReaction and reactions note the request and settle its outcome at the
// moment of the call, then pass both by value to a static coroutine that answers 10 ms later.
// Changing online or statuses in between therefore affects later requests, not the one already
// under way.
class ReactionsApi final : public HttpOmblaApi
{
public:
    ReactionsApi() : HttpOmblaApi(nullptr) {}
    bool online = true;
    // Statuses for the next posts (0: accepted); afterwards accepted.
    std::deque<int> statuses;
    std::vector<std::string> posted; // emoji of every post that reached the server
    std::vector<std::string> tried;  // emoji of every post
    std::vector<Json> bodies;
    int summaries = 0;
    std::vector<std::optional<qint64>> cleared;
    Json summaryAnswer = Json::object();

    QCoro::Task<models::Reaction> postReaction(QString emoji, std::optional<qint64> episodeId,
                                               std::optional<QString> sessionId, qint64 titleId,
                                               double positionS) override
    {
        // Noted before the outcome is known, so tried also holds posts that fail offline or are
        // refused.
        tried.push_back(emoji.toStdString());
        Json body{{"title_id", titleId}, {"position_s", positionS}, {"emoji", emoji.toStdString()}};
        if (episodeId)
            body["episode_id"] = *episodeId;
        if (sessionId)
            body["session_id"] = sessionId->toStdString();
        // 0 is accepted, -1 is offline and a positive value is the HTTP status of a refusal. An
        // offline post takes nothing from statuses, so the queued values wait for the next posts
        // made online.
        int status = 0;
        if (!online)
            status = -1;
        else if (!statuses.empty()) {
            status = statuses.front();
            statuses.pop_front();
        }
        // Accepted posts only: one that gets a 503 appears in tried but not in posted or bodies.
        if (status == 0) {
            posted.push_back(emoji.toStdString());
            bodies.push_back(body);
        }
        return _answer(status);
    }
    // The delay keeps a post under way for 10 ms, as a real request would be. An exception without
    // a status means the server was not reached, one with a status means it refused, and the
    // service treats the two cases differently.
    static QCoro::Task<models::Reaction> _answer(int status)
    {
        co_await ombla::sleep(10);
        if (status < 0)
            throw ApiException(std::nullopt, QString(), QStringLiteral("offline"));
        if (status > 0)
            throw ApiException(status, QString(), QStringLiteral("no"));
        co_return models::Reaction{};
    }
    QCoro::Task<Json> reactionSummary(std::optional<qint64>) override
    {
        ++summaries;
        return _json(summaryAnswer);
    }
    QCoro::Task<qint64> clearMyReactions(std::optional<qint64> titleId) override
    {
        cleared.push_back(titleId);
        return _count(4);
    }
    static QCoro::Task<Json> _json(Json j) { co_return j; }
    static QCoro::Task<qint64> _count(qint64 n) { co_return n; }

    // GET /api/reactions: every request as "title/episode/from", with "-"
    // for what was not sent; titles in failing answer 503.
    std::vector<std::string> asked;
    QSet<qint64> failing;
    std::map<qint64, Json> answers; // by title; else {"items": []}
    QCoro::Task<Json> reactions(qint64 titleId, std::optional<qint64> episodeId,
                                std::optional<QString> from) override
    {
        asked.push_back(QStringLiteral("%1/%2/%3")
                            .arg(titleId)
                            .arg(episodeId ? QString::number(*episodeId) : QStringLiteral("-"))
                            .arg(from.value_or(QStringLiteral("-")))
                            .toStdString());
        // Offline goes before failing, and the request stays in asked in both cases, so a test can
        // tell "asked and failed" from "never asked".
        const int status = !online ? -1 : failing.contains(titleId) ? 503 : 0;
        const auto it = answers.find(titleId);
        return _reactionsAnswer(status, it == answers.end() ? Json{{"items", Json::array()}}
                                                            : it->second);
    }
    static QCoro::Task<Json> _reactionsAnswer(int status, Json answer)
    {
        co_await ombla::sleep(10);
        if (status < 0)
            throw ApiException(std::nullopt, QString(), QStringLiteral("offline"));
        if (status > 0)
            throw ApiException(status, QString(), QStringLiteral("no"));
        co_return answer;
    }
    std::vector<std::pair<qint64, bool>> hidden;
    QCoro::Task<void> setReactionsHidden(qint64 titleId, bool hide) override
    {
        hidden.emplace_back(titleId, hide);
        co_return;
    }
};

// A holder whose value the test controls. initial counts only if it is set before build runs;
// after that set publishes the new value to whoever watches.
template <typename T> class ReactionsValue : public reg::StateHolder<T>
{
public:
    T build(reg::Ref&) override { return initial; }
    void set(T v) { this->setState(std::move(v)); }
    T initial{};
};
using ReactionsToken = ReactionsValue<std::optional<QString>>;
using ReactionsCaps = ReactionsValue<QSet<QString>>;
using ReactionsPrivacy = ReactionsValue<PrivacySettings>;
// The overrides in Rig::open watch these four, so a test signs out or changes capabilities by
// setting a holder. registry->flush() then brings the change to the service without waiting for
// the clock.
const reg::StateProvider<ReactionsToken> tokenState("testReactionsToken");
const reg::StateProvider<ReactionsPrivacy> privacyState("testReactionsPrivacy");
const reg::StateProvider<ReactionsToken> accountState("testReactionsAccount");
const reg::StateProvider<ReactionsCaps> capsState("testReactionsCaps");

// Everything one run of the service needs. Members are destroyed in reverse order, so the registry
// goes first, and the service in it can still use the channel, engine, api, folder and clock while
// it is disposed.
struct Rig
{
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    std::shared_ptr<ReactionsApi> api = std::make_shared<ReactionsApi>();
    std::shared_ptr<test::ListEngine> engine = std::make_shared<test::ListEngine>();
    // Never started: the test publishes its events.
    std::shared_ptr<LiveChannel> channel = std::make_shared<LiveChannel>(
        []() -> QCoro::Task<std::shared_ptr<LiveStream>> { co_return std::shared_ptr<LiveStream>(); });
    std::unique_ptr<reg::Registry> registry;

    explicit Rig(const char* account = "http://a#1", bool signedIn = true)
    {
        open(account, signedIn);
    }
    // Starts the app anew on the same folder, server and engine. Called a second time it acts as a
    // restart, possibly under another account: what was in memory is gone and what is on disk
    // remains. Capabilities and privacy settings are back at their defaults too.
    void open(const char* account, bool signedIn)
    {
        // The old service has to be gone before the next one is made, since both use the same
        // outbox file.
        registry.reset();
        std::vector<reg::Override> o{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(accountPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(serviceApiProvider, std::shared_ptr<OmblaApi>(api)),
            reg::overrideWith(serviceTokenProvider,
                              std::function<std::optional<QString>(reg::Ref&)>(
                                  [](reg::Ref& r) { return r.watch(tokenState); })),
            reg::overrideWith(reactionsAccountProvider,
                              std::function<std::optional<QString>(reg::Ref&)>(
                                  [](reg::Ref& r) { return r.watch(accountState); })),
            reg::overrideWith(serverCapsProvider,
                              std::function<QSet<QString>(reg::Ref&)>(
                                  [](reg::Ref& r) { return r.watch(capsState); })),
            reg::overrideWith(privacySettingsProvider,
                              std::function<PrivacySettings(reg::Ref&)>(
                                  [](reg::Ref& r) { return r.watch(privacyState); })),
            reg::overrideValue(engineProvider, std::shared_ptr<DownloadEngine>(engine)),
            reg::overrideValue(liveChannelProvider, channel),
        };
        // Gives a holder its value before it is built, so the service sees the account and token
        // from its first read and not as a later change.
        auto preset = [](std::optional<QString> v) {
            return std::function<std::unique_ptr<ReactionsToken>()>([v] {
                auto h = std::make_unique<ReactionsToken>();
                h->initial = v;
                return h;
            });
        };
        o.push_back(reg::overrideWith(
            tokenState, preset(signedIn ? std::optional<QString>("t") : std::nullopt)));
        o.push_back(reg::overrideWith(
            accountState, preset(account ? std::optional<QString>(account) : std::nullopt)));
        registry = std::make_unique<reg::Registry>(std::move(o));
    }
    ReactionsService& service() { return *registry->read(reactionsServiceProvider); }
    // Sends one reaction and waits 15 ms, enough for the 10 ms answer but far less than the 200 ms
    // until a flush. Several calls in a row, at 45 ms for three, can thus fill the outbox before
    // it is first flushed.
    void react(const char* emoji, qint64 titleId = 12)
    {
        auto t = service().react(emoji, std::nullopt, std::nullopt, titleId, 61.5);
        clock->advance(15); // the direct post's answer
    }
    QString file() const { return dir.filePath("reactions-outbox.json"); }
    QString cacheDir() const
    {
        return QDir(AppPaths(dir.path()).catalogCacheDir()).filePath("reactions");
    }
    // Sorted by name as text, so "12_345.json" comes before "7_0.json" in the expected lists.
    QStringList cached() const { return QDir(cacheDir()).entryList(QDir::Files, QDir::Name); }
    // Ids follow the length of the list, so the same title and episode added twice are two
    // separate jobs.
    void download(qint64 titleId, std::optional<qint64> episodeId,
                  DownloadStatus status = DownloadStatus::completed)
    {
        DownloadJob job;
        job.id = QString::number(engine->list.size() + 1);
        job.file.titleId = titleId;
        job.file.episodeId = episodeId;
        job.status = status;
        engine->list.push_back(job);
    }
    void live(const char* type, Json data)
    {
        LiveEvent e;
        e.type = QString::fromLatin1(type);
        e.data = std::move(data);
        channel->events().add(e);
    }
    // Reads the outbox from disk, not from the service, in the order in which it is stored. An
    // absent file and an empty list both give no emoji, so comparing with Strings{} accepts
    // either.
    std::vector<std::string> fileEmoji() const
    {
        std::vector<std::string> out;
        const auto saved = JsonFile::readSync(file());
        if (saved && saved->is_array())
            for (const Json& e : *saved)
                out.push_back(e.at("payload").at("emoji").get<std::string>());
        return out;
    }
};

using Strings = std::vector<std::string>;

TEST(ReactionsService, AnEmptyOutboxPostsAtOnceAndWritesNothing)
{
    Rig rig;
    auto t = rig.service().react("🔥", 7, QString("s1"), 12, 61.5);
    rig.clock->advance(15);
    EXPECT_EQ(rig.api->posted, Strings{"🔥"});
    EXPECT_EQ(
        rig.api->bodies[0],
        Json::parse(
            R"({"title_id":12,"position_s":61.5,"emoji":"🔥","episode_id":7,"session_id":"s1"})"));
    // A post accepted directly never passes through the outbox, so no file is made.
    EXPECT_FALSE(QFile::exists(rig.file()));
}

TEST(ReactionsService, OfflineReactionsQueueInOrderAndA503KeepsTheRestFor30s)
{
    Rig rig;
    rig.api->online = false;
    for (const char* e : {"1", "2", "3"})
        rig.react(e);
    EXPECT_EQ(rig.fileEmoji(), (Strings{"1", "2", "3"}));
    EXPECT_EQ(rig.api->tried, Strings{"1"}) << "only the first tried directly; the others queue";
    rig.clock->advance(1'000); // the flush 200 ms after the last one fails offline
    EXPECT_EQ(rig.api->tried.size(), 2u);
    rig.api->online = true;
    // "1" is accepted and "2" gets the 503. That ends the flush, so "3" is not tried and the order
    // is kept.
    rig.api->statuses = {0, 503};
    rig.clock->advance(30'100); // its retry: the first goes, the second is refused for now
    EXPECT_EQ(rig.api->posted, Strings{"1"});
    EXPECT_EQ(rig.fileEmoji(), (Strings{"2", "3"}));
    const auto tries = rig.api->tried.size();
    // The 503 came at about 30 260 ms, and the clock now stands at 31 145. This step goes to 60
    // 145, just short of 30 s after the refusal, and the next 200 ms go past it.
    rig.clock->advance(29'000);
    EXPECT_EQ(rig.api->tried.size(), tries) << "no try before 30 s";
    rig.clock->advance(200);
    EXPECT_EQ(rig.api->posted, (Strings{"1", "2", "3"}));
    EXPECT_EQ(rig.fileEmoji(), Strings{});
}

TEST(ReactionsService, RefusalsAreDroppedWithoutBlockingAndEntriesSurviveARestart)
{
    Rig rig;
    rig.api->online = false;
    for (const char* e : {"a", "b", "c"})
        rig.react(e);
    // A restart: the next run loads what this one left.
    rig.open("http://a#1", true);
    // Asking for the service is enough to load the file; nothing is sent before start().
    EXPECT_EQ(rig.service().outbox().size(), 3u);
    rig.api->online = true;
    // "a" gets the 400 and "b" the 403. Both count as final and leave the outbox, unlike a 429 or
    // 503, which keeps the entry. With statuses used up, "c" is accepted.
    rig.api->statuses = {400, 403};
    rig.service().start(); // flushes at start
    rig.clock->advance(100);
    EXPECT_EQ(rig.api->posted, Strings{"c"});
    EXPECT_EQ(rig.fileEmoji(), Strings{});
}

TEST(ReactionsService, AReactionBehindAWaitingOneIsQueuedNotPosted)
{
    Rig rig;
    // One refusal only: a direct try of "b" would be accepted and would overtake "a". That tried
    // holds just "a" shows that "b" went straight to the outbox.
    rig.api->statuses = {429};
    rig.react("a"); // rate limited: queued
    rig.react("b"); // reachable, but "a" waits: queued behind it
    EXPECT_EQ(rig.api->tried, Strings{"a"});
    EXPECT_EQ(rig.fileEmoji(), (Strings{"a", "b"}));
    // Long enough for the flush after 200 ms and two posts of 10 ms each.
    rig.clock->advance(300);
    EXPECT_EQ(rig.api->posted, (Strings{"a", "b"}));
}

TEST(ReactionsService, EntriesGoOnlyWithTheirOwnAccount)
{
    Rig rig("http://a#1");
    rig.api->online = false;
    rig.react("a1");
    // An entry from before accounts were noted goes with whoever signs in.
    {
        auto saved = *JsonFile::readSync(rig.file());
        Json old = saved[0];
        // An entry with no account belongs to nobody in particular. It is put in front of "a1", so
        // the file holds one entry that may go with the next user and one that may not.
        old["payload"].erase("account");
        old["payload"]["emoji"] = "old";
        saved.insert(saved.begin(), old);
        JsonFile::writeSync(rig.file(), saved);
    }
    rig.open("http://a#2", true); // another user of the same server
    rig.api->online = true;
    rig.service().start();
    rig.clock->advance(300);
    // "a1" is passed over and kept, neither sent under the wrong account nor dropped.
    EXPECT_EQ(rig.api->posted, Strings{"old"});
    EXPECT_EQ(rig.fileEmoji(), Strings{"a1"}) << "the first account's entry waits for it";
    // The file still holds "a1", yet "b1" is posted directly: only waiting entries that may go
    // with the current account make a new reaction queue.
    rig.react("b1");
    EXPECT_EQ(rig.api->posted, (Strings{"old", "b1"}))
        << "another account's entry does not hold this account's reactions back";

    rig.open("http://a#1", true);
    rig.service().start();
    rig.clock->advance(300);
    EXPECT_EQ(rig.api->posted, (Strings{"old", "b1", "a1"}));
    EXPECT_EQ(rig.fileEmoji(), Strings{});
}

TEST(ReactionsService, SignedOutNothingIsSent)
{
    Rig rig("http://a#1", false);
    rig.api->online = false;
    rig.react("x");
    rig.api->online = true;
    rig.service().start();
    // Long enough for a flush and for 30 s retries, so a timer that ignored the missing token
    // would show up here.
    rig.clock->advance(60'000);
    EXPECT_TRUE(rig.api->posted.empty());
    // The service is not started again; the change of token alone has to set off the flush.
    rig.registry->holder(tokenState).set(QString("t"));
    rig.registry->flush();
    rig.clock->advance(300);
    EXPECT_EQ(rig.api->posted, Strings{"x"}) << "signing in sends what waited";
}

// Makes a cache file together with its folders. ASSERT_TRUE needs a function returning void and
// leaves only this helper, not the test that calls it.
void touch(const QString& path)
{
    QDir().mkpath(QFileInfo(path).absolutePath());
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("[]");
}

TEST(ReactionsService, ClearMineDropsExactlyItsTitlesCacheAndBumpsTheEpoch)
{
    struct Case
    {
        const char* name;
        std::optional<qint64> title;
        std::vector<const char*> left;
    } cases[] = {
        {"title 12", 12, {"123_0.json", "5_0.json"}},
        {"all titles", std::nullopt, {}},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.registry->holder(capsState).set({"reactions.clear"});
        const QString dir = QDir(AppPaths(rig.dir.path()).catalogCacheDir()).filePath("reactions");
        // Names are title_episode, with 0 for no episode. 123_0 is there because it also begins
        // with 12: matching on the digits without the underscore would delete another title's
        // file.
        for (const char* f : {"12_0.json", "12_7.json", "123_0.json", "5_0.json"})
            touch(QDir(dir).filePath(f));
        // A folder whose name matches title 12's pattern; only files may be removed.
        QDir().mkpath(QDir(dir).filePath("12_sub"));
        const int epoch = rig.registry->read(reactionsEpochProvider);
        const qint64 n = test::run(rig.service().clearMine(c.title));
        EXPECT_EQ(n, 4) << c.name;
        EXPECT_EQ(rig.api->cleared, std::vector<std::optional<qint64>>{c.title}) << c.name;
        QStringList left = QDir(dir).entryList(QDir::Files, QDir::Name);
        QStringList expected;
        for (const char* f : c.left)
            expected << f;
        EXPECT_EQ(left, expected) << c.name;
        EXPECT_TRUE(QDir(QDir(dir).filePath("12_sub")).exists()) << c.name << ": folders stay";
        EXPECT_EQ(rig.registry->read(reactionsEpochProvider), epoch + 1) << c.name;
    }
}

TEST(ReactionsService, WithoutTheCapabilityClearFailsAndTheSummaryIsEmptyWithoutAsking)
{
    Rig rig;
    try {
        test::run(rig.service().clearMine(12));
        ADD_FAILURE() << "clearMine went through";
    } catch (const ApiException& e) {
        // No status, because the refusal comes from the service itself before any request is made.
        EXPECT_FALSE(e.status());
        EXPECT_EQ(e.code(), "unsupported");
        EXPECT_EQ(e.message(), "This server needs an update to clear reactions.");
    }
    EXPECT_TRUE(rig.api->cleared.empty());
    // Where clearing throws, the summary quietly gives its empty value, so a caller needs no check
    // of its own.
    EXPECT_EQ(test::run(rig.service().summary(12)), ReactionSummary{});
    EXPECT_EQ(rig.api->summaries, 0);
}

TEST(ReactionsService, SummaryReadsNumbersOnly)
{
    struct Case
    {
        const char* answer;
        ReactionSummary expected;
    } cases[] = {
        {R"({"mine":3,"others":"many"})", {3, 0, false}},
        {R"({"mine":1,"others":5,"others_hidden":true})", {1, 5, true}},
        {R"({"others_hidden":"yes"})", {0, 0, false}},
    };
    // A field of the wrong type falls back to its default without spoiling the others: "many"
    // gives 0 for others while mine stays 3, and "yes" is not a boolean, so others_hidden stays
    // false.
    for (const auto& c : cases) {
        Rig rig;
        rig.registry->holder(capsState).set({"reactions.clear"});
        rig.api->summaryAnswer = Json::parse(c.answer);
        EXPECT_EQ(test::run(rig.service().summary(12)), c.expected) << c.answer;
    }
}

TEST(ReactionsService, DropCacheWithoutAFolderStillBumpsTheEpoch)
{
    Rig rig;
    rig.service().dropCache(12);
    rig.service().dropCache(std::nullopt);
    // The epoch starts at 0 and goes up by one per call, even with no file to delete, so those who
    // watch it load again either way.
    EXPECT_EQ(rig.registry->read(reactionsEpochProvider), 2);
}

TEST(ReactionsService, SyncFetchesEachFinishedTitleOnceAndEndsAtTheFirstFailure)
{
    Rig rig;
    rig.download(7, std::nullopt);                      // a film
    rig.download(12, 345);                              // an episode...
    rig.download(12, 345);                              // ...downloaded twice
    rig.download(13, 1, DownloadStatus::downloading);   // not finished
    rig.download(20, std::nullopt);
    rig.download(21, std::nullopt);
    rig.api->failing = {20};
    auto run = rig.service().syncDownloaded();
    rig.clock->advance(100);
    // The second job for 12/345 adds no request and 13 is skipped while it downloads. 20 answers
    // 503, so 21 is never asked for.
    EXPECT_EQ(rig.api->asked, (Strings{"7/-/-", "12/345/-", "20/-/-"}))
        << "one request per pair; the failure ends the run";
    // What was fetched before the failure stays cached, and the failed title leaves no file.
    EXPECT_EQ(rig.cached(), (QStringList{"12_345.json", "7_0.json"}));
    EXPECT_EQ(JsonFile::readSync(QDir(rig.cacheDir()).filePath("7_0.json")),
              (Json{{"items", Json::array()}}))
        << "the answer as received";

    rig.registry->holder(tokenState).set(std::nullopt);
    rig.registry->flush();
    rig.api->asked.clear();
    auto signedOut = rig.service().syncDownloaded();
    rig.clock->advance(100);
    EXPECT_TRUE(rig.api->asked.empty()) << "nobody signed in";
}

TEST(ReactionsService, FromIsTheReplayAudienceOnlyWhereTheServerKnowsAudiences)
{
    struct Case
    {
        const char* name;
        QSet<QString> caps;
        const char* audience;
        const char* asked;
    } cases[] = {
        {"old server", {}, "together", "7/-/-"},
        {"privacy.v2, default", {"privacy.v2"}, nullptr, "7/-/following"},
        {"privacy.v2, nobody", {"privacy.v2"}, "nobody", "7/-/nobody"},
    };
    for (const auto& c : cases) {
        Rig rig;
        rig.registry->holder(capsState).set(c.caps);
        PrivacySettings privacy;
        // A null audience leaves replayFrom at its default, which the second case shows to be
        // "following". In the first case an audience is set, but without privacy.v2 it is not
        // sent.
        if (c.audience)
            privacy.replayFrom = QString::fromUtf8(c.audience);
        rig.registry->holder(privacyState).set(privacy);
        rig.registry->flush();
        auto loading = rig.service().load(7, std::nullopt);
        rig.clock->advance(20);
        EXPECT_EQ(rig.api->asked, Strings{c.asked}) << c.name;
    }
}

TEST(ReactionsService, LoadFallsBackToTheCacheAndReadsOnlyObjects)
{
    Rig rig;
    rig.api->answers[12] = Json::parse(
        R"({"items":[{"position_s":3,"emoji":"😂"},7,{"position_s":1,"emoji":"🔥"}]})");
    auto online = rig.service().load(12, 345);
    // Past the 10 ms answer, so the task is already finished when test::run takes its value.
    rig.clock->advance(20);
    const auto fresh = test::run(std::move(online));
    ASSERT_EQ(fresh.size(), 2) << "the number is skipped";
    EXPECT_EQ(fresh[0].emoji, "😂") << "in the answer's order";
    EXPECT_EQ(rig.cached(), QStringList{"12_345.json"});

    // The first load wrote its answer to the cache, and this one has nothing else to read from.
    rig.api->online = false;
    auto offline = rig.service().load(12, 345);
    rig.clock->advance(20);
    EXPECT_EQ(test::run(std::move(offline)).size(), 2) << "from the cache";
    auto never = rig.service().load(99, std::nullopt);
    rig.clock->advance(20);
    EXPECT_TRUE(test::run(std::move(never)).isEmpty()) << "never cached";

    // Valid JSON of the wrong shape: items as an object, then a list at the top level. Still
    // offline, load has to read these files and give an empty list instead of throwing.
    for (const char* broken : {R"({"items":{"a":1}})", R"([1,2])"}) {
        JsonFile::writeSync(QDir(rig.cacheDir()).filePath("5_0.json"), Json::parse(broken));
        auto bad = rig.service().load(5, std::nullopt);
        rig.clock->advance(20);
        EXPECT_TRUE(test::run(std::move(bad)).isEmpty()) << broken;
    }
}

TEST(ReactionsService, HidingOthersNeedsTheCapabilityAndDropsTheTitlesCache)
{
    Rig rig;
    touch(QDir(rig.cacheDir()).filePath("12_0.json"));
    touch(QDir(rig.cacheDir()).filePath("5_0.json"));
    try {
        test::run(rig.service().setOthersHidden(12, true));
        ADD_FAILURE() << "went through";
    } catch (const ApiException& e) {
        EXPECT_FALSE(e.status());
        EXPECT_EQ(e.message(), "This server needs an update to hide reactions.");
    }
    EXPECT_TRUE(rig.api->hidden.empty()) << "no request";
    rig.registry->holder(capsState).set({"reactions.hide"});
    rig.registry->flush();
    // Read after the refused call, so the +2 below counts only the two that went through.
    const int epoch = rig.registry->read(reactionsEpochProvider);
    test::run(rig.service().setOthersHidden(12, true));
    test::run(rig.service().setOthersHidden(12, false));
    EXPECT_EQ(rig.api->hidden, (std::vector<std::pair<qint64, bool>>{{12, true}, {12, false}}));
    // Title 12's file is gone and title 5's is untouched. Showing the others again drops the cache
    // just as hiding them does, since the cached answer fits neither change.
    EXPECT_EQ(rig.cached(), QStringList{"5_0.json"});
    EXPECT_EQ(rig.registry->read(reactionsEpochProvider), epoch + 2);
}

TEST(ReactionsService, StartRefreshesAfter8sEvery30MinAndOnComingOnline)
{
    Rig rig;
    rig.download(7, std::nullopt);
    rig.service().start();
    rig.service().start(); // later calls do nothing
    rig.clock->advance(7'900);
    EXPECT_TRUE(rig.api->asked.empty());
    // The clock goes from 7 900 to 8 100 ms, across the first refresh. Exactly one request also
    // shows that the second start() set no timer of its own.
    rig.clock->advance(200);
    EXPECT_EQ(rig.api->asked.size(), 1u) << "8 s after start";
    rig.clock->advance(ReactionsService::kSyncEveryMs);
    EXPECT_EQ(rig.api->asked.size(), 2u) << "the periodic refresh";

    // Going offline asks for nothing; it is the change back to online that refreshes, long before
    // the next periodic one is due.
    rig.registry->holder(onlineProvider).set(false);
    rig.registry->flush();
    rig.clock->advance(50);
    EXPECT_EQ(rig.api->asked.size(), 2u);
    rig.registry->holder(onlineProvider).set(true);
    rig.registry->flush();
    rig.clock->advance(50);
    EXPECT_EQ(rig.api->asked.size(), 3u) << "back online";
}

TEST(ReactionsService, DisposeBeforeTheFirstRefreshCancelsIt)
{
    Rig rig;
    rig.download(7, std::nullopt);
    rig.service().start();
    rig.clock->advance(1'000);
    rig.registry.reset(); // disposes the service before its 8 s refresh
    // Two whole periods, so both the first refresh and a periodic one would have shown themselves.
    // The api belongs to the rig and outlives the registry, so asked can still be read.
    rig.clock->advance(ReactionsService::kSyncEveryMs * 2);
    EXPECT_TRUE(rig.api->asked.empty());
}

TEST(ReactionsService, ClearedOrHiddenEventsDropTheCacheAndRefresh)
{
    struct Case
    {
        const char* type;
        Json data;
        QStringList left;
        size_t asked;
    } cases[] = {
        {"reactions_cleared", {{"title_id", 12}}, {"5_0.json", "7_0.json"}, 1},
        {"reactions_hidden", {{"title_id", "12"}}, {"7_0.json"}, 1},
        {"reactions_cleared", Json::object(), {"7_0.json"}, 1},
        {"reaction", {{"title_id", 12}}, {"12_0.json", "5_0.json"}, 0},
    };
    // 7_0.json is not made here: title 7 is the one download, and its file appears when the
    // event's refresh fetches it. A title_id that is absent or, like "12", not a number clears the
    // cache of all titles, so 5_0.json goes as well. A plain reaction neither drops nor fetches.
    for (const auto& c : cases) {
        Rig rig;
        rig.download(7, std::nullopt);
        rig.service().start();
        touch(QDir(rig.cacheDir()).filePath("12_0.json"));
        touch(QDir(rig.cacheDir()).filePath("5_0.json"));
        rig.live(c.type, c.data);
        // Far short of the 8 s refresh that start() sets up, so a request seen here comes from the
        // event.
        rig.clock->advance(50);
        EXPECT_EQ(rig.api->asked.size(), c.asked) << c.type << c.data.dump();
        EXPECT_EQ(rig.cached(), c.left) << c.type << c.data.dump();
    }
}

} // namespace
