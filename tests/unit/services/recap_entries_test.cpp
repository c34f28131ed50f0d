// Which recap the home banner offers on the local date, and which group a
// recap is about. Fetching years and recaps is in tests/integration/services.

#include "account/auth_controller.h"
#include "core/scheduler.h"
#include "services/group_scope_entry.h"
#include "services/people_entries.h"
#include "services/recap_entries.h"
#include "support/scoped_tz.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Local midnight plus an hour in a zone well east of UTC, so a date read in
// UTC would be the day before.
qint64 localMs(int y, int m, int d)
{
    // Qt::LocalTime uses the zone in force at the call, so the test's ScopedTz has to exist first.
    // In Auckland 2028-01-01 01:00 is 12:00 on 31 December 2027 in UTC, which would turn the
    // January case into a December one.
    return QDateTime(QDate(y, m, d), QTime(1, 0), Qt::LocalTime).toMSecsSinceEpoch();
}

// In January last year's recap wins if the list has it, otherwise this year's is taken; from 1
// February only this year counts. With {2027} alone, 1 January gives 2027 and 1 March gives
// nothing.
TEST(RecapBanner, LastYearThroughJanuaryElseThisYear)
{
    ScopedTz tz("Pacific/Auckland");
    ScopedVirtualScheduler clock;
    struct Case
    {
        QDate today;
        QList<qint64> years;
        std::optional<qint64> banner;
    };
    const Case cases[] = {
        {QDate(2028, 1, 15), {2027, 2028}, 2027},  {QDate(2028, 2, 1), {2027, 2028}, 2028},
        {QDate(2028, 1, 15), {2028}, 2028},        {QDate(2028, 1, 1), {2027}, 2027},
        {QDate(2028, 3, 1), {2027}, std::nullopt}, {QDate(2028, 1, 15), {}, std::nullopt},
    };
    for (const Case& c : cases) {
        // recapBannerYear gets only the years and takes today from the clock, so the clock has to
        // be set before each call.
        clock->setWallMs(localMs(c.today.year(), c.today.month(), c.today.day()));
        EXPECT_EQ(recapBannerYear(c.years), c.banner)
            << c.today.toString(Qt::ISODate).toStdString();
    }
}

models::User userWithRole(const char* role)
{
    models::User u;
    u.id = 5;
    u.role = QString::fromLatin1(role);
    return u;
}

// The whole-server group needs three things at once: the groups capability, the switch, and the
// role admin or owner. Failing that, a current circle decides, as in "group_c12". With no circle
// the result is "group_me" where groups exist and plain "group" where they don't.
TEST(RecapGroup, ServerForAdminsWithGroupsThenMeThenTheCurrentScope)
{
    models::GroupScope circle;
    circle.circleId = 12;
    struct Case
    {
        bool groups;
        bool wholeServer;
        const char* role;
        models::GroupScope current;
        QString expected;
    };
    const Case cases[] = {
        {true, true, "admin", circle, QStringLiteral("group_server")},
        {true, true, "owner", {}, QStringLiteral("group_server")},
        {true, true, "member", circle, QStringLiteral("group_c12")},
        {true, true, "member", {}, QStringLiteral("group_me")},
        {true, false, "admin", {}, QStringLiteral("group_me")},
        // Without groups the switch means nothing, even for an administrator.
        {false, true, "admin", circle, QStringLiteral("group_c12")},
        {false, true, "admin", {}, QStringLiteral("group")},
    };
    for (const Case& c : cases) {
        AuthState auth;
        auth.token = QStringLiteral("t");
        auth.user = userWithRole(c.role);
        QSet<QString> caps;
        if (c.groups)
            caps.insert(QStringLiteral("groups.v1"));
        // A new registry for each case keeps the switch of one case from reaching the next. The
        // switch itself is set through its holder, before the group is read.
        reg::Registry registry({reg::overrideValue(authProvider, auth),
                                reg::overrideValue(serverCapsProvider, caps),
                                reg::overrideValue(groupScopeProvider, c.current)});
        registry.holder(wholeServerProvider).set(c.wholeServer);
        EXPECT_EQ(registry.read(recapGroupProvider).toString(), c.expected)
            << c.role << " groups " << c.groups << " whole " << c.wholeServer;
    }
}

// Both reads use one registry, so the second fails if the first result is kept after the switch
// changes. No circle is given here, hence "group_me" before the switch is on.
TEST(RecapGroup, FollowsTheSwitch)
{
    AuthState auth;
    auth.user = userWithRole("admin");
    reg::Registry registry(
        {reg::overrideValue(authProvider, auth),
         reg::overrideValue(serverCapsProvider, QSet<QString>{QStringLiteral("groups.v1")})});
    EXPECT_EQ(registry.read(recapGroupProvider).toString(), QStringLiteral("group_me"));
    registry.holder(wholeServerProvider).set(true);
    EXPECT_EQ(registry.read(recapGroupProvider).toString(), QStringLiteral("group_server"));
}

} // namespace
} // namespace ombla::test
