/*
 * Checks the readers for connections, requests, blocks, the admin's view of them and the audit
 * log, along with the texts shown for them. Text and flag fields are read tolerantly, but certain
 * ids and counts are strict: a wrong type there throws ModelReadError and the whole answer is
 * lost. Lists skip elements that are not objects and otherwise keep the order sent. Labels,
 * sources and audit entries are turned into sentences by fixed wording, with a fallback for words
 * they do not know.
 */
#include "api/models/connection_models.h"

#include "model_test_util.h"

#include <gtest/gtest.h>

#include <functional>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;

namespace {

TEST(ConnectionModel, FollowingUsernameAndSource)
{
    struct Case
    {
        const char* json;
        bool following;
        const char* username;
        const char* source;
    };
    // following turns off only for a real false, so 0 leaves it true. Numbers are printed as text
    // in username and source, null gives the default, and an empty source counts as a request.
    const Case cases[] = {
        {R"({})", true, "", "request"},
        {R"({"following":false,"username":42})", false, "42", "request"},
        {R"({"following":0,"username":"","source":""})", true, "", "request"},
        {R"({"username":"sam","source":"invite"})", true, "sam", "invite"},
        {R"({"username":null,"source":7})", true, "", "7"},
    };
    for (const auto& c : cases) {
        const auto conn = Connection::fromJson(js(c.json));
        EXPECT_EQ(conn.following, c.following) << c.json;
        EXPECT_EQ(conn.username, c.username) << c.json;
        EXPECT_EQ(conn.source, c.source) << c.json;
    }
}

TEST(ConnectionModel, RelationshipLabel)
{
    struct Case
    {
        const char* label;
        std::optional<QString> text;
    };
    // A label needs a non-empty kind, so a word alone gives none. Unknown kinds, including
    // "Family" with a capital, show as Other, and a word that is present follows after the dot,
    // printed if it is a number.
    const Case cases[] = {
        {R"({"word":"Mum"})", std::nullopt},
        {R"({"kind":"","word":"Mum"})", std::nullopt},
        {R"("family")", std::nullopt},
        {R"({"kind":"family","word":"Mum"})", "Family · Mum"},
        {R"({"kind":"friend"})", "Friend"},
        {R"({"kind":"friend","word":""})", "Friend"},
        {R"({"kind":"colleague"})", "Other"},
        {R"({"kind":"Family"})", "Other"},
        {R"({"kind":3,"word":5})", "Other · 5"},
    };
    for (const auto& c : cases) {
        const Json body = {{"label", js(c.label)}};
        const auto label = Connection::fromJson(body).label;
        // Turns the label into its text, or into no value, so rows with and without a label share
        // one comparison.
        EXPECT_EQ(label ? std::optional<QString>(label->text()) : std::nullopt, c.text) << c.label;
    }

    const auto mum = RelationshipLabel::tryParse(js(R"({"kind":"family","word":"Mum"})"));
    EXPECT_EQ(json::dump(mum->toJson()), R"({"kind":"family","word":"Mum"})");
    EXPECT_EQ(RelationshipLabel::tryParse(mum->toJson()), mum);
    // An unset word is written as null and not left out.
    EXPECT_EQ(json::dump(RelationshipLabel{"friend", std::nullopt}.toJson()),
              R"({"kind":"friend","word":null})");
}

TEST(ConnectionModel, RequestsAndPartnerKind)
{
    // Covers the defaults and the odd shapes at once: the id 4.7 is cut to 4, "x" is skipped, and
    // outgoing is an object where a list belongs, so it reads as empty.
    const auto r = ConnectionRequests::fromJson(js(R"({
        "incoming":[{"id":3,"user":{"id":2},"introduced_by":{"id":9,"username":"kim"}},
                    {"id":4.7,"kind":"partner","accepted":true},"x"],
        "outgoing":{"id":5}})"));
    ASSERT_EQ(r.incoming.size(), 2);
    EXPECT_EQ(r.incoming[0].kind, "connect");
    EXPECT_FALSE(r.incoming[0].isPartner()) << "no kind: a plain connect request";
    // name() falls back to the username when there is no display name.
    EXPECT_EQ(r.incoming[0].introducedBy->name(), "kim");
    EXPECT_EQ(r.incoming[1].id, 4);
    EXPECT_TRUE(r.incoming[1].isPartner());
    EXPECT_TRUE(r.incoming[1].accepted);
    EXPECT_EQ(r.incoming[1].introducedBy, std::nullopt);
    EXPECT_TRUE(r.outgoing.isEmpty());
}

// A malformed id or count anywhere fails the whole answer.
TEST(ConnectionModel, StrictCountsFailTheWholeAnswer)
{
    using Reader = std::function<void(const Json&)>;
    // These wrappers give readers with different result types one signature for the table. The
    // result is dropped, since the rows ask just whether the call throws.
    const Reader requests = [](const Json& b) { ConnectionRequests::fromJson(b); };
    const Reader links = [](const Json& b) { parseAdminLinks(b); };
    const Reader audit = [](const Json& b) { parseAudit(b); };
    const Reader person = [](const Json& b) { AdminPersonConnections::fromJson(b); };
    const Reader event = [](const Json& b) { ConnectionRequest::fromJson(b); };
    struct Case
    {
        const char* what;
        Reader reader;
        const char* body;
        bool fails;
    };
    // Absent and null ids are allowed and numbers may have a fraction, but text, flags, lists and
    // objects throw. In the first row a single bad id, the second outgoing one, fails the answer
    // although the others are good. The last row shows the limit of the rule: the id of an admin
    // connection is not checked.
    const Case cases[] = {
        {"request id as text", requests,
         R"({"incoming":[{"id":1}],"outgoing":[{"id":2},{"id":"3"}]})", true},
        {"request id absent or null", requests, R"({"incoming":[{},{"id":null}]})", false},
        {"live event id as a flag", event, R"({"id":true})", true},
        {"connections count as text", links, R"({"items":[{"connections":2},{"connections":"2"}]})",
         true},
        {"pending count as a list", links, R"({"items":[{"pending_requests":[1]}]})", true},
        {"counts as numbers", links, R"({"items":[{"connections":2.9,"pending_requests":0}]})",
         false},
        {"audit id as an object", audit, R"({"items":[{"id":{}}]})", true},
        {"admin request id as text", person, R"({"requests":[{"id":"x"}]})", true},
        {"admin connections need no id", person, R"({"connections":[{"id":"x"}]})", false},
    };
    for (const auto& c : cases) {
        if (c.fails)
            EXPECT_THROW(c.reader(js(c.body)), ModelReadError) << c.what;
        else
            EXPECT_NO_THROW(c.reader(js(c.body))) << c.what;
    }
    // The accepted values are looked at here: 2.9 is cut to 2, and a count that is missing reads
    // as 0.
    const auto ok = parseAdminLinks(js(R"({"items":[{"connections":2.9,"user":{"id":1}},
        {"invited_by":{"id":3}}]})"));
    ASSERT_EQ(ok.size(), 2);
    EXPECT_EQ(ok[0].connections, 2);
    EXPECT_EQ(ok[1].pendingRequests, 0);
    EXPECT_EQ(ok[1].invitedBy->id, 3);
}

