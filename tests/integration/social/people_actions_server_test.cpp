// Connections and social actions against the test server: which lists ask
// the server at all, every action under every outcome, and the requests
// each one sends.

#include "integration/social/social_kit.h"
#include "services/people_entries.h"

namespace ombla::test {
namespace {

using models::RelationshipLabel;

// One row of the action table. The method and path serve twice, to aim the server's prepared
// answer and to find the request afterwards, so they must match what run really sends.
struct Action
{
    const char* name;
    const char* method;
    const char* path;
    std::function<QCoro::Task<std::optional<QString>>(PeopleActions&)> run;
};

// Keeps the error and drops the reply, so that request() fits the same signature as the actions
// that return only an error. The task is taken by value and so lives in this coroutine's frame
// until it finishes.
QCoro::Task<std::optional<QString>> _errorOf(QCoro::Task<PeopleActions::Reply> t)
{
    co_return (co_await std::move(t)).first;
}

// The same for invite(), whose pair carries the made invite.
QCoro::Task<std::optional<QString>> _errorOfMade(QCoro::Task<PeopleActions::Made> t)
{
    co_return (co_await std::move(t)).first;
}

// The flags decide the method: setBlocked with true is a PUT, while setPartner and setFollowing
// with false are DELETEs. A new action belongs here to be run under every outcome.
std::vector<Action> actions()
{
    return {
        {"request", "POST", "/api/connections/requests",
         [](PeopleActions& a) { return _errorOf(a.request(QStringLiteral(" gus "))); }},
        {"answer", "POST", "/api/connections/requests/5/accept",
         [](PeopleActions& a) { return a.answer(5, true); }},
        {"cancel", "DELETE", "/api/connections/requests/5",
         [](PeopleActions& a) { return a.cancel(5); }},
        {"invite", "POST", "/api/invites",
         [](PeopleActions& a) { return _errorOfMade(a.invite(QStringLiteral("Nell"), false)); }},
        {"deleteInvite", "DELETE", "/api/invites/9",
         [](PeopleActions& a) { return a.deleteInvite(9); }},
        {"setBlocked", "PUT", "/api/blocks/4",
         [](PeopleActions& a) { return a.setBlocked(4, true); }},
        {"setLabel", "PUT", "/api/connections/2/label",
         [](PeopleActions& a) {
             return a.setLabel(2, RelationshipLabel{QStringLiteral("friend"), std::nullopt});
         }},
        {"setPartner", "DELETE", "/api/connections/3/partner",
         [](PeopleActions& a) { return a.setPartner(3, false); }},
        {"setFollowing", "DELETE", "/api/follows/2",
         [](PeopleActions& a) { return a.setFollowing(2, false); }},
        {"introduce", "POST", "/api/connections/introduce",
         [](PeopleActions& a) { return a.introduce(2, 3); }},
        {"disconnect", "DELETE", "/api/connections/2",
         [](PeopleActions& a) { return a.disconnect(2); }},
    };
}

// The sentence an action should return for a fault, or nothing on success. Faults are told apart
// by name, so renaming one in socialFaults() changes which branch it takes.
std::optional<QString> peopleSentence(const SocialFault& f)
{
    const std::string name = f.name;
    if (name == "success")
        return std::nullopt;
    if (name == "dropped")
        return kSocialOffline;
    if (name == "400 without message")
        return ApiException::kServerMessage;
    if (name == "500")
        return QStringLiteral("Couldn't do that. Please try again.");
    // Other faults are expected to pass on the server's own message, so such a fault needs a
    // string at body.message in its rule.
    return QString::fromStdString(f.rule["body"]["message"].get<std::string>());
}

// Signs in with or without the social capability and keeps the connections listened to. The
// subscription is a member of the derived struct, so it is released before the base's registry
// goes.
struct ActionsWorld : SocialWorld
{
    ActionsWorld(bool social = true)
    {
        if (social)
            setUser({{"capabilities", {"social.v1"}}});
        refreshUser();
        // A view shows the connections, so every bump refetches them.
        shown = registry.listen(connectionsProvider, [](const auto&, const auto&) {});
    }
    PeopleActions& actions() { return registry.holder(peopleActionsProvider); }
    // Goes up by one for each action that succeeds; lists that depend on it fetch again.
    int version() { return registry.read(peopleVersionProvider); }
    reg::Subscription shown;
};

TEST(PeopleActionsServer, EveryActionUnderEveryOutcome)
{
    ActionsWorld w;
    // The first load has to finish, or the list noted as "before" in the first case could be empty
    // and then change by itself.
    ASSERT_TRUE(w.until([&]() { return w.registry.read(connectionsProvider).hasValue(); }));
    for (const Action& a : actions()) {
        for (const SocialFault& f : socialFaults()) {
            // A null rule stands for success and is replaced by a plain 200 answer. For invite()
            // that body holds no invite, and it still counts as a success.
            Json rule = f.rule.is_null() ? Json{{"status", 200}, {"body", {{"ok", true}}}} : f.rule;
            rule["path"] = a.path;
            rule["method"] = a.method;
            // A dropped answer's unused attempts must not reach the next case.
            w.server.control("DELETE", QStringLiteral("next"));
            w.server.next(rule);
            const int version = w.version();
            const auto before = w.registry.read(connectionsProvider).value;
            const std::size_t gets = w.sentAs("GET", QStringLiteral("/api/connections")).size();
            EXPECT_EQ(w.settle(a.run(w.actions())), peopleSentence(f)) << a.name << " / " << f.name;
            // At least one rather than exactly one request. The log is cleared after each case, so
            // a match belongs to this one.
            ASSERT_EQ(w.sentAs(a.method, QString::fromLatin1(a.path)).size() > 0, true) << a.name;
            if (f.rule.is_null()) {
                EXPECT_EQ(w.version(), version + 1) << a.name;
                EXPECT_TRUE(w.until([&]() {
                    return w.sentAs("GET", QStringLiteral("/api/connections")).size() > gets;
                })) << a.name
                    << ": the shown list refetches";
                // Lets the refetch finish, so that its late answer cannot change the list while
                // the next case compares it.
                ASSERT_TRUE(
                    w.until([&]() { return !w.registry.read(connectionsProvider).isLoading(); }));
            } else {
                // A failed action raises no version and leaves the shown list as it was.
                EXPECT_EQ(w.version(), version) << a.name << " / " << f.name;
                EXPECT_EQ(w.registry.read(connectionsProvider).value, before);
            }
            w.server.control("DELETE", QStringLiteral("requests"));
        }
    }
}

TEST(PeopleActionsServer, WithoutSocialNoListAsksTheServer)
{
    for (const bool social : {false, true}) {
        ActionsWorld w(social);
        // The server holds "approval" in both rounds, so reading "off" without social shows a
        // value that did not come from it.
        w.server.control("POST", QStringLiteral("user"),
                         {{"username", "olive"}, {"invite_policy", "approval"}});
        // All four lists are settled before the requests are counted; counting sooner could miss
        // one still on its way.
        auto connections = w.settle(w.registry.future(connectionsProvider));
        auto requests = w.settle(w.registry.future(connectionRequestsProvider));
        auto blocks = w.settle(w.registry.future(blocksProvider));
        auto invites = w.settle(w.registry.future(myInvitesProvider));
        EXPECT_EQ(connections.size(), social ? 2 : 0);
        EXPECT_EQ(w.registry.read(connectionsByIdProvider).size(), social ? 2 : 0);
        EXPECT_EQ(invites.policy, social ? QStringLiteral("approval") : QStringLiteral("off"));
        EXPECT_TRUE(blocks.isEmpty());
        EXPECT_EQ(w.registry.read(incomingRequestCountProvider), 0);
        // Checks both directions: with social each path was asked at least once, without it not at
        // all.
        for (const char* path :
             {"/api/connections", "/api/connections/requests", "/api/blocks", "/api/invites"})
            EXPECT_EQ(w.sent(QString::fromLatin1(path)) > 0, social) << path;
    }
}

TEST(PeopleActionsServer, ARealRequestIsAnsweredAndCounted)
{
    ActionsWorld w;
    // The spaces are trimmed before sending, as the recorded body shows.
    auto [error, reply] = w.settle(w.actions().request(QStringLiteral("  gus ")));
    EXPECT_EQ(error, std::nullopt);
    EXPECT_EQ(reply, QStringLiteral("Asked gus."));
    EXPECT_EQ(w.sentAs("POST", QStringLiteral("/api/connections/requests")).back()["json"],
              (Json{{"username", "gus"}}));
    // The second request is refused, and the server's sentence arrives as the error, the first
    // half of the pair.
    auto again = w.settle(w.actions().request(QStringLiteral("gus")));
    EXPECT_EQ(again.first, QStringLiteral("You already asked gus."));

    // Gus signs in here and sees one incoming request.
    w.server.control("POST", QStringLiteral("user"),
                     {{"username", "gus"}, {"capabilities", {"social.v1"}}});
    w.signIn("tok-gus", 4, "gus");
    w.refreshUser();
    // Kept to the end of the test, so that the count stays listened to while the answer below
    // changes the requests.
    auto counted = w.registry.listen(incomingRequestCountProvider, [](const auto&, const auto&) {});
    ASSERT_TRUE(w.until([&]() { return w.registry.read(incomingRequestCountProvider) == 1; }));
    // Dereferences the loaded requests and takes the first entry, which the wait for a count of 1
    // makes possible.
    const qint64 id = w.registry.read(connectionRequestsProvider).value->incoming.front().id;
    EXPECT_EQ(w.settle(w.actions().answer(id, true)), std::nullopt);
    EXPECT_TRUE(w.until([&]() { return w.registry.read(incomingRequestCountProvider) == 0; }));
    // Id 1 is olive, who sent the request, now seen from gus's side.
    EXPECT_TRUE(w.until([&]() { return w.registry.read(connectionsByIdProvider).contains(1); }));
}

TEST(PeopleActionsServer, WhatEachActionSends)
{
    ActionsWorld w;
    // A name of spaces only is left out of the body altogether, so the request carries an empty
    // object.
    auto made = w.settle(w.actions().invite(QStringLiteral("   "), false));
    EXPECT_EQ(made.first, std::nullopt);
    ASSERT_TRUE(made.second);
    EXPECT_EQ(made.second->status, QStringLiteral("pending"));
    EXPECT_EQ(w.sentAs("POST", QStringLiteral("/api/invites")).back()["json"], Json::object());

    // No label means DELETE on the same path that takes a PUT when there is one.
    EXPECT_EQ(w.settle(w.actions().setLabel(2, std::nullopt)), std::nullopt);
    EXPECT_EQ(w.sentAs("DELETE", QStringLiteral("/api/connections/2/label")).size(), 1);
    EXPECT_EQ(w.settle(w.actions().setLabel(
                  2, RelationshipLabel{QStringLiteral("family"), std::nullopt})),
              std::nullopt);
    // A label without its own word still sends the field, as null.
    EXPECT_EQ(w.sentAs("PUT", QStringLiteral("/api/connections/2/label")).back()["json"],
              (Json{{"kind", "family"}, {"word", nullptr}}));

    // An answer listing one person twice leaves the later entry.
    const Json ada{{"id", 2}, {"username", "ada"}};
    // The prepared answer must be queued before the version is bumped, because the bump makes the
    // listened list fetch at once. Both items are ada, first without and then with partner, so one
    // entry with partner true must remain.
    w.server.next(
        {{"path", "/api/connections"},
         {"body",
          {{"items", {{{"user", ada}, {"partner", false}}, {{"user", ada}, {"partner", true}}}}}}});
    w.registry.holder(peopleVersionProvider).bump();
    ASSERT_TRUE(w.until([&]() {
        const auto byId = w.registry.read(connectionsByIdProvider);
        return byId.size() == 1 && byId.value(2).partner;
    }));

    // A pending invite past its expiry reads expired.
    w.server.next(
        {{"path", "/api/invites"},
         {"body",
          {{"items", {{{"id", 1}, {"code", "X"}, {"expires_at", "2020-01-01T00:00:00Z"}}}},
           {"policy", "open"}}}});
    auto invites = w.settle(w.registry.future(myInvitesProvider));
    ASSERT_EQ(invites.invites.size(), 1);
    EXPECT_EQ(invites.invites.front().status, QStringLiteral("expired"));
}

} // namespace
} // namespace ombla::test
