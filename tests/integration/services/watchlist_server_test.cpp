// The shared list against the test server: optimistic changes and their
// roll-back, superseded answers, the all flag per group size, the debounced
// refetch on live events, the saved answer when the server is away, and a
// change still out when another user signs in.

#include "account/api_entries.h"
#include "account/auth_controller.h"
#include "core/json_file.h"
#include "integration/live/live_kit.h"
#include "integration/social/social_kit.h"
#include "services/catalog_cache.h"
#include "services/group_scope_entry.h"
#include "services/watchlist.h"
#include "state/paths_entries.h"

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Sets the id and the name and leaves the other fields at their defaults. The id is what item()
// looks up, and the name is what the failure sentences quote.
models::TitleCard card(qint64 id, const char* name)
{
    models::TitleCard c;
    c.id = id;
    c.name = QString::fromLatin1(name);
    return c;
}

// A group scope a test can change, read by the overridden scope entry.
class PickedScope : public reg::StateHolder<models::GroupScope>
{
public:
    // Starts with an empty scope, so a pickable world behaves like the default one until a test
    // calls pick().
    models::GroupScope build(reg::Ref&) override { return {}; }
    void pick(models::GroupScope scope) { setState(std::move(scope)); }
};
inline const reg::StateProvider<PickedScope>
    pickedScopeForTestProvider("pickedScopeForTestProvider");

// Id 3 is Sam, the same id the user-switch test signs in with. Since Olive is signed in, this
// scope makes a group of two.
models::GroupScope withSam()
{
    models::GroupScope s;
    s.withIds = {3};
    return s;
}

// One world per test: a server, a client and a registry whose entries are overridden to use them.
// Member order matters. The registry comes last because overrides() reads dir, api, pickable and
// channel while it is being built, and because it must be destroyed before the things its entries
// point at. A test normally waits for loaded(), makes a change through list(), looks at item() at
// once for the optimistic state, and then calls settle() for the outcome.
struct ListWorld
{
    explicit ListWorld(models::GroupScope scope = {}, bool live = false, bool pickable = false)
        : pickable(pickable), channel(live ? std::make_shared<LiveChannel>(
                                                 [this]() { return ChannelRig::openOn(api.get()); })
                                           : nullptr),
          registry(overrides(scope))
    {}

    std::vector<reg::Override> overrides(const models::GroupScope& scope)
    {
        std::vector<reg::Override> out{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(api)),
            pickable
                ? reg::overrideWith(groupScopeProvider,
                                    std::function<models::GroupScope(reg::Ref&)>([](reg::Ref& ref) {
                                        // Watching, rather than reading once, ties the scope entry
                                        // to the holder, so a later pick() reaches the list as a
                                        // scope change.
                                        return ref.watch(pickedScopeForTestProvider);
                                    }))
                : reg::overrideValue(groupScopeProvider, scope),
            reg::overrideWith(
                authProvider, std::function<std::unique_ptr<AuthController>()>([this]() {
                    auto a = std::make_unique<SocialAuth>(socialSignIn("tok-olive", 1, "olive"));
                    // The registry owns the controller. This plain pointer is kept so that a test
                    // can call become() on it, and it stays null until the registry has run this
                    // factory.
                    auth = a.get();
                    return std::unique_ptr<AuthController>(std::move(a));
                }))};
        // Without a channel the live entry is not overridden at all, so most tests run with no
        // live events from this fixture.
        if (channel)
            out.push_back(reg::overrideValue(liveChannelProvider, channel));
        return out;
    }

    ScopedVirtualScheduler clock;
    TestServer server;
    ServerClientKit kit{server};
    QTemporaryDir dir;
    std::shared_ptr<HttpOmblaApi> api = std::make_shared<HttpOmblaApi>(kit.client);
    SocialAuth* auth = nullptr;
    bool pickable = false;
    std::shared_ptr<LiveChannel> channel;
    reg::Registry registry;

    WatchlistNotifier& list() { return registry.holder(watchlistProvider); }
    reg::AsyncValue<QList<models::WatchlistItem>> state()
    {
        return registry.read(watchlistProvider);
    }
    bool until(const std::function<bool()>& pred, int timeoutMs = 10000)
    {
        return waitUntil(*clock, pred, timeoutMs);
    }
    // Waits for loading to end, not for success: a failed first load also returns true here, which
    // the unreachable-server test relies on.
    bool loaded()
    {
        return until([&]() { return !state().isLoading(); });
    }
    // Returns a copy, so an entry taken before a change can be compared with the one after it. An
    // empty result means either that the title is not listed or that there is no list value at
    // all, so a test for absence is stronger with a second check that another title is still
    // there.
    std::optional<models::WatchlistItem> item(qint64 titleId)
    {
        const auto s = state();
        if (!s.value)
            return std::nullopt;
        for (const auto& i : *s.value) {
            if (i.title.id == titleId)
                return i;
        }
        return std::nullopt;
    }
    // Nothing is expected to answer on this port, so later requests fail as unreachable while the
    // test server itself keeps running.
    void goOffline() { kit.base = QStringLiteral("http://127.0.0.1:1"); }
    // The returned text is the sentence to show the user, and nullopt means there is nothing to
    // say, either because the change succeeded or because it no longer counts. A call that never
    // finishes also gives nullopt, but then the expectation above has already failed the test.
    std::optional<QString> settle(Pending<std::optional<QString>>& p)
    {
        EXPECT_TRUE(until([&]() { return p.done; }));
        return p.value ? *p.value : std::nullopt;
    }
    // The first load counts as one, so a value of 2 means one refetch has reached the server.
    std::size_t gets() { return server.requests(QStringLiteral("/api/watchlist")).size(); }
};

