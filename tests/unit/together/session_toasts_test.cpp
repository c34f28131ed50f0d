// Session toasts on the virtual clock, the seats of the row and their
// animation events.

#include "core/scheduler.h"
#include "services/together/session_toasts.h"

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// What is on screen at each moment of a run, as texts ("" for nothing).
struct Strip
{
    TogetherToastController toasts;
    // Reads only the front toast, and tests for an empty list first because front() may not be
    // called on one.
    QString now() const
    {
        return toasts.current().isEmpty() ? QString() : toasts.current().front().text;
    }
};

TEST(TogetherToasts, ThreeInARowShowOneAfterAnotherForTheirFullTime)
{
    // Created before the strip, so the toasts are timed by the virtual clock, and destroyed after
    // it.
    ScopedVirtualScheduler clock;
    Strip s;
    int changes = 0;
    QObject::connect(&s.toasts, &TogetherToastController::changed, [&] { ++changes; });
    s.toasts.show("Ada joined", std::nullopt, std::nullopt);
    s.toasts.show("Bo joined", std::nullopt, std::nullopt);
    s.toasts.show("Cy joined", std::nullopt, std::nullopt);
    // Each toast stays 3200 ms, and each change is checked 1 ms before and exactly on time: 3200,
    // 2 × 3200 = 6400 and 3 × 3200 = 9600.
    const std::pair<qint64, const char*> timeline[] = {
        {3199, "Ada joined"}, {3200, "Bo joined"}, {6399, "Bo joined"},
        {6400, "Cy joined"},  {9599, "Cy joined"}, {9600, ""},
    };
    qint64 at = 0;
    for (const auto& [t, text] : timeline) {
        // advance takes a distance, not a moment, so the time already passed is subtracted: from
        // 3200 to 6399 it moves 3199 ms.
        clock->advance(t - at);
        at = t;
        EXPECT_EQ(s.now(), QString::fromUtf8(text)) << "at " << t;
    }
    // Ada's toast signals at once and the two queued behind her do not; the other three signals
    // come at 3200, 6400 and 9600.
    EXPECT_EQ(changes, 4) << "three toasts in, then the strip empties";
    // The emptied strip must not leave a timer running.
    EXPECT_EQ(clock->pendingCount(), 0u);
}

TEST(TogetherToasts, AToastThatWaitedMoreThanTenSecondsIsDropped)
{
    struct Case
    {
        const char* name;
        qint64 lateAt; // when the last two are queued behind three others
        bool shows;
    } cases[] = {
        // A, B, C at 0; D and E at lateAt: E's turn comes at 12 800 ms.
        {"waited exactly 10 s", 2800, true},
        {"waited 10.001 s", 2799, false},
    };
    // Four toasts of 3200 ms come before E, hence 12 800 ms. Queued at 2800 it has waited exactly
    // 10 000 ms and still shows; queued at 2799 it has waited 10 001 ms and is dropped, which
    // leaves the strip empty.
    for (const auto& c : cases) {
        ScopedVirtualScheduler clock;
        Strip s;
        for (const char* t : {"A", "B", "C"})
            s.toasts.show(t, std::nullopt, std::nullopt);
        clock->advance(c.lateAt);
        s.toasts.show("D", std::nullopt, std::nullopt);
        s.toasts.show("E", std::nullopt, std::nullopt);
        clock->advance(12'800 - c.lateAt);
        EXPECT_EQ(s.now(), c.shows ? QString("E") : QString()) << c.name;
    }
}

TEST(TogetherToasts, TwinsShowTwiceWithTheirOwnKeysAndCarryTheirPerson)
{
    ScopedVirtualScheduler clock;
    Strip s;
    models::UserRef ada;
    ada.id = 4;
    ada.displayName = "Ada";
    s.toasts.show("Sounds need a connection", QString("volume_up"), std::nullopt);
    s.toasts.show("Sounds need a connection", std::nullopt, ada);
    // Taken as a copy, because the list changes when the second toast takes its place and the two
    // are compared afterwards.
    const TogetherToast first = s.toasts.current().front();
    EXPECT_EQ(first.icon, QString("volume_up"));
    clock->advance(3200);
    ASSERT_EQ(s.toasts.current().size(), 1);
    const TogetherToast second = s.toasts.current().front();
    EXPECT_EQ(second.text, first.text);
    // With equal texts, the key is what tells the second toast from the first.
    EXPECT_NE(second.key, first.key);
    ASSERT_TRUE(second.user);
    EXPECT_EQ(second.user->id, 4);
    // The second toast would end 3200 ms after it appeared; once disposed, the strip keeps it even
    // when that time has passed.
    s.toasts.dispose();
    clock->advance(3200);
    EXPECT_EQ(s.toasts.current().size(), 1) << "a disposed strip no longer moves";
}

// Holds one participant for each state plus an away one and a second joined one, so the rows vary
// only the status and the last action. With nullptr the last_action key is missing altogether.
models::TogetherSession seatsSession(const char* status, const char* lastAction)
{
    Json raw = Json::parse(R"({"id":"s1","participants":[
        {"user":{"id":1,"display_name":"Ada"},"state":"joined"},
        {"user":{"id":2,"display_name":"Bo"},"state":"declined"},
        {"user":{"id":3,"display_name":"Cy"},"state":"invited"},
        {"user":{"id":4,"display_name":"Di"},"state":"left"},
        {"user":{"id":5,"display_name":"Ed"},"state":"joined","away":true},
        {"user":{"id":6,"display_name":"Fa"},"state":"joined"}]})");
    raw["status"] = status;
    if (lastAction)
        raw["last_action"] = Json::parse(lastAction);
    return models::TogetherSession::fromJson(raw);
}

