// The update views' texts and choices: pill, banner, menu entry, wait
// dialog, the sheet's footer and the settings rows by phase.
#include "updates/update_notices.h"

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// Checks the words and switches that the update views derive from an update state, an optional
// blocker and the settings facts. A builder makes a state in a given phase with release 1.5.0;
// tests then set flags such as installing, mandatory or installOnQuit on it. Several tests keep
// changing one state from step to step, so their checks depend on order and a flag set earlier
// still holds later. The installed version is 1.4.0, which keeps it apart from the offered one in
// the texts.
UpdateState noticeState(UpdatePhase phase, qint64 size = 0)
{
    UpdateState s;
    s.phase = phase;
    models::AppRelease r;
    r.version = QStringLiteral("1.5.0");
    r.size = size;
    s.release = r;
    return s;
}

// The two blockers that the texts tell apart. The same values go to the wait dialog, the footer
// and the settings row, where each selects its own wording.
const std::optional<QString> kTogether = QStringLiteral("together");
const std::optional<QString> kPlaying = QStringLiteral("playing");

} // namespace

TEST(UpdateNotices, PillAndMenuOnlyForAReadyReleaseNotInstalling)
{
    struct Case
    {
        const char* name;
        UpdateState state;
        bool shown;
    };
    UpdateState noRelease = noticeState(UpdatePhase::ready);
    // The phase alone is not enough: a ready state whose release is gone must show nothing, as
    // there is no version to name.
    noRelease.release.reset();
    UpdateState installing = noticeState(UpdatePhase::ready);
    installing.installing = true;
    const std::vector<Case> cases = {
        {"ready", noticeState(UpdatePhase::ready), true},
        {"no release", noRelease, false},
        {"installing", installing, false},
        {"downloading", noticeState(UpdatePhase::downloading), false},
        {"failed", noticeState(UpdatePhase::failed), false},
    };
    // One expected value drives three views, so pill, menu entry and sheet footer cannot drift
    // apart. The footer is asked for with its first argument true and no blocker, which leaves the
    // state as the only thing that can hide it.
    for (const auto& c : cases) {
        EXPECT_EQ(updateNoticeShown(c.state), c.shown) << c.name;
        EXPECT_EQ(updateMenuLabel(c.state).has_value(), c.shown) << c.name;
        EXPECT_EQ(whatsNewFooterFor(true, c.state, std::nullopt) != WhatsNewFooter::none, c.shown)
            << c.name;
    }
}

TEST(UpdateNotices, LabelsFollowInstallOnQuit)
{
    UpdateState s = noticeState(UpdatePhase::ready);
    EXPECT_EQ(updatePillLabel(s), "Update ready");
    EXPECT_EQ(updatePillTooltip(s), "Ombla 1.5.0 is ready to install");
    EXPECT_EQ(updateMenuLabel(s), "Restart to update 1.5.0");
    EXPECT_EQ(updateBannerHint(UpdateBannerKind::ready, s),
              "Restarting takes a moment, and downloads pick up where they left off.");

    // The phase stays ready; this switch alone changes the pill, its tooltip, the menu entry and
    // the banner hint.
    s.installOnQuit = true;
    EXPECT_EQ(updatePillLabel(s), "Updates on quit");
    EXPECT_EQ(updatePillTooltip(s), "Ombla 1.5.0 installs when you quit");
    EXPECT_EQ(updateMenuLabel(s), "Installs 1.5.0 when you quit");
    EXPECT_EQ(updateBannerHint(UpdateBannerKind::ready, s),
              "It installs when you quit, or restart now. It only takes a moment.");

    // Mandatory wins over install-on-quit.
    s.mandatory = true;
    EXPECT_EQ(updateBannerHint(UpdateBannerKind::ready, s),
              "This one's important, so please restart soon. It only takes a moment.");
}

TEST(UpdateNotices, BannerTitlesAndTheMoveHint)
{
    EXPECT_EQ(updateBannerTitle(UpdateBannerKind::ready, "1.5.0"), "Ombla 1.5.0 is ready");
    EXPECT_EQ(updateBannerTitle(UpdateBannerKind::moveToApplications, "1.5.0"),
              "Ombla 1.5.0 is out");
    UpdateState s = noticeState(UpdatePhase::failed);
    // The move banner has no text of its own: without a hint in the state its line is empty.
    EXPECT_EQ(updateBannerHint(UpdateBannerKind::moveToApplications, s), "");
    s.hint = QStringLiteral("Move Ombla to Applications.");
    // Mandatory is set to show that it does not replace the hint here, unlike in the ready banner.
    s.mandatory = true;
    EXPECT_EQ(updateBannerHint(UpdateBannerKind::moveToApplications, s),
              "Move Ombla to Applications.");
}

