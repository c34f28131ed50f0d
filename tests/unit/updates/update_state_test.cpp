// The updater's published state: what copyWith clears, which banner shows,
// the status line, and the 24 h snooze on the virtual clock.
#include "core/scheduler.h"
#include "updates/update_state.h"

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// Sets the version and leaves the other fields at their defaults, which is enough here because
// these tests tell releases apart by version.
models::AppRelease releaseOf(const QString& version)
{
    models::AppRelease r;
    r.version = version;
    return r;
}

// Puts a release into the state whatever the phase, even checking or upToDate. A test that needs a
// state without one has to reset it, as BannerRule does for noRelease.
UpdateState stateWith(UpdatePhase phase, const QString& version)
{
    UpdateState s;
    s.phase = phase;
    s.release = releaseOf(version);
    return s;
}

} // namespace

TEST(UpdateStateTest, ClearingFlagsWinOverValuesAndOtherFieldsStay)
{
    // The optional fields are filled before the copies are made, so one that comes out empty below
    // was emptied by copyWith and was not empty from the start.
    UpdateState s = stateWith(UpdatePhase::failed, "1.5.0");
    s.message = QStringLiteral("m");
    s.hint = QStringLiteral("h");
    s.justUpdated = releaseOf("1.4.0");
    s.mandatory = true;

    const UpdateState kept = s.copyWith({.progress = 0.5});
    EXPECT_EQ(kept.release, s.release);
    EXPECT_EQ(kept.message, s.message);
    EXPECT_TRUE(kept.mandatory);
    EXPECT_EQ(kept.progress, 0.5);

    // Release, message and justUpdated each get a new value and their clear flag in the same call,
    // so the result is empty only if the flag wins. The hint has a new value and no flag of its
    // own here, yet it must come out empty too, so it goes together with one of the flagged
    // fields.
    const UpdateState cleared = s.copyWith({.release = releaseOf("2.0.0"),
                                            .message = QStringLiteral("new"),
                                            .hint = QStringLiteral("new hint"),
                                            .justUpdated = releaseOf("9.0.0"),
                                            .clearRelease = true,
                                            .clearMessage = true,
                                            .clearJustUpdated = true});
    EXPECT_FALSE(cleared.release);
    EXPECT_FALSE(cleared.message);
    EXPECT_FALSE(cleared.hint);
    EXPECT_FALSE(cleared.justUpdated);
    EXPECT_TRUE(cleared.mandatory);

    // The since-date can be set to none explicitly.
    s.mandatorySince = QDateTime::currentDateTimeUtc();
    EXPECT_TRUE(s.copyWith({}).mandatorySince);
    // Leaving the field out means "keep", so "none" has to be passed as an explicit empty
    // optional. This call and the one above differ in nothing else.
    EXPECT_FALSE(s.copyWith({.mandatorySince = std::optional<QDateTime>()}).mandatorySince);
}

