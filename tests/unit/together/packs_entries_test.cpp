// The packs catalogue: refreshes that collapse, the saved answer for the
// next start, and the reaction tray per circle.

#include "account/service_inputs.h"
#include "api/api_exception.h"
#include "api/ombla_api.h"
#include "core/json_file.h"
#include "core/scheduler.h"
#include "services/circles.h"
#include "services/together/packs_entries.h"
#include "state/paths_entries.h"

#include "support/async_test.h"

#include <QTemporaryDir>

#include <deque>
#include <map>

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// One sound pack, one emoji pack and a tray. The tray's ":party:" only resolves because the emoji
// pack defines that shortcode, so the two parts have to stay in step.
const char* kAnswer = R"({"sounds":[{"id":"9","name":"Mine","items":[
    {"id":"41","name":"Boo","audio_url":"/media/boo.m4a","duration_ms":900}]}],
  "emoji":[{"id":"2","name":"Custom","items":[
    {"id":"11","name":"Party","shortcode":"party","url":"/e/party.png"}]}],
  "reactions":["🔥",":party:"]})";

class FakePacksApi : public HttpOmblaApi
{
public:
    FakePacksApi() : HttpOmblaApi(nullptr) {}
    // Per circle ("-" for none): answers in order; an empty queue fails
    // with no connection.
    std::map<QString, std::deque<Json>> answers;
    // Raised when the request is made and not when it is answered, so a request still under way is
    // counted.
    std::map<QString, int> asked;
    qint64 delayMs = 100;

    // Not a coroutine itself: the counting and the taking from the queue happen at the call, and
    // only the wait and the result are left to answer().
    QCoro::Task<Json> packs(std::optional<qint64> circleId) override
    {
        const QString key = circleId ? QString::number(*circleId) : QStringLiteral("-");
        ++asked[key];
        auto& q = answers[key];
        std::optional<Json> next;
        if (!q.empty()) {
            // Copied before pop_front, which destroys the element that front() refers to.
            next = q.front();
            q.pop_front();
        }
        return answer(next, delayMs);
    }
    // The parameters are taken by value, so the coroutine keeps its own copies while it sleeps and
    // does not depend on the caller's locals.
    static QCoro::Task<Json> answer(std::optional<Json> body, qint64 delayMs)
    {
        co_await ombla::sleep(delayMs);
        // An exception without a status code stands for no connection; the one with 403 below is a
        // server that answered and refused.
        if (!body)
            throw ApiException(std::nullopt, QString(), QStringLiteral("offline"));
        // A queued JSON string "403" is not returned as a body but makes the request fail with
        // that status.
        if (body->is_string() && body->get<std::string>() == "403")
            throw ApiException(403, QString(), QStringLiteral("no"));
        co_return *body;
    }
};

// Signing in and out in a test: the token the services read.
class PacksToken : public reg::StateHolder<std::optional<QString>>
{
public:
    std::optional<QString> build(reg::Ref&) override { return initial; }
    void set(std::optional<QString> t) { setState(std::move(t)); }
    // Must be filled in before the holder is built, as build() hands it out as the first state;
    // later changes go through set().
    std::optional<QString> initial;
};
const reg::StateProvider<PacksToken> testTokenProvider("testPacksTokenProvider");

struct PacksRig
{
    // Members are destroyed in reverse order, so the registry goes first, while the API, the
    // folder and the clock it uses still exist.
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    std::shared_ptr<FakePacksApi> api = std::make_shared<FakePacksApi>();
    std::unique_ptr<reg::Registry> registry;

