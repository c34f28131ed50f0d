// Who may be invited to a session, in which order, and the picker's search.

#include "services/together/invite_people.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using models::Circle;
using models::CircleMember;
using models::Connection;
using models::UserRef;

// Sets just the fields that the order and the search depend on. Without labelled the optional
// label stays empty, which is different from a label with an empty kind.
Connection connectionOf(qint64 id, const QString& name, bool partner = false, bool labelled = false,
                        const QString& username = {})
{
    Connection c;
    c.user.id = id;
    c.user.displayName = name;
    c.username = username;
    c.partner = partner;
    if (labelled) {
        c.label.emplace();
        c.label->kind = QStringLiteral("friend");
    }
    return c;
}

UserRef refOf(qint64 id, const QString& name)
{
    UserRef r;
    r.id = id;
    r.displayName = name;
    return r;
}

Circle circleOf(const QList<UserRef>& people)
{
    Circle c;
    for (const UserRef& r : people) {
        CircleMember m;
        m.user = r;
        c.members.append(m);
    }
    return c;
}

// Uses name() and not displayName, so a person without a name appears as "Someone" in the expected
// lists.
QStringList namesOf(const QList<UserRef>& people)
{
    QStringList out;
    for (const UserRef& r : people)
        out << r.name();
    return out;
}

TEST(InvitePeople, CandidatesOnceWithoutTheUser)
{
    EXPECT_TRUE(invitablePeople({}, 1).isEmpty());
    // The user is in a circle and in the connection list; Ada is both a
    // connection and a member, and keeps the connection's reference.
    const QList<Connection> connections = {connectionOf(1, "Me"), connectionOf(2, "Ada")};
    const Circle circle = circleOf({refOf(1, "Me"), refOf(2, "Ada from the circle"),
                                    refOf(3, "bob"), refOf(4, ""), refOf(5, "Bob")});
    // User 1 is dropped from both sources. Id 2 appears once, as "Ada" from the connections. "bob"
    // and "Bob" are different ids that compare equal without case, so both stay, in the order
    // given.
    const auto people = invitablePeople({circle}, 1, connections);
    EXPECT_EQ(namesOf(people), (QStringList{"Ada", "bob", "Bob", "Someone"}));
    // Lower-cased code units: É (U+00C9 → é, U+00E9) comes after Z.
    const auto accents =
        invitablePeople({circleOf({refOf(7, "Émile"), refOf(8, "Zoë"), refOf(9, "adam")})}, 1);
    EXPECT_EQ(namesOf(accents), (QStringList{"adam", "Zoë", "Émile"}));
}

TEST(InvitePeople, ClosestFirst)
{
    // Keyed by user id. Abby (4) and the nameless person (5) have no connection at all and must
    // still be sorted, not skipped.
    QHash<qint64, Connection> byId;
    byId.insert(1, connectionOf(1, "zoe", true));
    byId.insert(2, connectionOf(2, "Adam", false, true));
    byId.insert(3, connectionOf(3, "Aaron"));
    const QList<UserRef> people = {refOf(4, "Abby"), refOf(3, "Aaron"), refOf(2, "Adam"),
                                   refOf(1, "zoe"), refOf(5, "")};
    const auto sorted = sortForInvite(people, byId);
    // The partner comes first although "zoe" is last by name, then the labelled Adam ahead of
    // Aaron; the rest follow by name, with the empty name sorted as "Someone".
    EXPECT_EQ(namesOf(sorted), (QStringList{"zoe", "Adam", "Aaron", "Abby", "Someone"}));
    EXPECT_EQ(people.front().id, 4) << "the input list is not changed";
}

TEST(InvitePeople, SearchText)
{
    struct Case
    {
        const char* name;
        UserRef person;
        std::optional<QString> extra;
        const char* query;
        bool matches;
    };
    // The query is trimmed at both ends and compared without case, against the shown name and the
    // extra user name. Nothing left after trimming matches everybody. Spaces inside the query and
    // accents must match exactly.
    const std::vector<Case> cases = {
        {"spaces around the query", refOf(1, "Joanna"), std::nullopt, "  JO ", true},
        {"the user name", refOf(2, "Kit"), QStringLiteral("jojo"), "  JO ", true},
        {"no folding of spaces", refOf(1, "Joanna"), std::nullopt, "jo anna", false},
        {"an empty name is Someone", refOf(3, ""), std::nullopt, "some", true},
        {"an empty query", refOf(4, "Ann"), std::nullopt, "", true},
        {"only spaces", refOf(4, "Ann"), std::nullopt, "   ", true},
        {"no accent folding", refOf(5, "Émile"), std::nullopt, "emile", false},
        {"neither", refOf(6, "Ann"), QStringLiteral("annie"), "bo", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(matchesInviteQuery(c.person, c.extra, QString::fromUtf8(c.query)), c.matches)
            << c.name;
}

TEST(InvitePeople, StrangerPairsTakeOnlyPairsOfTwoUsers)
{
    // Only the first and last entries are lists of exactly two objects. The others have one or
    // three users, a number in place of a user, or are no list, and are skipped without spoiling
    // the rest.
    const Json answer = Json::parse(R"({"strangers": [
        [{"id": 2, "display_name": "Ada"}, {"id": 5, "display_name": "Juno"}],
        [{"id": 2, "display_name": "Ada"}],
        [{"id": 2}, {"id": 3}, {"id": 4}],
        [{"id": 3, "display_name": "Sam"}, 7],
        "Ada and Sam",
        [{"id": 3, "display_name": "Sam"}, {"id": 6}]
    ]})");
    // A user without a display name still counts; the name is simply empty here, not "Someone".
    EXPECT_EQ(strangerPairs(answer),
              (QStringList{QStringLiteral("Ada and Juno"), QStringLiteral("Sam and ")}));
    // An answer of the wrong shape gives an empty list and does not throw, whether "strangers" is
    // no list or the whole answer is no object.
    EXPECT_TRUE(strangerPairs(Json::parse(R"({"strangers": {"a": 1}})")).isEmpty());
    EXPECT_TRUE(strangerPairs(Json::array()).isEmpty());
}

TEST(InvitePeople, TheCircleGoesOnlyWithAllItsOthers)
{
    Circle club = circleOf({refOf(1, QStringLiteral("Me")), refOf(2, QStringLiteral("Ada")),
                            refOf(3, QStringLiteral("Sam"))});
    club.id = 12;
    // Members 1, 2 and 3, less the user (1) and less the one who must update (3), leave 2.
    EXPECT_EQ(circleChipPick(club, 1, {3}), (QList<qint64>{2})) << "who must update is left out";
    // The circle id is set only if the picked people are exactly the circle's members without the
    // user: one too few or one too many sends plain ids.
    EXPECT_EQ(audienceFor({3, 2}, club, 1).circleId, 12) << "any order";
    EXPECT_FALSE(audienceFor({2}, club, 1).circleId);
    EXPECT_FALSE(audienceFor({2, 3, 5}, club, 1).circleId);
    EXPECT_FALSE(audienceFor({2, 3}, std::nullopt, 1).circleId);
    // The picked ids are kept in their own order, also when the circle id is set.
    EXPECT_EQ(audienceFor({3, 2}, club, 1).userIds, (QList<qint64>{3, 2}));
}

} // namespace
} // namespace ombla::test