TEST(UpdateStateTest, BannerRule)
{
    // A fixed instant, passed to updateBannerFor as an argument, so the outcome doesn't depend on
    // the real clock. The snooze for 1.5.0 ends 60 s after it.
    const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'000'000'000'000);
    const UpdateLater snooze{QStringLiteral("1.5.0"), now.addSecs(60)};
    UpdateState ready = stateWith(UpdatePhase::ready, "1.5.0");
    UpdateState refused = stateWith(UpdatePhase::failed, "1.5.0");
    refused.hint = QStringLiteral("Move it");
    UpdateState failed = stateWith(UpdatePhase::failed, "1.5.0");
    // The variants are copies of ready with one field changed, so a missing banner can be put down
    // to that field.
    UpdateState installing = ready;
    installing.installing = true;
    UpdateState mandatory = ready;
    mandatory.mandatory = true;
    UpdateState noRelease = ready;
    noRelease.release.reset();

    struct Case
    {
        const char* name;
        UpdateState state;
        std::optional<QString> blocker;
        std::optional<UpdateLater> later;
        QDateTime at;
        std::optional<UpdateBannerKind> kind;
    };
    // At now + 60 s the time equals the snooze's end and the banner is back: the end itself no
    // longer counts as snoozed. A snooze covers just the version it names, so 1.6.0 shows in spite
    // of one for 1.5.0. A failed state gets a banner only through its hint.
    const std::vector<Case> cases = {
        {"ready", ready, {}, {}, now, UpdateBannerKind::ready},
        {"refused with hint", refused, {}, {}, now, UpdateBannerKind::moveToApplications},
        {"failed without hint", failed, {}, {}, now, {}},
        {"installing", installing, {}, {}, now, {}},
        {"blocked", ready, QStringLiteral("playing"), {}, now, {}},
        {"no release", noRelease, {}, {}, now, {}},
        {"snoozed", ready, {}, snooze, now, {}},
        {"snooze ended", ready, {}, snooze, now.addSecs(60), UpdateBannerKind::ready},
        {"other version snoozed",
         stateWith(UpdatePhase::ready, "1.6.0"),
         {},
         snooze,
         now,
         UpdateBannerKind::ready},
        {"mandatory ignores snooze", mandatory, {}, snooze, now, UpdateBannerKind::ready},
    };
    for (const auto& c : cases)
        EXPECT_EQ(updateBannerFor(c.state, c.blocker, c.later, c.at), c.kind) << c.name;
}

TEST(UpdateStateTest, StatusText)
{
    UpdateState checked;
    checked.checkedAt = QDateTime::currentDateTime();
    UpdateState downloading = stateWith(UpdatePhase::downloading, "1.5.0");
    // 0.426 tells rounding from truncation: rounded it reads 43%, cut off it would read 42%.
    downloading.progress = 0.426;
    UpdateState failed = stateWith(UpdatePhase::failed, "1.5.0");
    UpdateState failedWithMessage = failed;
    failedWithMessage.message = QStringLiteral("Nope.");

    // The first two rows differ only in checkedAt, which turns "Not checked yet" into "Up to
    // date". The last row names 1.4.0, the running version passed as the second argument, and not
    // the state's release 1.5.0.
    const std::vector<std::pair<UpdateState, QString>> cases = {
        {UpdateState{}, "Not checked yet"},
        {checked, "Up to date"},
        {stateWith(UpdatePhase::checking, "1.5.0"), "Checking for updates…"},
        {stateWith(UpdatePhase::waiting, "1.5.0"), "Ombla 1.5.0 is available"},
        {downloading, "Downloading 1.5.0… 43%"},
        {stateWith(UpdatePhase::ready, "1.5.0"), "Ombla 1.5.0 is ready to install"},
        {failed, "Couldn't update"},
        {failedWithMessage, "Nope."},
        {stateWith(UpdatePhase::upToDate, "1.5.0"), "You're up to date (Ombla 1.4.0)"},
    };
    for (const auto& [state, text] : cases)
        EXPECT_EQ(updateStatusText(state, QStringLiteral("1.4.0")), text) << text.toStdString();
}

TEST(UpdateStateTest, SnoozeLastsOneDayAndALaterSnoozeRestartsIt)
{
    ScopedVirtualScheduler clock;
    reg::Registry registry;
    auto& later = registry.holder(updateLaterProvider);
    later.later(QStringLiteral("1.5.0"));
    ASSERT_TRUE(registry.read(updateLaterProvider));
    EXPECT_EQ(registry.read(updateLaterProvider)->until, schedulerNow().addDays(1));

    // Half-day steps: 1.5.0 is snoozed at 0 h and 1.6.0 at 12 h. At 24 h the first snooze's end
    // must not remove the second, and at 36 h the second one has run its own full day.
    clock->advance(UpdateLaterNotifier::kSnoozeMs / 2);
    later.later(QStringLiteral("1.6.0"));
    clock->advance(UpdateLaterNotifier::kSnoozeMs / 2);
    ASSERT_TRUE(registry.read(updateLaterProvider));
    EXPECT_EQ(registry.read(updateLaterProvider)->version, "1.6.0");
    clock->advance(UpdateLaterNotifier::kSnoozeMs / 2);
    EXPECT_FALSE(registry.read(updateLaterProvider));
}
