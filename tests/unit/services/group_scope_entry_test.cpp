// The group scope, size, words and labels, derived from the choice of
// circle or people, the people list and the connections (each given here
// as a start value).

#include "account/auth_controller.h"
#include "services/group_scope_entry.h"

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

using models::Circle;
using models::CircleMember;
using models::Connection;
using models::GroupPerson;
using models::GroupScope;
using models::Person;

// A word becomes a label of the kind "custom"; without one the connection has only its display
// name.
Connection connection(qint64 id, const char* name, bool partner = false,
                      std::optional<const char*> word = std::nullopt)
{
    Connection c;
    c.user.id = id;
    c.user.displayName = QString::fromUtf8(name);
    c.partner = partner;
    if (word)
        c.label = models::RelationshipLabel{QStringLiteral("custom"), QString::fromUtf8(*word)};
    return c;
}

Person person(qint64 id, const char* name)
{
    Person p;
    p.user.id = id;
    p.user.displayName = QString::fromUtf8(name);
    return p;
}

// Member 1 is the signed-in user of Given::overrides() and is named "me"; another member n is
// named "Pn", so {1, 2, 3} gives me, P2 and P3.
Circle circle(qint64 id, QList<qint64> members, bool isDefault = false)
{
    Circle c;
    c.id = id;
    c.name = QStringLiteral("Sofa");
    c.isDefault = isDefault;
    for (qint64 m : members) {
        CircleMember cm;
        cm.user.id = m;
        cm.user.displayName =
            m == 1 ? QStringLiteral("me") : QStringLiteral("P") + QString::number(m);
        c.members.push_back(cm);
    }
    return c;
}

// One signed-in world given by its parts; connections none means loading.
struct Given
{
    // The tests fill these by designated initializers, which must follow the order of declaration:
    // moving a field breaks the rows that name it.
    QList<qint64> picked;
    bool groups = true;
    bool social = true;
    // The default is a loaded but empty list, so a picked person is a stranger unless the row says
    // otherwise.
    std::optional<QList<Connection>> connections = QList<Connection>{};
    std::optional<qint64> circleScope;
    std::optional<Circle> current;
    QList<Person> people;
    QList<Circle> circles;

    // Replaces each input with a fixed value, so the providers under test derive their results
    // from this struct alone.
    std::vector<reg::Override> overrides() const
    {
        AuthState auth;
        auth.token = QStringLiteral("t");
        models::User me;
        // The same id as member 1 in circle() and as the creator in dateWithAna(); the code under
        // test must leave this user out of names and hearts.
        me.id = 1;
        auth.user = me;
        return {reg::overrideValue(authProvider, auth),
                reg::overrideValue(selectedWithProvider, picked),
                reg::overrideValue(groupsProvider, groups),
                reg::overrideValue(socialProvider, social),
                reg::overrideValue(connectionsProvider,
                                   connections
                                       ? reg::AsyncValue<QList<Connection>>::data(*connections)
                                       : reg::AsyncValue<QList<Connection>>::loading()),
                reg::overrideValue(circleScopeProvider, circleScope),
                reg::overrideValue(currentCircleProvider, current),
                reg::overrideValue(peopleProvider, reg::AsyncValue<QList<Person>>::data(people)),
                reg::overrideValue(circlesProvider, reg::AsyncValue<QList<Circle>>::data(circles))};
    }
};

