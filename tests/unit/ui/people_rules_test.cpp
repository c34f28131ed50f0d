// The people page's rules: which sections show, the connection menu and
// its questions and done texts, the subtitles of the other rows and what
// the add field sends.

#include "services/people_entries.h"
#include "ui/people/people_rules.h"

#include <gtest/gtest.h>

namespace ombla {
namespace {

using models::Circle;
using models::CircleMember;
using models::Connection;
using models::ConnectionRequest;
using models::Invite;

// Leaving username empty or passing an empty display name lets a test see which of the two a text
// falls back on.
models::User user(qint64 id, const char* display, const char* username = "")
{
    models::User u;
    u.id = id;
    u.displayName = QString::fromUtf8(display);
    u.username = QString::fromUtf8(username);
    return u;
}

// The defaults describe an ordinary connection made by request. Setting following to false is how
// the tests make a muted one, and the source "demo" takes the menu away.
Connection connection(qint64 id, const char* name, bool partner = false, bool following = true,
                      const char* source = "request")
{
    Connection c;
    c.user = user(id, name);
    c.username = QString::fromUtf8(name).toLower();
    c.partner = partner;
    c.following = following;
    c.source = QString::fromLatin1(source);
    return c;
}

// Reduces a menu to its action values in order, so one comparison covers which entries exist and
// where they stand, without their texts.
QStringList values(const QList<MenuEntry>& entries)
{
    QStringList out;
    for (const auto& e : entries)
        out.append(e.value);
    return out;
}

TEST(PeopleRules, SectionsShowByWhatTheirListsHold)
{
    models::ConnectionRequests none;
    models::ConnectionRequests incoming;
    // A default request is enough, because the sections depend on whether the list holds something
    // and not on what is in it.
    incoming.incoming.append(ConnectionRequest{});
    models::ConnectionRequests outgoing;
    outgoing.outgoing.append(ConnectionRequest{});
    struct Case
    {
        const char* name;
        models::ConnectionRequests requests;
        int circleInvites;
        bool invitesKnown;
        const char* policy;
        int blocked;
        // The flags stand for waiting, sent, invitations and blocked, in that order.
        PeopleSections expected;
    };
    // Circle invitations and incoming requests open the same first section, so either is enough.
    // The invitations section follows the policy: "ask" and "open" show it even when the other
    // lists are empty.
    const Case cases[] = {
        {"nothing known (no social features)", none, 0, false, "off", 0, {}},
        {"policy off hides the invitations", none, 0, true, "off", 0, {}},
        {"policy ask shows them", none, 0, true, "ask", 0, {false, false, true, false}},
        {"circle invitations alone", none, 2, true, "open", 0, {true, false, true, false}},
        {"incoming requests", incoming, 0, true, "open", 0, {true, false, true, false}},
        {"sent requests", outgoing, 0, true, "open", 0, {false, true, true, false}},
        {"blocked people", none, 0, true, "open", 1, {false, false, true, true}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(peopleSections(c.requests, c.circleInvites, c.invitesKnown,
                                 QString::fromLatin1(c.policy), c.blocked),
                  c.expected)
            << c.name;
    }
}

TEST(PeopleRules, ConnectionMenuByPartnerCapabilityCountAndSource)
{
    // The count is the number of connections the viewer has, and relationships says whether labels
    // and partners are available at all.
    struct Case
    {
        const char* name;
        Connection c;
        int count;
        bool relationships;
        QStringList expected;
    };
    // Being partners removes the label entry and turns "partner" into "unpartner". Introducing
    // needs a second connection to introduce to. Without the relationships capability both kinds
    // of entry go, even for a partner, and a demo connection has no entries although its count and
    // capability would allow them.
    const Case cases[] = {
        {"plain, two connections",
         connection(2, "Ada"),
         2,
         true,
         {"label", "partner", "mute", "introduce", "disconnect", "block"}},
        {"partners: no label entry",
         connection(3, "Sam", true),
         2,
         true,
         {"unpartner", "mute", "introduce", "disconnect", "block"}},
        {"one connection: no introduce",
         connection(2, "Ada"),
         1,
         true,
         {"label", "partner", "mute", "disconnect", "block"}},
        {"no relationships capability starts with mute",
         connection(3, "Sam", true),
         1,
         false,
         {"mute", "disconnect", "block"}},
        {"demo connection has no menu", connection(9, "Demo", false, true, "demo"), 3, true, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(values(connectionMenu(c.c, c.count, c.relationships)), c.expected) << c.name;

    // Partner and not following: the first flag gives the "Stop being partners" text and the
    // second turns "Mute" into "Unmute".
    const auto menu = connectionMenu(connection(3, "Sam", true, false), 2, true);
    EXPECT_EQ(menu[0].text, QStringLiteral("Stop being partners"));
    EXPECT_EQ(menu[1].text, QStringLiteral("Unmute"));
    EXPECT_EQ(menu[2].text, QStringLiteral("Introduce to…"));
    // Index 1, because the label entry comes first for someone who is not a partner.
    EXPECT_EQ(connectionMenu(connection(2, "Ada"), 1, true)[1].text,
              QStringLiteral("Ask to be partners"));
}

TEST(PeopleRules, QuestionsAndDoneTexts)
{
    const auto partner = confirmationFor(QStringLiteral("partner"), QStringLiteral("Ada"));
    // Stops the test on a missing question, since the next lines dereference it.
    ASSERT_TRUE(partner);
    EXPECT_EQ(partner->title, QStringLiteral("Ask Ada to be partners?"));
    EXPECT_EQ(partner->confirm, QStringLiteral("Ask"));
    // Asking to be partners is confirmed but not marked destructive, unlike the three actions in
    // the table below.
    EXPECT_FALSE(partner->destructive);
    struct Case
    {
        const char* value;
        const char* title;
        const char* confirm;
    };
    const Case destructive[] = {
        {"unpartner", "Stop being partners with Ada?", "Stop"},
        {"disconnect", "Disconnect from Ada?", "Disconnect"},
        {"block", "Block Ada?", "Block"},
    };
    for (const auto& c : destructive) {
        const auto q = confirmationFor(QString::fromLatin1(c.value), QStringLiteral("Ada"));
        ASSERT_TRUE(q) << c.value;
        EXPECT_EQ(q->title, QString::fromUtf8(c.title));
        EXPECT_EQ(q->confirm, QString::fromLatin1(c.confirm));
        EXPECT_TRUE(q->destructive) << c.value;
    }
    // These actions return no question, so a caller has to treat an empty result as "go ahead" and
    // not as an unknown action.
    for (const char* asksNothing : {"mute", "label", "introduce"})
        EXPECT_FALSE(confirmationFor(QString::fromLatin1(asksNothing), QStringLiteral("Ada")));

    const auto ada = connection(2, "Ada");
    // The same person as above, differing just in following, so a change in the done text can come
    // from that flag alone.
    const auto muted = connection(2, "Ada", false, false);
    EXPECT_EQ(doneTextFor(QStringLiteral("partner"), ada),
              QStringLiteral("Asked. Waiting for Ada to say yes."));
    EXPECT_EQ(
        doneTextFor(QStringLiteral("mute"), ada),
        QStringLiteral(
            "Muted. Ada won't show up in your feed, your list or reactions. They aren't told."));
    // The connection is read as it was before the action: following means the action mutes and
    // there is something to explain, not following means it unmutes.
    EXPECT_EQ(doneTextFor(QStringLiteral("mute"), muted), std::nullopt) << "unmuting says nothing";
    // The third argument is the name of the other person being introduced; the first name comes
    // from the connection.
    EXPECT_EQ(doneTextFor(QStringLiteral("introduce"), ada, QStringLiteral("Sam")),
              QStringLiteral("Introduced. Ada and Sam connect once they both say yes."));
    // These return no text at all, which differs from an empty one: the caller has nothing to
    // show.
    for (const char* quiet : {"unpartner", "disconnect", "block"})
        EXPECT_EQ(doneTextFor(QString::fromLatin1(quiet), ada), std::nullopt) << quiet;
}

TEST(PeopleRules, IntroducePickerListsEveryoneElse)
{
    const QList<Connection> two{connection(2, "Ada"), connection(3, "Sam")};
    // The first argument is the id of the person being introduced, who must not be offered as
    // their own match.
    const auto others = introduceChoices(2, two);
    ASSERT_EQ(others.size(), 1);
    EXPECT_EQ(others[0].user.id, 3);
    // Id 4 is not in the list, so nobody is left out.
    EXPECT_EQ(introduceChoices(4, two).size(), 2);
}

TEST(PeopleRules, RequestSubtitles)
{
    // One request is changed step by step below, so each expectation depends on the assignments
    // before it. The default kind reads as a plain request.
    ConnectionRequest r;
    r.username = QStringLiteral("ada");
    EXPECT_EQ(incomingSubtitle(r), QStringLiteral("@ada"));
    EXPECT_EQ(outgoingSubtitle(r), QStringLiteral("Waiting for them to accept"));
    r.kind = QStringLiteral("partner");
    EXPECT_EQ(incomingSubtitle(r), QStringLiteral("@ada · Asked to be partners"));
    EXPECT_EQ(outgoingSubtitle(r), QStringLiteral("Waiting for them to say yes to partners"));
    // Back to a plain connection, so that the introduction texts are not mixed with the partner
    // ones.
    r.kind = QStringLiteral("connect");
    // The empty display name makes the subtitle fall back on the username "sam".
    r.introducedBy = user(3, "", "sam");
    EXPECT_EQ(incomingSubtitle(r), QStringLiteral("@ada · sam introduced you"));
    EXPECT_EQ(outgoingSubtitle(r), QStringLiteral("You said yes. Waiting for them."));
    // Acceptance adds a third part to the incoming line and leaves the introduction in place.
    r.accepted = true;
    EXPECT_EQ(incomingSubtitle(r), QStringLiteral("@ada · sam introduced you · They said yes"));
}

// The role decides who is named as the one asking, so the flag matters more than the place in the
// list.
CircleMember member(qint64 id, const char* name, bool manager = false)
{
    CircleMember m;
    m.user.id = id;
    m.user.displayName = QString::fromUtf8(name);
    m.role = manager ? QStringLiteral("manager") : QStringLiteral("member");
    return m;
}

TEST(PeopleRules, CircleInvitationSubtitle)
{
    Circle c;
    // With no members there is no name to use, and the text falls back on "Someone".
    EXPECT_EQ(circleInviteSubtitle(c), QStringLiteral("Someone asked you to join"));
    c.members = {member(2, "Ada", true)};
    EXPECT_EQ(circleInviteSubtitle(c), QStringLiteral("Ada asked you to join"));
    // The manager is named first although she is second in the list, and is then left out of the
    // others. A member with an empty name reads as "Someone".
    c.members = {member(5, "Juno"), member(2, "Ada", true), member(6, "")};
    EXPECT_EQ(circleInviteSubtitle(c), QStringLiteral("Ada asked you to join with Juno & Someone"));
    // No manager here, so the first member is the one asking. Of the four others three are named,
    // which leaves "1 more".
    c.members = {member(2, "Ada"), member(3, "Sam"), member(4, "Bea"), member(5, "Juno"),
                 member(6, "Remy")};
    EXPECT_EQ(circleInviteSubtitle(c),
              QStringLiteral("Ada asked you to join with Sam, Bea, Juno & 1 more"));
}

TEST(PeopleRules, InvitationRows)
{
    Invite pending;
    pending.code = QStringLiteral("MEM-1");
    // The copies are taken before pending gets a url further down, so they differ from it just in
    // what is set here.
    Invite waiting = pending;
    waiting.awaitingApproval = true;
    waiting.displayName = QStringLiteral("Nina");
    Invite used = pending;
    used.status = QStringLiteral("used");
    Invite expired = pending;
    expired.status = QStringLiteral("expired");

    // Used and expired invitations are dropped and the rest keep their order. One awaiting
    // approval still has the default status, so it stays listed.
    const auto listed = pendingInvites({used, pending, expired, waiting});
    ASSERT_EQ(listed.size(), 2);
    EXPECT_EQ(listed[1], waiting);
    EXPECT_EQ(inviteSubtitle(pending), QStringLiteral("Ready to share: MEM-1"));
    EXPECT_EQ(inviteSubtitle(waiting), QStringLiteral("Waiting for an admin to approve it"));
    // Without a display name the code serves as the row's name.
    EXPECT_EQ(inviteRowName(pending), QStringLiteral("MEM-1"));
    EXPECT_EQ(inviteRowName(waiting), QStringLiteral("Nina"));
    // The code stands in for the link until a url is set.
    EXPECT_EQ(inviteLink(pending), QStringLiteral("MEM-1"));
    pending.url = QStringLiteral("ombla://invite/MEM-1");
    EXPECT_EQ(inviteLink(pending), QStringLiteral("ombla://invite/MEM-1"));
    EXPECT_TRUE(
        invitesEmptyLine(QStringLiteral("ask")).contains(QStringLiteral("An admin approves")));
    EXPECT_FALSE(
        invitesEmptyLine(QStringLiteral("open")).contains(QStringLiteral("An admin approves")));
}

TEST(PeopleRules, UsernameToSend)
{
    struct Case
    {
        const char* typed;
        // No value means there is nothing to send, as opposed to sending an empty name.
        std::optional<QString> sent;
    };
    // Outer spaces go first, then a single leading @. So "  @olive " becomes "olive", "@@abc"
    // keeps its second @, and a lone "@" leaves nothing.
    const Case cases[] = {
        {"abc", QStringLiteral("abc")},
        {"@abc", QStringLiteral("abc")},
        {"@@abc", QStringLiteral("@abc")},
        {"@", std::nullopt},
        {"", std::nullopt},
        {"  @olive ", QStringLiteral("olive")},
    };
    for (const auto& c : cases)
        EXPECT_EQ(usernameToSend(QString::fromUtf8(c.typed)), c.sent) << c.typed;
    // Unlike the rule above, this one removes whitespace inside the text too and keeps the @.
    EXPECT_EQ(dropWhitespace(QStringLiteral(" @a b\tc\n")), QStringLiteral("@abc"));
    // A no-break space counts as whitespace as well.
    EXPECT_EQ(dropWhitespace(QStringLiteral("a\u00A0b")), QStringLiteral("ab"));
}

// A request's two answers on a phone-wide row go under the texts; a menu
// button or a desktop-wide row keeps its control beside them.
TEST(PeopleRules, RowControlGoesUnderTheTextsWhenTheyWouldGetTooNarrow)
{
    struct Case
    {
        double row, control;
        bool stacks;
    };
    // The texts need at least 160. With the 208 control, a row of 434 leaves exactly that, so the
    // rest of the row takes 434 - 208 - 160 = 66. At 433 one unit is missing and the control moves
    // below. A width of 0 means no control and does not stack.
    const Case cases[] = {
        {310, 208, true},                   // "Yes, partners" and "Not now" on a phone
        {310, 32, false},                   // the connection menu's button
        {700, 208, false},                  // the same answers on the desktop
        {434, 208, false},                  // exactly 160 left for the texts
        {433, 208, true},  {310, 0, false}, // no control
    };
    for (const auto& c : cases)
        EXPECT_EQ(personTrailingStacks(c.row, c.control), c.stacks) << c.row << " " << c.control;
}

TEST(PeopleRules, ViewsReadTheEntriesValues)
{
    PeopleRules rules;
    MyInvites invites;
    invites.policy = QStringLiteral("off");
    // Empty variants stand for entries with no value yet, and the rules must accept them. The
    // policy "off" alone decides the result looked at here.
    const auto hidden = rules.sections({}, {}, QVariant::fromValue(invites), {});
    EXPECT_FALSE(hidden.value("invites").toBool());
    invites.policy = QStringLiteral("open");
    models::ConnectionRequests requests;
    ConnectionRequest r;
    r.id = 7;
    requests.incoming.append(r);
    Circle c;
    c.id = 14;
    const auto shown =
        rules.sections(QVariant::fromValue(requests), QVariant::fromValue(QList<Circle>{c}),
                       QVariant::fromValue(invites), {});
    EXPECT_TRUE(shown.value("invites").toBool());
    EXPECT_TRUE(shown.value("waiting").toBool());
    // Requests come before circle invitations, and the prefix keeps the keys distinct even if a
    // request and a circle share an id.
    EXPECT_EQ(rules.shownKeys(QVariant::fromValue(requests), QVariant::fromValue(QList<Circle>{c})),
              (QStringList{QStringLiteral("request-7"), QStringLiteral("circle-invite-14")}));
}

} // namespace
} // namespace ombla