TEST(SeatsFor, SeatsFollowParticipantStatesAndSleep)
{
    struct Case
    {
        const char* name;
        const char* status;
        const char* lastAction;
        // The away person sleeps in every row. Someone else sleeps only while the status is paused
        // and their own last action was a pause or an intermission: Ada's pause does not count
        // while playing, nor does her seek while paused.
        std::vector<qint64> asleep;
    } cases[] = {
        {"playing: only the away person", "playing", R"({"user":{"id":1},"action":"pause"})", {5}},
        {"paused by Ada", "paused", R"({"user":{"id":1},"action":"pause"})", {1, 5}},
        {"intermission by Fa", "paused", R"({"user":{"id":6},"action":"intermission"})", {5, 6}},
        {"paused after a seek", "paused", R"({"user":{"id":1},"action":"seek"})", {5}},
        {"lobby without a last action", "lobby", nullptr, {5}},
    };
    for (const auto& c : cases) {
        const QList<SeatInfo> seats = seatsFor(seatsSession(c.status, c.lastAction));
        std::vector<qint64> ids, asleep;
        for (const SeatInfo& s : seats) {
            ids.push_back(s.user.id);
            if (s.asleep)
                asleep.push_back(s.user.id);
        }
        EXPECT_EQ(ids, (std::vector<qint64>{1, 3, 4, 5, 6})) << c.name << ": declined Bo has none";
        EXPECT_EQ(asleep, c.asleep) << c.name;
    }
    const QList<SeatInfo> seats = seatsFor(seatsSession("playing", nullptr));
    // Declined Bo has no seat, so the indexes shift: 0 is Ada, 1 is Cy and 2 is Di. Someone who
    // left keeps a seat that is both pending and gone.
    EXPECT_FALSE(seats[0].pending);
    EXPECT_TRUE(seats[1].pending) << "invited";
    EXPECT_FALSE(seats[1].gone);
    EXPECT_TRUE(seats[2].pending) << "left";
    EXPECT_TRUE(seats[2].gone);
}

TEST(SeatsController, EveryEventHasANewKeyAndReplacesTheSeatsLast)
{
    SeatsController seats;
    int changes = 0;
    QObject::connect(&seats, &SeatsController::changed, [&] { ++changes; });
    seats.react(7, "🔥");
    const qint64 firstKey = seats.events().value(7).key;
    seats.react(7, "🔥");
    EXPECT_NE(seats.events().value(7).key, firstKey) << "the same emoji twice plays twice";
    EXPECT_EQ(seats.events().value(7).emoji, QString("🔥"));
    seats.chat(7);
    EXPECT_EQ(seats.events().value(7).kind, SeatEventKind::chat);
    // The chat event replaces the whole reaction event, so the earlier emoji must not remain in
    // it.
    EXPECT_FALSE(seats.events().value(7).emoji);
    seats.react(8, "😂");
    EXPECT_EQ(seats.events().size(), 2);
    EXPECT_FALSE(seats.everyone());
    // The event for everyone is held apart from the events by user, so those of 7 and 8 stay as
    // they were.
    seats.nibbleAll();
    ASSERT_TRUE(seats.everyone());
    EXPECT_EQ(seats.everyone()->kind, SeatEventKind::nibble);
    EXPECT_EQ(seats.events().size(), 2) << "nothing is removed";
    // Three reactions, one chat and one nibble: each call signals once, the repeated emoji
    // included.
    EXPECT_EQ(changes, 5);
    EXPECT_FALSE(seats.eventFor(9).isValid());
}

} // namespace