    explicit PacksRig(bool signedIn, std::optional<qint64> circle = std::nullopt)
    {
        const std::optional<QString> token = signedIn ? std::optional<QString>("t") : std::nullopt;
        // The token is watched through the test's own provider, so a later set() reaches the
        // services like a real sign-in. The paths, the API and the circle are fixed for the life
        // of the rig.
        std::vector<reg::Override> o{
            reg::overrideWith(testTokenProvider,
                              std::function<std::unique_ptr<PacksToken>()>([token] {
                                  auto h = std::make_unique<PacksToken>();
                                  h->initial = token;
                                  return h;
                              })),
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(serviceApiProvider, std::shared_ptr<OmblaApi>(api)),
            reg::overrideWith(serviceTokenProvider,
                              std::function<std::optional<QString>(reg::Ref&)>(
                                  [](reg::Ref& ref) { return ref.watch(testTokenProvider); })),
            reg::overrideValue(circleScopeProvider, circle),
        };
        registry = std::make_unique<reg::Registry>(std::move(o));
    }
    // The file the catalogue is saved to. It lies in the rig's own temporary folder, so no test
    // sees another one's answer.
    QString file() const { return dir.filePath("packs.json"); }
    models::PacksCatalog catalog() { return registry->read(packsProvider); }
    // Runs the tray's future to its end on the virtual clock and returns a plain list, so the
    // tests need no coroutine of their own.
    QStringList tray(std::optional<qint64> circle)
    {
        auto future = registry->future(trayReactionsProvider(TrayCircle{circle}));
        bool done = false;
        QStringList out;
        // The lambda captures nothing and gets pointers as parameters. It is a temporary that is
        // gone after this statement, while its coroutine is still suspended: captures would be
        // lost with it, parameters live in the coroutine's frame.
        auto runner = [](QCoro::Task<QStringList> t, QStringList* out,
                         bool* done) -> QCoro::Task<void> {
            *out = co_await std::move(t);
            *done = true;
        }(std::move(future), &out, &done);
        // At most 50 steps of 50 ms, 2.5 s of virtual time. A future that does not finish fails
        // the check below and cannot hang the test.
        for (int i = 0; i < 50 && !done; ++i)
            clock->advance(50);
        EXPECT_TRUE(done);
        return out;
    }
};

TEST(PacksNotifier, RefreshAtSignInWritesTheAnswerAndOverlappingCallsCollapse)
{
    PacksRig rig(true);
    // Two answers, although only one request is expected at first: the second is for the call
    // after the first refresh has ended.
    rig.api->answers["-"] = {Json::parse(kAnswer), Json::parse(kAnswer)};
    EXPECT_TRUE(rig.catalog().sounds.isEmpty()) << "no file yet";
    rig.clock->runDue(); // the refresh that follows the start state
    auto& packs = rig.registry->holder(packsProvider);
    EXPECT_TRUE(packs.busy());
    auto second = packs.refresh(); // served by the running one
    rig.clock->advance(100);
    // The second call was made during the 100 ms of the first and must not have sent a request of
    // its own.
    EXPECT_EQ(rig.api->asked["-"], 1);
    EXPECT_FALSE(packs.busy());
    ASSERT_EQ(rig.catalog().sounds.size(), 1);
    EXPECT_EQ(rig.catalog().sounds.front().items.front().id, "41");
    // Read back from the disk, because the next start has nothing else to go by when offline.
    const auto saved = JsonFile::readSync(rig.file());
    ASSERT_TRUE(saved);
    EXPECT_EQ(*saved, Json::parse(kAnswer)) << "stored as received";

    auto third = packs.refresh();
    rig.clock->advance(100);
    EXPECT_EQ(rig.api->asked["-"], 2) << "a call after the first ended asks again";
}

