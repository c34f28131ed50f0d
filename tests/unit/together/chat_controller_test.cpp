// The session chat on the virtual clock: history merges, live messages and
// typing marks, sending with its sentences, and the typing signal's pace.

#include "chat_rig.h"
#include "services/together/together_chat.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// The sender's name follows from the id: kMe is "Me" and every other id is "Ana". The defaults
// give a message for session A.
Json messageJson(const std::string& id, qint64 from, const char* session = "A",
                 const char* text = "hi")
{
    return Json{{"id", id},
                {"session_id", session},
                {"text", text},
                {"user", Json{{"id", from}, {"display_name", from == kMe ? "Me" : "Ana"}}}};
}

// The api is declared before the rig because the rig's initializer hands it to the registry;
// swapping the two would pass on an unbuilt pointer.
struct ChatRig
{
    std::shared_ptr<ChatApi> api = std::make_shared<ChatApi>();
    TogetherRig rig{{reg::overrideValue(serviceApiProvider, std::shared_ptr<OmblaApi>(api))}};

    ChatController& chat() { return rig.registry->holder(chatProvider); }
    const ChatState& state() { return chat().state(); }
    // Joins a session and loads its chat. The session applied and the one scripted for "current"
    // must agree, or a later "hello" would fetch a different session than the test is in. The last
    // step lets an undelayed history answer land.
    void enter(const char* id)
    {
        // A reconnect asks for the current session again.
        api->fallback["current"] = sessionJson(id, 1, "joined", "playing");
        rig.together().applySession(sessionOf(sessionJson(id, 1, "joined", "playing")));
        rig.registry->read(chatProvider);
        rig.clock->runDue();
    }
    QStringList ids()
    {
        QStringList out;
        for (const auto& m : state().messages)
            out << m.id;
        return out;
    }
    std::optional<QString> send(const QString& text)
    {
        // A null answer is a real result of send(), so the marker "unset" tells a send that never
        // finished from one that had nothing to report.
        std::optional<QString> answer = QStringLiteral("unset");
        // The coroutine gets its inputs as parameters because captures would die with the lambda.
        // It writes through a pointer to the local answer, so it has to finish before this method
        // returns.
        auto run = [](ChatController* c, QString t,
                      std::optional<QString>* out) -> QCoro::Task<void> {
            *out = co_await c->send(t);
        };
        rig.finish(run(&chat(), text, &answer));
        return answer;
    }
};

TEST(ChatState, HistoryMergesByIdAndDropsStaleAnswers)
{
    ChatRig r;
    // The 100 ms delay leaves room for the live message to arrive first. Of the late history only
    // "1" is new, so it goes after "2".
    r.api->queue(
        "chat_history",
        TogetherAnswer{Json::array({messageJson("1", 2), messageJson("2", 2)}), nullptr, 100});
    r.enter("A");
    // A live message that beats the history stays first; its history copy
    // does not replace it.
    Json early = messageJson("2", 2);
    early["text"] = "live copy";
    r.rig.live("chat", early);
    r.rig.clock->advance(100);
    EXPECT_EQ(r.ids(), (QStringList{"2", "1"}));
    EXPECT_EQ(r.state().messages[0].text, QStringLiteral("live copy"));

    // Reconnect: the three missed ones follow in the history's order.
    Json again = Json::array();
    for (const char* id : {"1", "2", "3", "4", "5"})
        again.push_back(messageJson(id, 2));
    // This answer has no delay, so the merge shows without moving the clock. "1" and "2" are
    // already held and keep their places; only "3", "4" and "5" are added.
    r.api->queue("chat_history", TogetherAnswer{again});
    r.rig.live("hello", Json::object());
    EXPECT_EQ(r.ids(), (QStringList{"2", "1", "3", "4", "5"}));

    // Leaving empties at once; the answer for the old session is dropped.
    r.api->queue("chat_history", TogetherAnswer{Json::array({messageJson("9", 2)}), nullptr, 50});
    // The request goes out for A and is still waiting for its 50 ms when B takes over, so "9"
    // comes back to a chat that has moved on.
    r.rig.live("hello", Json::object());
    r.api->fallback["current"] = sessionJson("B", 2, "joined", "playing");
    r.rig.together().applySession(sessionOf(sessionJson("B", 2, "joined", "playing")));
    EXPECT_EQ(r.state().sessionId, QStringLiteral("B"));
    EXPECT_TRUE(r.state().messages.isEmpty());
    r.rig.clock->advance(50);
    EXPECT_TRUE(r.ids().isEmpty());

    // A failed load changes nothing.
    r.api->queue("chat_history", answerFailing(httpFailure(500)));
    r.rig.live("hello", Json::object());
    EXPECT_EQ(r.state().sessionId, QStringLiteral("B"));
}