TEST(WatchlistServer, AnAddWhileOfflineShowsAtOnceThenRollsBackWithTheOfflineSentence)
{
    ListWorld w;
    ASSERT_TRUE(w.loaded());
    w.goOffline();
    Pending<std::optional<QString>> adding(w.list().setOnList(card(1, "Alpha Film"), true));
    // There is no waiting between the call and this check, so the entry has to be put in place by
    // setOnList() itself.
    ASSERT_TRUE(w.item(1)) << "shown before the server answers";
    EXPECT_EQ(w.item(1)->users.at(0).id, 1);
    EXPECT_EQ(w.settle(adding),
              QStringLiteral("Couldn't add Alpha Film to Our List. You're offline, so try again "
                             "once you're connected."));
    EXPECT_FALSE(w.item(1));
    EXPECT_TRUE(w.item(3)) << "the rest of the list stays";
}

TEST(WatchlistServer, AFailedRemovalBringsTheEntryBackExactly)
{
    ListWorld w;
    ASSERT_TRUE(w.loaded());
    // The whole entry is copied because the last check compares all of it, not just the list of
    // people.
    const auto before = w.item(3);
    ASSERT_TRUE(before);
    ASSERT_EQ(before->users.size(), 2);
    // Scripts the answer to the next matching request, so it has to be queued before the removal
    // is sent.
    w.server.next({{"path", "/api/watchlist/3"},
                   {"method", "DELETE"},
                   {"status", 500},
                   {"body", {{"error", "x"}, {"message", "no"}}}});
    Pending<std::optional<QString>> removing(w.list().setOnList(before->title, false));
    EXPECT_EQ(w.item(3)->users.size(), 1) << "the other person stays on at once";
    EXPECT_EQ(w.settle(removing),
              QStringLiteral("Couldn't remove Gamma Show from Our List. Please try again."));
    EXPECT_EQ(w.item(3), before) << "people, added time and all flag as they were";
}

TEST(WatchlistServer, TheFailureOfASupersededChangeDoesNothing)
{
    ListWorld w;
    ASSERT_TRUE(w.loaded());
    // The gate holds back this failing answer until the test releases it by name, which lets the
    // second change finish first.
    w.server.next({{"path", "/api/watchlist/1"},
                   {"method", "PUT"},
                   {"gate", "first"},
                   {"status", 500},
                   {"body", {{"error", "x"}}}});
    Pending<std::optional<QString>> first(w.list().setOnList(card(1, "Alpha Film"), true));
    // The first request must have reached the server before the second change starts; otherwise
    // nothing would be out to supersede.
    ASSERT_NO_THROW(w.server.waitForRequest(QStringLiteral("/api/watchlist/1")));
    Pending<std::optional<QString>> second(w.list().setOnList(card(1, "Alpha Film"), false));
    EXPECT_EQ(w.settle(second), std::nullopt);
    EXPECT_FALSE(w.item(1));
    // Only now does the 500 for the first change arrive, after the title has been taken off again
    // by the second.
    w.server.control("POST", QStringLiteral("gate"), {{"gate", "first"}});
    EXPECT_EQ(w.settle(first), std::nullopt) << "no sentence for the superseded change";
    EXPECT_FALSE(w.item(1)) << "nothing rolled back";
}

