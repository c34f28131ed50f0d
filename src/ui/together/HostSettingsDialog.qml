import QtQuick
import QtQuick.Controls
import Ombla

// What the host decides for everyone in the session. Each change is sent
// at once and every control shows the session's value as the server last
// sent it: a refused change leaves the control where it was.
Popup {
    id: dialog
    objectName: "host-settings-dialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.slot(1); radius: 16 }

    HostSettingsState { id: settings; shown: dialog.visible }

    contentItem: Column {
        width: 380
        spacing: 0
        Text {
            text: "Host settings"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 20
            font.weight: 800
        }
        Item { width: 1; height: 16 }
        Text {
            text: "Who can play, pause and skip?"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 15
            font.weight: 600
        }
        Item { width: 1; height: 10 }
        SegmentedChoice {
            objectName: "host-control"
            keyPrefix: "control"
            choices: settings.controls
            value: settings.control
            onPicked: function(v) { settings.save({ control: v }) }
        }
        Item { width: 1; height: 6 }
        Text {
            objectName: "host-control-text"
            width: 380
            text: settings.controlText
            textFormat: Text.PlainText
            color: "#FFB8AFAA"
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 12 }
        StreamingSwitchRow {
            objectName: "host-reactions"
            width: 380
            title: "Mute reactions"
            value: settings.reactionsMuted
            changedAction: function(on) { settings.save({ reactionsMuted: on }) }
        }
        Item { width: 1; height: 8 }
        StreamingSwitchRow {
            objectName: "host-soundboard"
            width: 380
            title: "Soundboard"
            value: settings.soundboardOn
            changedAction: function(on) { settings.save({ soundboardOn: on }) }
        }
        Item { width: 1; height: 12 }
        TheaterThemePicker {
            objectName: "host-theme"
            width: 380
            themeId: settings.themeId
            themes: TheaterLooks.themes
            caption: TheaterLooks.caption(settings.themeId)
            changedAction: function(id) { settings.save({ theme: id }) }
        }
        Item { width: 1; height: 8 }
        Text {
            objectName: "host-settings-failure"
            visible: settings.failure !== ""
            width: 380
            text: settings.failure
            textFormat: Text.PlainText
            color: "#FFFF5A5F"
            font.pixelSize: 13
            wrapMode: Text.Wrap
        }
        Item { width: 1; height: 16 }
        PrimaryButton {
            objectName: "host-settings-done"
            anchors.right: parent.right
            label: "Done"
            action: function() { dialog.close() }
        }
    }
}
