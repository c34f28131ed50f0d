// The streak nudge rule on the virtual clock, the unlock queue, and that
// neither carries over to another account.

#include "core/scheduler.h"
#include "services/fun_prefs.h"
#include "services/server_caps.h"
#include "services/streak_entry.h"
#include "state/paths_entries.h"

#include <QDateTime>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla::test {
namespace {

// Checks the yes-or-no rule behind a weekly streak reminder and a first-in, first-out queue of
// unlocked badges. Small builders make streaks and badges from plain values, with times given as
// offsets from the virtual scheduler's clock; that clock stands still unless advanced, so boundary
// cases can hit an exact millisecond. The rule is called directly with its inputs, while hiding,
// queueing and account changes go through a registry, whose holders change state and whose reads
// show the result.
constexpr qint64 kHourMs = 3600 * 1000;

QDateTime at(qint64 ms)
{
    return QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC);
}

// The end is counted from the scheduler's current wall time, so a virtual clock must already be in
// place when an end is given. A negative offset puts the end in the past; nullopt leaves
// weekEndsAt unset, which the rule treats as a case of its own.
models::Streak streak(qint64 weeks, bool thisWeek, std::optional<qint64> endsInMs)
{
    models::Streak s;
    s.weeks = weeks;
    s.best = 5;
    s.thisWeek = thisWeek;
    if (endsInMs)
        s.weekEndsAt = at(Scheduler::instance().wallMs() + *endsInMs);
    return s;
}

