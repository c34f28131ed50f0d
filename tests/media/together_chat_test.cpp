// The session chat between two app-side clients of one test server, each
// with its own registry, live channel and player: messages both ways with
// the sender's echo held once, the messages missed while a live stream was
// down merged after it came back, the typing mark on the other client, and
// the sentences a send answers (too long, too fast, a server failure, no
// server); and the player's chat layers of one of them, drawn from its
// own chat: the bubbles, the typing line, the quick composer with its
// suggestions, and the drawer's thread.
#include "app/qml_setup.h"
#include "media_support.h"
#include "services/together/together_chat.h"
#include "support/async_test.h"
#include "support/together_pair.h"

#include <QDir>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

#include <gtest/gtest.h>

#include <functional>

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

// The player's chat layers over a stand-in for the video, with the session
// part's switches (chat open, drawer open) as plain properties that its
// calls set as the player's do.
const char* kChatLayersScene = R"(
import QtQuick
import Ombla
Rectangle {
    id: screen
    width: 1440
    height: 900
    property var myId
    readonly property alias part: part
    gradient: Gradient {
        GradientStop { position: 0; color: "#FF34506B" }
        GradientStop { position: 1; color: "#FF101318" }
    }
    QtObject {
        id: part
        property bool inSession: true
        property bool chatOpen: false
        property bool drawerOpen: false
        property var myId: screen.myId
        property bool typing: false
        function closeChat() { chatOpen = false; drawerOpen = false }
        function openDrawer() { drawerOpen = true; chatOpen = false }
    }
    PlayerChatLayers {
        objectName: "chat-layers"
        anchors.fill: parent
        session: part
    }
}
)";

// The shown item of that name at any depth of the visual tree.
QQuickItem* chatLayerItem(QQuickItem* root, const QString& name)
{
    if (!root)
        return nullptr;
    if (root->objectName() == name && root->isVisible())
        return root;
    for (QQuickItem* child : root->childItems())
        if (QQuickItem* found = chatLayerItem(child, name))
            return found;
    return nullptr;
}
int chatLayerCount(QQuickItem* root, const QString& prefix)
{
    if (!root || !root->isVisible())
        return 0;
    int n = root->objectName().startsWith(prefix);
    for (QQuickItem* child : root->childItems())
        n += chatLayerCount(child, prefix);
    return n;
}
// Each row the thread holds.
void forEachThreadRow(QQuickItem* root, const std::function<void(QQuickItem*)>& each)
{
    if (!root)
        return;
    if (root->objectName().startsWith(u"history-"))
        each(root);
    for (QQuickItem* child : root->childItems())
        forEachThreadRow(child, each);
}
// The bubbles shown for the chat's messages.
int chatBubblesShown(QQuickItem* root, TogetherClient& c)
{
    int n = 0;
    for (const models::ChatMessage& m : chatStateOf(c).messages)
        n += chatLayerItem(root, QStringLiteral("bubble-") + m.id) != nullptr;
    return n;
}
// No entrance still running: each bubble has popped in, and the views
// that fade or grow in (the composer) stand at full size and opacity.
bool chatLayersSettled(QQuickItem* root)
{
    if (!root || !root->isVisible())
        return true;
    const QVariant t = root->property("t");
    if (root->objectName().startsWith(QLatin1String("bubble-")) && t.isValid() &&
        (t.toDouble() < 1 || root->property("_grow").toDouble() < 1))
        return false;
    if (root->objectName() == QLatin1String("chat-composer"))
        for (QQuickItem* up = root; up; up = up->parentItem())
            if (up->opacity() < 1 || up->scale() < 1)
                return false;
    for (QQuickItem* child : root->childItems())
        if (!chatLayersSettled(child))
            return false;
    return true;
}
// Every pack picture in view has loaded.
bool chatPicturesLoaded(QQuickItem* root)
{
    if (!root || !root->isVisible())
        return true;
    const QString name = root->objectName();
    if ((name == QLatin1String("custom-emoji-picture") || name.startsWith(u"inline-emoji-")) &&
        root->property("status").toInt() != 1)
        return false;
    for (QQuickItem* child : root->childItems())
        if (!chatPicturesLoaded(child))
            return false;
    return true;
}

