// What the intro shows when: the step rule, the age of an account and the
// tour's pages, and the registry entry that puts them together.
#include "account/auth_controller.h"
#include "core/scheduler.h"
#include "growth/growth_state.h"
#include "growth/intro_step.h"
#include "state/device_entry.h"
#include "state/paths_entries.h"
#include "state/prefs_entries.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// Checks the decision behind the intro first as plain functions and then through the registry.
// Tables feed introStepFor() and isNewAccount() with fixed inputs, and the tour's pages are
// compared with and without streaming. The last tests read introStepProvider while preferences,
// the growth state and the on/off switch change under it, with a fixed signed-in account and a
// virtual clock. This helper builds preferences holding just the two fields the rule's table
// varies.
AppPrefs prefsWith(QStringList onboarded, std::optional<QString> seen)
{
    AppPrefs p;
    p.onboarded = std::move(onboarded);
    p.whatsNewSeen = std::move(seen);
    return p;
}

// An account key is the server address, "#" and the user id, so the same id on another server is a
// different account.
const QString kKey = QStringLiteral("https://home.example#7");

} // namespace

TEST(IntroStep, Rule)
{
    const auto none = IntroStep::None;
    const auto tour = IntroStep::Tour;
    const auto news = IntroStep::WhatsNew;
    // Rows where several answers could apply fix the order: a pending welcome page silences
    // everything, and a new account that has not toured gets the tour even though its version is
    // unseen too. Versions are compared without their suffixes, so "1.1.0-beta.3+9" counts as seen
    // when "1.1.0" is recorded, while "1.2.0+4" does not.
    const struct
    {
        const char* name;
        std::optional<QString> key;
        const char* version;
        bool isNew;
        AppPrefs prefs;
        bool signedIn;
        bool welcomePending;
        IntroStep expected;
    } cases[] = {
        {"signed out", kKey, "1.1.0", true, {}, false, false, none},
        {"no user yet", std::nullopt, "1.1.0", true, {}, true, false, none},
        {"welcome page first", kKey, "1.1.0", true, {}, true, true, none},
        {"new account", kKey, "1.1.0", true, {}, true, false, tour},
        {"new account already toured, version seen", kKey, "1.1.0", true,
         prefsWith({kKey}, "1.1.0"), true, false, none},
        {"new account already toured, newer version", kKey, "1.2.0+4", true,
         prefsWith({kKey}, "1.1.0"), true, false, news},
        {"another account was toured", kKey, "1.1.0", true,
         prefsWith({"https://home.example#8"}, "1.1.0"), true, false, tour},
        {"old account, version not seen", kKey, "1.1.0+9", false, {}, true, false, news},
        {"old account, seen under its notes version", kKey, "1.1.0-beta.3+9", false,
         prefsWith({}, "1.1.0"), true, false, none},
        {"old account, no version", kKey, "", false, {}, true, false, none},
    };
    // The row's name is added to a failure, since the compared enum values alone would not tell
    // which case broke.
    for (const auto& c : cases)
        EXPECT_EQ(introStepFor(c.key, QString::fromUtf8(c.version), c.isNew, c.prefs, c.signedIn,
                               c.welcomePending),
                  c.expected)
            << c.name;
}