TEST(StreakNudge, TheRuleAsOneTable)
{
    ScopedVirtualScheduler clock;
    // Read once and reused: streak() reads the same unmoving clock, so a date and a week end built
    // from equal offsets are equal to the millisecond.
    const qint64 now = clock->wallMs();
    const auto in = [now](qint64 ms) { return std::optional<QDateTime>(at(now + ms)); };
    FunPrefs hiddenLater;
    hiddenLater.hiddenUntil.insert(QStringLiteral("streak_nudge"), at(now + 1000));
    // Hidden until exactly now counts as over: the hide holds while now is before the stored time,
    // not at it.
    FunPrefs hiddenBefore;
    hiddenBefore.hiddenUntil.insert(QStringLiteral("streak_nudge"), at(now));
    // Hides are stored per card key, so an entry under another key must leave this card alone.
    FunPrefs otherHidden;
    otherHidden.hiddenUntil.insert(QStringLiteral("catchup:4"), at(now + 1000));
    struct Case
    {
        const char* what;
        models::Streak streak;
        std::optional<QDateTime> firstDate;
        bool requested;
        FunPrefs prefs;
        bool nudged;
    };
    // A request lifts the limit on how far off the week end may be: 49 h is too early unasked but
    // fine when asked. A first date blocks the nudge only if it falls before the end, so with the
    // end at 47 h, 46 h blocks while 47 h and 48 h do not. With no end to compare against, a date
    // blocks even a requested nudge. A kept week, zero weeks or a running hide win over a request.
    const Case cases[] = {
        {"47 h to the week end", streak(3, false, 47 * kHourMs), {}, false, {}, true},
        {"49 h to the week end", streak(3, false, 49 * kHourMs), {}, false, {}, false},
        {"49 h after streak_nudge", streak(3, false, 49 * kHourMs), {}, true, {}, true},
        {"the week end already past", streak(3, false, -kHourMs), {}, false, {}, true},
        {"no week end, not asked", streak(3, false, {}), {}, false, {}, false},
        {"no week end, asked", streak(3, false, {}), {}, true, {}, true},
        {"no week end, asked, a date", streak(3, false, {}), in(kHourMs), true, {}, false},
        {"a date before the end",
         streak(3, false, 47 * kHourMs),
         in(46 * kHourMs),
         false,
         {},
         false},
        {"a date after the end", streak(3, false, 47 * kHourMs), in(48 * kHourMs), false, {}, true},
        {"a date at the end", streak(3, false, 47 * kHourMs), in(47 * kHourMs), false, {}, true},
        {"kept this week", streak(3, true, 47 * kHourMs), {}, true, {}, false},
        {"no weeks", streak(0, false, 47 * kHourMs), {}, true, {}, false},
        {"hidden until later", streak(3, false, 47 * kHourMs), {}, true, hiddenLater, false},
        {"hidden until now", streak(3, false, 47 * kHourMs), {}, true, hiddenBefore, true},
        {"another card hidden", streak(3, false, 47 * kHourMs), {}, false, otherHidden, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(shouldNudgeStreak(c.firstDate, at(now), c.prefs, c.requested, c.streak), c.nudged)
            << c.what;
    }
}

TEST(StreakNudge, NotThisWeekHidesForExactlySevenDays)
{
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    reg::Registry registry({reg::overrideValue(appPathsProvider, AppPaths(dir.path()))});
    const models::Streak s = streak(3, false, 47 * kHourMs);
    // No time is passed in, so the hide starts from the virtual clock. Reading that clock on the
    // next line gives the same instant, because nothing advances it between the two.
    registry.holder(funPrefsProvider).hideForAWeek(QStringLiteral("streak_nudge"));
    const qint64 pressed = clock->wallMs();
    // With the request set, this streak would nudge at each offset used here, even after its end
    // at 47 h has passed, so the stored hide alone decides the answer.
    auto nudged = [&](qint64 afterMs) {
        return shouldNudgeStreak({}, at(pressed + afterMs), registry.read(funPrefsProvider), true,
                                 s);
    };
    EXPECT_FALSE(nudged(0));
    // 7 x 24 x 3600 x 1000 = 604,800,000 ms; the last hidden moment is one millisecond earlier.
    EXPECT_FALSE(nudged(604'800'000 - 1));
    EXPECT_TRUE(nudged(604'800'000));
    EXPECT_TRUE(nudged(604'801'000));

    // Read again after a restart, the time is the same to the millisecond.
    reg::Registry restarted({reg::overrideValue(appPathsProvider, AppPaths(dir.path()))});
    // The first registry is still alive here, so the time must have reached the folder during the
    // hide call, not at shutdown.
    EXPECT_EQ(restarted.read(funPrefsProvider).hiddenUntil.value(QStringLiteral("streak_nudge")),
              at(pressed + 604'800'000));
}

models::CoupleBadge badge(const char* id)
{
    models::CoupleBadge b;
    b.id = QString::fromLatin1(id);
    b.name = b.id;
    return b;
}

QStringList ids(const QList<models::CoupleBadge>& list)
{
    QStringList out;
    for (const auto& b : list)
        out << b.id;
    return out;
}

TEST(BadgeUnlockQueue, QueuesEachBadgeOnceInOrder)
{
    reg::Registry registry(
        {reg::overrideValue(accountKeyProvider, std::optional<QString>(QStringLiteral("a#1")))});
    auto& queue = registry.holder(badgeUnlockProvider);
    queue.add(badge("first-date"));
    // A badge with an empty id is dropped, as the list below shows.
    queue.add(badge(""));
    queue.add(badge("night-owls"));
    queue.add(badge("first-date"));
    EXPECT_EQ(ids(registry.read(badgeUnlockProvider)), (QStringList{"first-date", "night-owls"}));
    queue.pop();
    EXPECT_EQ(ids(registry.read(badgeUnlockProvider)), (QStringList{"night-owls"}));
    // Once dismissed, the same badge may come again.
    queue.add(badge("first-date"));
    EXPECT_EQ(ids(registry.read(badgeUnlockProvider)), (QStringList{"night-owls", "first-date"}));
    queue.pop();
    queue.pop();
    // The two pops before this one empty the queue; a further pop on an empty queue must be
    // harmless.
    queue.pop();
    EXPECT_TRUE(registry.read(badgeUnlockProvider).isEmpty());
}

TEST(BadgeUnlockQueue, AnotherAccountStartsWithNoNudgeAndNoBadge)
{
    reg::Registry registry(
        {reg::overrideValue(accountKeyProvider, std::optional<QString>(QStringLiteral("a#1")))});
    registry.holder(streakNudgeRequestedProvider).request();
    registry.holder(badgeUnlockProvider).add(badge("first-date"));
    // Both states are confirmed as set first; otherwise the empty results after the switch would
    // prove nothing.
    ASSERT_TRUE(registry.read(streakNudgeRequestedProvider));
    ASSERT_EQ(registry.read(badgeUnlockProvider).size(), 1);

    // Only the active key changes; the override of accountKeyProvider keeps its value. The flush
    // lets the registry work through the change before the states are read.
    registry.holder(activeAccountKeyProvider).set(QStringLiteral("couch-2"));
    registry.flush();
    EXPECT_FALSE(registry.read(streakNudgeRequestedProvider));
    EXPECT_TRUE(registry.read(badgeUnlockProvider).isEmpty());
}

} // namespace
} // namespace ombla::test