// Goes from A to B and back while a history request waits. The session id matches again when the
// answer arrives, so comparing ids alone would let the old answer in.
TEST(ChatState, LeavingAndComingBackDropsTheOldAnswer)
{
    ChatRig r;
    r.enter("A");
    r.api->queue("chat_history", TogetherAnswer{Json::array({messageJson("old", 2)}), nullptr, 80});
    r.rig.live("hello", Json::object());
    r.rig.together().applySession(sessionOf(sessionJson("B", 2, "joined", "playing")));
    r.rig.together().applySession(sessionOf(sessionJson("A", 3, "joined", "playing")));
    r.rig.clock->advance(80);
    EXPECT_FALSE(r.ids().contains("old")) << "an answer of an earlier visit";
}

TEST(ChatState, LiveMessagesEchoTrimAndUnread)
{
    ChatRig r;
    // No session: nothing kept, nothing unread.
    r.rig.registry->read(chatProvider);
    r.rig.live("chat", messageJson("x", 2, "A"));
    EXPECT_TRUE(r.state().messages.isEmpty());
    EXPECT_FALSE(r.state().unread);

    r.enter("A");
    r.rig.live("chat", messageJson("other", 2, "B"));
    EXPECT_TRUE(r.state().messages.isEmpty());
    r.rig.live("chat", messageJson("m0", kMe));
    EXPECT_FALSE(r.state().unread) << "my own never";
    bool visible = true;
    // The callback reads the flag by reference, so each change below counts from the next message
    // on. Visibility is asked when a message arrives; becoming visible does not clear an earlier
    // unread mark.
    r.chat().isChatVisible = [&visible]() { return visible; };
    r.rig.live("chat", messageJson("m1", 2));
    EXPECT_FALSE(r.state().unread);
    visible = false;
    r.rig.live("chat", messageJson("m2", 2));
    EXPECT_TRUE(r.state().unread);
    visible = true;
    r.rig.live("chat", messageJson("m3", 2));
    EXPECT_TRUE(r.state().unread) << "stays until read";
    r.chat().markRead();
    EXPECT_FALSE(r.state().unread);

    r.rig.live("chat", messageJson("m1", 2));
    EXPECT_EQ(r.state().messages.size(), 4) << "one id held once";
    // m0 to m3 are held already, so m200 makes 201 messages. The limit is 200 and the oldest, m0,
    // is dropped.
    for (int i = 4; i <= 200; ++i)
        r.rig.live("chat", messageJson("m" + std::to_string(i), 2));
    EXPECT_EQ(r.state().messages.size(), 200);
    EXPECT_EQ(r.state().messages.front().id, QStringLiteral("m1"));
    EXPECT_EQ(r.state().messages.back().id, QStringLiteral("m200"));
}

TEST(ChatState, TypingMarks)
{
    ChatRig r;
    r.enter("A");
    // The user id is passed as Json so that a test can also send ids of the wrong type.
    auto typing = [&](Json uid, const char* session = "A") {
        r.rig.live("typing", Json{{"session_id", session}, {"user_id", uid}});
    };
    // None of these four leaves a mark: another session, my own id, an id sent as a string, and a
    // null id.
    typing(2, "B");
    typing(kMe);
    typing("2");
    typing(nullptr);
    EXPECT_TRUE(r.state().typing.isEmpty());

    // The signals carry no names. Id 2 is found as "Ana", while the unknown 99 falls back to
    // "Someone".
    typing(99);
    typing(2);
    ASSERT_EQ(r.state().typing.size(), 2);
    EXPECT_EQ(r.state().typing[0].name(), QStringLiteral("Someone"));
    EXPECT_EQ(r.state().typing[1].name(), QStringLiteral("Ana"));
    r.rig.clock->advance(3000);
    // Renewed at 3 s, the mark of 99 now ends at 7.5 s, while Ana's still ends at 4.5 s. The steps
    // below stop at 4.5 s, 7.499 s and 7.5 s.
    typing(99);
    EXPECT_EQ(r.state().typing[0].id, 99) << "keeps its place";
    r.rig.clock->advance(1500);
    ASSERT_EQ(r.state().typing.size(), 1) << "Ana's mark ran out at 4.5 s";
    r.rig.clock->advance(2999);
    EXPECT_EQ(r.state().typing.size(), 1);
    r.rig.clock->advance(1);
    EXPECT_TRUE(r.state().typing.isEmpty()) << "4.5 s after the second signal";

    typing(2);
    r.rig.live("chat", messageJson("c1", 2));
    EXPECT_TRUE(r.state().typing.isEmpty()) << "a message ends the mark at once";
    // Goes past the 4.5 s at which the ended mark would have run out; the message stays.
    r.rig.clock->advance(5000);
    EXPECT_EQ(r.state().messages.size(), 1);

    typing(2);
    r.rig.together().applySession(sessionOf(sessionJson("B", 2, "joined", "playing")));
    EXPECT_TRUE(r.state().typing.isEmpty());
}

