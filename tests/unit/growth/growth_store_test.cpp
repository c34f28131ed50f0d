// The onboarding store: how growth.json is read, and what each change
// publishes and writes.
#include "core/json_file.h"
#include "growth/growth_state.h"
#include "state/paths_entries.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// One onboarding store over its own temporary folder. dir is declared before registry, so it is
// destroyed after it and the folder outlives the objects that write there.
struct Store
{
    QTemporaryDir dir;
    std::unique_ptr<reg::Registry> registry;

    explicit Store(const char* file = nullptr, const QString& root = {})
    {
        // The file has to exist before the registry is created and the state first read, since the
        // tests expect that first read to reflect it.
        if (file) {
            QFile f(path());
            EXPECT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(file);
        }
        // A non-empty root points the store somewhere else than dir. path() and saved() keep
        // looking in dir, so with another root they don't show what the store wrote.
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(root.isEmpty() ? dir.path() : root))});
    }
    QString path() const { return dir.filePath(QStringLiteral("growth.json")); }
    GrowthState state() { return registry->read(growthProvider); }
    GrowthNotifier& growth() { return registry->holder(growthProvider); }
    // Reads from disk on each call and bypasses the registry, so it shows what was really written;
    // nullopt means there is no readable file.
    std::optional<Json> saved() const { return JsonFile::readSync(path()); }
};

// Starts from the defaults and changes only what the callback sets, so each expected value names
// just the fields that differ from them.
GrowthState with(std::function<void(GrowthState&)> set)
{
    GrowthState s;
    set(s);
    return s;
}

} // namespace

TEST(GrowthStore, ReadsTheFileOrFallsBackToDefaults)
{
    const GrowthState def;
    // Outside the welcome fields, a bad value costs only its own key: good_sessions 2.9 is cut to
    // 2, while nudge_shown "3" and 1e30 fall back to 0. Text that doesn't parse, or a top level
    // that isn't an object, gives the defaults throughout.
    const struct
    {
        const char* name;
        const char* file;
        GrowthState expected;
    } cases[] = {
        {"no file", nullptr, def},
        {"damaged", R"({"arrived_via_invite": tr)", def},
        {"a list", R"([{"arrived_via_invite": true}])", def},
        {"every field",
         R"({"arrived_via_invite":true,"referred_sent":true,"welcome_from":"Ada",
             "welcome_server":"Den","good_sessions":4,"nudge_shown":2,
             "nudge_last_shown":"2026-03-01T10:00:00Z","nudge_dismissed":true})",
         with([](GrowthState& s) {
             s.arrivedViaInvite = s.referredSent = s.nudgeDismissed = true;
             s.welcomeFrom = QStringLiteral("Ada");
             s.welcomeServer = QStringLiteral("Den");
             s.goodSessions = 4;
             s.nudgeShown = 2;
             s.nudgeLastShown = QDateTime(QDate(2026, 3, 1), QTime(10, 0), Qt::UTC);
         })},
        // A welcome field of another type drops the whole file, the other keys too.
        {"welcome_from a number", R"({"arrived_via_invite":true,"welcome_from":7})", def},
        {"welcome_server a list", R"({"good_sessions":3,"welcome_server":[]})", def},
        {"welcome_from null", R"({"welcome_from":null,"good_sessions":1})",
         with([](GrowthState& s) { s.goodSessions = 1; })},
        {"an empty inviter counts as set", R"({"welcome_from":""})",
         with([](GrowthState& s) { s.welcomeFrom = QString(); })},
        {"fraction and numeric text", R"({"good_sessions":2.9,"nudge_shown":"3"})",
         with([](GrowthState& s) { s.goodSessions = 2; })},
        {"flags need the literal true",
         R"({"arrived_via_invite":"true","referred_sent":1,"nudge_dismissed":true})",
         with([](GrowthState& s) { s.nudgeDismissed = true; })},
        {"an unreadable date", R"({"nudge_last_shown":"yesterday","nudge_shown":1e30})", def},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // A new store per case, so no state or file carries over.
        Store store(c.file);
        EXPECT_EQ(store.state(), c.expected);
    }
}

TEST(GrowthStore, FirstChangeWritesAllEightKeys)
{
    Store store;
    // No file exists until something changes.
    EXPECT_FALSE(store.saved().has_value());
    store.growth().sessionFinished();
    const Json expected = Json::parse(R"({"arrived_via_invite":false,"referred_sent":false,
        "welcome_from":null,"welcome_server":null,"good_sessions":1,"nudge_shown":0,
        "nudge_last_shown":null,"nudge_dismissed":false})");
    // The whole document is compared: values that aren't set are written as null instead of being
    // left out.
    EXPECT_EQ(store.saved(), expected);

    // One call both stores the time and raises the counter from 0 to 1. The time is written in UTC
    // with milliseconds, hence the ".000Z".
    store.growth().nudgeShownNow(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5), Qt::UTC));
    EXPECT_EQ(store.saved()->at("nudge_last_shown"), "2026-01-02T03:04:05.000Z");
    EXPECT_EQ(store.saved()->at("nudge_shown"), 1);
}

