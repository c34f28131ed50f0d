import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The update views over the real registry, with the updater's state
// published through its holder: pill, banner, toast, menu entry, wait
// dialog, the what's-new footer and the settings rows.
TestCase {
    id: tc
    name: "UpdateNotices"
    width: 1200
    height: 800
    visible: true
    when: windowShown

    Component {
        id: sceneComponent
        Item {
            width: tc.width
            height: tc.height
            property alias overlay: overlay
            property alias pill: pill
            property alias banner: banner
            property alias settings: settings
            property alias menu: menu
            property bool withContext: true
            UpdateOverlay {
                id: overlay
                anchors.fill: parent
                navigatorContext: function() { return parent.withContext ? navigator : null }
                Item {
                    id: navigator
                    anchors.fill: parent
                    Column {
                        width: parent.width
                        Row {
                            UpdatePill { id: pill; reduceMotion: true }
                            ProfileMenu { id: menu }
                        }
                        UpdateBanner { id: banner; width: parent.width }
                        UpdateSettingsSection { id: settings; width: 820 }
                    }
                }
            }
        }
    }

    property var scene: null

    function init() {
        UpdateTestHooks.start()
        UpdateTestHooks.signIn("member")
        scene = sceneComponent.createObject(tc)
        verify(scene)
    }

    function cleanup() {
        if (scene.overlay.openPopup) {
            scene.overlay.openPopup.close()
            tryVerify(function() { return scene.overlay.openPopup === null })
        }
        scene.destroy()
        scene = null
        wait(0)
        UpdateTestHooks.stop()
    }

    function ready(extra) {
        var f = { phase: "ready", version: "1.5.0", notes: "- faster", size: 91226112, progress: 1 }
        for (var k in extra)
            f[k] = extra[k]
        UpdateTestHooks.publish(f)
    }

    function child(root, key) {
        var item = findChild(root, key)
        verify(item, key)
        return item
    }

    function waitOpen(objectName) {
        tryVerify(function() { return scene.overlay.openPopup !== null && scene.overlay.openPopup.opened })
        compare(scene.overlay.openPopup.objectName, objectName)
        return scene.overlay.openPopup
    }

    function closeOpen() {
        scene.overlay.openPopup.close()
        tryVerify(function() { return scene.overlay.openPopup === null })
    }

    function test_pill() {
        compare(scene.pill.width, 0)
        ready({})
        verify(scene.pill.shown)
        compare(child(scene.pill, "update-pill-label").text, "Update ready")
        compare(scene.pill.model.pillTooltip, "Ombla 1.5.0 is ready to install")
        ready({ installOnQuit: true })
        compare(child(scene.pill, "update-pill-label").text, "Updates on quit")
        compare(scene.pill.model.pillTooltip, "Ombla 1.5.0 installs when you quit")
        ready({ installing: true })
        verify(!scene.pill.shown)
        ready({})
        tryVerify(function() { return scene.pill.width > 0 })
        mouseClick(scene.pill)
        var sheet = waitOpen("whats-new-sheet")
        compare(sheet.offerRestart, true)
        compare(sheet.footer, "restart")
    }

    function test_banner() {
        UpdateTestHooks.publish({ phase: "downloading", version: "1.5.0" })
        compare(scene.banner.model.bannerKind, "")
        ready({})
        compare(scene.banner.model.bannerKind, "ready")
        compare(child(scene.banner, "update-banner-title").text, "Ombla 1.5.0 is ready")
        tryVerify(function() { return scene.banner.settled })
        verify(child(scene.banner, "update-banner-later").visible)
        verify(child(scene.banner, "update-banner-restart").visible)

        // Later hides this version for 24 hours on the virtual clock.
        mouseClick(child(scene.banner, "update-banner-later"))
        // The registry's queued work runs on the virtual clock.
        UpdateTestHooks.advance(0)
        compare(scene.banner.model.bannerKind, "")
        UpdateTestHooks.advance(86400000 - 1000)
        compare(scene.banner.model.bannerKind, "")
        // A mandatory update is never snoozed.
        ready({ mandatory: true })
        compare(scene.banner.model.bannerKind, "ready")
        tryVerify(function() { return child(scene.banner, "update-banner-restart").visible })
        verify(!child(scene.banner, "update-banner-later").visible)
        compare(child(scene.banner, "update-banner-hint").text,
                "This one's important, so please restart soon. It only takes a moment.")
        ready({})
        compare(scene.banner.model.bannerKind, "")
        // A newer version is not covered by the older one's snooze.
        ready({ version: "1.6.0" })
        compare(scene.banner.model.bannerKind, "ready")
        ready({})
        UpdateTestHooks.advance(1000)
        compare(scene.banner.model.bannerKind, "ready")

        UpdateTestHooks.publish({ phase: "failed", version: "1.5.0", hint: "Move Ombla to Applications first." })
        compare(scene.banner.model.bannerKind, "moveToApplications")
        compare(child(scene.banner, "update-banner-title").text, "Ombla 1.5.0 is out")
        compare(child(scene.banner, "update-banner-hint").text, "Move Ombla to Applications first.")
        verify(!child(scene.banner, "update-banner-restart").visible)
        tryVerify(function() { return scene.banner.settled })
        mouseClick(child(scene.banner, "update-banner-whats-new"))
        compare(waitOpen("whats-new-sheet").offerRestart, false)
    }

    function test_toast_data() {
        return [
            { tag: "with notes", notes: "- one thing", hasNotes: true },
            { tag: "blank notes", notes: "  \n\t ", hasNotes: false },
        ]
    }

    function test_toast(data) {
        // A fresh overlay sees the flag set at start-up.
        scene.destroy()
        wait(0)
        UpdateTestHooks.publish({ justUpdated: "1.4.0", justUpdatedNotes: data.notes })
        scene = sceneComponent.createObject(tc)
        var toast = scene.overlay.toast
        verify(toast.shown)
        compare(toast.text, "Updated to 1.4.0")
        compare(toast.hasNotes, data.hasNotes)
        compare(child(scene.overlay, "updated-toast-whats-new").visible, data.hasNotes)
        UpdateTestHooks.advance(13999)
        verify(UpdateTestHooks.justUpdated())
        UpdateTestHooks.advance(1)
        verify(!UpdateTestHooks.justUpdated())
        verify(!toast.shown)
        // The timer ran once; a second flag is not timed again.
        UpdateTestHooks.publish({ justUpdated: "1.4.0", justUpdatedNotes: data.notes })
        UpdateTestHooks.advance(20000)
        verify(UpdateTestHooks.justUpdated())
    }

    function test_toast_whats_new() {
        scene.destroy()
        wait(0)
        UpdateTestHooks.publish({ justUpdated: "1.4.0", justUpdatedNotes: "# New" })
        scene = sceneComponent.createObject(tc)
        mouseClick(child(scene.overlay, "updated-toast-whats-new"))
        verify(!UpdateTestHooks.justUpdated())
        var sheet = waitOpen("whats-new-sheet")
        compare(sheet.offerRestart, false)
        compare(sheet.release.version, "1.4.0")
        closeOpen()

        // Without a navigator context it only dismisses.
        UpdateTestHooks.publish({ justUpdated: "1.4.0", justUpdatedNotes: "# New" })
        scene.withContext = false
        mouseClick(child(scene.overlay, "updated-toast-whats-new"))
        verify(!UpdateTestHooks.justUpdated())
        // The sheet would have been made in the same call.
        compare(scene.overlay.openPopup, null)
    }

    function test_menu_entry() {
        compare(UpdateActions.updateMenuEntry(), undefined)
        ready({})
        compare(UpdateActions.updateMenuEntry().value, "update")
        compare(UpdateActions.updateMenuEntry().label, "Restart to update 1.5.0")
        ready({ installOnQuit: true })
        compare(UpdateActions.updateMenuEntry().label, "Installs 1.5.0 when you quit")
        ready({ installing: true })
        compare(UpdateActions.updateMenuEntry(), undefined)
    }

    // The account menu places the entry after the profile and its divider,
    // before Settings, and choosing it restarts or asks to wait.
    function test_menu_entry_in_the_account_menu() {
        ready({ version: "1.5.0-with-a-rather-long-build-name-that-does-not-fit" })
        UpdateTestHooks.setRoute("/together/9")
        mouseClick(findChild(scene.menu, "profile-menu-button"))
        tryVerify(function() { return scene.menu.list.opened })
        // The entries are laid out by the next frame.
        tryVerify(function() { return scene.menu.list.contentItem.height > 0 })
        compare(scene.menu.entries[2].value, "update")
        compare(scene.menu.entries[3].value, "settings")
        var row = child(scene.menu.list.contentItem, "menu-update")
        tryVerify(function() { return row.visible && row.height === 48 })
        var label = child(row, "menu-update-label")
        compare(label.text, "Restart to update 1.5.0-with-a-rather-long-build-name-that-does-not-fit")
        verify(label.truncated)
        mouseClick(row)
        compare(waitOpen("update-wait-dialog").objectName, "update-wait-dialog")
    }

    function test_wait_dialog_data() {
        return [
            { tag: "together", route: "/together/5", title: "You're watching together",
              body: "Ombla 1.5.0 is ready, but restarting now would drop you out of Watch Together. It can install when you quit instead.",
              press: "update-wait-install-on-quit", onQuit: true },
            { tag: "playing", route: "/play/3", title: "You're in the middle of something",
              body: "Ombla 1.5.0 is ready, but restarting now would stop what's playing. It can install when you quit instead.",
              press: "update-wait-later", onQuit: false },
        ]
    }

    function test_wait_dialog(data) {
        ready({})
        UpdateTestHooks.setRoute(data.route)
        UpdateActions.menuChosen("update")
        var dialog = waitOpen("update-wait-dialog")
        compare(child(dialog.contentItem, "update-wait-title").text, data.title)
        compare(child(dialog.contentItem, "update-wait-body").text, data.body)
        mouseClick(child(dialog.contentItem, data.press))
        tryVerify(function() { return scene.overlay.openPopup === null })
        compare(UpdateTestHooks.installOnQuit(), data.onQuit)
        compare(UpdateTestHooks.quitHookArmed(), data.onQuit)
        compare(UpdateTestHooks.phase(), "ready")
    }

    function test_restart_failure_shows_the_updaters_message() {
        // The published state has no prepared file, so the installer never
        // starts and the attempt's own message comes back.
        ready({})
        UpdateActions.restartToUpdate()
        verify(scene.overlay.snack.visible)
        compare(scene.overlay.snack.text, "The update couldn't be installed.")
    }

    function test_sheet_footer_follows_the_updater() {
        ready({})
        UpdateActions.showWhatsNew(scene.pill.model.release, true)
        var sheet = waitOpen("whats-new-sheet")
        var footer = child(sheet.contentItem, "whats-new-footer")
        compare(sheet.footer, "restart")
        verify(child(sheet.contentItem, "whats-new-restart").visible)
        UpdateTestHooks.setRoute("/together/1")
        compare(sheet.footer, "installOnQuit")
        compare(child(sheet.contentItem, "whats-new-footer-text").text, "Restart waits while you're watching together.")
        var toggle = child(sheet.contentItem, "whats-new-install-on-quit")
        verify(toggle.visible)
        mouseClick(toggle)
        verify(UpdateTestHooks.installOnQuit())
        verify(toggle.checked)
        UpdateTestHooks.setRoute("/play/1")
        compare(child(sheet.contentItem, "whats-new-footer-text").text, "Restart waits until you're done watching.")
        ready({ installing: true })
        compare(sheet.footer, "none")
        verify(!footer.visible)
        closeOpen()

        // Pressing restart closes the sheet before the restart runs, so the
        // wait dialog opens over the page.
        UpdateTestHooks.setRoute("/")
        ready({})
        UpdateActions.showWhatsNew(scene.pill.model.release, true)
        sheet = waitOpen("whats-new-sheet")
        mouseClick(child(sheet.contentItem, "whats-new-restart"))
        tryVerify(function() { return scene.overlay.openPopup === null })
        verify(scene.overlay.snack.visible)
    }

    function test_sheet_header_data() {
        return [
            { tag: "beta with a date", channel: "beta", createdAt: "2026-12-15T12:00:00Z", beta: true, dated: true },
            { tag: "beta without a date", channel: "beta", beta: true, dated: false },
            { tag: "stable without a date", channel: "stable", beta: false, dated: false },
        ]
    }

    // The line under the title: the long date without its weekday, and the
    // badge for a beta release.
    function test_sheet_header(data) {
        var fields = { channel: data.channel }
        if (data.createdAt)
            fields.createdAt = data.createdAt
        ready(fields)
        UpdateActions.showWhatsNew(scene.pill.model.release, false)
        var sheet = waitOpen("whats-new-sheet")
        compare(child(sheet.contentItem, "whats-new-beta").visible, data.beta)
        var date = child(sheet.contentItem, "whats-new-date")
        compare(date.visible, data.dated)
        if (data.dated) {
            verify(date.text.indexOf("2026") >= 0, date.text)
            verify(date.text.indexOf("15") >= 0, date.text)
            // 15 December 2026 is a Tuesday; the sheet leaves the weekday out.
            verify(date.text.indexOf(Qt.locale().dayName(2)) < 0, date.text)
        }
    }

    function test_settings_rows_supported_data() {
        return [
            { tag: "37 %", state: { phase: "downloading", version: "1.5.0", size: 91226112, progress: 0.37 },
              title: "Downloading 1.5.0… 37%", subtitle: "32 MB of 87 MB", progress: true, check: true, checkEnabled: false, restart: false },
            { tag: "3 %", state: { phase: "downloading", version: "1.5.0", size: 91226112, progress: 0.03 },
              title: "Downloading 1.5.0… 3%", subtitle: "2.6 MB of 87 MB", progress: true, check: true, checkEnabled: false, restart: false },
            { tag: "mandatory ready", state: { phase: "ready", version: "1.5.0", mandatory: true },
              title: "Ombla 1.5.0 is ready to install", subtitle: "Important update · Downloaded and ready",
              progress: false, check: false, checkEnabled: false, restart: true },
            { tag: "together ready", route: "/together/4", state: { phase: "ready", version: "1.5.0" },
              title: "Ombla 1.5.0 is ready to install", subtitle: "Downloaded and ready",
              progress: false, check: false, checkEnabled: false, restart: false, onQuitRow: true },
        ]
    }

    // A copy that updates itself: the rows follow the phase.
    function test_settings_rows_supported(data) {
        scene.destroy()
        wait(0)
        UpdateTestHooks.stop()
        UpdateTestHooks.start(true)
        UpdateTestHooks.signIn("member")
        scene = sceneComponent.createObject(tc)
        if (data.route)
            UpdateTestHooks.setRoute(data.route)
        UpdateTestHooks.publish(data.state)
        var s = scene.settings
        compare(child(s, "update-status").text, data.title)
        compare(child(s, "update-status-subtitle").text, data.subtitle)
        compare(child(s, "check-for-updates").visible, data.check)
        compare(s.model.checkEnabled, data.checkEnabled)
        compare(child(s, "update-progress").visible, data.progress)
        compare(child(s, "settings-restart").visible, data.restart)
        compare(child(s, "settings-whats-new").visible, !data.check)
        compare(child(s, "install-on-quit-row").visible, !!data.onQuitRow)
        if (data.onQuitRow) {
            mouseClick(child(s, "install-on-quit"))
            compare(child(s, "update-status-subtitle").text, "Installs when you quit")
        }
    }

    function test_settings_rows_data() {
        return [
            { tag: "37 %", state: { phase: "downloading", version: "1.5.0", size: 91226112, progress: 0.37 },
              subtitle: "32 MB of 87 MB", progress: true },
            { tag: "3 %", state: { phase: "downloading", version: "1.5.0", size: 91226112, progress: 0.03 },
              subtitle: "2.6 MB of 87 MB", progress: true },
            { tag: "mandatory ready", state: { phase: "ready", version: "1.5.0", mandatory: true },
              subtitle: "Important update · Downloaded and ready", progress: false },
        ]
    }

    // This build has no feed: the rows say so whatever the phase, and
    // offer no button; the channel choice is still there.
    function test_settings_rows(data) {
        UpdateTestHooks.publish(data.state)
        var s = scene.settings
        compare(child(s, "update-status").text, "Automatic updates are off")
        compare(child(s, "update-status-subtitle").text, "Get new versions from the Ombla website.")
        verify(!child(s, "check-for-updates").visible)
        verify(child(s, "update-channel-stable"))
        // The rule behind the rows, as a build with a feed sees it, is the
        // row's own unit test; here the view reads the model's fields.
        compare(s.model.progressShown, false)
        compare(child(s, "update-progress").visible, false)
    }

    function test_settings_channel_and_install_on_quit() {
        var s = scene.settings
        compare(s.model.channel, "stable")
        mouseClick(child(s, "update-channel-beta"))
        compare(s.model.channel, "beta")
        ready({})
        UpdateTestHooks.setRoute("/together/2")
        var row = child(s, "install-on-quit-row")
        verify(row.visible)
        compare(row.subtitle, "Restarting waits while you're watching together.")
        mouseClick(child(s, "install-on-quit"))
        verify(UpdateTestHooks.installOnQuit())
    }
}
