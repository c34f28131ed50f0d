import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The compatibility gate and notice over the real registry: which screen
// covers the app, which routes stay open, who gets which buttons, and the
// 60-second tick that lets a mandatory update's three days pass.
TestCase {
    id: tc
    name: "CompatGate"
    width: 1200
    height: 800
    visible: true
    when: windowShown

    Component {
        id: sceneComponent
        Item {
            width: tc.width
            height: tc.height
            property alias gate: gate
            property alias notice: notice
            property alias page: page
            property var visited: []
            CompatGate {
                id: gate
                anchors.fill: parent
                goTo: function(location) { parent.visited = parent.visited.concat([location]) }
                Item {
                    id: page
                    anchors.fill: parent
                    property int taps: 0
                    MouseArea { anchors.fill: parent; onClicked: page.taps++ }
                    CompatNotice { id: notice; width: parent.width; goTo: gate.goTo }
                }
            }
        }
    }

    property var scene: null

    function begin(supported, role) {
        UpdateTestHooks.start(supported)
        UpdateTestHooks.signIn(role)
        scene = sceneComponent.createObject(tc)
        verify(scene)
    }

    function cleanup() {
        if (scene) {
            scene.destroy()
            scene = null
            wait(0)
        }
        UpdateTestHooks.stop()
    }

    function child(key) {
        var item = findChild(scene.gate, key)
        verify(item, key)
        return item
    }

    function oldServer() {
        UpdateTestHooks.setServer({ version: "1.0.0", server: { name: "Home", version: "1.0.0", owner_name: "Olive" } })
    }

    function test_signed_out_shows_nothing() {
        begin(false, "")
        UpdateTestHooks.appTooOld("2.3.0")
        compare(scene.gate.screen, "none")
    }

    function test_app_too_old_data() {
        return [
            { tag: "with a minimum", min: "2.3.0", body: "This server needs Ombla 2.3 or later." },
            { tag: "without one", min: "", body: "This server needs a newer Ombla." },
        ]
    }

    function test_app_too_old(data) {
        begin(false, "member")
        UpdateTestHooks.appTooOld(data.min)
        compare(scene.gate.screen, "updateApp")
        verify(child("gate-body").text.indexOf(data.body + " It only takes a moment, and your downloads still play.") === 0)
        // The screen takes all input; the page under it stays in place.
        mouseClick(scene.gate, 20, 400)
        compare(scene.page.taps, 0)
        // This copy cannot update itself: the button opens the download page.
        var button = child("compat-update-now")
        compare(button.label, "Get the latest Ombla")
        mouseClick(button)
        compare(UpdateTestHooks.openedPages().length, 1)
        verify(UpdateTestHooks.openedPages()[0].indexOf("https://") === 0)
        mouseClick(child("compat-downloads"))
        compare(scene.visited, ["/downloads"])
    }

    function test_mandatory_after_three_days_within_one_tick() {
        begin(true, "member")
        UpdateTestHooks.publish({ phase: "downloading", version: "1.5.0", progress: 0.5, mandatory: true, sinceHours: 71 })
        compare(scene.gate.screen, "none")
        UpdateTestHooks.advance(3600000 - 60000)
        compare(scene.gate.screen, "none")
        UpdateTestHooks.advance(60000)
        compare(scene.gate.screen, "updateApp")
        verify(child("gate-body").text.indexOf("This update is needed to keep using Ombla.") === 0)
        compare(child("compat-update-now").label, "Downloading 50%")
        verify(!child("compat-update-now").active)
    }

    function test_critical() {
        begin(true, "member")
        UpdateTestHooks.publish({ phase: "downloading", version: "1.5.0", critical: true, mandatory: true, sinceHours: 1 })
        compare(scene.gate.screen, "none")
        UpdateTestHooks.publish({ phase: "ready", version: "1.5.0", critical: true, mandatory: true, sinceHours: 1 })
        compare(scene.gate.screen, "updateApp")
        compare(child("compat-update-now").label, "Restart to update")
        // Blocked while watching together, back once it ends.
        UpdateTestHooks.setRoute("/together/3")
        compare(scene.gate.screen, "none")
        UpdateTestHooks.setRoute("/")
        compare(scene.gate.screen, "updateApp")
        UpdateTestHooks.publish({ phase: "ready", version: "1.5.0", critical: true, installing: true })
        compare(child("compat-update-now").label, "Restarting…")
    }

    function test_routes_data() {
        return [
            { tag: "downloads", role: "member", tooOld: true, route: "/downloads", screen: "none" },
            { tag: "player", role: "member", tooOld: true, route: "/play/4", screen: "none" },
            { tag: "admin under the update screen", role: "owner", tooOld: true, route: "/admin/updates", screen: "updateApp" },
            { tag: "admin under the server screen", role: "owner", tooOld: false, route: "/admin/updates", screen: "none" },
            { tag: "member in admin", role: "member", tooOld: false, route: "/admin/updates", screen: "serverTooOld" },
            { tag: "home", role: "owner", tooOld: false, route: "/", screen: "serverTooOld" },
        ]
    }

    function test_routes(data) {
        begin(false, data.role)
        // Past the grace period, the old server needs its update now.
        UpdateTestHooks.advance(10 * 86400000)
        oldServer()
        if (data.tooOld)
            UpdateTestHooks.appTooOld("2.3.0")
        UpdateTestHooks.setRoute(data.route)
        compare(scene.gate.screen, data.screen)
    }

    function test_owner_against_member_data() {
        return [
            { tag: "owner", role: "owner", openUpdates: true,
              body: "Update the server in Admin, then Updates. It only takes a moment. Your downloads still play." },
            { tag: "member", role: "member", openUpdates: false,
              body: "Ask Olive (the server owner) to update Ombla. Your downloads still play." },
        ]
    }

    function test_owner_against_member(data) {
        begin(false, data.role)
        UpdateTestHooks.advance(10 * 86400000)
        oldServer()
        compare(scene.gate.screen, "serverTooOld")
        compare(child("gate-body").text, data.body)
        compare(child("compat-open-updates").visible, data.openUpdates)
        if (data.openUpdates) {
            mouseClick(child("compat-open-updates"))
            compare(scene.visited, ["/admin/updates"])
        }
    }

    function test_notice_data() {
        return [
            { tag: "owner", role: "owner", updateIt: true },
            { tag: "member", role: "member", updateIt: false },
        ]
    }

    function test_notice(data) {
        begin(false, data.role)
        oldServer()
        compare(scene.gate.screen, "none")
        verify(scene.notice.model.shown)
        // The deadline, 29 Nov at midnight UTC, as the day it is here.
        var d = new Date(Date.UTC(2026, 10, 29))
        var months = ["Jan", "Feb", "Mar", "Apr", "May", "Jun", "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"]
        compare(findChild(scene.notice, "compat-notice-text").text,
                "This server will need an update by " + d.getDate() + " " + months[d.getMonth()])
        var updateIt = findChild(scene.notice, "compat-notice-update")
        compare(updateIt.visible, data.updateIt)
        if (data.updateIt) {
            mouseClick(updateIt)
            compare(scene.visited, ["/admin/updates"])
        }
    }
}