TEST(UpdateNotices, WaitDialogAndFooterByBlocker)
{
    // The extra parentheses around the braced value are needed: the preprocessor does not group by
    // braces, so its comma would split the macro's arguments.
    EXPECT_EQ(updateWaitTexts(kTogether, "1.5.0"),
              (UpdateWaitTexts{"You're watching together",
                               "Ombla 1.5.0 is ready, but restarting now would drop you out of "
                               "Watch Together. It can install when you quit instead."}));
    EXPECT_EQ(updateWaitTexts(kPlaying, "1.5.0"),
              (UpdateWaitTexts{"You're in the middle of something",
                               "Ombla 1.5.0 is ready, but restarting now would stop what's "
                               "playing. It can install when you quit instead."}));
    // An empty version is put in as it is, leaving the spaces from both sides of it. The 13
    // characters compared end inside "ready".
    EXPECT_EQ(updateWaitTexts(kPlaying, "").body.left(13), "Ombla  is rea");

    const UpdateState ready = noticeState(UpdatePhase::ready);
    // The first argument switches the footer off even for a ready release. When it is on, a
    // blocker turns the restart button into the install-on-quit choice.
    EXPECT_EQ(whatsNewFooterFor(false, ready, std::nullopt), WhatsNewFooter::none);
    EXPECT_EQ(whatsNewFooterFor(true, ready, std::nullopt), WhatsNewFooter::restart);
    EXPECT_EQ(whatsNewFooterFor(true, ready, kTogether), WhatsNewFooter::installOnQuit);
    EXPECT_EQ(installOnQuitRowText(kTogether), "Restart waits while you're watching together.");
    EXPECT_EQ(installOnQuitRowText(kPlaying), "Restart waits until you're done watching.");
}

TEST(UpdateNotices, MegabytesHaveOneDecimalBelowTenMegabytes)
{
    // A megabyte is 1'048'576 bytes. The limit is tested on the exact value before rounding: one
    // byte under ten megabytes still has a decimal and reads "10.0 MB", while exactly ten reads
    // "10 MB". 91'226'112 bytes are exactly 87.
    const std::vector<std::pair<double, QString>> cases = {
        {0, "0.0 MB"},         {3.4 * 1'048'576, "3.4 MB"}, {10'485'759, "10.0 MB"},
        {10'485'760, "10 MB"}, {91'226'112, "87 MB"},
    };
    for (const auto& [bytes, text] : cases)
        EXPECT_EQ(updateMegabytes(bytes), text) << bytes;
}

TEST(UpdateNotices, StatusRowByPhase)
{
    // Supported, feed present, version 1.4.0 installed, nothing blocking a restart. The other
    // facts below are copies of this with single fields changed.
    const UpdateSettingsFacts on{true, false, QStringLiteral("1.4.0"), std::nullopt};
    struct Case
    {
        const char* name;
        UpdateState state;
        UpdateSettingsFacts facts;
        QString title;
        QString subtitle;
        QString icon;
    };
    // The size is 87 MB, so 37 percent is 32.19 and shows as "32 MB". At 3 percent it is 2.61 and
    // shows as "2.6 MB", which takes the amount done through the decimal rule for small sizes.
    UpdateState at37 = noticeState(UpdatePhase::downloading, 91'226'112);
    at37.progress = 0.37;
    UpdateState at3 = at37;
    at3.progress = 0.03;
    // The builder's size of 0 means unknown here: the subtitle becomes a sentence instead of "0.0
    // MB of 0.0 MB".
    UpdateState sizeless = noticeState(UpdatePhase::downloading);
    UpdateState mandatory = noticeState(UpdatePhase::ready);
    mandatory.mandatory = true;
    UpdateState failed = noticeState(UpdatePhase::failed);
    failed.message = QStringLiteral("Couldn't download the update.");
    // Starts from an empty state without a release, so the version in the "up to date" title can
    // only come from the facts.
    UpdateState checked;
    checked.phase = UpdatePhase::upToDate;
    checked.checkedAt = QDateTime(QDate(2026, 3, 4), QTime(7, 5), Qt::LocalTime);
    auto off = on;
    off.supported = false;
    // Copied after support is switched off but before the feed is marked missing, so the two
    // differ in that one field. It decides between "updates are off" and "not available on this
    // platform".
    auto platform = off;
    platform.feedMissing = false;
    off.feedMissing = true;
    const std::vector<Case> cases = {
        {"37 %", at37, on, "Downloading 1.5.0… 37%", "32 MB of 87 MB", "download"},
        {"3 %", at3, on, "Downloading 1.5.0… 3%", "2.6 MB of 87 MB", "download"},
        {"no size", sizeless, on, "Downloading 1.5.0… 0%", "Downloading in the background.",
         "download"},
        {"waiting", noticeState(UpdatePhase::waiting), on, "Ombla 1.5.0 is available",
         "It'll download once you're done watching or downloading.", "download"},
        {"ready", noticeState(UpdatePhase::ready), on, "Ombla 1.5.0 is ready to install",
         "Downloaded and ready", "ready"},
        {"mandatory", mandatory, on, "Ombla 1.5.0 is ready to install",
         "Important update · Downloaded and ready", "ready"},
        {"failed", failed, on, "Couldn't download the update.", "Ombla will try again on its own.",
         "failed"},
        {"checked", checked, on, "You're up to date (Ombla 1.4.0)", "Last checked at 07:05.",
         "upToDate"},
        {"never checked", UpdateState{}, on, "Not checked yet",
         "Ombla checks for updates on its own.", "download"},
        {"no feed", UpdateState{}, off, "Automatic updates are off",
         "Get new versions from the Ombla website.", "download"},
        {"no installer", UpdateState{}, platform, "Updates aren't available on this platform",
         "Ombla checks for updates on its own.", "download"},
    };
    for (const auto& c : cases) {
        const UpdateStatusRow row = updateStatusRow(c.state, c.facts);
        EXPECT_EQ(row.title, c.title) << c.name;
        EXPECT_EQ(row.subtitle, c.subtitle) << c.name;
        EXPECT_EQ(row.icon, c.icon) << c.name;
    }
    // A hint takes the place of the line about trying again, while the failure message stays the
    // title.
    failed.hint = QStringLiteral("Move it first.");
    EXPECT_EQ(updateStatusRow(failed, on).subtitle, "Move it first.");
}