TEST(PacksNotifier, OfflineStartUsesTheLastRunsFileAndFailuresKeepIt)
{
    {
        PacksRig rig(false);
        // Written before the first catalog() call, since that call builds the provider, which
        // reads the file.
        JsonFile::writeSync(rig.file(), Json::parse(kAnswer));
        ASSERT_EQ(rig.catalog().sounds.size(), 1) << "signed out: the file alone";
        rig.clock->advance(1000);
        EXPECT_EQ(rig.api->asked["-"], 0) << "nobody signed in, nothing asked";

        // Signing in rebuilds and refreshes; offline, the file's packs stay.
        rig.registry->holder(testTokenProvider).set(QString("t"));
        // Carries the new token through to the providers that depend on it before the catalogue is
        // read again.
        rig.registry->flush();
        EXPECT_EQ(rig.catalog().sounds.size(), 1);
        // No answer is queued, so the request made at sign-in fails after 100 ms. The failure must
        // touch neither the shown packs nor the file.
        rig.clock->advance(200);
        EXPECT_EQ(rig.api->asked["-"], 1);
        EXPECT_EQ(rig.catalog().sounds.size(), 1);
        EXPECT_EQ(*JsonFile::readSync(rig.file()), Json::parse(kAnswer));
    }
    {
        PacksRig rig(true);
        // Valid JSON of the wrong kind: it parses, so the check has to be on the type and not only
        // on a parse error. The refresh fails too and cannot cover it up.
        JsonFile::writeBytesSync(rig.file(), "[1,2]");
        const auto c = rig.catalog();
        rig.clock->advance(200);
        EXPECT_TRUE(c.sounds.isEmpty() && c.emoji.isEmpty()) << "a list is no catalogue";
        EXPECT_FALSE(c.allSounds().isEmpty()) << "the built-in packs still show";
    }
}

TEST(TrayReactions, PerCircleTrays)
{
    // Short trays are filled up from this list. Two entries of their own leave room for six
    // defaults, eight in all; the rows with the fire emoji pass over index 5, the row without it
    // does not.
    const QStringList defaults = models::defaultReactionTray();
    struct Case
    {
        const char* name;
        std::optional<qint64> circle;
        std::optional<Json> circleAnswer; // none: the request fails
        QStringList expected;
    } cases[] = {
        {"no circle: the catalogue's own tray", std::nullopt, std::nullopt,
         QStringList{"🔥", ":party:"} + (defaults.mid(0, 5) + defaults.mid(6, 1))},
        {"a circle's tray", 4, Json::parse(R"({"reactions":["🎉","👀"]})"),
         QStringList{"🎉", "👀"} + defaults.mid(0, 6)},
        {"an empty circle tray is the default one", 4, Json::parse(R"({"reactions":[]})"),
         defaults},
        {"a failing circle falls back on the catalogue's", 4, std::nullopt,
         QStringList{"🔥", ":party:"} + (defaults.mid(0, 5) + defaults.mid(6, 1))},
        {"a refused circle too", 4, Json("403"),
         QStringList{"🔥", ":party:"} + (defaults.mid(0, 5) + defaults.mid(6, 1))},
        {"unknown shortcodes are dropped", 4, Json::parse(R"({"reactions":["🔥",":nothere:"]})"),
         QStringList{"🔥"} + (defaults.mid(0, 5) + defaults.mid(6))},
    };
    for (const auto& c : cases) {
        PacksRig rig(true);
        rig.api->answers["-"] = {Json::parse(kAnswer)};
        // Without an answer the circle's queue stays empty and its request fails as if offline.
        if (c.circleAnswer)
            rig.api->answers[QString::number(*c.circle)] = {*c.circleAnswer};
        rig.catalog(); // the start: a refresh follows
        // Longer than the 100 ms the answer takes. The catalogue has to be loaded before the tray
        // is asked for, since both the fallback tray and the shortcodes come from it.
        rig.clock->advance(200);
        ASSERT_EQ(rig.catalog().emoji.size(), 1) << c.name;
        EXPECT_EQ(rig.tray(c.circle), c.expected) << c.name;
    }
}

TEST(TrayReactions, PacksCircleFollowsTheCircleScope)
{
    // The scope is passed on as it is, signed in or not, and no scope gives no circle.
    PacksRig rig(false, 12);
    EXPECT_EQ(rig.registry->read(packsCircleProvider), std::optional<qint64>(12));
    PacksRig none(false);
    EXPECT_EQ(none.registry->read(packsCircleProvider), std::nullopt);
}

} // namespace
