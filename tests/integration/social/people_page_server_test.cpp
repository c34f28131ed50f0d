// The people page's controller against the test server: each action's
// request as the server recorded it, the sentence reported for each way it
// ends, rows reporting only while shown (or always, by kind), busy rows kept
// by key, and the add card's field rule.

#include "integration/social/social_kit.h"
#include "services/circles.h"
#include "services/people_entries.h"
#include "services/people_events_start.h"
#include "services/people_list.h"
#include "services/server_caps.h"
#include "ui/people/people_controller.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QObject>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// A page with a message host that keeps what it was told to show.
class FakeHost : public QObject
{
    Q_OBJECT
public:
    // Kept in call order. Tests compare the whole list or its size, so a surplus message fails
    // them just as a missing one does.
    QStringList shown;
    Q_INVOKABLE void show(const QVariant& text, const QVariant&) { shown.append(text.toString()); }
};

// Joins the controller to a plain QObject standing as its page. The controller gets the page as a
// property and reaches the host through the page's snackHost property, so messages can be checked
// without loading any QML.
struct PageWorld : SocialWorld
{
    explicit PageWorld(bool live = false) : SocialWorld(live)
    {
        // The capabilities go into the server's user document first, and the refresh then brings
        // them to the client. Both come before the lists are subscribed, so the subscriptions
        // start with the social features switched on.
        setUser({{"capabilities", {"social.v1", "relationships.v1", "groups.v1"}}});
        refreshUser();
        page.setProperty("snackHost", QVariant::fromValue<QObject*>(&host));
        controller.setRegistry(&registry);
        controller.setProperty("page", QVariant::fromValue<QObject*>(&page));
        // The lists the page shows stay subscribed, as its views keep them.
        subs.push_back(registry.listen(connectionsProvider, [](const auto&, const auto&) {}));
        subs.push_back(
            registry.listen(connectionRequestsProvider, [](const auto&, const auto&) {}));
    }
    // Waits for the connections list to hold the id, then returns its entry. An id that does not
    // arrive within the wait yields a default-built connection, so pass ids the server is seeded
    // with, such as 2 (Ada) or 3 (Sam).
    models::Connection connection(qint64 id)
    {
        until([&]() { return registry.read(connectionsByIdProvider).contains(id); });
        return registry.read(connectionsByIdProvider).value(id);
    }
    void run(QCoro::Task<void> task) { settleVoid(std::move(task)); }
    // Queues f as the server's answer to a request with this method and path. Call it before the
    // action it is meant to hit.
    void fault(const SocialFault& f, const char* method, const QString& path)
    {
        server.next(faultRule(f, method, path));
    }

    // The order of these members matters on destruction, which runs in reverse: the subscriptions
    // end first, then the controller goes before the page and host it points to. The registry
    // belongs to the base and outlives them.
    FakeHost host;
    QObject page;
    PeopleController controller;
    std::vector<reg::Subscription> subs;
};

TEST(PeoplePage, MenuActionsSendTheirRequestAndReport)
{
    struct Case
    {
        const char* value;
        qint64 userId;
        const char* method;
        const char* path;
        // nullopt marks an action whose success is silent; the test then expects an empty message
        // list.
        std::optional<const char*> done;
    };
    // Partner and unpartner share one path shape and differ by method, while muting is sent as the
    // removal of a follow. That is why each case checks method and path together.
    const Case cases[] = {
        {"partner", 2, "PUT", "/api/connections/2/partner", "Asked. Waiting for Ada to say yes."},
        {"unpartner", 3, "DELETE", "/api/connections/3/partner", std::nullopt},
        {"mute", 2, "DELETE", "/api/follows/2",
         "Muted. Ada won't show up in your feed, your list or reactions. They aren't told."},
        {"disconnect", 2, "DELETE", "/api/connections/2", std::nullopt},
        {"block", 3, "PUT", "/api/blocks/3", std::nullopt},
    };
    for (const auto& c : cases) {
        // A new world for each case, because disconnecting or blocking changes the connections the
        // next case starts from, and recorded requests and messages would add up.
        PageWorld w;
        const auto person = w.connection(c.userId);
        // The last argument is the second person, which introducing needs; these actions concern
        // one person and pass nullopt.
        w.run(w.controller.menuActionNow(QString::fromLatin1(c.value), person, std::nullopt));
        EXPECT_EQ(w.sentAs(c.method, QString::fromLatin1(c.path)).size(), 1u) << c.value;
        EXPECT_EQ(w.host.shown, c.done ? QStringList{QString::fromUtf8(*c.done)} : QStringList{})
            << c.value;
    }
}

