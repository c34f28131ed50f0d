// The people list and the app-wide people events against the test server
// and its live channel, on the virtual clock: the debounce, presence,
// scopes with their saved answers, the notices and the event listener
// that follows a rebuilt channel.

#include "integration/social/social_kit.h"
#include "services/circles.h"
#include "services/home_clocks.h"
#include "services/people_events_start.h"
#include "services/people_list.h"
#include "state/prefs_entries.h"

namespace ombla::test {
namespace {

const QString kPeople = QStringLiteral("/api/people");

// A world with a live channel that counts the events delivered by type. The count lets inject()
// wait for arrival, so a test can move the virtual clock or check a flag straight afterwards.
struct PeopleWorld : SocialWorld
{
    explicit PeopleWorld(std::vector<reg::Override> extra = {})
        : SocialWorld(true, std::move(extra))
    {
        // Subscribed in the constructor, before a test calls liveUp().
        counting = channel->events().listen([this](const LiveEvent& e) { ++delivered[e.type]; });
    }
    auto people() { return registry.read(peopleProvider); }
    bool loaded()
    {
        return until([&]() { return registry.read(peopleProvider).hasValue(); });
    }
    // Sends one event to Olive's streams and waits until the channel has it.
    void inject(const char* type, const Json& data)
    {
        // Noted before posting, so an earlier event of the same type cannot satisfy the wait. A
        // type not seen yet starts at 0.
        const int before = delivered[QString::fromLatin1(type)];
        server.control("POST", QStringLiteral("live"),
                       {{"username", "olive"}, {"event", type}, {"data", data}});
        // An ASSERT in a helper returns from the helper only; the test is marked as failed but its
        // body goes on.
        ASSERT_TRUE(until([&]() { return delivered[QString::fromLatin1(type)] > before; }));
    }
    std::size_t gets() { return sentAs("GET", kPeople).size(); }
    // Empty when the person is not in the list or no list is loaded, which keeps that apart from
    // false, someone listed who is offline.
    std::optional<bool> online(qint64 id)
    {
        for (const auto& p : people().value.value_or(QList<models::Person>{}))
            if (p.user.id == id)
                return p.online;
        return std::nullopt;
    }
    std::optional<QString> notice() { return registry.read(peopleNoticeProvider); }

