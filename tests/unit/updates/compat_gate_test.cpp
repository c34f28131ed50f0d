// The compatibility gate's decision, its open routes and the texts of its
// screens and notice.
#include "core/format.h"
#include "updates/compat_gate.h"

#include <gtest/gtest.h>

using namespace ombla;

namespace {

// Checks how the gate chooses between no screen, the update-app screen and the server-too-old
// screen, which routes stay open behind a screen, and what the screens and the notice say. The
// decision takes the time as an argument, so a fixed moment stands in for the clock and the
// mandatory deadlines are set relative to it. Update states start from a shared builder and each
// test then changes the fields its case is about.
const QDateTime kNow(QDate(2026, 11, 20), QTime(12, 0), Qt::UTC);

// The release is always filled in, so a case about a missing one has to reset it.
UpdateState gateUpdate(UpdatePhase phase)
{
    UpdateState s;
    s.phase = phase;
    models::AppRelease r;
    r.version = QStringLiteral("1.5.0");
    s.release = r;
    return s;
}

} // namespace

TEST(CompatGate, DecisionTable)
{
    using Pair = std::pair<std::optional<UpdateReason>, CompatScreen>;
    // This state is used in the signed-out row as well, to show that being signed out wins even
    // over an app that is too old.
    CompatState tooOld;
    tooOld.tooOld = true;
    const ServerFit fits;
    ServerFit old;
    old.needsUpdate = true;
    UpdateState mandatory71 = gateUpdate(UpdatePhase::downloading);
    mandatory71.mandatory = true;
    // The 71 and 72 hour states sit on either side of the limit: mandatory at 71 hours shows
    // nothing, at exactly 72 it shows the screen, so the limit itself counts as reached.
    mandatory71.mandatorySince = kNow.addSecs(-71 * 3600);
    UpdateState mandatory72 = mandatory71;
    mandatory72.mandatorySince = kNow.addSecs(-72 * 3600);
    UpdateState mandatoryNoSince = mandatory72;
    // Mandatory stays true and only the start date goes. Without a date there is nothing to
    // measure 72 hours from, and the gate stays open.
    mandatoryNoSince.mandatorySince.reset();
    // A critical update has no waiting period but must be ready: this one differs from the next
    // only in phase, and it does not close the gate.
    UpdateState criticalDownloading = gateUpdate(UpdatePhase::downloading);
    criticalDownloading.critical = true;
    UpdateState criticalReady = gateUpdate(UpdatePhase::ready);
    criticalReady.critical = true;
    UpdateState criticalNoRelease = criticalReady;
    // Ready and critical, but with no release to install, so it must not close the gate either.
    criticalNoRelease.release.reset();
    const std::optional<QString> together = QStringLiteral("together");
    struct Case
    {
        const char* name;
        CompatState compat;
        ServerFit fit;
        std::optional<QString> blocker;
        bool signedIn;
        UpdateState update;
        Pair want;
    };
    // The rows also fix the order of the rules. Signed out comes first and hides everything. An
    // app too old comes next and ignores the "together" blocker. The blocker holds back mandatory
    // and critical updates, but not the server check: with an old server, the mandatory row falls
    // through to serverTooOld. Without a blocker, a critical update that is ready wins over an old
    // server.
    const std::vector<Case> cases = {
        {"signed out", tooOld, old, {}, false, criticalReady, {std::nullopt, CompatScreen::none}},
        {"app too old",
         tooOld,
         old,
         together,
         true,
         {},
         {UpdateReason::serverNeedsNewer, CompatScreen::updateApp}},
        {"mandatory at 71 h", {}, fits, {}, true, mandatory71, {std::nullopt, CompatScreen::none}},
        {"mandatory at 72 h",
         {},
         fits,
         {},
         true,
         mandatory72,
         {UpdateReason::mandatory, CompatScreen::updateApp}},
        {"mandatory, no date",
         {},
         fits,
         {},
         true,
         mandatoryNoSince,
         {std::nullopt, CompatScreen::none}},
        {"critical downloading",
         {},
         fits,
         {},
         true,
         criticalDownloading,
         {std::nullopt, CompatScreen::none}},
        {"critical ready",
         {},
         old,
         {},
         true,
         criticalReady,
         {UpdateReason::critical, CompatScreen::updateApp}},
        {"critical, no release",
         {},
         fits,
         {},
         true,
         criticalNoRelease,
         {std::nullopt, CompatScreen::none}},
        {"critical while together",
         {},
         fits,
         together,
         true,
         criticalReady,
         {std::nullopt, CompatScreen::none}},
        {"mandatory while together, old server",
         {},
         old,
         together,
         true,
         mandatory72,
         {std::nullopt, CompatScreen::serverTooOld}},
        {"server too old", {}, old, {}, true, {}, {std::nullopt, CompatScreen::serverTooOld}},
        {"all fine", {}, fits, {}, true, {}, {std::nullopt, CompatScreen::none}},
    };
    // Reason and screen are compared as a pair, since the reason is set only along with updateApp;
    // serverTooOld comes with an empty one.
    for (const auto& c : cases)
        EXPECT_EQ(compatScreenFor(c.compat, c.fit, kNow, c.blocker, c.signedIn, c.update), c.want)
            << c.name;
}