TEST(PeoplePage, IntroduceSendsBothAndNamesThem)
{
    PageWorld w;
    const auto ada = w.connection(2);
    const auto sam = w.connection(3);
    // The order counts: the person whose menu it is becomes "a" in the request and the chosen one
    // becomes "b", here 2 and 3.
    w.run(w.controller.menuActionNow(QStringLiteral("introduce"), ada, sam));
    const Json sent = w.sentAs("POST", QStringLiteral("/api/connections/introduce"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0]["json"], (Json{{"a", 2}, {"b", 3}}));
    // Ada and Sam know each other in the seeded world: the server's own words show.
    EXPECT_EQ(w.host.shown, QStringList{QStringLiteral("They already know each other.")});
}

TEST(PeoplePage, FailuresShowTheirSentence)
{
    struct Case
    {
        // Must equal the name of an entry in socialFaults(), which is searched for it below.
        const char* fault;
        const char* shown;
    };
    // A 400 that carries a message has its own sentence shown, while the 500 ends in the general
    // one.
    const Case cases[] = {
        {"409", "Already done."},
        {"400 with message", "Not like that."},
        {"500", "Couldn't do that. Please try again."},
    };
    for (const auto& c : cases) {
        PageWorld w;
        const auto ada = w.connection(2);
        // A name that matches no entry queues nothing. The disconnect would then succeed silently
        // and the expectation below would fail, so a misspelt case cannot pass unnoticed.
        for (const auto& f : socialFaults()) {
            if (QString::fromLatin1(f.name) == QString::fromLatin1(c.fault))
                w.fault(f, "DELETE", QStringLiteral("/api/connections/2"));
        }
        w.run(w.controller.menuActionNow(QStringLiteral("disconnect"), ada, std::nullopt));
        EXPECT_EQ(w.host.shown, QStringList{QString::fromUtf8(c.shown)}) << c.fault;
    }
    // Ada is loaded before the connection is cut, since her entry comes from the server's list. No
    // fault is queued here: the request itself cannot get through.
    PageWorld w;
    const auto ada = w.connection(2);
    w.goOffline();
    w.run(w.controller.menuActionNow(QStringLiteral("block"), ada, std::nullopt));
    EXPECT_EQ(w.host.shown, QStringList{kSocialOffline});
}

// The result of sendNow tells the field what to do: true clears it, false leaves the text in
// place. The reply and the error are read separately from the controller.
TEST(PeoplePage, AddCardSendsTheCleanNameAndKeepsAFailedOne)
{
    PageWorld w;
    // "@" alone sends nothing.
    Pending<bool> nothing(w.controller.sendNow(QStringLiteral("@")));
    ASSERT_TRUE(w.until([&]() { return nothing.done; }));
    EXPECT_FALSE(*nothing.value);
    EXPECT_EQ(w.sentAs("POST", QStringLiteral("/api/connections/requests")).size(), 0u);

    // The spaces and the leading "@" are taken off before sending, so " @gus " goes out as "gus".
    Pending<bool> sent(w.controller.sendNow(QStringLiteral(" @gus ")));
    // Checked with no waiting in between: the busy mark has to be set before the send first
    // suspends, or a quick second press would slip through.
    EXPECT_TRUE(w.controller.addBusy());
    // A second send while the first is on its way does nothing.
    Pending<bool> twice(w.controller.sendNow(QStringLiteral("gus")));
    // Waits for both sends, so the count below would also catch a request made by the second one.
    ASSERT_TRUE(w.until([&]() { return sent.done && twice.done; }));
    EXPECT_TRUE(*sent.value) << "the field clears";
    // Ignoring a send gives the same false as a failure, so the field is left alone.
    EXPECT_FALSE(*twice.value);
    const Json requests = w.sentAs("POST", QStringLiteral("/api/connections/requests"));
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0]["json"]["username"], "gus");
    EXPECT_EQ(w.controller.addReply(), QStringLiteral("Asked gus."));
    EXPECT_EQ(w.controller.addError(), QString());

    // No fault is queued: the first request is still open on the server, so asking the same name
    // again is refused by the server itself.
    Pending<bool> again(w.controller.sendNow(QStringLiteral("gus")));
    ASSERT_TRUE(w.until([&]() { return again.done; }));
    EXPECT_FALSE(*again.value) << "a failed name stays in the field";
    EXPECT_EQ(w.controller.addError(), QStringLiteral("You already asked gus."));
    EXPECT_FALSE(w.controller.addBusy());
}

