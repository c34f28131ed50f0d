import QtQuick
import QtQuick.Controls
import Ombla

// The hours in which the upload cap does not apply: "No cap between" and a
// switch; while it is on, a start and an end field and "Save". The fields
// start with the server's window (01:00 to 07:00 without one) and keep
// what was typed while the switch is off, for as long as the row lives.
Column {
    id: row
    // The settings as read.
    property var settings
    // The page's item, for the snack bar.
    property var context: null
    readonly property bool on: settings !== undefined && settings.uncappedStart !== undefined
    spacing: 8

    Component.onCompleted: {
        var f = AdminSettingsViews.windowFields(settings)
        startField.text = f.start
        endField.text = f.end
    }

    AdminSwitchRow {
        width: row.width
        key: "uncapped-window-switch"
        title: "No cap between"
        value: row.on
        changedAction: function(next) {
            AdminSettingsActions.switchWindow(row.context, next, startField.text, endField.text)
        }
    }
    Row {
        objectName: "uncapped-window-times"
        visible: row.on
        spacing: 10
        TextField {
            id: startField
            objectName: "uncapped-window-start"
            width: 80
            horizontalAlignment: TextInput.AlignHCenter
            anchors.verticalCenter: parent.verticalCenter
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: "and"
            color: "#FFB8AFAA"
            font.pixelSize: 15
        }
        TextField {
            id: endField
            objectName: "uncapped-window-end"
            width: 80
            horizontalAlignment: TextInput.AlignHCenter
            anchors.verticalCenter: parent.verticalCenter
        }
        Button {
            objectName: "uncapped-window-save"
            anchors.verticalCenter: parent.verticalCenter
            flat: true
            text: "Save"
            onClicked: AdminSettingsActions.saveWindow(row.context, startField.text, endField.text)
        }
    }
}