TEST(CompatGate, OpenRoutes)
{
    struct Case
    {
        const char* location;
        CompatScreen screen;
        bool admin;
        bool open;
    };
    // The admin updates page opens only when both conditions hold: the server is what is too old,
    // and the user is an admin. Changing either one closes it, as the two rows after it show.
    // Being an admin opens neither the home page nor the films. The play route carries a query,
    // which must not stop it from matching.
    const std::vector<Case> cases = {
        {"/downloads", CompatScreen::updateApp, false, true},
        {"/play/12?resume=1", CompatScreen::serverTooOld, false, true},
        {"/", CompatScreen::updateApp, true, false},
        {"/admin/updates", CompatScreen::serverTooOld, true, true},
        {"/admin/updates", CompatScreen::serverTooOld, false, false},
        {"/admin/updates", CompatScreen::updateApp, true, false},
        {"/films", CompatScreen::serverTooOld, true, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(compatRouteOpen(c.location, c.screen, c.admin), c.open) << c.location;
}

TEST(CompatGate, UpdateScreenBodyAndButton)
{
    CompatState min;
    min.tooOld = true;
    // The body shortens the version: "2.3.0" is shown as 2.3.
    min.minApp = QStringLiteral("2.3.0");
    const UpdateState idle;
    EXPECT_EQ(updateAppBody(UpdateReason::serverNeedsNewer, min, idle),
              "This server needs Ombla 2.3 or later. It only takes a moment, and your downloads "
              "still play.");
    // With no minimum version known, the sentence says "a newer Ombla" and leaves no gap for a
    // number.
    EXPECT_EQ(updateAppBody(UpdateReason::serverNeedsNewer, CompatState{}, idle),
              "This server needs a newer Ombla. It only takes a moment, and your downloads still "
              "play.");
    // The failure message is added at the end, after the reason and the line about downloads, so
    // the reason for the screen is still read first.
    UpdateState failed = gateUpdate(UpdatePhase::failed);
    failed.message = QStringLiteral("Couldn't download the update.");
    EXPECT_EQ(updateAppBody(UpdateReason::critical, {}, failed),
              "This update fixes something important. It only takes a moment, and your downloads "
              "still play. Couldn't download the update.");
    EXPECT_TRUE(updateAppBody(UpdateReason::mandatory, {}, idle)
                    .startsWith("This update is needed to keep using Ombla. "));

    UpdateState downloading = gateUpdate(UpdatePhase::downloading);
    // 41.5 percent is expected as 42, so the figure is rounded and not cut off.
    downloading.progress = 0.415;
    UpdateState installing = gateUpdate(UpdatePhase::ready);
    installing.installing = true;
    struct Case
    {
        const char* name;
        UpdateState state;
        bool supported;
        GateButton want;
    };
    // Order matters in the first two rows, which share one state. Without support the button leads
    // to the download page even while installing, and with support "Restarting…" wins although the
    // phase is ready. Rows with a disabled button have an empty action. Failed and idle both offer
    // a new check.
    const std::vector<Case> cases = {
        {"unsupported", installing, false, {"Get the latest Ombla", true, "downloadPage"}},
        {"installing", installing, true, {"Restarting…", false, ""}},
        {"ready", gateUpdate(UpdatePhase::ready), true, {"Restart to update", true, "restart"}},
        {"downloading", downloading, true, {"Downloading 42%", false, ""}},
        {"checking", gateUpdate(UpdatePhase::checking), true, {"Checking…", false, ""}},
        {"failed", failed, true, {"Update now", true, "check"}},
        {"idle", idle, true, {"Update now", true, "check"}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(updateAppButton(c.state, c.supported), c.want) << c.name;
    // A press has to give the same action the button announces for that state: "restart" when
    // ready, "check" after a failure.
    EXPECT_EQ(updateAppPress(gateUpdate(UpdatePhase::ready)), "restart");
    EXPECT_EQ(updateAppPress(failed), "check");
}

TEST(CompatGate, ServerScreenOwnerAgainstMemberAndTheNotice)
{
    ServerCompat server;
    server.ownerName = QStringLiteral("Olive");
    // The first argument tells owner from member. The owner gets the steps to follow and no name,
    // even though the name is known; a member is told whom to ask.
    EXPECT_EQ(serverTooOldBody(true, server),
              "Update the server in Admin, then Updates. It only takes a moment. Your downloads "
              "still play.");
    EXPECT_EQ(serverTooOldBody(false, server),
              "Ask Olive (the server owner) to update Ombla. Your downloads still play.");
    // With no server details the name drops out and the role alone stands in the sentence.
    EXPECT_EQ(serverTooOldBody(false, std::nullopt),
              "Ask the server owner to update Ombla. Your downloads still play.");

    // Local time, unlike the fixed UTC moment above, keeps the expected day the same in whichever
    // time zone the test runs.
    const QDateTime deadline(QDate(2026, 11, 29), QTime(12, 0), Qt::LocalTime);
    EXPECT_EQ(shortDate(deadline), "29 Nov");
    // A single-digit day has no leading zero, and the year is left out even when it is a different
    // one.
    EXPECT_EQ(shortDate(QDateTime(QDate(2027, 1, 3), QTime(9, 0), Qt::LocalTime)), "3 Jan");
    EXPECT_EQ(compatNoticeText(deadline), "This server will need an update by 29 Nov");
}