// One request from Gus is answered three times: while shown, while that answer is still on its
// way, and after its row has left the page.
TEST(PeoplePage, IncomingRowsReportOnlyWhileShownAndStayBusyByKey)
{
    PageWorld w;
    // Gus asks Olive twice over: two requests, each refused by the server.
    w.kit.token = QStringLiteral("tok-gus");
    // The kit's token decides whom the shared client speaks for, so this request goes out as Gus.
    // The token is set back to Olive's before the lists are refreshed, or they would be fetched
    // for Gus.
    w.settle(w.api->sendConnectionRequest(QStringLiteral("olive")));
    w.kit.token = QStringLiteral("tok-olive");
    // There is no live channel in this world, so raising the version is what makes the request
    // list load again and show the new entry.
    w.registry.holder(peopleVersionProvider).bump();
    ASSERT_TRUE(w.until([&]() {
        const auto r = w.registry.read(connectionRequestsProvider);
        return r.value && r.value->incoming.size() == 1;
    }));
    const qint64 id = w.registry.read(connectionRequestsProvider).value->incoming.front().id;
    // The controller uses this same form, "request-" and the id, for its busy marks and for
    // matching shownKeys.
    const QString key = QStringLiteral("request-%1").arg(id);
    // Two uses cover the two answers that reach the server, the one made while shown and the one
    // made after. The attempt on the busy row must send nothing.
    const SocialFault refused{"409", Json{{"status", 409},
                                          {"body", {{"error", "c"}, {"message", "Already done."}}},
                                          {"times", 2}}};
    w.fault(refused, "POST", QStringLiteral("/api/connections/requests/%1/accept").arg(id));

    // Shown: the failure is reported, and the row is busy meanwhile even
    // though its list is rebuilt.
    w.controller.setProperty("shownKeys", QStringList{key});
    bool done = false;
    // The lambda captures nothing and takes pointers as parameters on purpose. Parameters are
    // copied into the coroutine's frame, whereas captures would live in the temporary closure,
    // which is gone once this statement ends.
    auto first = [](PageWorld* pw, qint64 rid, bool* d) -> QCoro::Task<void> {
        co_await pw->controller.answerNow(rid, true);
        *d = true;
    }(&w, id, &done);
    EXPECT_TRUE(w.controller.busy(key));
    // Reloads the lists while the answer is in flight. A busy mark tied to the row object would be
    // lost here; one tied to the key stays.
    w.registry.holder(peopleVersionProvider).bump();
    w.run(w.controller.answerNow(id, true)); // busy: does nothing
    ASSERT_TRUE(w.until([&]() { return done; }));
    EXPECT_FALSE(w.controller.busy(key));
    EXPECT_EQ(w.host.shown, QStringList{QStringLiteral("Already done.")});
    EXPECT_EQ(
        w.sentAs("POST", QStringLiteral("/api/connections/requests/%1/accept").arg(id)).size(), 1u);

    // Gone from the page: the same failure reports nothing.
    w.controller.setProperty("shownKeys", QStringList{});
    // Uses up the second refusal. The count stays at 1, the message from the first answer.
    w.run(w.controller.answerNow(id, true));
    EXPECT_EQ(w.host.shown.size(), 1);
}

// No shownKeys are set in this test, yet the cancelled request's failure is reported: this kind of
// row does not depend on being shown.
TEST(PeoplePage, SentRowsReportAfterLeavingAndAPageWithoutHostShowsNothing)
{
    PageWorld w;
    w.fault(socialFaults()[4], "DELETE", QStringLiteral("/api/connections/requests/77"));
    w.run(w.controller.cancelSentNow(77));
    EXPECT_EQ(w.host.shown, QStringList{QStringLiteral("Not yours.")});

    QObject bare;
    // This page has no snackHost property, so the failure has nowhere to go and the count stays at
    // the one message from before.
    w.controller.setProperty("page", QVariant::fromValue<QObject*>(&bare));
    w.fault(socialFaults()[4], "DELETE", QStringLiteral("/api/blocks/4"));
    w.run(w.controller.unblockNow(4));
    EXPECT_EQ(w.host.shown.size(), 1);
}

