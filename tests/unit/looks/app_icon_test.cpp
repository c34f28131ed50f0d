// The window icon follows the icon of the look in force: no call for the
// classic icon at start, one for each change of icon (none for theme or
// accent changes), and a failure logged and tried again on a later change.

#include "core/app_log.h"
#include "core/scheduler.h"
#include "looks/app_icon.h"
#include "looks/look_frame.h"
#include "state/paths_entries.h"

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// Records every icon it is asked for, including those it then fails to apply, so a test can count
// attempts apart from successes.
class FakeIcon final : public AppIconPlatform
{
public:
    QList<AppIconChoice> calls;
    bool failing = false;
    QCoro::Task<void> apply(AppIconChoice icon) override
    {
        calls << icon;
        if (failing)
            throw std::runtime_error("no window manager");
        co_return;
    }
};

class AppIconTest : public ::testing::Test
{
protected:
    // The current palette is static, so a look picked in one test would otherwise still be in
    // force in the next.
    ~AppIconTest() override { LookPalette::setCurrent(LookPalette::initial()); }

    void startWith(const char* saved = nullptr)
    {
        // The file has to be there before the registry is built and the controller started, since
        // a saved icon is expected to be applied at the start.
        if (saved) {
            QFile f(dir.filePath("looks.json"));
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write(saved);
        }
        registry = std::make_unique<reg::Registry>(std::vector<reg::Override>{
            reg::overrideValue(appPathsProvider, AppPaths(dir.path())),
            reg::overrideValue(appIconPlatformProvider,
                               std::static_pointer_cast<AppIconPlatform>(fake))});
        controller = registry->read(appIconProvider);
        controller->start();
        // The second start must change nothing: a test with a saved icon expects exactly one call.
        controller->start();
        registry->flush();
    }
    // A null argument leaves that part of the saved look as it is. The flush passes the change on
    // to the controller before the test looks.
    void pick(std::optional<AppTheme> t, std::optional<AppAccent> a, std::optional<AppIconChoice> i)
    {
        registry->holder(savedLookProvider).update([&](const AppLook& l) {
            return l.copyWith(t, a, i);
        });
        registry->flush();
    }

    QTemporaryDir dir;
    ScopedVirtualScheduler clock;
    std::shared_ptr<FakeIcon> fake = std::make_shared<FakeIcon>();
    std::unique_ptr<reg::Registry> registry;
    std::shared_ptr<AppIconController> controller;
};

TEST_F(AppIconTest, FollowsOnlyTheIcon)
{
    startWith();
    EXPECT_TRUE(fake->calls.isEmpty()) << "a fresh look keeps the classic icon";
    pick(std::nullopt, std::nullopt, AppIconChoice::Matinee);
    EXPECT_EQ(fake->calls, QList<AppIconChoice>{AppIconChoice::Matinee});
    pick(AppTheme::Velvet, AppAccent::Sky, std::nullopt);
    EXPECT_EQ(fake->calls.size(), 1) << "theme and accent leave the icon alone";
    pick(std::nullopt, std::nullopt, AppIconChoice::Classic);
    EXPECT_EQ(fake->calls, (QList<AppIconChoice>{AppIconChoice::Matinee, AppIconChoice::Classic}));
    // lastApplied follows each successful call, which is how the controller knows that a later
    // pick needs no work.
    EXPECT_EQ(controller->lastApplied(), AppIconChoice::Classic);
}

TEST_F(AppIconTest, ASavedIconIsAppliedAtStart)
{
    startWith(R"({"theme":"noir","accent":"rose","icon":"velvet"})");
    // Only the icon of the saved look matters here, and it is applied once although startWith
    // starts the controller twice.
    EXPECT_EQ(fake->calls, QList<AppIconChoice>{AppIconChoice::Velvet});
}

TEST_F(AppIconTest, AFailureIsLoggedAndTriedAgainLater)
{
    startWith();
    fake->failing = true;
    pick(std::nullopt, std::nullopt, AppIconChoice::Midnight);
    ASSERT_EQ(fake->calls.size(), 1);
    bool logged = false;
    // Looks through the whole recent log, which may hold records of other tests, so it matches
    // message and level and then compares the error text.
    for (const LogRecord& r : appLog().recent()) {
        if (r.msg == "couldn't set the app icon" && r.level == LogLevel::Warn)
            logged = json::member(r.fields, "error") == Json("no window manager");
    }
    EXPECT_TRUE(logged);
    // The failed Midnight isn't remembered as applied: the window still has Classic.
    EXPECT_EQ(controller->lastApplied(), AppIconChoice::Classic);
    fake->failing = false;
    // Classic equals lastApplied, so no call is made. Picking Midnight next differs from it again
    // and gives the second attempt.
    pick(std::nullopt, std::nullopt, AppIconChoice::Classic);
    EXPECT_EQ(fake->calls.size(), 1) << "back to the icon the window has: nothing to do";
    pick(std::nullopt, std::nullopt, AppIconChoice::Midnight);
    EXPECT_EQ(fake->calls.size(), 2);
    EXPECT_EQ(controller->lastApplied(), AppIconChoice::Midnight);
}

} // namespace