TEST(UpdateNotices, StatusRowControls)
{
    const UpdateSettingsFacts on{true, false, QStringLiteral("1.4.0"), std::nullopt};
    UpdateState downloading = noticeState(UpdatePhase::downloading, 91'226'112);
    // While downloading, the check button stays visible but cannot be pressed, and the progress
    // bar is shown next to it.
    auto row = updateStatusRow(downloading, on);
    EXPECT_TRUE(row.checkShown);
    EXPECT_FALSE(row.checkEnabled);
    EXPECT_EQ(row.checkLabel, "Check for updates");
    EXPECT_TRUE(row.progressShown);

    // Waiting reuses the check button under another label, and it can be pressed, so the user can
    // start the download without waiting.
    row = updateStatusRow(noticeState(UpdatePhase::waiting), on);
    EXPECT_EQ(row.checkLabel, "Download now");
    EXPECT_TRUE(row.checkEnabled);
    row = updateStatusRow(noticeState(UpdatePhase::checking), on);
    EXPECT_EQ(row.checkLabel, "Checking…");
    EXPECT_FALSE(row.checkEnabled);

    UpdateState ready = noticeState(UpdatePhase::ready);
    // Once ready, the check button gives way to the notes and the restart button. The
    // install-on-quit row stays hidden because nothing blocks a restart.
    row = updateStatusRow(ready, on);
    EXPECT_FALSE(row.checkShown);
    EXPECT_TRUE(row.whatsNewShown);
    EXPECT_TRUE(row.restartShown);
    EXPECT_TRUE(row.restartEnabled);
    EXPECT_FALSE(row.installOnQuitShown);
    // Installing keeps the restart button in place but disables it and changes its label.
    ready.installing = true;
    row = updateStatusRow(ready, on);
    EXPECT_EQ(row.restartLabel, "Restarting…");
    EXPECT_FALSE(row.restartEnabled);

    // Watching together: no restart button, the install-on-quit row, and
    // the ready subtitle follows the switch.
    auto together = on;
    together.blocker = kTogether;
    // Clears the flag from the step above, so that the blocker is the only difference from the
    // plain ready row.
    ready.installing = false;
    row = updateStatusRow(ready, together);
    EXPECT_FALSE(row.restartShown);
    EXPECT_TRUE(row.installOnQuitShown);
    EXPECT_EQ(row.installOnQuitSubtitle, "Restarting waits while you're watching together.");
    EXPECT_EQ(row.subtitle, "Downloaded and ready");
    ready.installOnQuit = true;
    EXPECT_EQ(updateStatusRow(ready, together).subtitle, "Installs when you quit");
    // Only the wording follows the kind of blocker; the row itself is filled in for both.
    together.blocker = kPlaying;
    EXPECT_EQ(updateStatusRow(ready, together).installOnQuitSubtitle,
              "Restarting waits until you're done watching.");

    // Without a feed there is no button at all.
    const UpdateSettingsFacts off{false, true, QStringLiteral("1.4.0"), std::nullopt};
    row = updateStatusRow(UpdateState{}, off);
    EXPECT_FALSE(row.checkShown);
    EXPECT_FALSE(row.restartShown);
}
