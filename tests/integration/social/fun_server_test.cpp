// The streak and the badges against the test server and its live channel:
// the request and the saved key per group, the saved answer offline, and
// the live events that refetch them, queue an unlocked badge and ask for
// the nudge.

#include "integration/social/social_kit.h"
#include "services/group_scope_entry.h"
#include "services/streak_entry.h"

#include <QDirIterator>
#include <QFile>

namespace ombla::test {
namespace {

// Only the path is used to find a request; the query is compared apart, through the recorded
// request's "query" field.
const QString kStreak = QStringLiteral("/api/streak");
const QString kBadges = QStringLiteral("/api/badges");

// Looks through the folder and its subfolders for a file named after the key and reads the first
// match. An absent, unopenable or half-written file gives false rather than a failure, so callers
// can poll this inside until().
bool savedAs(const QString& folder, const QString& key)
{
    // The name is a wildcard filter, so a key holding *, ? or [ would match other files too.
    QDirIterator it(folder, {key + QStringLiteral(".json")}, QDir::Files,
                    QDirIterator::Subdirectories);
    if (!it.hasNext())
        return false;
    QFile file(it.next());
    // With exceptions turned off, text that does not parse becomes a discarded value, and
    // is_object() is false for it.
    return file.open(QIODevice::ReadOnly) &&
           Json::parse(file.readAll().toStdString(), nullptr, false).is_object();
}

TEST(FunServer, EachGroupAsksItsOwnQueryAndIsSavedUnderItsKey)
{
    models::GroupScope circle;
    circle.circleId = 5;
    models::GroupScope picked;
    picked.withIds = {2, 3};
    struct Case
    {
        const char* what;
        bool groups;
        models::GroupScope scope;
        const char* query;
        const char* key;
        qint64 weeks;
    };
    // The query carries the comma of "2,3" percent-encoded as %2C, while the file key joins the
    // same ids with a dash. Without the groups capability the default scope sends no query and its
    // key gets no suffix.
    const Case cases[] = {
        {"the default scope with groups", true, {}, "scope=auto", "auto", 3},
        {"the default scope without groups", false, {}, "", "", 3},
        {"a circle", true, circle, "circle=5", "_c5", 3},
        {"picked people", true, picked, "with=2%2C3", "_w2-3", 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A new world for each case keeps the request log and the saved files of one scope out of
        // the next.
        SocialWorld w(false, {reg::overrideValue(groupScopeProvider, c.scope)});
        w.setUser({{"capabilities", c.groups ? Json{"groups.v1"} : Json::array()}});
        w.refreshUser();
        // An ASSERT, because the next line dereferences the streak's value.
        ASSERT_TRUE(w.until([&]() {
            return w.registry.read(streakProvider).hasValue() &&
                   w.registry.read(badgesProvider).hasValue();
        }));
        EXPECT_EQ(w.registry.read(streakProvider).value->weeks, c.weeks);
        EXPECT_EQ(w.sentAs("GET", kStreak).back()["query"], c.query);
        EXPECT_EQ(w.sentAs("GET", kBadges).back()["query"], c.query);
        const QString suffix = QString::fromLatin1(c.key);
        // The expected file name has exactly one underscore before its suffix: "auto" gives
        // "streak_auto", "_c5" already brings its own and gives "streak_c5", and an empty key
        // gives plain "streak".
        const QString sep = suffix.isEmpty() || suffix.startsWith(u'_') ? QString() : "_";
        // Polled, so the test does not depend on the file being written before the value shows.
        EXPECT_TRUE(w.until([&]() { return savedAs(w.dir.path(), "streak" + sep + suffix); }));
        EXPECT_TRUE(w.until([&]() { return savedAs(w.dir.path(), "badges" + sep + suffix); }));
    }
}

TEST(FunServer, OfflineTheSavedStreakShowsAndWithoutOneItFails)
{
    {
        SocialWorld w;
        ASSERT_TRUE(w.until([&]() { return w.registry.read(streakProvider).hasValue(); }));
        // The file has to exist before the connection goes; otherwise the offline build below
        // might find nothing to fall back on.
        ASSERT_TRUE(w.until([&]() { return savedAs(w.dir.path(), QStringLiteral("streak")); }));
        w.goOffline();
        // Forces another build, this time with no server to answer it. The 3 weeks checked below
        // are the same number the server gave while online.
        w.registry.invalidate(streakProvider);
        ASSERT_TRUE(w.until([&]() { return !w.registry.read(streakProvider).isLoading(); }));
        ASSERT_TRUE(w.registry.read(streakProvider).value);
        EXPECT_EQ(w.registry.read(streakProvider).value->weeks, 3);
    }
    // A second world has none of the first one's saved answers, so the same offline read ends in
    // an error here.
    SocialWorld fresh;
    fresh.goOffline();
    fresh.registry.read(streakProvider);
    fresh.registry.read(badgesProvider);
    ASSERT_TRUE(fresh.until([&]() {
        return fresh.registry.read(streakProvider).hasError() &&
               fresh.registry.read(badgesProvider).hasError();
    }));
    // Checked apart from hasError(): no value may stand beside the error.
    EXPECT_FALSE(fresh.registry.read(streakProvider).value);
}

TEST(FunServer, LiveEventsQueueTheUnlockedBadgeAndRefetch)
{
    SocialWorld w(true);
    ASSERT_TRUE(w.liveUp());
    ASSERT_TRUE(w.until([&]() {
        return w.registry.read(streakProvider).hasValue() &&
               w.registry.read(badgesProvider).hasValue();
    }));
    const auto gets = [&](const QString& path) { return w.sentAs("GET", path).size(); };
    // Counts taken after the first load; every later check is relative to them, so the number of
    // requests spent on loading does not matter.
    const std::size_t streaks = gets(kStreak), badges = gets(kBadges);

    w.server.control("POST", QStringLiteral("badge"),
                     {{"username", "olive"}, {"id", "night-owls"}});
    ASSERT_TRUE(w.until([&]() { return w.registry.read(badgeUnlockProvider).size() == 1; }));
    EXPECT_EQ(w.registry.read(badgeUnlockProvider).first().id, "night-owls");
    EXPECT_TRUE(w.registry.read(badgeUnlockProvider).first().earned());
    // Equality rather than "at least": one unlock refetches the badges once and the streak once.
    ASSERT_TRUE(
        w.until([&]() { return gets(kBadges) == badges + 1 && gets(kStreak) == streaks + 1; }));
    // Reads the second entry, so this relies on the test server listing the unlocked badge there.
    ASSERT_TRUE(w.until([&]() { return w.registry.read(badgesProvider).value->at(1).earned(); }))
        << "the refetched list has it earned";

    // A session that did not end asks nothing; one that ended refetches the
    // streak alone; the server's nudge asks for the card and refetches.
    auto inject = [&](const char* type, Json data) {
        w.server.control("POST", QStringLiteral("live"),
                         {{"username", "olive"}, {"event", type}, {"data", std::move(data)}});
    };
    // Both events go out before the wait. Had "playing" refetched as well, the streak count would
    // reach streaks + 3 and the check after the wait would catch it.
    inject("together", {{"status", "playing"}});
    inject("together", {{"status", "ended"}});
    ASSERT_TRUE(w.until([&]() { return gets(kStreak) == streaks + 2; }));
    // A check that nothing happens: until() has to run out its limit of 300 without the count
    // rising.
    EXPECT_FALSE(w.until([&]() { return gets(kStreak) > streaks + 2; }, 300));
    EXPECT_EQ(gets(kBadges), badges + 1);
    // Read before the event as well, so that the true below can only come from the nudge.
    EXPECT_FALSE(w.registry.read(streakNudgeRequestedProvider));
    inject("streak_nudge", Json::object());
    ASSERT_TRUE(w.until([&]() { return w.registry.read(streakNudgeRequestedProvider); }));
    EXPECT_TRUE(w.until([&]() { return gets(kStreak) == streaks + 3; }));
    // A badge event without its badge only refetches.
    inject("badge", Json::object());
    EXPECT_TRUE(w.until([&]() { return gets(kBadges) == badges + 2; }));
    // Still the one badge from the start of the test: reading the queue does not empty it, and the
    // event without a badge added nothing.
    EXPECT_EQ(w.registry.read(badgeUnlockProvider).size(), 1);
}

} // namespace
} // namespace ombla::test