TEST(GrowthStore, ADamagedFileIsReplacedByTheNextChange)
{
    Store store(R"({"welcome_from": 3, "good_sessions": 9})");
    store.growth().nudgeDismiss();
    // The numeric welcome_from made the whole file count as damaged, so the 9 was never taken over
    // and the next write replaces it with 0.
    EXPECT_EQ(store.saved()->at("good_sessions"), 0);
    EXPECT_EQ(store.saved()->at("nudge_dismissed"), true);
}

TEST(GrowthStore, AFailedJoinRestoresTheEarlierArrival)
{
    const struct
    {
        const char* name;
        const char* file;
        bool arrivedAfterFailure;
    } cases[] = {
        {"fresh installation", nullptr, false},
        {"arrived by invite before", R"({"arrived_via_invite":true})", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Store store(c.file);
        // A join without an inviter's name is stored as an empty string, not as unset. That keeps
        // "welcomed by someone unnamed" apart from "no welcome", which is nullopt here and null in
        // the file.
        store.growth().joinedWithInvite(std::nullopt, QStringLiteral("Den"));
        EXPECT_TRUE(store.state().arrivedViaInvite);
        EXPECT_EQ(store.state().welcomeFrom, QString());
        EXPECT_EQ(store.state().welcomeServer, QStringLiteral("Den"));
        EXPECT_EQ(store.saved()->at("welcome_from"), "");

        store.growth().joinFailed();
        // Failure puts back the arrival flag from before the join instead of simply clearing it:
        // an installation that came by invite earlier stays true, a fresh one returns to false.
        // Both welcome fields are cleared.
        EXPECT_EQ(store.state().arrivedViaInvite, c.arrivedAfterFailure);
        EXPECT_EQ(store.state().welcomeFrom, std::nullopt);
        EXPECT_EQ(store.state().welcomeServer, std::nullopt);

        // A second attempt and failure restore the same earlier value.
        store.growth().joinedWithInvite(QStringLiteral("Ada"), std::nullopt);
        store.growth().joinFailed();
        EXPECT_EQ(store.state().arrivedViaInvite, c.arrivedAfterFailure);
        EXPECT_EQ(store.saved()->at("arrived_via_invite"), c.arrivedAfterFailure);
    }
}

TEST(GrowthStore, AJoinWelcomesOnceAndReferralIsSentOnce)
{
    Store store;
    store.growth().joinedWithInvite(QStringLiteral("Ada"), QStringLiteral("Den"));
    EXPECT_EQ(store.state().welcomeFrom, QStringLiteral("Ada"));
    // The referral is due while the installation arrived by invite and nothing has been sent yet.
    EXPECT_TRUE(store.growth().referredForSetup());
    // Seeing the welcome clears the inviter but must leave the arrival flag, which the referral
    // still depends on.
    store.growth().welcomeSeen();
    EXPECT_EQ(store.state().welcomeFrom, std::nullopt);
    EXPECT_TRUE(store.state().arrivedViaInvite);

    store.growth().referredWasSent();
    EXPECT_FALSE(store.growth().referredForSetup());
    // The facts belong to the installation: a new start reads them back.
    Store again;
    // Stands in for a restart: a second registry without any state in memory is pointed at the
    // first store's folder, so its answers can only come from the file. The folder that "again"
    // made for itself is not used.
    again.registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
        reg::overrideValue(appPathsProvider, AppPaths(store.dir.path()))});
    EXPECT_TRUE(again.state().arrivedViaInvite);
    EXPECT_FALSE(again.growth().referredForSetup());
}

TEST(GrowthStore, AFailedWriteKeepsThePublishedState)
{
    QTemporaryDir dir;
    // The application-support "folder" is a file: nothing can be written under it.
    const QString notAFolder = dir.filePath(QStringLiteral("blocked"));
    QFile f(notAFolder);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    Store store(nullptr, notAFolder);
    // Two changes in a row show that the second builds on the first from memory: the count reaches
    // 2 although neither write succeeded, and no exception reaches the caller.
    store.growth().sessionFinished();
    store.growth().sessionFinished();
    EXPECT_EQ(store.state().goodSessions, 2);
}
