// The reactions service on the virtual clock: the outbox's order, retries
// and refusals, the account each entry belongs to, clearing and summing.

#include "account/service_inputs.h"
#include "api/api_exception.h"
#include "api/ombla_api.h"
#include "core/json_file.h"
#include "core/scheduler.h"
#include "services/server_caps.h"
#include "services/together/reactions_service.h"
#include "state/paths_entries.h"

#include "support/async_test.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <deque>

#include <gtest/gtest.h>

using namespace ombla;

namespace {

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
        tried.push_back(emoji.toStdString());
        Json body{{"title_id", titleId}, {"position_s", positionS}, {"emoji", emoji.toStdString()}};
        if (episodeId)
            body["episode_id"] = *episodeId;
        if (sessionId)
            body["session_id"] = sessionId->toStdString();
        int status = 0;
        if (!online)
            status = -1;
        else if (!statuses.empty()) {
            status = statuses.front();
            statuses.pop_front();
        }
        if (status == 0) {
            posted.push_back(emoji.toStdString());
            bodies.push_back(body);
        }
        return _answer(status);
    }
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
};

template <typename T> class ReactionsValue : public reg::StateHolder<T>
{
public:
    T build(reg::Ref&) override { return initial; }
    void set(T v) { this->setState(std::move(v)); }
    T initial{};
};
using ReactionsToken = ReactionsValue<std::optional<QString>>;
using ReactionsCaps = ReactionsValue<QSet<QString>>;
const reg::StateProvider<ReactionsToken> tokenState("testReactionsToken");
const reg::StateProvider<ReactionsToken> accountState("testReactionsAccount");
const reg::StateProvider<ReactionsCaps> capsState("testReactionsCaps");

struct Rig
{
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    std::shared_ptr<ReactionsApi> api = std::make_shared<ReactionsApi>();
    std::unique_ptr<reg::Registry> registry;

    explicit Rig(const char* account = "http://a#1", bool signedIn = true)
    {
        open(account, signedIn);
    }
    void open(const char* account, bool signedIn)
    {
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
        };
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
    void react(const char* emoji, qint64 titleId = 12)
    {
        auto t = service().react(emoji, std::nullopt, std::nullopt, titleId, 61.5);
        clock->advance(15); // the direct post's answer
    }
    QString file() const { return dir.filePath("reactions-outbox.json"); }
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
    rig.api->statuses = {0, 503};
    rig.clock->advance(30'100); // its retry: the first goes, the second is refused for now
    EXPECT_EQ(rig.api->posted, Strings{"1"});
    EXPECT_EQ(rig.fileEmoji(), (Strings{"2", "3"}));
    const auto tries = rig.api->tried.size();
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
    EXPECT_EQ(rig.service().outbox().size(), 3u);
    rig.api->online = true;
    rig.api->statuses = {400, 403};
    rig.service().start(); // flushes at start
    rig.clock->advance(100);
    EXPECT_EQ(rig.api->posted, Strings{"c"});
    EXPECT_EQ(rig.fileEmoji(), Strings{});
}

TEST(ReactionsService, AReactionBehindAWaitingOneIsQueuedNotPosted)
{
    Rig rig;
    rig.api->statuses = {429};
    rig.react("a"); // rate limited: queued
    rig.react("b"); // reachable, but "a" waits: queued behind it
    EXPECT_EQ(rig.api->tried, Strings{"a"});
    EXPECT_EQ(rig.fileEmoji(), (Strings{"a", "b"}));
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
        old["payload"].erase("account");
        old["payload"]["emoji"] = "old";
        saved.insert(saved.begin(), old);
        JsonFile::writeSync(rig.file(), saved);
    }
    rig.open("http://a#2", true); // another user of the same server
    rig.api->online = true;
    rig.service().start();
    rig.clock->advance(300);
    EXPECT_EQ(rig.api->posted, Strings{"old"});
    EXPECT_EQ(rig.fileEmoji(), Strings{"a1"}) << "the first account's entry waits for it";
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
    rig.clock->advance(60'000);
    EXPECT_TRUE(rig.api->posted.empty());
    rig.registry->holder(tokenState).set(QString("t"));
    rig.registry->flush();
    rig.clock->advance(300);
    EXPECT_EQ(rig.api->posted, Strings{"x"}) << "signing in sends what waited";
}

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
        for (const char* f : {"12_0.json", "12_7.json", "123_0.json", "5_0.json"})
            touch(QDir(dir).filePath(f));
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
        EXPECT_FALSE(e.status());
        EXPECT_EQ(e.code(), "unsupported");
        EXPECT_EQ(e.message(), "This server needs an update to clear reactions.");
    }
    EXPECT_TRUE(rig.api->cleared.empty());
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
    EXPECT_EQ(rig.registry->read(reactionsEpochProvider), 2);
}

} // namespace