TEST(ConnectionModel, ListsKeepEveryElementInOrder)
{
    const auto conns = parseConnections(js(R"({"items":[{"user":{"id":2}},{"user":{}},
        {"user":{"id":1}},"skip"]})"));
    // A user without an id stays in the list with id 0. Nothing is sorted either, so 2 remains
    // ahead of 1.
    ASSERT_EQ(conns.size(), 3) << "nothing dropped but non-objects";
    EXPECT_EQ(conns[0].user.id, 2);
    EXPECT_EQ(conns[1].user.id, 0);
    EXPECT_EQ(conns[2].user.id, 1);
    // A block with an empty username is kept too, at its own position.
    EXPECT_EQ(parseBlocks(js(R"({"items":[{"username":"x"},{"username":""}]})"))[1].username, "");
    EXPECT_TRUE(parseConnections(js(R"({"items":{}})")).isEmpty());

    const auto person = AdminPersonConnections::fromJson(js(R"({
        "connections":[{"user":{"id":4},"since":"2024-01-02T03:04:05Z","partner":true},
                       {"source":"migration"}],
        "requests":[{"id":1,"from":{"id":2},"to":{"id":3}}]})"));
    ASSERT_EQ(person.connections.size(), 2);
    EXPECT_TRUE(person.connections[0].partner);
    EXPECT_EQ(person.connections[0].since, ombla::test::utc(2024, 1, 2, 3, 4, 5));
    // The first connection names no source and is therefore shown as a request.
    EXPECT_EQ(person.connections[0].sourceText(), "Request");
    EXPECT_EQ(person.connections[1].sourceText(), "From before connections");
    EXPECT_EQ(person.requests[0].from.id, 2);
    EXPECT_EQ(person.requests[0].to.id, 3);
    EXPECT_EQ(person.requests[0].kind, "connect");
}

