// The people page's rules: what the person detail offers to whom, the
// bodies its saves send, the new-password rule, the request toggles'
// defaults, and the lines and lists of the page, its cards and sections.
#include "ui/admin/admin_people_rules.h"

#include "core/format.h"

#include <gtest/gtest.h>

namespace ombla {
namespace {

using models::Role;

// The rights as one line: the chips (or "-" for the read-only role chip),
// the note's first words, then a letter per control that is offered.
QString rightsLine(const PersonDetailRights& r)
{
    QStringList chips;
    for (Role role : r.roleChips)
        chips << models::wireName(role);
    QString controls;
    // The order of this array is the order of the letters in the result, so the expected strings
    // in the table below have to keep it: L, C, Q, S, N, I, R, P, O, D. A flag moved here changes
    // every row that offers it next to others.
    const std::pair<bool, char> flags[] = {
        {r.label, 'L'},       {r.city, 'C'},         {r.requests, 'Q'}, {r.signOut, 'S'},
        {r.connections, 'N'}, {r.invitePolicy, 'I'}, {r.removed, 'R'},  {r.resetPassword, 'P'},
        {r.makeOwner, 'O'},   {r.remove, 'D'},
    };
    for (const auto& [on, letter] : flags)
        if (on)
            controls += QLatin1Char(letter);
    // section() counts from zero, so this keeps the fifth and sixth words, where the two notes
    // come apart: "Only the owner can change admins." gives "change admins." and "Only the owner
    // can change the owner." gives "change the".
    const QString note = r.note.isEmpty() ? QStringLiteral("-") : r.note.section(u' ', 4, 5);
    // Chips and note fall back to "-", but the controls part has no such mark: with nothing
    // offered the line would simply end after the second bar.
    return (chips.isEmpty() ? QStringLiteral("-") : chips.join(u',')) + u'|' + note + u'|' +
           controls;
}

// Each row turns one pairing of viewer and person into a line through rightsLine, so chips, note
// and controls are compared at once. The self rows carry no chips and no D: people can't change
// their own role or delete themselves here, whatever rights they hold.
TEST(AdminPeopleRules, PersonDetailRightsTable)
{
    // The two differ only in the second flag. For the same person it adds the admin chip and the O
    // control on a member, and opens an admin's row, which the other viewer finds closed with a
    // note.
    const models::Permissions owner{true, true};
    const models::Permissions admin{true, false};
    struct Case
    {
        const char* name;
        models::Permissions acting;
        Role person;
        bool isSelf;
        const char* shown; // with the social features on
    };
    // L label, C city, Q requests, S sign-out, N connections, I invite
    // policy, R removed devices, P password, O make owner, D delete.
    const Case cases[] = {
        // The one owner is the owner's own account; another owner's row
        // is what a stale list would give, and offers nothing.
        {"owner sees owner", owner, Role::owner, false, "-|-|N"},
        {"owner sees admin", owner, Role::admin, false, "admin,member,guest|-|LCQSNIRPOD"},
        {"owner sees member", owner, Role::member, false, "admin,member,guest|-|LCQSNIRPOD"},
        {"owner sees guest", owner, Role::guest, false, "admin,member,guest|-|LCSNRPD"},
        {"owner sees self", owner, Role::owner, true, "-|-|LSNRP"},
        {"admin sees owner", admin, Role::owner, false, "-|change the|N"},
        {"admin sees admin", admin, Role::admin, false, "-|change admins.|N"},
        {"admin sees member", admin, Role::member, false, "member,guest|-|LCQSNIRPD"},
        {"admin sees guest", admin, Role::guest, false, "member,guest|-|LCSNRPD"},
        {"admin sees self", admin, Role::admin, true, "-|-|LSNRP"},
    };
    for (const auto& c : cases) {
        // The last argument switches the social features. The table is written for them switched
        // on, and the result is kept because the check without them is built from it.
        const auto social = personDetailRights(c.acting, c.person, c.isSelf, true);
        EXPECT_EQ(rightsLine(social), QString::fromUtf8(c.shown)) << c.name;
        // Without the social features only the connections and the
        // invite policy go.
        auto expected = social;
        // Starting from a copy and clearing just two flags means that a chip, a note or another
        // control that changed along with the social features would fail the comparison. For
        // "owner sees self", LSNRP has to become LSRP and nothing else.
        expected.connections = false;
        expected.invitePolicy = false;
        EXPECT_EQ(personDetailRights(c.acting, c.person, c.isSelf, false), expected) << c.name;
    }
    // rightsLine keeps only two words of a note, so the whole sentences are checked here. An owner
    // looking at another owner gets no chips and no note either, since neither sentence would fit
    // that viewer.
    EXPECT_EQ(personDetailRights(owner, Role::owner, false, true).note, QString());
    EXPECT_EQ(personDetailRights(admin, Role::owner, false, true).note,
              "Only the owner can change the owner.");
    EXPECT_EQ(personDetailRights(admin, Role::admin, false, true).note,
              "Only the owner can change admins.");
    // A member's rights (no admin right) offer nothing to change.
    EXPECT_EQ(rightsLine(personDetailRights({}, Role::member, false, true)), "-|-|N");
    EXPECT_EQ(resetPasswordLabel(true), "Change password");
    EXPECT_EQ(resetPasswordLabel(false), "Reset password");
}

TEST(AdminPeopleRules, PatchesSendOnlyTheirKeysAndClearWhenEmpty)
{
    // The outer parentheses are needed: the preprocessor doesn't treat braces as grouping, so the
    // comma inside them would otherwise split the macro's arguments.
    EXPECT_EQ(rolePatch(Role::guest), (Json{{"role", "guest"}}));
    EXPECT_EQ(labelPatch(QStringLiteral("  Chief  ")), (Json{{"label", "Chief"}}));
    // A label of spaces is trimmed to nothing and goes out as null, with the key still present.
    // Dropping the key instead would leave the server no sign that the label was cleared.
    EXPECT_EQ(labelPatch(QStringLiteral("   ")), (Json{{"label", nullptr}}));
    EXPECT_EQ(cityPatch(QString()), (Json{{"city", nullptr}}));
    EXPECT_EQ(cityPatch(QStringLiteral(" Oslo")), (Json{{"city", "Oslo"}}));
    // The toggle goes one level down, under request_settings, and only the toggle that changed is
    // in it, so the other one isn't sent along with a value the page may have read long ago.
    EXPECT_EQ(requestSettingsPatch(QStringLiteral("auto_approve"), false),
              (Json{{"request_settings", {{"auto_approve", false}}}}));
    // No policy of the person's own is an empty optional and becomes an explicit null, the same
    // way a blank label or city does.
    EXPECT_EQ(invitePolicyPatch(std::nullopt), (Json{{"invite_policy", nullptr}}));
    EXPECT_EQ(invitePolicyPatch(QStringLiteral("ask")), (Json{{"invite_policy", "ask"}}));
    // The password goes as typed, spaces and all.
    EXPECT_EQ(passwordPatch(QStringLiteral(" pass word ")), (Json{{"password", " pass word "}}));
    // labelValue applies the trimming of labelPatch but returns the value itself: blank text is
    // nullopt, not an empty string.
    EXPECT_EQ(labelValue(QStringLiteral(" ")), std::nullopt);
    EXPECT_EQ(labelValue(QStringLiteral(" Boss ")), std::optional<QString>(QStringLiteral("Boss")));
}

TEST(AdminPeopleRules, NewPasswordIsCountedAsTyped)
{
    // Eight characters is the least accepted, and spaces count like the rest. " 123456 " is 1 + 6
    // + 1 = 8 and passes, while " abcdef" is 1 + 6 = 7 and fails. Eight spaces pass too, because
    // nothing is trimmed before counting, which matches passwordPatch sending the text as typed.
    const std::pair<const char*, bool> cases[] = {
        {"", false},        {"seven77", false}, {"eight888", true}, {" 123456 ", true},
        {"       ", false}, {"        ", true}, {" abcdef", false},
    };
    // The quotes around the text in the failure message make the cases that consist of spaces, or
    // of nothing, readable.
    for (const auto& [text, accepted] : cases)
        EXPECT_EQ(newPasswordAccepted(QString::fromUtf8(text)), accepted) << '"' << text << '"';
}

TEST(AdminPeopleRules, RequestTogglesDefaults)
{
    struct Case
    {
        Json settings;
        bool can;
        bool autoOn;
    };
    // The defaults are that a person can request and that nothing is approved automatically. Null
    // settings and an empty object both give them, and each key is read on its own, so
    // {"can_request": false} leaves the other toggle at its default.
    const Case cases[] = {
        {Json(), true, false},
        {Json::object(), true, false},
        {Json{{"can_request", false}}, false, false},
        {Json{{"can_request", true}, {"auto_approve", true}}, true, true},
        // Anything but the booleans leaves the default.
        {Json{{"can_request", "no"}, {"auto_approve", 1}}, true, false},
    };
    for (const auto& c : cases) {
        // The string "no" must not turn requests off, nor the number 1 turn approval on: only a
        // real JSON boolean overrides a default.
        EXPECT_EQ(canRequest(c.settings), c.can) << c.settings.dump();
        EXPECT_EQ(autoApprove(c.settings), c.autoOn) << c.settings.dump();
    }
}

// Builds a user the way a server reply would, through fromJson. The given fields are laid over a
// base person, id 3 and a member, so a case names only what matters to it, and a repeated key such
// as username replaces the base's.
models::AdminUser adminUser(Json fields)
{
    Json base{{"id", 3}, {"username", "sam"}, {"display_name", "Sam"}, {"role", "member"}};
    // `{}` arrives as null: no fields of its own.
    if (fields.is_object())
        base.update(fields);
    return models::AdminUser::fromJson(base);
}

TEST(AdminPeopleRules, SeenAndDeviceLines)
{
    // A fixed moment is passed to every line below, so the results don't depend on the clock of
    // the machine.
    const QDateTime now = QDateTime::fromString("2026-03-10T12:00:00Z", Qt::ISODate);
    const QDateTime until = QDateTime::fromString("2026-06-30T12:00:00Z", Qt::ISODate);
    // The expected age comes from agoLabel itself for 7200 seconds earlier, the distance from
    // 10:00 to 12:00. The checks below therefore cover how the parts are joined, not the wording
    // of an age, and monthDay is used the same way for the date.
    const QString ago = agoLabel(now.addSecs(-7200), now);
    EXPECT_EQ(personSeenLine(
                  adminUser({{"device_count", 1}, {"last_seen", "2026-03-10T10:00:00Z"}}), now),
              "Seen " + ago + " · 1 device");
    // With no last_seen the word is "never", a missing device count reads as 0, and 0 takes the
    // plural. The "until" part appears only when there is an expiry.
    EXPECT_EQ(personSeenLine(adminUser({}), now), "Seen never · 0 devices");
    EXPECT_EQ(personSeenLine(
                  adminUser({{"device_count", 2}, {"expires_at", "2026-06-30T12:00:00Z"}}), now),
              "Seen never · 2 devices · until " + monthDay(until));

    const auto tab = models::DeviceSummary::fromJson(Json{
        {"id", 8}, {"name", "Tab"}, {"last_seen", "2026-03-10T10:00:00Z"}, {"user", {{"id", 3}}}});
    // This device gives nothing for the middle part, which stays empty between its two separators
    // and is not left out.
    EXPECT_EQ(personDeviceLine(tab, now), "Tab ·  · seen " + ago);

    // Two markers take a device out of use: the revoked flag on 9 and the status "removed" on 11.
    // Device 10 belongs to user 2 and must show up in neither list.
    const QList<models::DeviceSummary> all{
        tab,
        models::DeviceSummary::fromJson(Json{{"id", 9}, {"user", {{"id", 3}}}, {"revoked", true}}),
        models::DeviceSummary::fromJson(Json{{"id", 10}, {"user", {{"id", 2}}}}),
        models::DeviceSummary::fromJson(
            Json{{"id", 11}, {"user", {{"id", 3}}}, {"status", "removed"}}),
    };
    auto ids = [](const QList<models::DeviceSummary>& ds) {
        QList<qint64> out;
        for (const auto& d : ds)
            out << d.id;
        return out;
    };
    // The last argument picks the half of the person's devices: false for those in use, true for
    // the removed ones. Between them the two calls return each device of user 3 once, in the order
    // of the input.
    EXPECT_EQ(ids(personDevices(all, 3, false)), (QList<qint64>{8}));
    EXPECT_EQ(ids(personDevices(all, 3, true)), (QList<qint64>{9, 11}));
}

TEST(AdminPeopleRules, LinksSummary)
{
    // The entry passes through the list parser as a list of one. QList::value(0) gives a default
    // entry when the parser drops it, so the text check fails instead of the test reading past the
    // end.
    auto links = [](Json fields) {
        return models::parseAdminLinks(Json{{"items", {fields}}}).value(0);
    };
    EXPECT_EQ(personLinksLine(links({{"user", {{"id", 3}}}})), "0 connections");
    EXPECT_EQ(personLinksLine(links({{"user", {{"id", 3}}}, {"connections", 1}})), "1 connection");
    // The parts come in a fixed order, connections, inviter, waiting requests. The inviter has no
    // display name here, so the username stands in. The connections part stays even at 0, while
    // the other two vanish when there is nothing to tell.
    EXPECT_EQ(personLinksLine(links({{"user", {{"id", 3}}},
                                     {"connections", 2},
                                     {"invited_by", {{"id", 2}, {"username", "ada"}}},
                                     {"pending_requests", 1}})),
              "2 connections · invited by ada · 1 request waiting");
    EXPECT_EQ(personLinksLine(links({{"user", {{"id", 3}}}, {"pending_requests", 3}})),
              "0 connections · 3 requests waiting");
}

// Like adminUser, this lays the given fields over a base, here a pending member invite with the
// code K7Q, and reads it through the list parser. Cases that pass {} get the base unchanged.
models::Invite invite(Json fields)
{
    Json base{{"id", 1}, {"code", "K7Q"}, {"role", "member"}, {"status", "pending"}};
    if (fields.is_object())
        base.update(fields);
    return models::parseInvites(Json{{"items", {base}}}).value(0);
}

TEST(AdminPeopleRules, InviteListsAndLines)
{
    // Status is judged before the approval flag: invite 4 is waiting for approval but expired, so
    // it is in neither list. Invite 5 still says "pending" but its expires_at is in 2000, and the
    // past date alone keeps it out.
    const QList<models::Invite> all{
        invite({{"id", 1}}),
        invite({{"id", 2}, {"awaiting_approval", true}}),
        invite({{"id", 3}, {"status", "used"}}),
        invite({{"id", 4}, {"status", "expired"}, {"awaiting_approval", true}}),
        invite({{"id", 5}, {"expires_at", "2000-01-01T00:00:00Z"}}),
        invite({{"id", 6}, {"awaiting_approval", true}}),
        invite({{"id", 7}}),
    };
    auto ids = [](const QList<models::Invite>& is) {
        QList<qint64> out;
        for (const auto& i : is)
            out << i.id;
        return out;
    };
    // An invite awaiting approval is not also listed as pending, so no invite shows up in both
    // lists. Both keep the order of the input.
    EXPECT_EQ(ids(adminPendingInvites(all)), (QList<qint64>{1, 7}));
    EXPECT_EQ(ids(invitesToApprove(all)), (QList<qint64>{2, 6}));
    EXPECT_TRUE(adminPendingInvites({}).isEmpty());

    EXPECT_EQ(inviteCodeLine(invite({})), "K7Q");
    EXPECT_EQ(inviteCodeLine(invite({{"display_name", "Nell"}})), "K7Q · for Nell");
    EXPECT_EQ(inviteTermsLine(invite({{"role", "guest"}})), "Guest · expires never");
    const QString expires = "2030-03-15T12:00:00Z";
    // The expected date goes through monthDay from the same instant, so the check holds in
    // whatever time zone the test runs.
    EXPECT_EQ(inviteTermsLine(invite({{"expires_at", expires.toStdString()},
                                      {"created_by", {{"id", 3}, {"display_name", "Sam"}}}})),
              "Member · expires " + monthDay(QDateTime::fromString(expires, Qt::ISODate)) +
                  " · by Sam");

    EXPECT_EQ(inviteApprovalLine(invite({})), "Someone wants to invite someone");
    EXPECT_EQ(inviteApprovalLine(invite(
                  {{"display_name", "Theo"}, {"created_by", {{"id", 3}, {"username", "sam"}}}})),
              "sam wants to invite Theo");
    EXPECT_EQ(inviteApprovalQuestion(invite({})),
              "Whoever made it can share it once it's approved. The new person is connected with "
              "Whoever made it only.");
}

TEST(AdminPeopleRules, RolesOfferedForApprovalAndInvites)
{
    // Only the second flag adds the admin role, and it comes last here, whereas the role chips in
    // the rights table put admin first. The two orders are separate, so one can't be built from
    // the other by copying.
    EXPECT_EQ(offeredRoles({true, true}), (QList<Role>{Role::member, Role::guest, Role::admin}));
    EXPECT_EQ(offeredRoles({true, false}), (QList<Role>{Role::member, Role::guest}));
}

TEST(AdminPeopleRules, ConnectionLinesAndNames)
{
    auto section = [](Json body) { return models::AdminPersonConnections::fromJson(body); };
    // The second connection has no source, and the four requests cover the wordings: a plain one,
    // a partner one, and an introduction with and without a yes.
    const auto s = section(Json{
        {"connections", {{{"user", {{"id", 2}}}, {"source", "admin"}}, {{"user", {{"id", 4}}}}}},
        {"requests",
         {{{"id", 1}, {"from", {{"username", "sam"}}}, {"to", {{"username", "gus"}}}},
          {{"id", 2},
           {"from", {{"username", "sam"}}},
           {"to", {{"username", "ada"}}},
           {"kind", "partner"}},
          {{"id", 3},
           {"from", {{"username", "sam"}}},
           {"to", {{"username", "gus"}}},
           {"introduced_by", {{"display_name", "Olive"}}},
           {"accepted", true}},
          {{"id", 4},
           {"from", {{"username", "gus"}}},
           {"to", {{"username", "sam"}}},
           {"introduced_by", {{"display_name", "Olive"}}}}}},
    });
    // ASSERT stops the test here when an entry was dropped; with EXPECT the indexing below would
    // run past the end of the list.
    ASSERT_EQ(s.requests.size(), 4);
    EXPECT_EQ(connectionRequestLine(s.requests[0]), "sam asked gus to connect");
    EXPECT_EQ(connectionRequestLine(s.requests[1]), "sam asked ada to be partners");
    // An introducer changes the whole sentence, and the yes is credited to the person in "to", not
    // to the one in "from".
    EXPECT_EQ(connectionRequestLine(s.requests[2]), "Olive introduced sam and gus (gus said yes)");
    EXPECT_EQ(connectionRequestLine(s.requests[3]), "Olive introduced gus and sam");
    ASSERT_EQ(s.connections.size(), 2);
    // A connection without a source reads as one that came from a request.
    EXPECT_EQ(connectionLine(s.connections[1]),
              models::connectionSourceText(QStringLiteral("request")));

    // The second user's display name is present but blank, and linkName then takes the username.
    // An id that is not in the list, such as 99, gives "them" and no empty text.
    const QList<models::AdminUser> users{
        adminUser({}), adminUser({{"id", 4}, {"display_name", ""}, {"username", "gus"}})};
    EXPECT_EQ(linkName(users, 3), "Sam");
    EXPECT_EQ(linkName(users, 4), "gus");
    EXPECT_EQ(linkName(users, 99), "them");
}

TEST(AdminPeopleRules, AuditShowsTheFirstTen)
{
    Json items = Json::array();
    for (int i = 1; i <= 25; ++i)
        items.push_back(Json{{"id", i}, {"action", "connect"}});
    const auto shown = auditShown(models::parseAudit(Json{{"items", items}}));
    // The size is asserted first because first() and last() need a list that isn't empty. Of 25
    // entries, ids 1 to 10 remain, so the cut keeps the incoming order and takes the front.
    ASSERT_EQ(shown.size(), 10);
    EXPECT_EQ(shown.first().id, 1);
    EXPECT_EQ(shown.last().id, 10);
}

TEST(AdminPeopleRules, ReactionWords)
{
    // No counts yet and counts of zero are different states: the first shows an ellipsis, the
    // second says there are none.
    EXPECT_EQ(personReactionsText(std::nullopt), "…");
    EXPECT_EQ(personReactionsText(AdminReactionCounts{}), "No reactions.");
    EXPECT_EQ(personReactionsText(AdminReactionCounts::fromJson(Json{{"total", 1}})), "1 reaction");
    EXPECT_EQ(clearReactionsMessage(1),
              "1 reaction will be deleted for everyone. This can't be undone.");
    EXPECT_EQ(clearReactionsMessage(4),
              "4 reactions will be deleted for everyone. This can't be undone.");
    // Of three entries the string is skipped, as it is no object, while the one without a user is
    // kept with user id 0. That leaves two.
    const auto counts = AdminReactionCounts::fromJson(Json{
        {"total", 3}, {"items", {{{"user", {{"id", 3}}}, {"count", 3}}, "junk", {{"count", 1}}}}});
    ASSERT_EQ(counts.items.size(), 2);
    EXPECT_EQ(counts.items[1].user.id, 0);
    // An "items" that is no list is treated as absent and does not fail the parse, so the result
    // equals the default counts.
    EXPECT_EQ(AdminReactionCounts::fromJson(Json{{"items", "none"}}), AdminReactionCounts{});
}

} // namespace
} // namespace ombla