TEST(WatchlistServer, TheAllFlagNeedsEveryoneOfTheGroup)
{
    struct Case
    {
        models::GroupScope scope;
        qint64 size;
        bool all;
    };
    // With Sam picked the group is Olive and Sam, so two of two want the film and the flag is set.
    // The default scope has four people in this fixture, so the same two leave it clear.
    const Case cases[] = {{withSam(), 2, true}, {models::GroupScope{}, 4, false}};
    for (const Case& c : cases) {
        ListWorld w(c.scope);
        // Sam wants Beta Film first.
        w.kit.token = QStringLiteral("tok-sam");
        // This add goes straight through the client with Sam's token, before the list is loaded.
        // Olive's token has to be back in place before loaded(), or her list would be asked for in
        // Sam's name.
        run(w.api->watchlistAdd(2));
        w.kit.token = QStringLiteral("tok-olive");
        ASSERT_TRUE(w.loaded());
        ASSERT_EQ(w.item(2)->of, c.size);
        Pending<std::optional<QString>> adding(w.list().setOnList(w.item(2)->title, true));
        EXPECT_EQ(w.item(2)->all, c.all) << "size " << c.size << ", at once";
        EXPECT_EQ(w.settle(adding), std::nullopt);
        // The optimistic entry already has both people, so the request count is what shows that
        // the list was asked for again.
        EXPECT_TRUE(w.until([&]() { return w.gets() >= 2; })) << "refetched after the answer";
        EXPECT_TRUE(
            w.until([&]() { return !w.state().isLoading() && w.item(2)->users.size() == 2; }));
        EXPECT_EQ(w.item(2)->all, c.all) << "size " << c.size << ", from the server";
    }
}

TEST(WatchlistServer, ABurstOfLiveEventsGivesOneRefetch)
{
    ListWorld w({}, true);
    std::vector<QString> seen;
    auto sub = w.channel->events().listen([&](const LiveEvent& e) { seen.push_back(e.type); });
    ASSERT_TRUE(w.loaded());
    // Started only after the first load, so that the refetch caused by the hello is counted apart
    // from it: one load plus one refetch gives the 2 awaited below.
    w.channel->start();
    // The connection's hello asks for one refetch of its own.
    ASSERT_TRUE(w.until([&]() { return !seen.empty(); }));
    w.clock->advance(WatchlistNotifier::kRefreshDelayMs);
    ASSERT_TRUE(w.until([&]() { return w.gets() == 2; }));

    for (int i = 0; i < 3; ++i) {
        w.server.control("POST", QStringLiteral("live"),
                         {{"user_id", 1}, {"event", "watchlist"}, {"data", Json::object()}});
        // The hello is the first event seen, so the three sent here bring the count to 2, 3 and 4.
        // Waiting for each arrival before moving the clock makes the delay run from the moment the
        // event came in.
        ASSERT_TRUE(w.until([&]() { return seen.size() == std::size_t(2 + i); }));
        w.clock->advance(100);
    }
    // The loop has already moved 100 ms past the last event. With a delay of 250 this adds 149 and
    // stops at 249, one short, and the next step of 1 ms reaches it.
    w.clock->advance(WatchlistNotifier::kRefreshDelayMs - 101);
    EXPECT_EQ(w.gets(), 2u) << "still within 250 ms of the last event";
    w.clock->advance(1);
    EXPECT_TRUE(w.until([&]() { return w.gets() == 3; }));
    w.clock->advance(1000);
    // Succeeds by timing out: the clock is already well past any leftover delay, and this gives a
    // surplus request time to show up.
    EXPECT_FALSE(w.until([&]() { return w.gets() > 3; }, 300));
    w.channel->stop();
}

TEST(WatchlistServer, UnreachableAtStartTheSavedListOrAFailure)
{
    for (const bool saved : {true, false}) {
        ListWorld w;
        if (saved) {
            // Written before the list is first read, at the path the cache itself names, so the
            // list finds it when the fetch fails.
            const CatalogCache cache(AppPaths(w.dir.path()).catalogCacheDir());
            JsonFile::writeSync(
                cache.pathFor(QStringLiteral("watchlist")),
                Json{{"items", Json::array({Json{{"title", {{"id", 2}, {"name", "Beta Film"}}},
                                                 {"users", Json::array({{{"id", 3}}})}}})}});
        }
        w.goOffline();
        ASSERT_TRUE(w.loaded());
        const auto s = w.state();
        if (saved) {
            ASSERT_TRUE(s.value);
            EXPECT_EQ(s.value->size(), 1);
            EXPECT_TRUE(w.item(2));
        } else {
            EXPECT_TRUE(s.hasError());
            EXPECT_FALSE(s.value);
        }
    }
}

