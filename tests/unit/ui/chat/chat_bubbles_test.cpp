// Bubbles over the video on the virtual clock: only new messages pop up,
// at most four, 7 s then the fade, gone at 7.45 s; the last four while the
// user writes.

#include "core/scheduler.h"
#include "ui/chat/chat_bubbles_state.h"

#include <gtest/gtest.h>

namespace ombla {
namespace {

// The id is also the text and the tail of the bubble's key: msg(3) has the text "m3" and shows as
// "bubble-3". The default sender 2 differs from the 7 that the last test sets as its own id.
models::ChatMessage msg(int id, qint64 from = 2)
{
    models::ChatMessage m;
    m.id = QString::number(id);
    m.user.id = from;
    m.text = QStringLiteral("m") + m.id;
    return m;
}

// Both ends are included and upTo(0) is empty. The state is handed the whole conversation each
// time, so a new message is a longer list, not a list of one.
QList<models::ChatMessage> upTo(int last, int first = 1)
{
    QList<models::ChatMessage> out;
    for (int i = first; i <= last; ++i)
        out << msg(i);
    return out;
}

// Gives the keys as the view gets them, where liveIds() gives bare ids: message 7 is "bubble-7"
// here.
QStringList shownIds(const ChatBubblesState& s)
{
    QStringList out;
    for (const QVariant& v : s.shown())
        out << v.toMap()["key"].toString();
    return out;
}

TEST(ChatBubbles, OnlyNewMessagesPopAndLiveFourAtMost)
{
    // Locals are destroyed in reverse order, so the clock has to stand before the state to outlive
    // it.
    ScopedVirtualScheduler clock;
    ChatBubblesState s;
    s.setMessages(QVariant::fromValue(upTo(50)));
    EXPECT_TRUE(s.shown().isEmpty()) << "50 earlier messages pop nothing";
    for (int n = 51; n <= 54; ++n) {
        s.setMessages(QVariant::fromValue(upTo(n)));
        // Message 51 is 4 s old after the loop, well short of its 7 s, so when it leaves at the
        // next push the limit of four is the cause, not its age.
        clock->advance(1000);
    }
    EXPECT_EQ(s.liveIds(), (QStringList{"51", "52", "53", "54"}));
    s.setMessages(QVariant::fromValue(upTo(55)));
    EXPECT_EQ(s.liveIds(), (QStringList{"52", "53", "54", "55"})) << "the oldest out at once";
    EXPECT_EQ(s.liveFading(), (QList<bool>{false, false, false, false}));

    // A reconnect's merge that brings six unseen ids keeps the newest four.
    s.setMessages(QVariant::fromValue(upTo(61)));
    EXPECT_EQ(s.liveIds(), (QStringList{"58", "59", "60", "61"}));
}

TEST(ChatBubbles, FadeAtSevenGoneAtSevenFortyFive)
{
    ScopedVirtualScheduler clock;
    ChatBubblesState s;
    // The first list is the baseline and pops nothing, even when empty. Without this call message
    // 1 would count as an earlier one.
    s.setMessages(QVariant::fromValue(upTo(0)));
    s.setMessages(QVariant::fromValue(upTo(1)));
    // The steps land on both sides of each limit: 6999 and 7000 ms for the fade, 7449 and 7450 ms
    // for the removal.
    clock->advance(6999);
    EXPECT_EQ(s.liveFading(), QList<bool>{false});
    clock->advance(1);
    EXPECT_EQ(s.liveFading(), QList<bool>{true});
    EXPECT_TRUE(s.shown()[0].toMap()["fading"].toBool());
    clock->advance(449);
    EXPECT_EQ(s.liveIds().size(), 1);
    clock->advance(1);
    EXPECT_TRUE(s.liveIds().isEmpty());
}

TEST(ChatBubbles, ShowRecentStandsTheLastFourAndNamesRuns)
{
    ScopedVirtualScheduler clock;
    ChatBubblesState s;
    s.setMyId(7);
    QList<models::ChatMessage> list = upTo(3);
    list << msg(4, 7) << msg(5, 7) << msg(6, 2);
    s.setMessages(QVariant::fromValue(list));
    s.setShowRecent(true);
    // All six messages came with the first list, so none is live; standing shows the last four
    // regardless.
    EXPECT_EQ(shownIds(s), (QStringList{"bubble-3", "bubble-4", "bubble-5", "bubble-6"}));
    const QVariantList shown = s.shown();
    const QList<bool> names{
        shown[0].toMap()["showName"].toBool(), shown[1].toMap()["showName"].toBool(),
        shown[2].toMap()["showName"].toBool(), shown[3].toMap()["showName"].toBool()};
    // Messages 3 to 6 are from 2, 7, 7 and 2. A name stands where the sender changes, so 5 goes
    // without.
    EXPECT_EQ(names, (QList<bool>{true, true, false, true}));
    EXPECT_TRUE(shown[1].toMap()["mine"].toBool());
    EXPECT_FALSE(shown[0].toMap()["fading"].toBool());

    list << msg(7);
    s.setMessages(QVariant::fromValue(list));
    clock->advance(7000);
    EXPECT_FALSE(s.shown().back().toMap()["fading"].toBool()) << "nothing fades while standing";
    // Messages 3 to 6 never popped up, so only 7, which arrived while standing, is left now.
    s.setShowRecent(false);
    EXPECT_EQ(shownIds(s), QStringList{"bubble-7"});
    EXPECT_TRUE(s.shown()[0].toMap()["fading"].toBool()) << "its time ran on underneath";
    clock->advance(450);
    EXPECT_TRUE(s.shown().isEmpty());
}

} // namespace
} // namespace ombla
