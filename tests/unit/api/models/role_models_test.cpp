/*
 * Checks who may do what: how a user's role and permissions are read, which roles an actor may
 * hand out, how the admin user list is ordered, and how an invite's status is worked out. Roles
 * feed the rest, since permissions fall back to them and the user list sorts by them. The invite
 * test runs under a virtual clock, because expiry depends on the current time.
 */
#include "api/models/role_models.h"

#include "core/scheduler.h"
#include "model_test_util.h"

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::models;
using ombla::test::js;

namespace {

TEST(RoleModel, ReadingLabelsAndOrder)
{
    struct Case
    {
        const char* json;
        Role expected;
    };
    // Unknown, wrongly cased, non-text and missing roles all read as member, so bad input does not
    // produce an owner or admin.
    const Case cases[] = {
        {R"({"role":"owner"})", Role::owner},   {R"({"role":"admin"})", Role::admin},
        {R"({"role":"guest"})", Role::guest},   {R"({"role":"member"})", Role::member},
        {R"({"role":"viewer"})", Role::member}, {R"({"role":"Admin"})", Role::member},
        {R"({"role":1})", Role::member},        {"{}", Role::member},
    };
    for (const auto& c : cases)
        EXPECT_EQ(roleOf(User::fromJson(js(c.json))), c.expected) << c.json;
    EXPECT_EQ(label(Role::owner), "Owner");
    EXPECT_EQ(label(Role::guest), "Guest");
    // A lower index means a higher role. The user list further down shows owners first and guests
    // last in the same way.
    EXPECT_LT(roleIndex(Role::owner), roleIndex(Role::admin));
    EXPECT_LT(roleIndex(Role::member), roleIndex(Role::guest));

    EXPECT_EQ(labelOf(User::fromJson(js(R"({"label":"Mum"})"))), "Mum");
    EXPECT_EQ(labelOf(User::fromJson(js(R"({"label":""})"))), std::nullopt);
    EXPECT_EQ(labelOf(User::fromJson(js(R"({"label":3})"))), std::nullopt);
}

TEST(PermissionsModel, ExplicitRightsWinOverTheRole)
{
    struct Case
    {
        const char* user;
        bool admin, owner;
    };
    // A permissions object replaces the role entirely: an owner with {} has no rights, and a guest
    // with admin set is an admin. Its flags need the literal true, so "true" and 1 fail. A value
    // that is not an object, such as "all", is ignored and the role decides.
    const Case cases[] = {
        {R"({"role":"guest","permissions":{"admin":true}})", true, false},
        {R"({"role":"owner","permissions":{}})", false, false},
        {R"({"role":"member","permissions":{"admin":true,"owner":true}})", true, true},
        {R"({"role":"admin","permissions":{"admin":"true","owner":1}})", false, false},
        {R"({"role":"admin"})", true, false},
        {R"({"role":"owner"})", true, true},
        {R"({"role":"owner","permissions":"all"})", true, true},
        {R"({"role":"viewer"})", false, false},
        {"{}", false, false},
    };
    for (const auto& c : cases) {
        const auto p = Permissions::of(User::fromJson(js(c.user)));
        EXPECT_EQ(p.admin, c.admin) << c.user;
        EXPECT_EQ(p.owner, c.owner) << c.user;
    }
    // With no user at all, no right is granted.
    EXPECT_EQ(Permissions::of(std::nullopt), Permissions{});
}

TEST(AdminRightsModel, AssignableRoles)
{
    // The initialisers are positional, with admin first and owner second, so {true, false} is an
    // admin who is not the owner.
    const Permissions owner{true, true}, admin{true, false}, none{false, false};
    struct Case
    {
        Permissions actor;
        Role target;
        QList<Role> expected;
    };
    // The owner's own role cannot be changed by anyone, and Role::owner is in no result. An owner
    // may promote to admin, while a plain admin may only move members and guests between those two
    // roles. The target's current role stays in the list.
    const Case cases[] = {
        {owner, Role::admin, {Role::admin, Role::member, Role::guest}},
        {owner, Role::guest, {Role::admin, Role::member, Role::guest}},
        {admin, Role::admin, {}},
        {admin, Role::member, {Role::member, Role::guest}},
        {admin, Role::guest, {Role::member, Role::guest}},
        {owner, Role::owner, {}},
        {admin, Role::owner, {}},
        {none, Role::member, {}},
        // An owner flag without the admin right opens nothing.
        {Permissions{false, true}, Role::member, {}},
    };
    for (const auto& c : cases) {
        // The extra parentheses keep the preprocessor from splitting the macro argument at the
        // comma inside the braces.
        EXPECT_EQ((AdminRights{c.actor, c.target}.assignableRoles()), c.expected)
            << "actor admin=" << c.actor.admin << " owner=" << c.actor.owner
            << " target=" << wireName(c.target).toStdString();
    }
}

TEST(AdminUserModel, ParseDropsIdZeroAndSortsByRoleThenLowerCasedName)
{
    // The row with id 0 and the bare text are dropped. Sorting goes by role, then by lower-cased
    // name: Zed, Al, the three members, then gus. Alice counts as a member because "viewer" is
    // unknown, and ALICE has an empty display name, so the username is used.
    const auto rows = parseAdminUsers(js(R"({"items": [
        {"id": 0, "username": "ghost", "role": "owner"},
        {"id": 5, "username": "bob", "role": "member"},
        {"id": 9, "username": "al", "display_name": "Al", "role": "admin"},
        "not a row",
        {"id": 3, "username": "zed", "display_name": "Zed", "role": "owner"},
        {"id": 7, "username": "alice", "display_name": "Alice", "role": "viewer"},
        {"id": 8, "username": "gus", "role": "guest", "device_count": "2",
         "city": "", "email": "g@x", "request_settings": [1]},
        {"id": 4, "username": "ALICE", "display_name": "", "role": "member"}
    ]})"));
    QList<qint64> ids;
    for (const auto& r : rows)
        ids.push_back(r.user.id);
    // alice and ALICE lower-case to the same name and keep the server's order.
    EXPECT_EQ(ids, QList<qint64>({3, 9, 7, 4, 5, 8}));
    // The guest sorts last, so this row is gus. Its request_settings is an array, which is
    // replaced by an empty object.
    const auto& gus = rows.last();
    EXPECT_EQ(gus.role(), Role::guest);
    EXPECT_EQ(gus.deviceCount, 2);
    EXPECT_EQ(gus.city, std::nullopt);
    EXPECT_EQ(gus.email, "g@x");
    EXPECT_EQ(gus.requestSettings, Json::object());
    EXPECT_TRUE(parseAdminUsers(js(R"({"items":{"id":1}})")).isEmpty());
}