TEST(WatchlistServer, UnknownBeforeTheFirstListAndToggleThenPutsOn)
{
    ListWorld w;
    // The answer has three states: nullopt while no list is known, then true or false. Treating
    // unknown as false would claim something the app has not been told.
    EXPECT_EQ(w.list().contains(1, 1), std::nullopt);
    EXPECT_EQ(w.registry.read(onMyListProvider(1)), std::nullopt);
    // Called while the list is still unknown, and it must end in a PUT rather than a removal.
    Pending<std::optional<QString>> toggling(w.list().toggle(card(1, "Alpha Film")));
    EXPECT_EQ(w.settle(toggling), std::nullopt);
    EXPECT_EQ(w.server.requests(QStringLiteral("/api/watchlist/1")).at(0)["method"], "PUT");
    EXPECT_EQ(w.registry.read(onMyListProvider(1)), true);
    EXPECT_EQ(w.registry.read(onMyListProvider(2)), false);
    EXPECT_EQ(w.list().contains(3, 3), true);
}

// The same user picking another group keeps the change shown until the
// server answers it.
TEST(WatchlistServer, AChangeOutAtAScopeSwitchStaysApplied)
{
    ListWorld w({}, false, true);
    ASSERT_TRUE(w.loaded());
    // Only the gate is scripted, with no failing status, so the change succeeds once it is
    // released.
    w.server.next({{"path", "/api/watchlist/1"}, {"method", "PUT"}, {"gate", "slow"}});
    Pending<std::optional<QString>> adding(w.list().setOnList(card(1, "Alpha Film"), true));
    ASSERT_NO_THROW(w.server.waitForRequest(QStringLiteral("/api/watchlist/1")));

    w.registry.holder(pickedScopeForTestProvider).pick(withSam());
    EXPECT_TRUE(w.state().isLoading());
    ASSERT_TRUE(w.loaded());
    // The newest list request carries the picked person's id, so the list checked below belongs to
    // the new scope.
    EXPECT_EQ(w.server.requests(QStringLiteral("/api/watchlist")).back()["query"], "with=3");
    ASSERT_TRUE(w.item(1)) << "the unanswered change is applied to the new scope's list";
    EXPECT_EQ(w.item(1)->users.at(0).id, 1);

    w.server.control("POST", QStringLiteral("gate"), {{"gate", "slow"}});
    EXPECT_EQ(w.settle(adding), std::nullopt);
    EXPECT_TRUE(w.until([&]() { return w.item(1) && w.item(1)->of == 2; }));
}

// A change still out when another user signs in no longer applies to the
// list, and its late failure neither rolls the new user's list back nor
// says anything.
TEST(WatchlistServer, AChangeOutAtAUserSwitchIsDropped)
{
    ListWorld w;
    ASSERT_TRUE(w.loaded());
    w.server.next({{"path", "/api/watchlist/3"},
                   {"method", "DELETE"},
                   {"gate", "late"},
                   {"status", 500},
                   {"body", {{"error", "x"}}}});
    Pending<std::optional<QString>> removing(w.list().setOnList(w.item(3)->title, false));
    ASSERT_NO_THROW(w.server.waitForRequest(QStringLiteral("/api/watchlist/3")));

    // The token changes before become(), so that the load started by the switch is already sent as
    // Sam.
    w.kit.token = QStringLiteral("tok-sam");
    w.auth->become(socialSignIn("tok-sam", 3, "sam"));
    EXPECT_TRUE(w.state().isLoading()) << "a new user's list loads afresh";
    ASSERT_TRUE(w.loaded());
    EXPECT_EQ(w.item(3)->users.size(), 2) << "Olive's removal does not apply to Sam's list";
    // A snapshot of Sam's full list. Comparing all of it after the late 500 would also catch a
    // roll-back that touched some other entry.
    const auto before = w.state().value;

    w.server.control("POST", QStringLiteral("gate"), {{"gate", "late"}});
    EXPECT_EQ(w.settle(removing), std::nullopt);
    EXPECT_EQ(w.state().value, before);
}

} // namespace
} // namespace ombla::test
