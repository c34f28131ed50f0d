// When the host-your-own-server card is due, and how its showings and
// answers are counted across runs.

#include "ui/settings/host_nudge.h"

#include "account/auth_controller.h"
#include "core/json_file.h"
#include "core/prefs_store.h"
#include "state/app_entries.h"
#include "state/paths_entries.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace ombla {
namespace {

// Decides when a card suggesting to run one's own server may appear, and checks how showings and
// answers are recorded. The rule itself is a function of stored counters, role, sign-in and time,
// tested as a table around this fixed moment. The card tests put the counters and a user on disk,
// build a registry over them with its clock held at the same moment, and then read the file back
// after each action. Within one run the card's state may differ from what the counters alone would
// say.
const QDateTime kNow = QDateTime::fromString("2026-12-15T10:00:00Z", Qt::ISODate);

// Days are turned into seconds and counted back from kNow: 21 days are 21 x 86,400 = 1,814,400 s.
// Without daysAgo the time of the last showing stays unset.
GrowthState growth(qint64 good, qint64 shown = 0, std::optional<qint64> daysAgo = std::nullopt,
                   bool dismissed = false)
{
    GrowthState s;
    s.goodSessions = good;
    s.nudgeShown = shown;
    if (daysAgo)
        s.nudgeLastShown = kNow.addSecs(-*daysAgo * 86'400);
    s.nudgeDismissed = dismissed;
    return s;
}

TEST(HostNudgeDue, Rule)
{
    struct Case
    {
        const char* name;
        GrowthState state;
        bool admin;
        bool signedIn;
        bool due;
    };
    GrowthState justUnder = growth(6, 1);
    // Lies one second less than the required gap before kNow, which whole days cannot express.
    justUnder.nudgeLastShown = kNow.addSecs(-kNudgeGapSeconds + 1);
    // The first showing needs 3 good sessions; the second needs 6 and a gap of 21 days, with
    // exactly 21 days being enough. There is no third. Each refused row breaks one condition and
    // meets the others: five sessions after 30 days fail on the count alone, six after 20 days on
    // the gap alone.
    const std::vector<Case> cases = {
        {"two good sessions are not enough", growth(2), false, true, false},
        {"three before the first showing", growth(3), false, true, true},
        {"five after one showing are not enough", growth(5, 1, 30), false, true, false},
        {"six, 20 days after the first showing", growth(6, 1, 20), false, true, false},
        {"six, a second short of 21 days", justUnder, false, true, false},
        {"six, 21 days after", growth(6, 1, 21), false, true, true},
        {"never after the second showing", growth(60, 2, 300), false, true, false},
        {"never once dismissed", growth(3, 0, std::nullopt, true), false, true, false},
        {"never for an admin or owner", growth(3), true, true, false},
        {"never signed out", growth(3), false, false, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(hostNudgeDue(c.state, c.admin, kNow, c.signedIn), c.due) << c.name;
}

// A registry signed in as a member (or an admin) of a server, with growth.json
// in a temporary application-support folder.
struct NudgeKit
{
    explicit NudgeKit(const Json& growthFile, const char* role = "member", bool signedIn = true)
    {
        // Both files are written before the registry exists, so its providers find them on their
        // first read.
        JsonFile::writeSync(growthPath(), growthFile);
        PrefsStore store(AppPaths(dir.path()).prefsFile());
        // Loaded and saved back, so that the other preferences keep the values the store gives
        // them.
        AppPrefs prefs = store.load();
        prefs.cachedUser = Json{{"id", 7}, {"username", "sam"}, {"role", role}};
        store.save(prefs);
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(bootTokenProvider,
                               signedIn ? std::optional<QString>("tok") : std::nullopt),
            reg::overrideValue(nudgeClockProvider, std::function<QDateTime()>([] { return kNow; })),
        });
        // HostNudge takes no registry argument, so the kit's registry must be the current one
        // before a card is created.
        reg::Registry::setCurrent(registry.get());
    }
    // Clears the pointer before the members, and with them the registry, are destroyed.
    ~NudgeKit() { reg::Registry::setCurrent(nullptr); }
    QString growthPath() const { return dir.filePath("growth.json"); }
    // Reads from disk on each call, so tests see what was written and not what is held in memory.
    // A file that cannot be read gives a null value.
    Json file() const { return JsonFile::readSync(growthPath()).value_or(Json()); }
    bool wanted() { return registry->read(hostNudgeWantedProvider); }

    QTemporaryDir dir;
    std::unique_ptr<reg::Registry> registry;
};

TEST(HostNudgeCard, ShowingIsCountedOnceAndStaysForTheRun)
{
    NudgeKit kit(Json{{"good_sessions", 3}});
    HostNudge card;
    ASSERT_TRUE(card.wanted());
    card.shown();
    EXPECT_EQ(kit.file()["nudge_shown"], 1);
    EXPECT_EQ(kit.file()["nudge_last_shown"].is_string(), true);
    // The counters now say no, but this run keeps the card, and coming back
    // to the home page counts nothing more.
    EXPECT_FALSE(hostNudgeDue(kit.registry->read(growthProvider), false, kNow, true));
    EXPECT_TRUE(kit.wanted());
    // A second card in the same registry stands for a return to the page; its showing must leave
    // the count at 1.
    HostNudge again;
    EXPECT_TRUE(again.wanted());
    again.shown();
    EXPECT_EQ(kit.file()["nudge_shown"], 1);
}

TEST(HostNudgeCard, AnswersCloseForTheRunOrForGood)
{
    struct Case
    {
        const char* name;
        // A pointer to the member function lets one loop try all three answers.
        void (HostNudge::*answer)();
        bool dismissed;
    };
    const std::vector<Case> cases = {
        {"not now", &HostNudge::notNow, false},
        {"see how", &HostNudge::seeHow, false},
        {"no thanks", &HostNudge::never, true},
    };
    for (const auto& c : cases) {
        // A new kit per answer, as a card closed for the run would otherwise stay closed for the
        // next row.
        NudgeKit kit(Json{{"good_sessions", 3}});
        HostNudge card;
        card.shown();
        (card.*c.answer)();
        QCoreApplication::processEvents();
        EXPECT_FALSE(card.wanted()) << c.name;
        // A missing key compares as not true, so the first two answers pass without anything being
        // written for them.
        EXPECT_EQ(kit.file()["nudge_dismissed"] == true, c.dismissed) << c.name;
    }
}

TEST(HostNudgeCard, AdminsAndSignedOutUsersNeverSeeIt)
{
    {
        // 30 sessions are far above the 3 needed, so the role alone keeps the card away. The block
        // ends this kit before the next one sets its own current registry.
        NudgeKit kit(Json{{"good_sessions", 30}}, "owner");
        EXPECT_FALSE(kit.wanted());
    }
    {
        NudgeKit kit(Json{{"good_sessions", 30}}, "member", false);
        HostNudge card;
        EXPECT_FALSE(card.wanted());
        card.shown(); // a card that was not due counts nothing
        // The default of 0 covers the case where the key was never written.
        EXPECT_EQ(kit.file().value("nudge_shown", 0), 0);
    }
}

TEST(HostNudgeCard, GuideAddress)
{
    // The slash at the end of the base must not be doubled, and an empty base gives an empty
    // address, not a bare path.
    EXPECT_EQ(installGuideUrl("https://ombla.example/").toString(),
              "https://ombla.example/docs/install");
    EXPECT_TRUE(installGuideUrl("").isEmpty());
}

} // namespace
} // namespace ombla