    std::map<QString, int> delivered;
    // Declared after the map, so it is destroyed first and its callback cannot write to a map that
    // is gone.
    Broadcast<LiveEvent>::Subscription counting;
};

TEST(PeopleListServer, FivePersonEventsAHundredMillisecondsApartRefetchOnce)
{
    PeopleWorld w;
    ASSERT_TRUE(w.liveUp());
    ASSERT_TRUE(w.loaded());
    const std::size_t before = w.gets();
    // The events fall at 0, 100, 200, 300 and 400 ms, each one inside the quiet time of the one
    // before. The last step leaves the clock 100 ms after the final event.
    for (int i = 0; i < 5; ++i) {
        w.inject("person", Json::object());
        w.clock->advance(100);
    }
    EXPECT_EQ(w.gets(), before);
    // 100 + 299 is 399 ms of quiet, one short; the next millisecond makes it 400 and lets the
    // single refetch go.
    w.clock->advance(299);
    EXPECT_EQ(w.gets(), before) << "399 ms after the last";
    w.clock->advance(1);
    EXPECT_TRUE(w.until([&]() { return w.gets() == before + 1; }));
    EXPECT_FALSE(w.until([&]() { return w.gets() > before + 1; }, 300));

    // Without events the list is fetched every ten minutes.
    w.clock->advance(PeopleNotifier::kRefreshEveryMs - 1000);
    EXPECT_EQ(w.gets(), before + 1);
    w.clock->advance(1000);
    EXPECT_TRUE(w.until([&]() { return w.gets() == before + 2; }));
}

TEST(PeopleListServer, PresenceAndHelloSetTheOnlineFlags)
{
    PeopleWorld w;
    // Adds gus, id 4, to olive's list, so there is a third person whose flag can be watched.
    run(w.api->adminLinkPeople(1, 4, QStringLiteral("connect")));
    ASSERT_TRUE(w.liveUp());
    ASSERT_TRUE(w.loaded());
    ASSERT_TRUE(w.until([&]() { return w.online(4).has_value(); }));
    w.inject("presence", {{"user_id", 2}, {"online", true}});
    EXPECT_EQ(w.online(2), true);
    // Id 99 is nobody in the list, and the "3" after it is text rather than a number; neither may
    // change a flag.
    w.inject("presence", {{"user_id", 99}, {"online", true}});
    w.inject("presence", {{"user_id", "3"}, {"online", true}});
    EXPECT_EQ(w.online(3), false) << "a malformed id is skipped";
    // A hello carries the whole set of people online. So 3 turns on, 2, who was on, turns off, and
    // the "4" given as text does not count.
    w.inject("hello", {{"online", {3, "4"}}});
    EXPECT_EQ(w.online(3), true);
    EXPECT_EQ(w.online(2), false);
    EXPECT_EQ(w.online(4), false) << "only numbers count";
    w.inject("hello", {{"user_id", 1}});
    EXPECT_EQ(w.online(3), true) << "a hello without online changes no flag";
}

TEST(PeopleListServer, AFailedRefreshKeepsTheListAndAPrivacyEventReloadsTheUserOnly)
{
    PeopleWorld w;
    ASSERT_TRUE(w.liveUp());
    ASSERT_TRUE(w.loaded());
    const auto before = w.people().value;
    // Queued just before the refresh, so the refusal meets this fetch; the list loaded earlier
    // must survive it.
    w.server.next({{"path", "/api/people"}, {"status", 403}, {"body", {{"error", "no"}}}});
    w.settleVoid(w.registry.holder(peopleProvider).refresh());
    EXPECT_EQ(w.people().value, before);

    const std::size_t gets = w.gets();
    const std::size_t mes = w.sentAs("GET", QStringLiteral("/api/auth/me")).size();
    w.inject("privacy", Json::object());
    EXPECT_TRUE(w.until(
        [&]() { return w.sentAs("GET", QStringLiteral("/api/auth/me")).size() == mes + 1; }));
    // Well past the 400 ms debounce, so a people refetch set off by the privacy event would have
    // started by now.
    w.clock->advance(1000);
    EXPECT_EQ(w.gets(), gets);
}

TEST(PeopleListServer, EachScopeHasItsOwnKeyAndItsSavedAnswerOffline)
{
    PeopleWorld w;
    ASSERT_TRUE(w.loaded());
    EXPECT_EQ(w.people().value->size(), 2);
    // Both scopes are loaded while online, so that each has an answer of its own saved before the
    // connection goes.
    w.registry.holder(selectedCircleProvider).select(12);
    ASSERT_TRUE(w.until([&]() {
        const auto p = w.people();
        return p.value && p.value->size() == 1;
    }));
    EXPECT_EQ(w.sentAs("GET", kPeople).back()["query"], "circle=12");

    w.goOffline();
    // The default view has two people and the circle one, so the size alone shows which saved
    // answer came back.
    w.registry.holder(selectedCircleProvider).select(std::nullopt);
    ASSERT_TRUE(w.until([&]() {
        const auto p = w.people();
        return p.value && p.value->size() == 2;
    })) << "the default view's saved answer";
    w.registry.holder(selectedCircleProvider).select(12);
    EXPECT_TRUE(w.until([&]() {
        const auto p = w.people();
        return p.value && p.value->size() == 1 && p.value->front().user.id == 3;
    })) << "the circle's saved answer";
}

TEST(PeopleListServer, PeopleEventsRaiseTheirNotices)
{
    struct Case
    {
        const char* type;
        Json data;
        const char* notice;
    };
    const Json sam{{"id", 3}, {"username", "sam"}, {"display_name", ""}};
    const Json ada{{"id", 2}, {"username", "ada"}, {"display_name", "Ada"}};
    // Sam has an empty display name and is called by his username. In the first row the partner
    // kind wins over the introduction; in the second the introducer is named. A circle invitation
    // names ada, the member with a role, or "Someone" without members, and an id not known here
    // becomes "someone new".
    const Case cases[] = {
        {"connection_request",
         {{"request", {{"id", 5}, {"user", sam}, {"kind", "partner"}, {"introduced_by", ada}}}},
         "sam asked to be partners"},
        {"connection_request",
         {{"request", {{"id", 6}, {"user", sam}, {"introduced_by", ada}}}},
         "Ada introduced you to sam"},
        {"connection_request", {{"request", {{"id", 7}, {"user", ada}}}}, "Ada wants to connect"},
        {"circle",
         {{"kind", "invited"},
          {"circle",
           {{"id", 40},
            {"name", "Sofa"},
            {"members", {{{"user", ada}, {"role", "member"}}, {{"user", sam}}}}}}},
         "Ada asked you to join Sofa"},
        {"circle",
         {{"kind", "invited"}, {"circle", {{"id", 41}, {"name", "Empty"}}}},
         "Someone asked you to join Empty"},
        {"connection",
         {{"user_id", 77}, {"by_admin", true}, {"state", "connected"}},
         "You're now connected with someone new"},
    };
    PeopleWorld w;
    // Started before the channel is up, so the listener is in place for the first event.
    startPeopleEvents(w.registry);
    ASSERT_TRUE(w.liveUp());
    for (const Case& c : cases) {
        // Without this the previous case's notice would satisfy the wait at once.
        w.registry.holder(peopleNoticeProvider).clear();
        const int version = w.registry.read(peopleVersionProvider);
        w.inject(c.type, c.data);
        EXPECT_TRUE(w.until([&]() { return w.notice().has_value(); })) << c.notice;
        EXPECT_EQ(w.notice(), QString::fromUtf8(c.notice));
        // The version is compared for the request and connection events only.
        if (std::string(c.type) != "circle") {
            EXPECT_EQ(w.registry.read(peopleVersionProvider), version + 1) << c.notice;
        }
    }
}

TEST(PeopleListServer, AConnectionByTheAdminNamesThePersonAndThrowsTheListsAway)
{
    PeopleWorld w;
    startPeopleEvents(w.registry);
    ASSERT_TRUE(w.liveUp());
    ASSERT_TRUE(w.loaded());
    ASSERT_TRUE(w.until([&]() { return w.registry.read(circlesProvider).hasValue(); }));
    // Noted before the link is made, since the circles are expected to be fetched again because of
    // it.
    const std::size_t circles = w.sentAs("GET", QStringLiteral("/api/circles")).size();
    // Nothing is injected here: linking the two on the server is itself what makes it send the
    // event. Gus then joins the two people already listed, which makes three.
    run(w.api->adminLinkPeople(1, 4, QStringLiteral("connect")));
    EXPECT_TRUE(w.until([&]() { return w.notice().has_value(); }));
    EXPECT_EQ(w.notice(), QStringLiteral("You're now connected with gus"));
    EXPECT_TRUE(w.until([&]() {
        const auto p = w.people();
        return p.value && p.value->size() == 3;
    })) << "rebuilt with a fresh fetch on the next read";
    // Reads the circles again after they were thrown away, so that they are built and fetched
    // anew.
    w.registry.read(circlesProvider);
    EXPECT_TRUE(w.until(
        [&]() { return w.sentAs("GET", QStringLiteral("/api/circles")).size() > circles; }));
}

TEST(PeopleListServer, AWidgetsEventSetsThePinnedClocksLocallyOnly)
{
    PeopleWorld w;
    startPeopleEvents(w.registry);
    ASSERT_TRUE(w.liveUp());
    // The "x" is dropped and the order of the numbers kept, so [3, "x", 2] becomes {3, 2}.
    w.inject("widgets", {{"clock", {{"user_ids", {3, "x", 2}}}}});
    EXPECT_TRUE(w.until([&]() {
        return w.registry.read(homeClocksProvider) == QList<qint64>{3, 2};
    }));
    // The list came from the server, so it must not be uploaded back.
    EXPECT_TRUE(w.sentAs("PUT", QStringLiteral("/api/auth/me/widgets")).empty());
}

// A channel a test can swap, as a new sign-in's channel would be.
class SwappableChannel : public reg::StateHolder<std::shared_ptr<LiveChannel>>
{
public:
    // There is no channel until swap() gives one, so whatever watches this must accept null.
    std::shared_ptr<LiveChannel> build(reg::Ref&) override { return nullptr; }
    // Goes through setState(), which tells the watchers that the channel was replaced.
    void swap(std::shared_ptr<LiveChannel> next) { setState(std::move(next)); }
};
inline const reg::StateProvider<SwappableChannel>
    swappableChannelForTestProvider("swappableChannelForTestProvider");

// Built by hand rather than on PeopleWorld, because the channel provider has to follow the
// swappable one.
TEST(PeopleListServer, TheEventListenerFollowsARebuiltChannel)
{
    TestServer server;
    ServerClientKit kit{server};
    // Declared before the channels and the registry, so the virtual clock outlives them.
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    auto api = std::make_shared<HttpOmblaApi>(kit.client);
    // Holds its own reference to the api, so the raw pointer passed on stays valid for as long as
    // a channel keeps this function.
    auto open = [api]() { return ChannelRig::openOn(api.get()); };
    auto one = std::make_shared<LiveChannel>(open);
    auto two = std::make_shared<LiveChannel>(open);
    // The live channel is overridden to watch the swappable provider, so each swap rebuilds it
    // just as a new sign-in would.
    reg::Registry registry(
        {reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
         reg::overrideValue(apiProvider, std::shared_ptr<OmblaApi>(api)),
         reg::overrideWith(
             liveChannelProvider,
             std::function<std::shared_ptr<LiveChannel>(reg::Ref&)>(
                 [](reg::Ref& ref) { return ref.watch(swappableChannelForTestProvider); }))});
    registry.holder(swappableChannelForTestProvider).swap(one);
    // The listener starts while the first channel is current, so it has to move over when the
    // second takes its place.
    startPeopleEvents(registry);
    registry.holder(swappableChannelForTestProvider).swap(two);
    // Carries out the pending rebuild before the second channel starts, so the listener is already
    // on it when events can arrive.
    registry.flush();
    two->start();
    ASSERT_TRUE(waitUntil(*clock, [&]() { return two->isConnected(); }));
    const int version = registry.read(peopleVersionProvider);
    // The test starts the second channel only, so a version raised by one shows that the listener
    // moved to it.
    server.control("POST", QStringLiteral("live"),
                   {{"username", "olive"}, {"event", "invite_request"}, {"data", Json::object()}});
    EXPECT_TRUE(waitUntil(*clock, [&]() {
        return registry.read(peopleVersionProvider) == version + 1;
    })) << "the new channel's events reach the listener";
    // Stopped by hand, as no SocialWorld looks after this channel, while the server, the clock and
    // the registry still exist.
    two->stop();
}

} // namespace
} // namespace ombla::test
