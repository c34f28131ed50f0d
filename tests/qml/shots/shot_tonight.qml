import QtQuick
import QtTest
import Ombla
import OmblaTest

// Pictures of the tonight sheet and the audience picker against the test
// server at 1440x900 for review (not part of the suite): run qml_tests
// -input on this file with OMBLA_SHOTS_DIR set.
TestCase {
    id: tc
    name: "TonightShots"
    width: 1440
    height: 900
    visible: true
    when: windowShown

    readonly property string dir: ShotHooks.dir()

    QtObject {
        id: stubRouter
        function push(location) {}
    }
    Rectangle { anchors.fill: parent; color: "#FF0B0809" }
    Item {
        id: host
        anchors.fill: parent
        property var router: stubRouter
        property Item snackHost: snack
        SnackHost { id: snack }
    }
    Component { id: buttonComponent; TonightButton { x: 60; y: 40 } }
    Component { id: pickerComponent; AudiencePicker {} }

    function save(file) {
        wait(400)
        var img = grabImage(tc.Window.window.contentItem)
        img.save(dir + "/" + file)
    }
    function cleanup() { PeopleTestHooks.stop() }

    function test_sheet() {
        PeopleTestHooks.start(["social.v1"], true)
        var bedtime = new Date(Date.now() + 80 * 60000).toISOString().substr(11, 5)
        var names = ["olive", "ada", "sam", "juno"]
        for (var n = 0; n < names.length; ++n)
            PeopleTestHooks.control("POST", "user", { username: names[n], timezone: "UTC",
                bedtime: names[n] === "sam" ? bedtime : null,
                downloads: { ready: 1, title_ids: names[n] === "olive" ? [1, 2] : [1] } })
        var button = createTemporaryObject(buttonComponent, host)
        wait(200)
        save("tonight-button.png")
        mouseClick(button)
        wait(1500)
        save("tonight-sheet.png")
    }

    function test_picker() {
        PeopleTestHooks.start(["social.v1"], true)
        var picker = createTemporaryObject(pickerComponent, host)
        picker.pick(function() {})
        tryVerify(function() { return picker.opened }, 15000)
        wait(500)
        save("audience-picker.png")
    }
}