TEST(ChatState, SendSentences)
{
    ChatRig r;
    // Null means there is no sentence to show, which covers both a successful send and one with
    // nothing to do.
    EXPECT_EQ(r.send("hello"), std::nullopt) << "no session";
    r.enter("A");
    EXPECT_EQ(r.send("   "), std::nullopt);
    EXPECT_EQ(r.api->count("chat_send"), 0);

    const QString fiveHundred(500, u'a');
    // The emoji takes two UTF-16 units, so this is 501 units although only 500 characters are
    // visible. The limit counts units.
    const QString tooLong = QString(499, u'a') + QString::fromUtf8("😂");
    EXPECT_EQ(r.send(tooLong), QStringLiteral("Messages can be up to 500 characters."));
    EXPECT_EQ(r.api->count("chat_send"), 0) << "refused without a request";

    r.api->queue("chat_send", TogetherAnswer{messageJson("s1", kMe)});
    // With its spaces and newline the text is 503 units long, yet it is sent, so trimming comes
    // before the length check.
    EXPECT_EQ(r.send("  " + fiveHundred + "\n"), std::nullopt);
    EXPECT_EQ(r.api->calls.back().args["text"], fiveHundred.toStdString()) << "trimmed";
    EXPECT_EQ(r.ids(), QStringList{"s1"});
    r.rig.live("chat", messageJson("s1", kMe));
    EXPECT_EQ(r.ids(), QStringList{"s1"}) << "the echo held once";

    const struct
    {
        std::optional<int> status;
        const char* sentence;
    } failures[] = {{429, "Slow down a little 🙂"},
                    {std::nullopt, "Couldn't send: you're offline."},
                    {500, "Couldn't send that message."},
                    {403, "Couldn't send that message."}};
    for (const auto& f : failures) {
        // The exception's own texts are just "x", so the sentence must come from the status alone.
        // No status at all means offline.
        r.api->queue("chat_send", answerFailing(ApiException(f.status, QStringLiteral("x"),
                                                             QStringLiteral("x"))));
        EXPECT_EQ(r.send("again"), QString::fromUtf8(f.sentence));
    }
    EXPECT_EQ(r.ids(), QStringList{"s1"});
}

TEST(ChatState, TypingSignalPaceOnTheMonotonicClock)
{
    ChatRig r;
    r.chat().typed();
    r.rig.registry->read(chatProvider);
    r.chat().typed();
    EXPECT_EQ(r.api->count("typing"), 0) << "no session";
    r.enter("A");
    // Ten seconds of keystrokes every 100 ms.
    for (int i = 0; i < 100; ++i) {
        r.chat().typed();
        r.rig.clock->advance(100);
    }
    EXPECT_EQ(r.api->count("typing"), 4) << "at 0, 3, 6 and 9 s";
    r.api->queue("chat_send", TogetherAnswer{messageJson("s1", kMe)});
    r.send("hi");
    // It is 10 s now, only 1 s after the last signal, so this one goes out because the send
    // cleared the wait.
    r.chat().typed();
    EXPECT_EQ(r.api->count("typing"), 5) << "at once after a send";

    // A failing signal is ignored and the wall clock stepping back does not
    // hold the next one.
    r.rig.clock->advance(3000);
    r.api->queue("typing", answerFailing(httpFailure(500)));
    r.chat().typed();
    EXPECT_EQ(r.api->count("typing"), 6);
    // The wall clock goes back an hour while the monotonic one moves on 3 s. A pace kept by wall
    // time would see negative elapsed time and stay silent.
    r.rig.clock->jumpWall(-3600000);
    r.rig.clock->advance(3000);
    r.chat().typed();
    EXPECT_EQ(r.api->count("typing"), 7);
}

} // namespace
} // namespace ombla::test
