// The activity feed, the avatar packs and the streak against the test
// server and its live channel, on the virtual clock: what the capability
// and the flags switch off, the feed's debounce, its saved answer offline,
// the failures a first fetch and a refresh meet, and the items dropped.

#include "integration/social/social_kit.h"
#include "services/avatar_packs_entry.h"
#include "services/feed_entry.h"
#include "services/streak_entry.h"

#include <QDirIterator>
#include <QFile>

namespace ombla::test {
namespace {

const QString kFeed = QStringLiteral("/api/feed");

// A live world that counts the events delivered by type, so a test can tell that an event has
// arrived before it moves the clock.
struct FeedWorld : SocialWorld
{
    explicit FeedWorld(bool feedCapability = true) : SocialWorld(true)
    {
        counting = channel->events().listen([this](const LiveEvent& e) { ++delivered[e.type]; });
        // The braces make Json{"feed.v1"} an array of one, which matches the empty array of the
        // other branch.
        setUser({{"capabilities", feedCapability ? Json{"feed.v1"} : Json::array()}});
        refreshUser();
    }
    auto feed() { return registry.read(feedProvider); }
    // Gives each item as kind and name, such as "rated/Ada", in list order; it is empty while
    // there is no value.
    QStringList kinds()
    {
        QStringList out;
        for (const auto& item : feed().value.value_or(QList<models::FeedItem>{}))
            out << item.kind + "/" + item.user.name();
        return out;
    }
    bool loaded()
    {
        return until([&]() { return feed().hasValue(); });
    }
    std::size_t gets() { return sentAs("GET", kFeed).size(); }
    void inject(const char* type)
    {
        const int before = delivered[QString::fromLatin1(type)];
        server.control("POST", QStringLiteral("live"),
                       {{"username", "olive"}, {"event", type}, {"data", Json::object()}});
        // Returns only once the event has been delivered, so a clock advance after inject() counts
        // from its arrival. A failed ASSERT leaves just this method, not the test that called it.
        ASSERT_TRUE(until([&]() { return delivered[QString::fromLatin1(type)] > before; }));
    }
    // The catalog cache has written the feed's answer to disk, whole.
    bool saved()
    {
        return until([&]() {
            QDirIterator it(dir.path(), {QStringLiteral("feed.json")}, QDir::Files,
                            QDirIterator::Subdirectories);
            if (!it.hasNext())
                return false;
            QFile file(it.next());
            // A file caught half written parses to a discarded value, not an object, so the poll
            // goes on until the JSON is complete.
            return file.open(QIODevice::ReadOnly) &&
                   Json::parse(file.readAll().toStdString(), nullptr, false).is_object();
        });
    }

