import QtQuick
import QtQuick.Controls
import Ombla

// Whether the user's city and time are shared (only on servers that share
// places without per-item audiences) and whose clocks show on home.
Column {
    id: block
    EntryWatch { id: caps; entry: "serverCapsProvider" }
    EntryWatch { id: shared; entry: "placeSharedProvider" }
    EntryWatch { id: clockPeople; entry: "clockPeopleProvider" }
    readonly property bool switchShown: caps.hasValue && ClockRules.placeSwitchShown(caps.value)
    property bool saving: false
    property string failure: ""
    signal chooseClocks()

    function set(on) {
        failure = ""
        saving = true
        ClockRules.savePlaceShared(on).then(function(sentence) {
            block.saving = false
            block.failure = sentence === undefined || sentence === null ? "" : sentence
        })
    }

    objectName: "place-sharing"

    PlaceLine {
        objectName: "share-place-row"
        visible: block.switchShown
        height: visible ? implicitHeight : 0
        width: block.width
        icon: "edit_location"
        title: "Share my city and time"
        subtitle: shared.value === true ? "People here can add a clock for you with your time and weather."
                                        : "Nobody sees your city, time or weather."
        error: block.failure
        Switch {
            id: toggle
            objectName: "share-place-switch"
            enabled: !block.saving
            checked: shared.value === true
            onToggled: {
                const wanted = checked
                // The switch shows the stored state until the save is back.
                checked = Qt.binding(function() { return shared.value === true })
                block.set(wanted)
            }
        }
    }
    PlaceLine {
        objectName: "clocks-on-home-row"
        width: block.width
        icon: "schedule"
        title: "Clocks on home"
        subtitle: ClockRules.list(clockPeople.value).length > 0
                  ? ClockRules.names(ClockRules.list(clockPeople.value))
                  : "None. Add someone to see their time and weather on home."
        Button {
            objectName: "choose-clocks"
            flat: true
            text: "Choose…"
            onClicked: picker.openPicker()
        }
    }
    ClockPicker { id: picker }
}
