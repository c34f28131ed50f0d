import QtQuick
import QtQuick.Controls
import Ombla

// The user's time zone, whether it follows this computer or was picked by
// hand, a searchable picker and the way back to following the computer.
PlaceLine {
    id: row
    EntryWatch { id: auth; entry: "authProvider" }
    EntryWatch { id: detected; entry: "detectedTimezoneProvider" }
    readonly property var user: auth.hasValue && auth.value.user ? auth.value.user : null
    readonly property var texts: user ? ClockRules.timeZone(user, detected.hasValue ? detected.value : "") : ({})
    property bool busy: false
    property string failure: ""

    function run(action) {
        busy = true
        failure = ""
        action().then(function(sentence) {
            row.busy = false
            row.failure = sentence === undefined || sentence === null ? "" : sentence
        })
    }
    function pick() {
        picker.openWith(user ? user.timezone : "")
    }

    objectName: "timezone-setting"
    visible: user !== null
    height: visible ? implicitHeight : 0
    icon: "schedule"
    title: texts.title !== undefined ? texts.title : ""
    titleItem.objectName: "timezone-current"
    subtitle: (texts.subtitle !== undefined ? texts.subtitle : "")
              + (texts.elsewhere !== undefined ? "\n" + texts.elsewhere : "")
    error: failure
    errorBelow: true

    SecondaryButton {
        objectName: "timezone-follow"
        visible: row.texts.followButton === true
        enabled: !row.busy
        compact: true
        label: "Use this computer's"
        action: function() { if (!row.busy) row.run(function() { return ClockRules.followDevice() }) }
    }
    SecondaryButton {
        objectName: "timezone-change"
        enabled: !row.busy
        compact: true
        label: "Change…"
        action: function() { if (!row.busy) row.pick() }
    }

    ZonePicker {
        id: picker
        onPicked: function(zone) {
            row.run(function() { return ClockRules.setManualZone(zone) })
        }
    }
}