    // Declared before the subscription whose handler writes to it, so it is destroyed after it.
    std::map<QString, int> delivered;
    Broadcast<LiveEvent>::Subscription counting;
};

TEST(FeedServer, WithoutTheCapabilityNothingIsAskedAndNoEventAsks)
{
    FeedWorld w(false);
    ASSERT_TRUE(w.liveUp());
    const auto feed = w.feed();
    ASSERT_TRUE(feed.value);
    EXPECT_TRUE(feed.value->isEmpty());
    for (const char* type : {"feed", "connection", "privacy", "hello"})
        w.inject(type);
    // Virtual time runs well past the 400 ms debounce first; the wait that follows gives a stray
    // request the chance to reach the server.
    w.clock->advance(2000);
    EXPECT_FALSE(w.until([&]() { return w.gets() > 0; }, 300));
    EXPECT_EQ(w.gets(), 0u);
}

TEST(FeedServer, ABurstOfEventsRefetchesOnce400MsAfterTheLast)
{
    FeedWorld w;
    ASSERT_TRUE(w.liveUp());
    ASSERT_TRUE(w.loaded());
    // The unknown kind and the item without a title are dropped; the
    // rest keep the server's order.
    EXPECT_EQ(w.kinds(), (QStringList{"rated/Ada", "finished/Sam", "listed/Ada", "date/Sam"}));
    const std::size_t before = w.gets();
    w.inject("connection");
    w.clock->advance(150);
    w.inject("connection");
    w.clock->advance(150);
    w.inject("connection");
    // The events fall at 0, 150 and 300 ms, so the refetch is due at 700. At 699 there is none; a
    // timer counting from the first event would have fired at 400.
    w.clock->advance(399);
    EXPECT_FALSE(w.until([&]() { return w.gets() > before; }, 200)) << "399 ms after the third";
    w.clock->advance(1);
    EXPECT_TRUE(w.until([&]() { return w.gets() == before + 1; }));
    // A further second must bring nothing: the three events share one refetch.
    w.clock->advance(1000);
    EXPECT_FALSE(w.until([&]() { return w.gets() > before + 1; }, 200));

    // The server's own feed event brings a new item the same way.
    w.server.control(
        "POST", QStringLiteral("feed"),
        {{"username", "olive"}, {"item", {{"user_id", 2}, {"kind", "finished"}, {"title_id", 1}}}});
    ASSERT_TRUE(w.until([&]() { return w.delivered[QStringLiteral("feed")] == 1; }));
    w.clock->advance(400);
    EXPECT_TRUE(w.until([&]() { return w.kinds().value(0) == "finished/Ada"; }));
    // One fetch for the burst and one for this event.
    EXPECT_EQ(w.gets(), before + 2);
}

TEST(FeedServer, OfflineTheSavedFeedShowsAndWithoutOneTheFeedFails)
{
    {
        FeedWorld w;
        ASSERT_TRUE(w.loaded());
        // The answer must be on disk before the connection goes, or the rebuild has nothing to
        // fall back on.
        ASSERT_TRUE(w.saved());
        w.goOffline();
        w.registry.invalidate(feedProvider);
        ASSERT_TRUE(w.until([&]() {
            const auto f = w.feed();
            return !f.isLoading();
        }));
        EXPECT_FALSE(w.feed().hasError());
        EXPECT_EQ(w.kinds().size(), 4);
    }
    // A new world that never fetched the feed, so offline there is only the error to show.
    FeedWorld fresh;
    fresh.goOffline();
    fresh.registry.read(feedProvider);
    ASSERT_TRUE(fresh.until([&]() { return fresh.feed().hasError(); }));
    EXPECT_FALSE(fresh.feed().value);
}

TEST(FeedServer, AFirst404FailsDespiteASavedAnswerALater404KeepsTheList)
{
    FeedWorld w;
    ASSERT_TRUE(w.loaded());
    ASSERT_TRUE(w.saved());
    // Unlike a lost connection, a 404 is an answer from the server, so the copy on disk does not
    // stand in for it.
    w.server.next({{"path", "/api/feed"}, {"status", 404}, {"body", {{"error", "not_found"}}}});
    w.registry.invalidate(feedProvider);
    ASSERT_TRUE(w.until([&]() { return w.feed().hasError(); }));
    EXPECT_FALSE(w.feed().value) << "a rebuild starts without a list";

    w.registry.invalidate(feedProvider);
    ASSERT_TRUE(w.loaded());
    w.server.next({{"path", "/api/feed"}, {"status", 404}, {"body", {{"error", "not_found"}}}});
    // refresh() works on the notifier already there, so its list survives the failure;
    // invalidate() above rebuilt the feed and had none to keep.
    w.settleVoid(w.registry.holder(feedProvider).refresh());
    EXPECT_FALSE(w.feed().hasError());
    EXPECT_EQ(w.kinds().size(), 4);
}

TEST(AvatarPacksServer, TheFlagSwitchesThePacksAndEmptyPacksAreDropped)
{
    SocialWorld w;
    w.setUser({{"features", {{"avatar_packs", false}}}});
    w.refreshUser();
    // With the flag off the future still completes, with an empty list and without a request.
    EXPECT_TRUE(w.settle(w.registry.future(avatarPacksProvider)).isEmpty());
    EXPECT_EQ(w.sent(QStringLiteral("/api/avatar-packs")), 0u);

    // The only avatar of p1 has no picture, which drops the whole pack. In p2, a1 names no address
    // and is expected with the server's own path, while a2 brings one.
    w.server.control(
        "POST", QStringLiteral("avatar_packs"),
        {{"packs",
          {{{"id", "p1"}, {"name", "Blank"}, {"avatars", {{{"id", "a0"}, {"no_url", true}}}}},
           {{"id", "p2"},
            {"name", "Cats"},
            {"avatars", {{{"id", "a1"}}, {{"id", "a2"}, {"url", "http://x.example/2.png"}}}}}}}});
    w.setUser({{"features", {{"avatar_packs", true}}}});
    w.refreshUser();
    const auto packs = w.settle(w.registry.future(avatarPacksProvider));
    ASSERT_EQ(packs.size(), 1) << "a pack without a picture is not offered";
    EXPECT_EQ(packs[0].name, "Cats");
    ASSERT_EQ(packs[0].avatars.size(), 2);
    EXPECT_EQ(packs[0].avatars[0].url, "/art/avatar-packs/p2/a1.png");
    EXPECT_EQ(packs[0].avatars[1].value(), "pack:a2");

    // Discarded after a change of the packs, it asks again.
    w.server.control("POST", QStringLiteral("avatar_packs"), {{"packs", Json::array()}});
    w.registry.invalidate(avatarPacksProvider);
    EXPECT_TRUE(w.settle(w.registry.future(avatarPacksProvider)).isEmpty());
    // One request after the flag came on and one after the invalidate; the first read, with the
    // flag off, added none.
    EXPECT_EQ(w.sent(QStringLiteral("/api/avatar-packs")), 2u);
}

TEST(StreakServer, TheStreakGroupIsAutoOnAServerWithGroups)
{
    SocialWorld w;
    w.setUser({{"capabilities", {"groups.v1"}}});
    w.refreshUser();
    ASSERT_TRUE(w.until([&]() { return w.registry.read(streakProvider).hasValue(); }));
    const auto streak = *w.registry.read(streakProvider).value;
    EXPECT_EQ(streak.weeks, 3);
    EXPECT_TRUE(streak.thisWeek);
    EXPECT_EQ(w.sentAs("GET", QStringLiteral("/api/streak")).back()["query"], "scope=auto");

    w.setUser({{"capabilities", Json::array()}});
    w.refreshUser();
    // The read inside the poll lets the provider rebuild after the user has changed; the second
    // GET is the sign that it did.
    ASSERT_TRUE(w.until([&]() {
        w.registry.read(streakProvider);
        return w.sentAs("GET", QStringLiteral("/api/streak")).size() == 2;
    }));
    // Without groups.v1 the request carries no scope at all.
    EXPECT_EQ(w.sentAs("GET", QStringLiteral("/api/streak")).back()["query"], "");
}

} // namespace
} // namespace ombla::test