TEST(IntroStep, NewAccountIsYoungerThanThirtyWholeDays)
{
    // A fixed "now" puts the limit at 2026-03-01T12:00:00Z, exactly 30 days earlier, and an
    // account created at that moment is already old.
    const QDateTime now =
        QDateTime::fromString(QStringLiteral("2026-03-31T12:00:00Z"), Qt::ISODate);
    // A date that is missing, not text or not parseable means "not new", so a malformed answer
    // does not bring up the tour. When both places hold a date the outer one decides: 2026-01-01
    // is 89 days back, so the nested date of the day before does not count.
    const struct
    {
        const char* user;
        bool expected;
    } cases[] = {
        {R"({"created_at": "2026-03-31T11:00:00Z"})", true},
        // 29 days and 23 hours: still fewer than 30 whole days.
        {R"({"created_at": "2026-03-01T13:00:00Z"})", true},
        {R"({"created_at": "2026-03-01T12:00:00Z"})", false},
        {R"({"created_at": "2025-12-01T12:00:00Z"})", false},
        // Created "in the future" by a skewed clock: new.
        {R"({"created_at": "2026-04-02T12:00:00Z"})", true},
        // The nested user object of a whole sign-in answer.
        {R"({"user": {"created_at": "2026-03-30T00:00:00Z"}})", true},
        {R"({"created_at": "2026-01-01T00:00:00Z", "user": {"created_at": "2026-03-30T00:00:00Z"}})",
         false},
        {R"({"created_at": "yesterday"})", false},
        {R"({"created_at": 1774900000})", false},
        {R"({"created_at": null, "user": "2026-03-30"})", false},
        {R"({})", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(isNewAccount(Json::parse(c.user), now), c.expected) << c.user;
}

TEST(IntroStep, TourPagesMentionStreamingOnlyWhenOffered)
{
    const auto plain = tourPages(false);
    const auto streaming = tourPages(true);
    // The counts are asserted, not just expected, because the lines below index into both lists.
    ASSERT_EQ(plain.size(), 4);
    ASSERT_EQ(streaming.size(), 4);
    const QStringList titles = {plain[0].title, plain[1].title, plain[2].title, plain[3].title};
    EXPECT_EQ(titles,
              (QStringList{"Welcome to Ombla", "Your people", "Watch Together", "Downloads"}));
    EXPECT_EQ(plain[3].body, QStringLiteral("Download a movie or a whole season and it plays "
                                            "offline, picking up after any hiccup."));
    // The offer only appends a sentence to the last page; the number of pages stays at four, which
    // the host's test relies on as well.
    EXPECT_EQ(streaming[3].body, plain[3].body + QStringLiteral(" Your host lets you stream too: "
                                                                "a quick test next shows whether "
                                                                "your connection keeps up."));
    // The first three pages must be equal in full, so the streaming flag cannot leak into them.
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(plain[i], streaming[i]);
}

namespace {

// Signed in from its first build, with a fixed id and creation date. The account counts as new
// only against the virtual clock, so a test using it needs ScopedVirtualScheduler in place before
// the registry.
class FixedAuth : public AuthController
{
public:
    AuthState build(reg::Ref&) override
    {
        AuthState s;
        s.token = QStringLiteral("t");
        s.user = models::User::fromJson(
            Json::parse(R"({"id": 7, "username": "ann", "created_at": "2025-12-30T00:00:00Z"})"));
        return s;
    }
};

} // namespace

TEST(IntroStep, EntryFollowsPrefsAndTheOnboardingStore)
{
    ScopedVirtualScheduler clock; // 2026-01-01: the account is two days old
    QTemporaryDir dir;
    DeviceInfo device;
    device.appVersion = QStringLiteral("1.4.0+2");
    reg::Registry registry({
        reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
        reg::overrideValue(deviceInfoProvider, device),
        reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>(
                                            [] { return std::make_unique<FixedAuth>(); })),
    });
    registry.holder(prefsProvider).update([](const AppPrefs& p) {
        return p.copyWith({.serverUrl = QStringLiteral("https://home.example")});
    });
    EXPECT_EQ(registry.read(introStepProvider), IntroStep::Tour);
    // Busy already holds while a step is merely due, before anything has been opened.
    EXPECT_TRUE(registry.read(introBusyProvider));

    // Joining through an invite makes the welcome page pending, which suppresses the tour.
    // welcomeSeen() lifts that, and the tour is due again because nothing was recorded in between.
    registry.holder(growthProvider).joinedWithInvite(QStringLiteral("Bea"), std::nullopt);
    EXPECT_EQ(registry.read(introStepProvider), IntroStep::None);
    registry.holder(growthProvider).welcomeSeen();
    EXPECT_EQ(registry.read(introStepProvider), IntroStep::Tour);

    // The key is made of the server address of the preferences and the id.
    registry.holder(prefsProvider).update([](const AppPrefs& p) {
        // Only onboarded is replaced; the server address set earlier has to survive the copy, or
        // the key would no longer match. With the tour done, the unseen version 1.4.0 comes next.
        return p.copyWith({.onboarded = QStringList{"https://home.example#7"}});
    });
    EXPECT_EQ(registry.read(introStepProvider), IntroStep::WhatsNew);
    registry.holder(prefsProvider).update([](const AppPrefs& p) {
        // The device reports "1.4.0+2", so recording "1.4.0" is enough to leave no step due.
        return p.copyWith({.whatsNewSeen = QStringLiteral("1.4.0")});
    });
    EXPECT_EQ(registry.read(introStepProvider), IntroStep::None);
    EXPECT_FALSE(registry.read(introBusyProvider));
    // The second way to be busy: the step is None, yet an open tour or sheet still counts.
    registry.holder(introOpenProvider).set(true);
    EXPECT_TRUE(registry.read(introBusyProvider));
}

// The account is the two-day-old one that got the tour above, but with introEnabledProvider false
// the entry yields None.
TEST(IntroStep, SwitchedOff)
{
    ScopedVirtualScheduler clock;
    QTemporaryDir dir;
    reg::Registry registry({
        reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
        reg::overrideValue(introEnabledProvider, false),
        reg::overrideWith(authProvider, std::function<std::unique_ptr<AuthController>()>(
                                            [] { return std::make_unique<FixedAuth>(); })),
    });
    EXPECT_EQ(registry.read(introStepProvider), IntroStep::None);
}