TEST(GroupScopeEntry, PickedPeopleScopeOnlyWhileTheyAreAllConnections)
{
    struct Case
    {
        const char* name;
        Given given;
        GroupScope want;
    };
    // A scope holds either the picked ids or a circle id in these rows; a default GroupScope has
    // neither and stands for no choice.
    GroupScope picked;
    picked.withIds = {2, 3};
    GroupScope circle12;
    circle12.circleId = 12;
    // One stranger among the picks drops the whole choice: {2, 3} with only 2 connected gives an
    // empty scope, not {2}. While the connections load nothing can be ruled out yet, so the pick
    // stands. With groups off, the pick gives way to circle 12.
    const Case cases[] = {
        {"all connections",
         {.picked = {2, 3}, .connections = QList{connection(2, "A"), connection(3, "B")}},
         picked},
        {"one is not", {.picked = {2, 3}, .connections = QList{connection(2, "A")}}, GroupScope{}},
        {"connections still load", {.picked = {2, 3}, .connections = std::nullopt}, picked},
        {"no groups on the server",
         {.picked = {2, 3}, .groups = false, .circleScope = 12},
         circle12},
        {"a circle", {.circleScope = 12}, circle12},
        {"nothing chosen", {}, GroupScope{}},
    };
    for (const Case& c : cases) {
        reg::Registry r(c.given.overrides());
        EXPECT_EQ(r.read(groupScopeProvider), c.want) << c.name;
    }
}

TEST(GroupScopeEntry, SizeAndWords)
{
    struct Case
    {
        const char* name;
        Given given;
        // Counts the signed-in user, unlike names below.
        int size;
        bool romantic;
        QStringList names;
    };
    // The size is the others plus the user and at least 2: a circle of the user alone gives 2,
    // three people in the default view give 3 + 1 = 4, two picked ones give 3. Two people are
    // romantic unless the social graph shows the other one is not the partner. The partner's label
    // "Bug" replaces the name Ana, and picked ids without a known name become "Someone".
    const Case cases[] = {
        {"a circle of the user alone", {.current = circle(12, {1})}, 2, true, {}},
        {"a circle of three", {.current = circle(12, {1, 2, 3})}, 3, false, {"P2", "P3"}},
        {"three people in the default view",
         {.current = circle(9, {1}, true),
          .people = {person(2, "Ana"), person(3, "Ben"), person(4, "Cal")}},
         4,
         false,
         {"Ana", "Ben", "Cal"}},
        {"nobody in the people list", {}, 2, true, {}},
        {"one person, no social graph",
         {.social = false, .people = {person(2, "Ana")}},
         2,
         true,
         {"Ana"}},
        {"one person who is not the partner",
         {.connections = QList{connection(2, "Ana")}, .people = {person(2, "Ana")}},
         2,
         false,
         {"Ana"}},
        {"one person who is the partner",
         {.connections = QList{connection(2, "Ana", true, "Bug")}, .people = {person(2, "Ana")}},
         2,
         true,
         {"Bug"}},
        {"picked people, one a stranger to the map",
         {.picked = {2, 5}, .connections = std::nullopt},
         3,
         false,
         {"Someone", "Someone"}},
    };
    for (const Case& c : cases) {
        // A fresh registry for each row, so no derived value is carried over from the row before.
        reg::Registry r(c.given.overrides());
        EXPECT_EQ(r.read(circleSizeProvider), c.size) << c.name;
        const auto words = r.read(groupWordsProvider);
        // The words carry their own count, which has to agree with the size provider.
        EXPECT_EQ(words.count, c.size) << c.name;
        EXPECT_EQ(words.romantic(), c.romantic) << c.name;
        EXPECT_EQ(words.names, c.names) << c.name;
    }
}

TEST(GroupScopeEntry, TheSwitcherShowsForAnOwnCircleOrAConnectionWithGroups)
{
    // Circle 9 is the default one and does not count as an own circle; circle 12 does, even though
    // this world has no connections.
    const Given own{.circles = {circle(9, {1}, true), circle(12, {1, 2})}};
    const Given friendWithGroups{.connections = QList{connection(2, "A")},
                                 .circles = {circle(9, {1}, true)}};
    // Differs from the world above in the groups flag alone, so that flag must be what hides the
    // switcher.
    Given friendWithoutGroups = friendWithGroups;
    friendWithoutGroups.groups = false;
    EXPECT_TRUE(reg::Registry(own.overrides()).read(circleSwitcherVisibleProvider));
    EXPECT_TRUE(reg::Registry(friendWithGroups.overrides()).read(circleSwitcherVisibleProvider));
    EXPECT_FALSE(
        reg::Registry(friendWithoutGroups.overrides()).read(circleSwitcherVisibleProvider));
}

