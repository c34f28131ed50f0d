// The companion's following side: reading now-playing items, their
// position now, the list through live events, fetches and sign-outs, the
// return to the foreground, and what a command's answer means.

#include "account/auth_controller.h"
#include "api/api_exception.h"
#include "companion/companion_api.h"
#include "companion/companion_notifier.h"
#include "companion/companion_support.h"
#include "core/app_log.h"
#include "core/scheduler.h"
#include "services/live_channel.h"
#include "state/app_lifecycle.h"
#include "state/paths_entries.h"
#include "support/async_test.h"
#include "tv/tv_api.h"
#include "unit/app/auth_fixture.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Passed as the present moment to the direct tryParse calls. It is the same instant as the
// updated_at texts below, so expected times and positions do not depend on the real clock.
const QDateTime kCompanionNow =
    QDateTime::fromString(QStringLiteral("2026-01-01T12:00:00Z"), Qt::ISODate);

// Starts from what the caller passes and adds the two members an item needs. The device number
// always overwrites a device_id in more, while a media_file_id already there is kept, even a null
// one; 11 is filled in only when the key is missing.
Json companionItem(qint64 device, Json more = Json::object())
{
    more["device_id"] = device;
    if (!more.contains("media_file_id"))
        more["media_file_id"] = 11;
    return more;
}

TEST(CompanionSession, ReadingItems)
{
    // Several values need converting: device 7.9 is cut to 7, the number 42 becomes the text "42",
    // and 13:00 at +01:00 is 12:00 UTC, which equals kCompanionNow. The participant 3 is not an
    // object and is dropped, so one of the two entries remains.
    const auto full = CompanionSession::tryParse(
        Json::parse(R"({"device_id": 7.9, "media_file_id": 11, "device_name": 42, "tv_mode": true,
            "title_id": 5, "title": "Signal Lane", "episode": {"season": 2, "episode": 5, "name": "Pilot"},
            "poster_url": "/p.jpg", "position_s": 12.5, "duration_s": 60, "paused": false,
            "updated_at": "2026-01-01T13:00:00+01:00", "platform": "linux", "controllable": true,
            "together": {"session_id": "s1", "participants": [{"id": 2, "display_name": "Ada"}, 3]}})"),
        kCompanionNow);
    ASSERT_TRUE(full);
    EXPECT_EQ(full->deviceId, 7);
    EXPECT_EQ(full->deviceName, QStringLiteral("42"));
    EXPECT_TRUE(full->tvMode && full->controllable);
    EXPECT_EQ(full->episodeLabel, QStringLiteral("S2 E5 \u00b7 Pilot"));
    EXPECT_EQ(full->posterUrl, QStringLiteral("/p.jpg"));
    EXPECT_FALSE(full->paused);
    EXPECT_EQ(full->updatedAt, kCompanionNow);
    EXPECT_EQ(full->sessionId, QStringLiteral("s1"));
    ASSERT_EQ(full->participants.size(), 1);
    EXPECT_EQ(full->participants[0].displayName, QStringLiteral("Ada"));

    // With only the two required members, each missing one takes its default. A missing
    // updated_at, or one that is no date such as "soon", falls back to the moment passed in, so a
    // position is never counted from an invalid time.
    const auto bare = CompanionSession::tryParse(companionItem(3), kCompanionNow);
    ASSERT_TRUE(bare);
    EXPECT_EQ(bare->deviceName, QStringLiteral("Ombla"));
    EXPECT_TRUE(bare->paused) << "no paused member: paused";
    EXPECT_EQ(bare->updatedAt, kCompanionNow);
    EXPECT_EQ(bare->titleId, 0);
    EXPECT_FALSE(bare->episodeLabel || bare->sessionId || bare->posterUrl);
    EXPECT_EQ(CompanionSession::tryParse(companionItem(3, {{"updated_at", "soon"}}), kCompanionNow)
                  ->updatedAt,
              kCompanionNow);

    // Not an item at all.
    for (const Json& v :
         {Json::array(), Json{{"media_file_id", 1}}, Json{{"device_id", "7"}, {"media_file_id", 1}},
          Json{{"device_id", 7}, {"media_file_id", nullptr}}})
        EXPECT_FALSE(CompanionSession::tryParse(v, kCompanionNow)) << v.dump();
    // An item with a member of the wrong type cannot be read.
    for (const char* key : {"title_id", "position_s", "duration_s", "poster_url"})
        EXPECT_THROW(
            CompanionSession::tryParse(companionItem(3, {{key, Json::array()}}), kCompanionNow),
            models::ModelReadError)
            << key;
    // Strictness reaches into the nested object: a numeric session_id throws, although a numeric
    // device_name is accepted as text.
    EXPECT_THROW(CompanionSession::tryParse(companionItem(3, {{"together", {{"session_id", 4}}}}),
                                            kCompanionNow),
                 models::ModelReadError);

    // The S and E part needs both numbers, so a season alone gives no label. An empty name adds no
    // separator, a name without numbers stands alone, and 1.7 is cut to 1 rather than rounded to
    // 2.
    const std::vector<std::pair<Json, std::optional<QString>>> labels = {
        {{{"season", 2}, {"episode", 5}, {"name", ""}}, QStringLiteral("S2 E5")},
        {{{"name", "Pilot"}}, QStringLiteral("Pilot")},
        {{{"season", 1.7}, {"episode", 3}}, QStringLiteral("S1 E3")},
        {{{"season", 2}}, std::nullopt},
        {Json::object(), std::nullopt},
        {Json("S1"), std::nullopt},
    };
    for (const auto& [episode, label] : labels)
        EXPECT_EQ(CompanionSession::episodeLabelOf(episode), label) << episode.dump();
}