TEST(InviteModel, StatusFromServerUseAndExpiry)
{
    // The virtual wall clock stands at 2026-01-01T00:00:00Z.
    ScopedVirtualScheduler clock;
    struct Case
    {
        const char* json;
        const char* status;
    };
    // A server status other than pending is kept, so "revoked" outlasts a past expiry, but
    // "pending" is checked again and becomes expired one second after its limit. Use beats expiry
    // in the first row. For used_at, false counts as used and null does not, and an unreadable
    // expiry date does not expire the invite.
    const Case cases[] = {
        {R"({"used_at":"2025-06-01T00:00:00Z","expires_at":"2025-07-01T00:00:00Z"})", "used"},
        {R"({"expires_at":"2025-07-01T00:00:00Z"})", "expired"},
        {R"({"used_at":null,"expires_at":"2026-02-01T00:00:00Z"})", "pending"},
        {R"({"status":"pending","expires_at":"2025-12-31T23:59:59Z"})", "expired"},
        {R"({"status":"revoked","expires_at":"2025-07-01T00:00:00Z"})", "revoked"},
        {R"({"status":"","used_at":false})", "used"},
        {R"({"status":7})", "pending"},
        {R"({"expires_at":"soon"})", "pending"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Invite::fromJson(js(c.json)).status, c.status) << c.json;

    // The capitalised "Admin" reads as member here too, so an invite follows the same rule as a
    // user's role.
    const auto invite = Invite::fromJson(js(R"({"id":"4","code":"ABCD-EFGH","role":"Admin",
        "display_name":"Gran","created_by":{"id":2,"username":"ana"},"awaiting_approval":true})"));
    EXPECT_EQ(invite.role, Role::member);
    EXPECT_TRUE(invite.pending());
    EXPECT_EQ(invite.id, 4);
    EXPECT_EQ(invite.url, std::nullopt);
    ASSERT_TRUE(invite.createdBy);
    EXPECT_EQ(invite.createdBy->username, "ana");
    EXPECT_EQ(Invite::fromJson(js(R"({"created_by":"ana"})")).createdBy, std::nullopt);

    // Invites keep the server's order, unlike the user list, and the element that is not an object
    // is skipped.
    const auto list = parseInvites(js(R"({"items":[{"id":2},3,{"id":1}]})"));
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0].id, 2);
    EXPECT_EQ(list[1].id, 1);
}

} // namespace