// Sam's player while olive writes: three bubbles, olive's typing line, the
// quick composer with short-code suggestions, then the drawer with the
// thread of both and its pack pictures. With OMBLA_SHOTS_DIR set, each
// stage is also saved there as a picture for review.
TEST_F(TogetherChat, ThePlayersChatLayersShowTheOtherClientsMessages)
{
    reg::Registry::setCurrent(&sam->registry());
    QQmlEngine engine;
    prepareQmlEngine(engine);
    QQmlComponent component(&engine);
    component.setData(kChatLayersScene, QUrl(QStringLiteral("qrc:/media/ChatLayers.qml")));
    std::unique_ptr<QObject> scene(
        component.createWithInitialProperties({{QStringLiteral("myId"), double(*sam->me())}}));
    auto* root = qobject_cast<QQuickItem*>(scene.get());
    ASSERT_TRUE(root) << component.errorString().toStdString();
    QQuickWindow window;
    window.resize(1440, 900);
    root->setParentItem(window.contentItem());
    window.show();
    QObject* part = root->property("part").value<QObject*>();
    ASSERT_TRUE(part);
    const QString shots = qEnvironmentVariable("OMBLA_SHOTS_DIR");
    const auto shoot = [&](const char* name) {
        if (shots.isEmpty())
            return;
        EXPECT_TRUE(
            pollUntil([&] { return chatPicturesLoaded(root) && chatLayersSettled(root); }, 5000));
        EXPECT_TRUE(window.grabWindow().save(QDir(shots).filePath(QString::fromLatin1(name))));
    };

    for (const char* text : {"this part gets me every time :popcorn_cat:",
                             "wait who is that :couch: \xF0\x9F\x98\x82"})
        ASSERT_EQ(say(*olive, QString::fromUtf8(text)), std::nullopt);
    ASSERT_EQ(say(*sam, QStringLiteral("no spoilers please")), std::nullopt);
    ASSERT_TRUE(pollUntil([&] { return chatBubblesShown(root, *sam) == 3; }, 10000))
        << chatBubblesShown(root, *sam);
    // Sam's own message, wherever it stands: olive's reach sam over the
    // live channel and can come in after the answer to sam's send.
    QString ownId;
    for (const auto& m : chatStateOf(*sam).messages)
        if (m.text == QStringLiteral("no spoilers please"))
            ownId = m.id;
    ASSERT_FALSE(ownId.isEmpty());
    QQuickItem* mine = chatLayerItem(root, QStringLiteral("bubble-") + ownId);
    ASSERT_TRUE(mine);
    // A bubble's parts can be made a frame after the bubble itself.
    QQuickItem* name = nullptr;
    ASSERT_TRUE(pollUntil(
        [&] { return (name = chatLayerItem(mine, QStringLiteral("bubble-name"))) != nullptr; },
        5000));
    EXPECT_EQ(name->property("text").toString(), QStringLiteral("You"));
    EXPECT_TRUE(chatLayerItem(root, QStringLiteral("inline-emoji-popcorn_cat-29")))
        << "olive's pack token drawn as its picture";

    part->setProperty("chatOpen", true);
    QQuickItem* field = nullptr;
    ASSERT_TRUE(pollUntil(
        [&] { return (field = chatLayerItem(root, QStringLiteral("chat-field"))) != nullptr; },
        5000));
    field->forceActiveFocus();
    chatOf(*olive).typed();
    QQuickItem* typingLine = nullptr;
    ASSERT_TRUE(pollUntil(
        [&] {
            typingLine = chatLayerItem(root, QStringLiteral("typing-line"));
            return typingLine && chatLayerItem(root, QStringLiteral("typing-indicator"));
        },
        10000));
    EXPECT_TRUE(typingLine->property("text").toString().endsWith(QLatin1String(" is typing")));
    EXPECT_EQ(chatBubblesShown(root, *sam), 3) << "the recent ones stand while writing";
    shoot("chat-bubbles-typing-composer.png");
    // The suggestions open over the typing line, 10 px above the field.
    field->setProperty("text", QStringLiteral("so good :pop"));
    field->setProperty("cursorPosition", 12);
    ASSERT_TRUE(pollUntil(
        [&] {
            return chatLayerItem(window.contentItem(), QStringLiteral("emoji-suggestions")) !=
                   nullptr;
        },
        5000))
        << "short-code suggestions over the composer";
    EXPECT_TRUE(
        chatLayerItem(window.contentItem(), QStringLiteral("emoji-suggestion-popcorn_cat")));
    shoot("chat-composer-suggestions.png");

    field->setProperty("text", QString());
    for (const char* text : {"ok ok", "they went back in there :heart_eyes_tv:"})
        ASSERT_EQ(say(*olive, QString::fromLatin1(text)), std::nullopt);
    ASSERT_EQ(say(*sam, QStringLiteral("told you :popcorn_cat:")), std::nullopt);
    QMetaObject::invokeMethod(part, "openDrawer");
    QQuickItem* drawer = nullptr;
    ASSERT_TRUE(pollUntil(
        [&] {
            drawer = chatLayerItem(root, QStringLiteral("chat-drawer"));
            return drawer && drawer->mapToScene(QPointF()).x() == 1440 - 360;
        },
        5000));
    QQuickItem* thread = chatLayerItem(drawer, QStringLiteral("chat-thread"));
    ASSERT_TRUE(thread);
    ASSERT_TRUE(pollUntil([&] { return thread->property("count").toInt() == 6; }, 10000));
    EXPECT_EQ(chatLayerCount(drawer, QStringLiteral("history-")), 6);
    // A thread row draws the app's own pack pictures itself and makes an
    // item only for a server's: it lists them all.
    int pictures = 0;
    int own = 0;
    forEachThreadRow(thread, [&](QQuickItem* row) {
        pictures += int(row->property("pictures").toList().size());
        own += row->property("mine").toBool();
    });
    EXPECT_GE(pictures, 3);
    EXPECT_EQ(own, 2) << "sam's own, at the right";
    shoot("chat-drawer-thread.png");

    root->setParentItem(nullptr);
    scene.reset();
    reg::Registry::setCurrent(nullptr);
}

} // namespace
} // namespace ombla::test