TEST(CompanionSession, PositionNow)
{
    struct Case
    {
        Json more;
        qint64 laterMs; // from updated_at
        double position;
    };
    // A playing item moves on by the time since updated_at, a paused one stays. 3590 + 30 is held
    // at the duration of 3600, while a duration of 0 sets no limit and gives 130. A moment five
    // seconds before updated_at does not move the position back, and 1 + 1.999 shows that
    // milliseconds count.
    const std::vector<Case> cases = {
        {{{"paused", false}, {"position_s", 100}, {"duration_s", 3600}}, 30'000, 130},
        {{{"position_s", 100}, {"duration_s", 3600}}, 30'000, 100},
        {{{"paused", false}, {"position_s", 3590}, {"duration_s", 3600}}, 30'000, 3600},
        {{{"paused", false}, {"position_s", 100}, {"duration_s", 0}}, 30'000, 130},
        {{{"paused", false}, {"position_s", 100}}, -5'000, 100},
        {{{"paused", false}, {"position_s", 1}}, 1'999, 2.999},
    };
    for (const Case& c : cases) {
        Json v = companionItem(1, c.more);
        // Set after the case's own members and equal to kCompanionNow, so laterMs added to that
        // constant is exactly the time elapsed for the item.
        v["updated_at"] = "2026-01-01T12:00:00Z";
        const auto s = CompanionSession::tryParse(v, kCompanionNow);
        ASSERT_TRUE(s);
        EXPECT_DOUBLE_EQ(s->positionAt(kCompanionNow.addMSecs(c.laterMs)), c.position)
            << c.more.dump();
    }
}

TEST(CompanionApi, WhatDeliveredMeans)
{
    // Only a literal false means not delivered. An empty object, null, an array or the number 0
    // all count as delivered, so a check by truthiness would break the fifth row.
    const std::vector<std::pair<Json, bool>> answers = {
        {Json::object(), true},
        {Json(), true},
        {Json{{"delivered", true}}, true},
        {Json{{"delivered", false}}, false},
        {Json{{"delivered", 0}}, true},
        {Json::array(), true},
    };
    for (const auto& [answer, delivered] : answers)
        EXPECT_EQ(deliveredIn(answer), delivered) << answer.dump();
    EXPECT_TRUE(HttpCompanionApi::readItems(Json::array()).isEmpty());
    EXPECT_TRUE(HttpCompanionApi::readItems(Json{{"items", "x"}}).isEmpty());
    // The 5 between two good items is skipped alone: one unreadable entry must not cost the rest
    // of the list.
    EXPECT_EQ(HttpCompanionApi::readItems(Json{{"items", {companionItem(2), 5, companionItem(3)}}})
                  .size(),
              2);
}

// Answers from fields the test changes between calls. For a command, false is a normal answer that
// nothing was delivered, while an empty optional makes the call throw as if the network were down.
class FakeCompanionApi final : public CompanionApi
{
public:
    QList<CompanionSession> list;
    bool fail = false;
    qint64 delayMs = 0;
    int fetches = 0;
    std::optional<bool> delivered = true;
    QCoro::Task<QList<CompanionSession>> nowPlaying() override
    {
        ++fetches;
        // Copied before the wait, so a slow fetch answers with what was set when it began. A test
        // can change list or fail meanwhile without altering the answer already under way.
        const QList<CompanionSession> answer = list;
        const bool failing = fail;
        if (delayMs > 0) {
            auto waiting = sleep(delayMs);
            co_await std::move(waiting);
        }
        if (failing)
            throw ApiException(500, QStringLiteral("http_500"), QStringLiteral("Server down."));
        co_return answer;
    }
    QCoro::Task<bool> command(qint64, Json) override
    {
        if (!delivered)
            throw ApiException(std::nullopt, QStringLiteral("network"), QStringLiteral("No net."));
        co_return *delivered;
    }
};

// Keeps the registered callbacks in the open so that a test can fire them with resume() or check
// that none was ever registered.
class FakeLifecycle final : public AppLifecycle
{
public:
    std::vector<std::function<void()>> listeners;
    std::optional<Qt::ApplicationState> state() const override { return Qt::ApplicationActive; }
    std::function<void()> onResumed(std::function<void()> fn) override
    {
        listeners.push_back(std::move(fn));
        const size_t at = listeners.size() - 1;
        // Clears the slot instead of erasing it, because the other cancel functions hold indexes
        // that must stay valid. It captures this, so the fake has to outlive whoever holds the
        // function.
        return [this, at]() { listeners[at] = nullptr; };
    }
    void resume()
    {
        // Walks a copy, since a callback may register another one and so reallocate the vector in
        // the middle of the loop.
        for (const auto& fn : std::vector(listeners))
            if (fn)
                fn();
    }
};

CompanionSession sessionOn(qint64 device)
{
    return *CompanionSession::tryParse(companionItem(device), kCompanionNow);
}

// A signed-in app around the fakes. The registry is created in the constructor's body, when the
// clock, folder, fakes and channel declared below already exist. It shares their pointers, so a
// change to api or lifecycle in a test reaches the notifier directly.
struct CompanionKit
{
    explicit CompanionKit(bool supported = true)
    {
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(tokenStoreProvider,
                               std::shared_ptr<TokenStore>(std::make_shared<FlakyTokenStore>())),
            reg::overrideValue(apiProvider,
                               std::shared_ptr<OmblaApi>(std::make_shared<ScriptedApi>())),
            reg::overrideValue(companionApiProvider, std::shared_ptr<CompanionApi>(api)),
            reg::overrideValue(companionSupportedProvider, supported),
            reg::overrideValue(appLifecycleProvider, std::shared_ptr<AppLifecycle>(lifecycle)),
            reg::overrideValue(liveChannelProvider, channel),
        });
        run(registry->holder(authProvider).adopt(QStringLiteral("t"), userJson(1, "olive")));
    }
    // Drops the registry, and with it the notifier, while the clock and the fakes it uses are
    // still alive, whatever the order of the members.
    ~CompanionKit() { registry.reset(); }
    CompanionNotifier& notifier() { return registry->holder(companionProvider); }
    QList<qint64> devices()
    {
        QList<qint64> out;
        for (const auto& s : registry->read(companionProvider))
            out << s.deviceId;
        return out;
    }
    // Puts an event on the channel and runs the work that is due, so the notifier has dealt with
    // it by the time this returns.
    void live(const char* type, Json data)
    {
        channel->events().add(LiveEvent{QString::fromLatin1(type), std::move(data)});
        clock->runDue();
    }

    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    std::shared_ptr<FakeCompanionApi> api = std::make_shared<FakeCompanionApi>();
    std::shared_ptr<FakeLifecycle> lifecycle = std::make_shared<FakeLifecycle>();
    // The connect function yields a null stream, so events come only from what live() adds.
    std::shared_ptr<LiveChannel> channel =
        std::make_shared<LiveChannel>([]() -> QCoro::Task<std::shared_ptr<LiveStream>> {
            co_return std::shared_ptr<LiveStream>();
        });
    std::unique_ptr<reg::Registry> registry;
};

TEST(CompanionNotifier, FetchedAfterItsBuildThenKeptByEvents)
{
    CompanionKit kit;
    kit.api->list = {sessionOn(1), sessionOn(2), sessionOn(7)};
    auto watching = kit.registry->listen(companionProvider, [](const auto&, const auto&) {});
    EXPECT_TRUE(kit.devices().isEmpty()) << "empty until the first fetch";
    kit.clock->runDue();
    EXPECT_EQ(kit.devices(), (QList<qint64>{1, 2, 7}));

    // Device 2 is already second in the list. Its new item replaces the old one and moves to the
    // front, turning 1, 2, 7 into 2, 1, 7 without a duplicate.
    kit.live("now_playing", companionItem(2, {{"title", "New"}}));
    EXPECT_EQ(kit.devices(), (QList<qint64>{2, 1, 7})) << "its device first, once";
    EXPECT_EQ(kit.registry->read(companionProvider)[0].title, QStringLiteral("New"));
    kit.live("now_playing", companionItem(9));
    EXPECT_EQ(kit.devices(), (QList<qint64>{9, 2, 1, 7}));
    kit.live("now_playing_ended", Json::parse(R"({"device_id": 7.0})"));
    EXPECT_EQ(kit.devices(), (QList<qint64>{9, 2, 1}));
    // Both have the right event type but data that cannot be read: a device id that is text, and a
    // position that is text. Neither may change the list or stop later events.
    for (const Json& ignored : {Json{{"device_id", "x"}}, companionItem(4, {{"position_s", "1"}})})
        kit.live("now_playing", ignored);
    // Device 9 is in the list, but the id is text here and so ends nothing, whereas 7.0 above
    // matched device 7.
    kit.live("now_playing_ended", Json{{"device_id", "9"}});
    kit.live("hello", Json::object());
    EXPECT_EQ(kit.devices(), (QList<qint64>{9, 2, 1}));
    EXPECT_EQ(kit.api->fetches, 1) << "no fetch on a new connection's hello";

    // A failed fetch keeps the list and says why in the log.
    kit.api->fail = true;
    run(kit.notifier().refresh());
    EXPECT_EQ(kit.devices(), (QList<qint64>{9, 2, 1}));
    const auto last = appLog().recent().last();
    EXPECT_EQ(last.component, QStringLiteral("companion"));
    EXPECT_EQ(last.msg, QStringLiteral("now playing failed"));

    // Back in the foreground: fetched again.
    kit.api->fail = false;
    kit.api->list = {sessionOn(5)};
    kit.lifecycle->resume();
    kit.clock->runDue();
    EXPECT_EQ(kit.devices(), QList<qint64>{5});
    // The three are the fetch after the build, the failed refresh and the one on resume.
    EXPECT_EQ(kit.api->fetches, 3);
}

TEST(CompanionNotifier, SigningOutEmptiesAndStopsEverything)
{
    CompanionKit kit;
    kit.api->list = {sessionOn(1)};
    auto watching = kit.registry->listen(companionProvider, [](const auto&, const auto&) {});
    kit.clock->runDue();
    ASSERT_EQ(kit.devices(), QList<qint64>{1});

    // A fetch under way when the user signs out is dropped.
    kit.api->delayMs = 1000;
    kit.api->list = {sessionOn(2)};
    // Started without waiting: the fake has already taken the list with device 2 and sleeps for a
    // second. The logout comes in between, so the answer arrives for a user who is gone.
    detach(kit.notifier().refresh(), QStringLiteral("test"));
    run(kit.registry->holder(authProvider).logout());
    kit.registry->flush();
    kit.clock->advance(1000);
    EXPECT_TRUE(kit.devices().isEmpty());
    kit.live("now_playing", companionItem(3));
    EXPECT_TRUE(kit.devices().isEmpty()) << "no live subscription";
    // The fake counts a fetch as it starts, before its delay, so even an unfinished one after
    // resume() would show.
    const int fetches = kit.api->fetches;
    kit.lifecycle->resume();
    kit.clock->advance(1000);
    EXPECT_EQ(kit.api->fetches, fetches) << "the foreground listener went too";

    // Signed in again: a fresh fetch.
    kit.api->delayMs = 0;
    // The fake still holds device 2, whose earlier answer was dropped, so seeing it now proves
    // that a new fetch ran. The delay is back to 0, which is why runDue() is enough.
    run(kit.registry->holder(authProvider).adopt(QStringLiteral("t2"), userJson(1, "olive")));
    kit.registry->flush();
    kit.clock->runDue();
    EXPECT_EQ(kit.devices(), QList<qint64>{2});
}

TEST(CompanionNotifier, OffWithoutTheServersSupportAndSendsSay)
{
    CompanionKit off(false);
    auto watching = off.registry->listen(companionProvider, [](const auto&, const auto&) {});
    off.clock->advance(1000);
    off.live("now_playing", companionItem(3));
    EXPECT_TRUE(off.devices().isEmpty());
    EXPECT_EQ(off.api->fetches, 0);
    // Without support the notifier does not even register for the return to the foreground, so
    // nothing can start a fetch later.
    EXPECT_TRUE(off.lifecycle->listeners.empty());

    CompanionKit kit;
    EXPECT_TRUE(run(kit.notifier().send(7, {{"action", "toggle"}})));
    kit.api->delivered = false;
    EXPECT_FALSE(run(kit.notifier().send(7, {{"action", "toggle"}})));
    // Now the fake throws. The notifier turns that into false, like an undelivered command, and
    // only the log tells the two apart: its error field carries the exception's message.
    kit.api->delivered = std::nullopt;
    EXPECT_FALSE(run(kit.notifier().send(7, {{"action", "toggle"}})));
    const auto last = appLog().recent().last();
    EXPECT_EQ(last.msg, QStringLiteral("command failed"));
    EXPECT_EQ(last.fields["error"], Json("No net."));
}

} // namespace
} // namespace ombla::test
