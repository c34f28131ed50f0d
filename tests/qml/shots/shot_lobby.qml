import QtQuick
import QtTest
import Ombla
import OmblaTest

// Pictures of the lobby at 1440x900 for review (not part of the suite):
// run qml_tests -input on this file with OMBLA_SHOTS_DIR set. Two people
// in the velvet theme, four with a couch, and the host settings dialog.
TestCase {
    id: tc
    name: "LobbyShots"
    width: 1440
    height: 900
    visible: true
    when: windowShown

    readonly property string dir: ShotHooks.dir()
    property var screen: null

    QtObject {
        id: router
        function canPop(): bool { return false }
        function pop(): bool { return true }
        function go(l: string) {}
        function replace(l: string) {}
        function push(l: string) {}
    }
    Component {
        id: rowComponent
        Rectangle {
            width: tc.width
            height: tc.height
            color: "#FF101418"
            property alias row: cinema
            CinemaRow { id: cinema; anchors.right: parent.right; anchors.rightMargin: 22; y: 72 }
            CinemaRow { id: small; anchors.right: parent.right; anchors.rightMargin: 22; y: 220; theme: "drive_in" }
            property alias smallRow: small
        }
    }
    Component {
        id: lobbyComponent
        TogetherLobbyScreen { width: tc.width; height: tc.height }
    }

    function person(id, name, state, ready, hasFile, extra) {
        var p = { user: { id: id, display_name: name }, state: state, ready: ready, has_file: hasFile, online: true }
        for (var k in extra)
            if (k === "label")
                p.user.label = extra[k]
            else
                p[k] = extra[k]
        return p
    }
    function session(people, more) {
        var s = { id: "s1", seq: 1, status: "lobby", title_id: 1,
                  title: { id: 1, kind: "movie", name: "Heat" },
                  host: { id: 1, display_name: "Olive" }, participants: people }
        for (var k in more)
            s[k] = more[k]
        return s
    }
    function open(people, more) {
        LobbyTestHooks.start(1, true)
        LobbyTestHooks.session(session(people, more))
        screen = lobbyComponent.createObject(tc, { router: router, route: { args: {} } })
        verify(screen)
    }
    function save(file) {
        waitForRendering(screen)
        wait(1500)
        grabImage(tc).save(dir + "/" + file)
    }
    function cleanup() {
        if (screen)
            screen.destroy()
        screen = null
        wait(0)
        LobbyTestHooks.stop()
    }

    function test_1_two_in_velvet() {
        open([person(1, "Olive", "joined", true, true), person(3, "Sam", "joined", false, false, { label: "my brother" })],
             { theme: "velvet" })
        save("lobby-two-velvet.png")
    }

    function test_2_four_with_a_couch() {
        open([person(1, "Olive", "joined", true, true), person(2, "Ada", "joined", false, true, { older_app: true }),
              person(3, "Sam", "invited", false, false), person(4, "Ben", "joined", true, true, { update_needed: true })],
             { couches: [{ lead_id: 2, name: "Den", people: [{ id: 2, display_name: "Ada" }, { id: 7, display_name: "Kit" },
                                                             { id: 8, display_name: "Lou" }] }] })
        save("lobby-four-couch.png")
    }

    function test_4_cinema_rows() {
        var seats = LobbyTestHooks.seatsController()
        var infos = []
        for (var i = 1; i <= 9; ++i)
            infos.push({ user: { id: i, name: ["Olive", "Ada", "Sam", "Gus", "Kit", "Lou", "Max", "Ned", "Oz"][i - 1] },
                         asleep: i === 3, pending: i === 5, gone: false })
        screen = rowComponent.createObject(tc, {})
        screen.row.controller = seats
        screen.row.theme = "velvet"
        screen.row.seatInfos = infos.slice(0, 4)
        screen.smallRow.controller = seats
        screen.smallRow.seatInfos = infos
        waitForRendering(screen)
        seats.react(1, "🔥")
        seats.react(6, "😂")
        seats.chat(2)
        wait(250)
        grabImage(tc).save(dir + "/cinema-rows.png")
        seats.destroy()
    }

    function test_3_host_settings() {
        open([person(1, "Olive", "joined", true, true), person(3, "Sam", "joined", true, true)],
             { theme: "drive_in", settings: { control: "vote", reactions: "muted" } })
        waitForRendering(screen)
        var button = findChild(screen, "host-settings-button")
        tryVerify(function() { return button.visible })
        mouseClick(findChild(button, "host-settings"))
        tryVerify(function() { return button.dialog.opened })
        save("lobby-host-settings.png")
    }
}