TEST(GroupScopeEntry, LabelsOfAGroupView)
{
    auto ref = [](qint64 id, const char* name) {
        models::UserRef u;
        u.id = id;
        u.displayName = QString::fromUtf8(name);
        return u;
    };
    models::GroupView people;
    people.kind = QStringLiteral("people");
    // Four people: three are spelled out and the rest counted, hence "& 1 more". Id 4 has an empty
    // name and shows as "Someone".
    people.people = {ref(2, "Ana"), ref(3, "Ben"), ref(4, ""), ref(5, "Dan")};
    models::GroupView pair;
    pair.kind = QStringLiteral("pair");
    pair.people = {ref(2, "Ana")};
    models::GroupView inCircle;
    inCircle.kind = QStringLiteral("circle");
    inCircle.circleId = 12;
    // A copy of the pair, which does get a label, so the missing label below comes from the solo
    // flag.
    models::GroupView solo = pair;
    solo.solo = true;
    const QList<Circle> circles{circle(12, {1, 2})};
    ConnectionsById byId;
    // The connection's own word wins over the display name: the pair with Ana is labelled "Love".
    byId.insert(2, connection(2, "Ana", true, "Love"));

    EXPECT_EQ(groupLabelOf(people, circles, {}), QStringLiteral("Ana, Ben, Someone & 1 more"));
    EXPECT_EQ(groupLabelOf(pair, circles, byId), QStringLiteral("Love"));
    EXPECT_EQ(groupLabelOf(inCircle, circles, byId), QStringLiteral("Sofa"));
    // No circle 13 in the list, so there is no name to show and the result is empty, not a
    // placeholder.
    inCircle.circleId = 13;
    EXPECT_EQ(groupLabelOf(inCircle, circles, byId), std::nullopt);
    EXPECT_EQ(groupLabelOf(solo, circles, byId), std::nullopt);
    EXPECT_EQ(groupLabelOf(std::nullopt, circles, byId), std::nullopt);
    models::GroupView me;
    EXPECT_EQ(groupLabelOf(me, circles, byId), std::nullopt);

    // The heart with the variation selector that asks for the emoji form. Strings compare by code
    // unit, so a heart without the selector would not be equal.
    const QString red = QStringLiteral("\u2764\uFE0F");
    EXPECT_EQ(heartFor({{2, "Ana"}}, {}, false), red) << "no social graph: the one other person";
    // With the social graph present, someone missing from the connections is not taken for the
    // partner.
    EXPECT_EQ(heartFor({{2, "Ana"}}, {}, true), QStringLiteral("🍿"));
    EXPECT_EQ(heartFor({{2, "Ana"}}, byId, true), red);
    // Two others never make a couple, even though Ana is the partner in byId.
    EXPECT_EQ(heartFor({{2, "Ana"}, {3, "Ben"}}, byId, false), QStringLiteral("🍿"));
}

models::MovieDate dateWithAna()
{
    models::MovieDate date;
    date.createdBy.id = 1;
    models::DateGuest guest;
    guest.user.id = 2;
    date.guests = {guest};
    return date;
}

// dateHeart needs a Ref, which a provider's function receives, so this small provider exists to
// call it from a test.
const reg::ValueProvider<QString> dateHeartForTestProvider("dateHeartForTestProvider",
                                                           [](reg::Ref& ref) {
                                                               return dateHeart(ref, dateWithAna());
                                                           });

TEST(GroupScopeEntry, ADatesHeartLeavesTheUserOut)
{
    // The date has the user as creator and Ana as guest. Were the user counted, there would be two
    // people and the partner's heart could not appear.
    Given g{.connections = QList{connection(2, "Ana", true)}};
    EXPECT_EQ(reg::Registry(g.overrides()).read(dateHeartForTestProvider),
              QStringLiteral("\u2764\uFE0F"));
    // The same date with Ana as a plain connection: only the partner flag changes the heart.
    g.connections = QList{connection(2, "Ana")};
    EXPECT_EQ(reg::Registry(g.overrides()).read(dateHeartForTestProvider), QStringLiteral("🍿"));
}

} // namespace
} // namespace ombla::test