TEST(ConnectionModel, SourceText)
{
    // The match is exact: "Invite" with a capital is unknown and reads as a request, like an empty
    // source.
    const std::pair<const char*, const char*> cases[] = {
        {"request", "Request"},
        {"", "Request"},
        {"invite", "Invite"},
        {"introduction", "Introduced"},
        {"admin", "Connected by an admin"},
        {"demo", "Demo partner"},
        {"migration", "From before connections"},
        {"Invite", "Request"},
    };
    for (const auto& [source, text] : cases)
        EXPECT_EQ(connectionSourceText(source), text) << source;
}

TEST(AuditModel, Sentences)
{
    // The three people differ in which names they have. Ana has both and shows the display name,
    // bo has just a username, and Cy just a display name.
    const char* ana = R"({"id":1,"username":"ana","display_name":"Ana"})";
    const char* bo = R"({"id":2,"username":"bo"})";
    const char* cy = R"({"id":3,"display_name":"Cy"})";
    // Builds an entry and returns its sentence. A null pointer leaves the key out altogether, so a
    // missing person can be told apart from a malformed one, such as the actor given as plain text
    // in the last row.
    const auto entry = [&](const char* action, const char* actor, const char* a, const char* b) {
        Json o = {{"action", action}};
        if (actor)
            o["actor"] = js(actor);
        if (a)
            o["a"] = js(a);
        if (b)
            o["b"] = js(b);
        return AuditEntry::fromJson(o).text();
    };
    struct Case
    {
        QString text;
        const char* expected;
    };
    // A person who is missing or not an object becomes "someone", with a capital at the start of
    // the sentence. An action without its own wording, such as rename, is printed after the
    // actor's name.
    const Case cases[] = {
        {entry("introduce", ana, bo, cy), "Ana introduced bo and Cy"},
        {entry("connect", ana, bo, cy), "Ana connected bo and Cy"},
        {entry("disconnect", ana, bo, cy), "Ana removed the connection between bo and Cy"},
        {entry("clear_reactions", ana, nullptr, nullptr), "Ana cleared someone's reactions"},
        {entry("clear_reactions", ana, bo, nullptr), "Ana cleared bo's reactions"},
        {entry("rename", ana, bo, nullptr), "Ana: rename"},
        {entry("connect", nullptr, bo, nullptr), "Someone connected bo and someone"},
        {entry("introduce", "\"ana\"", nullptr, nullptr), "Someone introduced someone and someone"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.text, c.expected);

    const auto bare = AuditEntry::fromJson(js(R"({"created_at":"2024-03-05T10:00:00Z"})"));
    EXPECT_EQ(bare.id, 0);
    EXPECT_EQ(bare.action, "");
    // With neither actor nor action the fallback form remains, including the space after the
    // colon.
    EXPECT_EQ(bare.text(), "Someone: ");
    EXPECT_EQ(bare.createdAt, ombla::test::utc(2024, 3, 5, 10));
}

} // namespace
