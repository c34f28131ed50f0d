// The update views' models end to end on the test server's https feed
// and the Windows installer with a recording starter: a check from the
// settings row, the download, the ready pill, and "Restart to update"
// starting the installer, or opening the wait dialog while a session runs.
#include "integration/support/test_server.h"
#include "integration/updates/trusted_feed.h"
#include "services/together/together_controller.h"
#include "services/together/together_inputs.h"
#include "support/async_test.h"
#include "support/updater_rig.h"
#include "ui/updates/update_views.h"
#include "updates/update_feed.h"

#include <QFile>
#include <QNetworkReply>
#include <QSignalSpy>
#include <QSslCertificate>

#include <gtest/gtest.h>

using namespace ombla;
using namespace ombla::test;

namespace {

// One app start against the server's feed offering 1.5.0, whose installer
// download waits at the gate "installer" until the test opens it.
struct ViewsKit
{
    // Declared before the rig, so it is destroyed after it: the server is still there while the
    // updater is torn down. The port is asked for as 0 and read back through tlsPort().
    TestServer server{{QStringLiteral("--tls-port"), QStringLiteral("0")}};
    UpdaterRig rig;
    // 22 bytes repeated 150,000 times make 3,300,000 bytes.
    QByteArray installer = QByteArray("MZ the real installer ").repeated(150'000);

    ViewsKit()
    {
        // An EXPECT because gtest's fatal ASSERT macros return from the function, which a
        // constructor doesn't allow. Construction goes on after a failure here.
        EXPECT_GT(server.tlsPort(), 0) << "the TLS listener needs openssl (scripts/setup)";
        // The rig's own feed gets the same bytes that are uploaded to the server, and the offer is
        // made after that. The answer below borrows the offer's hash and signature, so they have
        // to belong to this installer.
        rig.feed->body = installer;
        server.control(
            "POST", "releases",
            Json{{"files", {{"Setup.exe", json::str(QString::fromLatin1(installer.toBase64()))}}}});
        const auto offer = rig.offer("1.5.0");
        const Json answer{{"available", true},
                          {"release",
                           {{"version", "1.5.0"},
                            {"notes", "Better."},
                            {"asset",
                             {{"url", "/releases/Setup.exe"},
                              {"size", installer.size()},
                              {"sha256", json::str(offer.release->sha256)},
                              {"signature", json::str(*offer.release->signature)}}}}}};
        server.control("POST", "releases", Json{{"channel", "stable"}, {"answer", answer}});
        // The gate is set before the updater starts, so the download can't finish before a test
        // has looked at the downloading phase.
        server.next(Json{{"path", "/releases/Setup.exe"}, {"gate", "installer"}});
        auto feed = std::make_shared<HttpUpdateFeed>(
            QStringLiteral("https://127.0.0.1:%1").arg(server.tlsPort()), "Ombla/1.4.0 (windows)",
            UpdatePolicy{.devUpdates = false});
        trustServer(*feed, server.tlsCertPath());
        // The feed and the user id are handed to the rig before boot, and the updater starts last,
        // once everything it is to work with is in place.
        rig.feedOverride = feed;
        // A signed-in user, so a session this user joined counts as theirs.
        rig.extra.push_back(reg::overrideValue(togetherUserIdProvider, std::optional<qint64>(7)));
        rig.boot();
        // The tests make their state objects without passing a registry, so the kit's own is made
        // the current one first.
        reg::Registry::setCurrent(rig.registry.get());
        rig.updater().start();
    }
    // A destructor's body runs before the members go, so the current pointer is cleared while the
    // registry still exists. The tests declare the kit first, so their state objects are gone by
    // then too.
    ~ViewsKit() { reg::Registry::setCurrent(nullptr); }

    // From the settings row's button to the ready pill.
    void checkToReady(UpdateSettingsState& settings, UpdateNoticeState& notice)
    {
        // A failed ASSERT leaves only this function, and the calling test carries on from there.
        ASSERT_TRUE(settings.supported());
        ASSERT_TRUE(settings.checkShown());
        EXPECT_EQ(settings.checkLabel(), "Check for updates");
        EXPECT_FALSE(notice.pillShown());
        settings.check();
        // The closed gate holds this phase, so the checks that follow don't race the end of the
        // download. Opening the gate below lets it go on to ready.
        ASSERT_TRUE(rig.waitFor([&] { return rig.state().phase == UpdatePhase::downloading; }));
        EXPECT_TRUE(settings.statusTitle().startsWith("Downloading 1.5.0"));
        EXPECT_FALSE(settings.checkEnabled());
        EXPECT_TRUE(settings.progressShown());
        EXPECT_FALSE(notice.pillShown());
        server.control("POST", "gate", Json{{"gate", "installer"}});
        ASSERT_TRUE(rig.phaseIs(UpdatePhase::ready)) << rig.state().toString().toStdString();
        // The pill gets a wait of its own, as the updater being ready doesn't mean the notice has
        // already followed.
        ASSERT_TRUE(rig.waitFor([&] { return notice.pillShown(); }));
        EXPECT_EQ(notice.pillLabel(), "Update ready");
        EXPECT_TRUE(settings.restartShown());
        EXPECT_EQ(settings.statusSubtitle(), "Downloaded and ready");
    }
};

} // namespace

TEST(UpdateViewsEndToEnd, RestartWithNothingPlayingStartsTheInstaller)
{
    ViewsKit k;
    UpdateSettingsState settings;
    UpdateNoticeState notice;
    k.checkToReady(settings, notice);
    UpdateActions actions;
    // The spies are attached before the restart is asked for, so a signal sent during the call
    // itself is counted as well.
    QSignalSpy waits(&actions, &UpdateActions::waitWanted);
    QSignalSpy failures(&actions, &UpdateActions::restartFailed);
    actions.restartToUpdate();
    // Checked with no wait, so the installer has to be started within restartToUpdate() itself.
    // The app's exit may come later and is waited for.
    ASSERT_EQ(k.rig.started.size(), 1u);
    EXPECT_TRUE(k.rig.started[0].program.endsWith(".exe"));
    EXPECT_TRUE(k.rig.waitFor([&] { return k.rig.exits == 1; }));
    EXPECT_EQ(waits.size(), 0);
    EXPECT_EQ(failures.size(), 0);
    // The pill leaves once the install has started.
    EXPECT_TRUE(k.rig.waitFor([&] { return !notice.pillShown(); }));
}

TEST(UpdateViewsEndToEnd, ARunningSessionOpensTheWaitDialogInstead)
{
    ViewsKit k;
    UpdateSettingsState settings;
    UpdateNoticeState notice;
    k.checkToReady(settings, notice);
    const std::optional<qint64> me = k.rig.registry->read(togetherUserIdProvider);
    // This also fails on an empty optional, before *me is read below.
    ASSERT_EQ(me, 7);
    models::TogetherSession session;
    session.id = QStringLiteral("s1");
    models::Participant joined;
    joined.user.id = *me;
    joined.state = models::ParticipantState::joined;
    session.participants = {joined};
    // The session goes straight into the controller, without the server. Its one participant has
    // joined under the id 7 read above, which makes it this user's session.
    k.rig.registry->holder(togetherProvider).applySession(session);
    // The restart below has to be asked for while the session blocks it, so the test first waits
    // until the notice names that blocker.
    ASSERT_TRUE(k.rig.waitFor([&] { return notice.blocker() == "together"; }));
    EXPECT_FALSE(settings.restartShown());
    EXPECT_TRUE(settings.installOnQuitShown());
    UpdateActions actions;
    QSignalSpy waits(&actions, &UpdateActions::waitWanted);
    actions.restartToUpdate();
    // The dialog's signal is counted right after the call, with no wait, so it has to be sent
    // within restartToUpdate().
    EXPECT_EQ(waits.size(), 1);
    EXPECT_TRUE(k.rig.started.empty());
    EXPECT_EQ(notice.waitTitle(), "You're watching together");
}
