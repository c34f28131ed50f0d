// The session chat between two app-side clients of one test server, each
// with its own registry, live channel and player: messages both ways with
// the sender's echo held once, the messages missed while a live stream was
// down merged after it came back, the typing mark on the other client, and
// the sentences a send answers (too long, too fast, a server failure, no
// server).
#include "media_support.h"
#include "services/together/together_chat.h"
#include "support/async_test.h"
#include "support/together_pair.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using namespace std::chrono_literals;

ChatController& chatOf(TogetherClient& c)
{
    return c.registry().holder(chatProvider);
}
const ChatState& chatStateOf(TogetherClient& c)
{
    return chatOf(c).state();
}

QStringList textsOf(TogetherClient& c)
{
    QStringList out;
    for (const models::ChatMessage& m : chatStateOf(c).messages)
        out << m.text;
    return out;
}

int countOf(TogetherClient& c, const QString& id)
{
    int n = 0;
    for (const models::ChatMessage& m : chatStateOf(c).messages)
        n += m.id == id;
    return n;
}

std::optional<QString> say(TogetherClient& c, const QString& text)
{
    return run(chatOf(c).send(text));
}

class TogetherChat : public ::testing::Test
{
protected:
    std::unique_ptr<TestServer> server = std::make_unique<TestServer>();
    std::unique_ptr<TogetherClient> olive;
    std::unique_ptr<TogetherClient> sam;
    QString id;

    void SetUp() override
    {
        olive = std::make_unique<TogetherClient>(*server, QStringLiteral("olive"), 0, 0,
                                                 clip(QStringLiteral("steady60.mkv")));
        sam = std::make_unique<TogetherClient>(*server, QStringLiteral("sam"), 0, 0,
                                               clip(QStringLiteral("steady60.mkv")));
        ASSERT_TRUE(olive->open());
        ASSERT_TRUE(sam->open());
        // The chats listen to the live channel from their first reading on.
        chatOf(*olive);
        chatOf(*sam);
        const Json s = server->control(
            "POST", QStringLiteral("together/session"),
            Json{{"host", "olive"}, {"participants", Json::array({{{"user", "sam"}}})}});
        id = QString::fromStdString(s.at("id").get<std::string>());
        ASSERT_TRUE(pollUntil(
            [&]() {
                return chatStateOf(*olive).sessionId == id && chatStateOf(*sam).sessionId == id &&
                       olive->sync && sam->sync;
            },
            10000))
            << "both in the session, in the player";
    }
    void TearDown() override
    {
        sam.reset();
        olive.reset();
    }
    int sends() const
    {
        int n = 0;
        for (const Json& r :
             server->requests(QStringLiteral("/api/together/") + id + QStringLiteral("/chat")))
            n += r.value("method", "") == "POST";
        return n;
    }
};

TEST_F(TogetherChat, MessagesBothWaysAndTheOnesMissedWhileTheStreamWasDown)
{
    ASSERT_EQ(say(*olive, QStringLiteral("hi sam")), std::nullopt);
    ASSERT_TRUE(pollUntil([&]() { return textsOf(*sam) == QStringList{"hi sam"}; }, 10000));
    const QString first = chatStateOf(*sam).messages.first().id;
    // Olive's stream carries her own echo before sam's answer, so once the
    // answer is there the echo has come too: it is held once.
    ASSERT_TRUE(say(*sam, QStringLiteral("<b>hi</b> & <img src=x> :popcorn_cat:")) == std::nullopt);
    ASSERT_TRUE(pollUntil([&]() { return textsOf(*olive).size() == 2; }, 10000));
    EXPECT_EQ(textsOf(*olive).last(), QStringLiteral("<b>hi</b> & <img src=x> :popcorn_cat:"))
        << "markup and a pack token arrive as typed";
    ASSERT_TRUE(pollUntil([&]() { return textsOf(*sam).size() == 2; }, 10000));
    EXPECT_EQ(countOf(*olive, first), 1);
    EXPECT_EQ(countOf(*sam, chatStateOf(*sam).messages.last().id), 1);

    // Sam's stream goes down and stays down while olive sends three.
    server->next(Json{{"path", "/api/live"}, {"status", 503}, {"sticky", true}});
    server->control("POST", QStringLiteral("live/close"), Json{{"username", "sam"}});
    const auto channel = sam->registry().read(liveChannelProvider);
    ASSERT_TRUE(pollUntil([&]() { return !channel->isConnected(); }, 10000));
    for (const char* text : {"one", "two", "three"})
        ASSERT_EQ(say(*olive, QString::fromLatin1(text)), std::nullopt);
    EXPECT_EQ(textsOf(*sam).size(), 2) << "nothing reached sam meanwhile";
    server->control("DELETE", QStringLiteral("next"));
    ASSERT_TRUE(pollUntil([&]() { return textsOf(*sam).size() == 5; }, 15000))
        << textsOf(*sam).join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(textsOf(*sam).mid(2), (QStringList{"one", "two", "three"}));
    (void)pollUntil([&]() { return textsOf(*sam).size() > 5; }, 500);
    EXPECT_EQ(textsOf(*sam).size(), 5) << "no duplicates";
}

TEST_F(TogetherChat, TheTypingMarkShowsOnTheOtherClientAndExpires)
{
    QElapsedTimer since;
    chatOf(*olive).typed();
    since.start();
    ASSERT_TRUE(pollUntil([&]() { return !chatStateOf(*sam).typing.isEmpty(); }, 10000));
    EXPECT_EQ(chatStateOf(*sam).typing.first().id, *olive->me());
    EXPECT_TRUE(chatStateOf(*olive).typing.isEmpty()) << "nobody is shown their own typing";
    ASSERT_TRUE(pollUntil([&]() { return chatStateOf(*sam).typing.isEmpty(); }, 15000));
    EXPECT_GE(since.elapsed(), 4400) << "the mark stands 4.5 s";
}

TEST_F(TogetherChat, WhatASendAnswers)
{
    EXPECT_EQ(say(*olive, QString(500, QLatin1Char('a'))), std::nullopt);
    ASSERT_EQ(sends(), 1);
    EXPECT_EQ(say(*olive, QString(501, QLatin1Char('a'))),
              QStringLiteral("Messages can be up to 500 characters."));
    EXPECT_EQ(sends(), 1) << "a message too long is not sent";

    // The server takes five in five seconds.
    std::optional<QString> answer;
    for (int i = 0; i < 6 && !answer; ++i)
        answer = say(*olive, QStringLiteral("quick %1").arg(i));
    EXPECT_EQ(answer, QString::fromUtf8("Slow down a little 🙂"));

    server->next(Json{{"path", ("/api/together/" + id + "/chat").toStdString()},
                      {"method", "POST"},
                      {"status", 500},
                      {"body", {{"error", "boom"}}}});
    EXPECT_EQ(say(*sam, QStringLiteral("still there?")),
              QStringLiteral("Couldn't send that message."));

    server.reset();
    EXPECT_EQ(say(*sam, QStringLiteral("hello?")),
              QStringLiteral("Couldn't send: you're offline."));
}

} // namespace
} // namespace ombla::test
