// The shared-list toggle's tap and the popover's download against the test
// server: the line when an add makes everybody want a title, none in a
// bigger group, the failure's sentence, and the download's fixed messages.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "integration/catalog/olive_signed_in.h"
#include "integration/live/live_kit.h"
#include "services/group_scope_entry.h"
#include "services/watchlist.h"
#include "state/app_entries.h"
#include "state/paths_entries.h"
#include "ui/catalog/card_actions.h"
#include "ui/catalog/card_entries.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Taps on a title card run against a live test server, through a registry wired to a real API
// client and a fixed signed-in user. Each test builds a CardsWorld, waits for the shared list to
// load, then settles the tap's task and checks the message it gave. Requests use the token and
// address held in kit, so a test changes those to act as another person or to lose the server.
// Members are built top to bottom: registry comes last because its overrides need dir and api, and
// it is destroyed first.
struct CardsWorld
{
    explicit CardsWorld(models::GroupScope scope)
        : registry(
              {reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
               reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(api)),
               reg::overrideValue(groupScopeProvider, scope),
               reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>([] {
                                     return std::make_unique<OliveSignedIn>();
                                 }))})
    {}

    ScopedVirtualScheduler clock;
    TestServer server;
    ServerClientKit kit{server};
    QTemporaryDir dir;
    std::shared_ptr<HttpOmblaApi> api = std::make_shared<HttpOmblaApi>(kit.client);
    reg::Registry registry;

    bool until(const std::function<bool()>& pred) { return waitUntil(*clock, pred, 10000); }
    // The value is optional twice over: the outer layer says whether the task gave a value, the
    // inner one whether there is a message. Both empty cases come back as nullopt.
    std::optional<SnackMessage> settle(QCoro::Task<std::optional<SnackMessage>> task)
    {
        Pending<std::optional<SnackMessage>> p(std::move(task));
        EXPECT_TRUE(until([&]() { return p.done; }));
        return p.value ? *p.value : std::nullopt;
    }
    models::TitleCard beta()
    {
        models::TitleCard c;
        c.id = 2;
        c.name = QStringLiteral("Beta Film");
        return c;
    }
    // Sam wants Beta Film before Olive taps; the list then loads.
    void samWantsBeta()
    {
        // The client stays the same, so the swapped token makes this add Sam's; run() finishes it
        // before the token goes back to Olive.
        kit.token = QStringLiteral("tok-sam");
        run(api->watchlistAdd(2));
        kit.token = QStringLiteral("tok-olive");
        // This read starts the load, so it has to follow Sam's add for the list to hold it.
        registry.read(watchlistProvider);
        ASSERT_TRUE(until([&]() { return !registry.read(watchlistProvider).isLoading(); }));
    }
};

TEST(CardActionsServer, AnAddThatMakesEverybodyWantATitleSaysSoOnlyThen)
{
    struct Case
    {
        std::vector<qint64> picked;
        bool told;
    };
    // A couple (Olive and Sam) against the whole server of four people.
    const Case cases[] = {{{3}, true}, {{}, false}};
    for (const Case& c : cases) {
        models::GroupScope scope;
        scope.withIds = QList<qint64>(c.picked.begin(), c.picked.end());
        // A new world per case keeps Olive's add in the first case off the list in the second.
        CardsWorld w(scope);
        w.samWantsBeta();
        EXPECT_EQ(w.registry.read(titleAllWantProvider(2)), std::optional<bool>(false));
        const auto message = w.settle(toggleOnList(&w.registry, w.beta(), true));
        if (c.told) {
            ASSERT_TRUE(message);
            const auto words = w.registry.read(groupWordsProvider);
            EXPECT_EQ(message->text,
                      words.hearts() + QStringLiteral("  You both want to watch Beta Film!"));
            // The badge may change after the message is out, hence the wait; an empty optional
            // does not equal true, so it keeps waiting.
            EXPECT_TRUE(w.until([&]() { return w.registry.read(titleAllWantProvider(2)) == true; }))
                << "the heart badge follows the list";
        } else {
            EXPECT_FALSE(message) << "one other of four people: no line";
            EXPECT_EQ(w.registry.read(titleAllWantProvider(2)), std::optional<bool>(false));
        }
    }
}

TEST(CardActionsServer, FailuresGiveTheirSentences)
{
    CardsWorld w(models::GroupScope{});
    w.registry.read(watchlistProvider);
    ASSERT_TRUE(w.until([&]() { return !w.registry.read(watchlistProvider).isLoading(); }));
    // The address changes only after the list has loaded, so it is the add that fails and not the
    // load.
    w.kit.base = QStringLiteral("http://127.0.0.1:1");
    const auto failed = w.settle(toggleOnList(&w.registry, w.beta(), true));
    ASSERT_TRUE(failed);
    EXPECT_TRUE(failed->text.startsWith(QStringLiteral("Couldn't add ")))
        << failed->text.toStdString();

    // A film whose page cannot be fetched: the one fixed sentence, for 4 s.
    const auto download = w.settle(downloadFilm(&w.registry, w.beta()));
    ASSERT_TRUE(download);
    EXPECT_EQ(download->text, QStringLiteral("Couldn't start the download. Are you online?"));
    EXPECT_EQ(download->durationMs, 4000);
}

} // namespace
} // namespace ombla::test