TEST(PeoplePage, JoiningACircleNamesIt)
{
    PageWorld w;
    // Sam invites Olive into a new circle.
    w.kit.token = QStringLiteral("tok-sam");
    const Json made =
        w.settle(w.api->createCircle(std::nullopt, std::nullopt, {}, QStringLiteral("Film night")));
    const qint64 cid = made.at("id").get<qint64>();
    // User 1 is Olive. The circle is created and the invitation made under Sam's token, which is
    // then swapped back so that the refresh reads Olive's own invites.
    w.settle(w.api->addCircleMembers(cid, {1}));
    w.kit.token = QStringLiteral("tok-olive");
    auto circles = w.registry.listen(circleInvitesProvider, [](const auto&, const auto&) {});
    w.settleVoid(w.registry.holder(circlesProvider).refresh());
    ASSERT_TRUE(w.until([&]() { return !w.registry.read(circleInvitesProvider).isEmpty(); }));
    const auto circle = w.registry.read(circleInvitesProvider).front();
    // Marks the invite's row as shown, so its outcome counts as belonging to the page.
    w.controller.setProperty("shownKeys", QStringList{QStringLiteral("circle-invite-%1").arg(cid)});
    w.run(w.controller.answerCircleNow(circle, true));
    EXPECT_EQ(w.host.shown, QStringList{QStringLiteral("You're in Film night.")});
}

TEST(PeoplePage, APeersRequestRaisesTheNoticeAndAcceptingConnectsBoth)
{
    // This world needs the live channel: Olive's side is never refreshed by hand, so the notice
    // and the new request have to arrive as events.
    PageWorld w(true);
    startPeopleEvents(w.registry);
    ASSERT_TRUE(w.liveUp());
    // Gus, on his own computer, asks Olive.
    ServerClientKit gus(w.server);
    gus.token = QStringLiteral("tok-gus");
    w.settle(gus.api->sendConnectionRequest(QStringLiteral("olive")));
    ASSERT_TRUE(w.until([&]() { return w.registry.read(peopleNoticeProvider).has_value(); }));
    EXPECT_EQ(w.registry.read(peopleNoticeProvider), QStringLiteral("gus wants to connect"));
    ASSERT_TRUE(w.until([&]() {
        const auto r = w.registry.read(connectionRequestsProvider);
        return r.value && r.value->incoming.size() == 1;
    }));
    const qint64 id = w.registry.read(connectionRequestsProvider).value->incoming.front().id;
    w.controller.setProperty("shownKeys", QStringList{QStringLiteral("request-%1").arg(id)});
    w.run(w.controller.answerNow(id, true));
    EXPECT_TRUE(w.host.shown.isEmpty()) << "accepting says nothing";
    // 4 is Gus's user id. The list is awaited because it catches up after the answer has returned.
    EXPECT_TRUE(w.until([&]() { return w.registry.read(connectionsByIdProvider).contains(4); }))
        << "Gus is under Connected for Olive";
    const auto gusSees = models::parseConnections(w.settle(gus.api->connections()));
    ASSERT_EQ(gusSees.size(), 1);
    EXPECT_EQ(gusSees.front().user.id, 1) << "and Olive for Gus";
}

// The first argument goes to the clipboard and the second to the message host. The clipboard
// belongs to the whole application, so the text stays there after the test.
TEST(PeoplePage, CopyPutsTheLinkOnTheClipboard)
{
    PageWorld w;
    w.controller.copy(QStringLiteral("ombla://invite/MEM-1"), QStringLiteral("Link copied"));
    EXPECT_EQ(QGuiApplication::clipboard()->text(), QStringLiteral("ombla://invite/MEM-1"));
    EXPECT_EQ(w.host.shown, QStringList{QStringLiteral("Link copied")});
}

} // namespace
} // namespace ombla::test

#include "people_page_server_test.moc"
