import QtQuick
import QtQuick.Controls
import Ombla

// Picks people among the user's connections who are not excluded. Done
// answers the picked ids in the order they were picked (possibly none);
// Cancel, Escape or a press outside answer nothing.
Dialog {
    id: dialog
    objectName: "trip-pick-people"
    property var exclude: []
    property var picked: []
    property bool _done: false
    // The ids, or undefined when cancelled.
    signal answered(var ids)

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    onClosed: {
        answered(_done ? picked : undefined)
        destroy()
    }

    EntryWatch { id: connections; entry: "connectionsProvider" }
    readonly property var candidates: connections.hasValue && !connections.error
        ? connections.value.filter(function(c) { return dialog.exclude.indexOf(c.user.id) < 0 }) : []

    Item {
        implicitWidth: 380
        implicitHeight: 360
        BusyIndicator {
            anchors.centerIn: parent
            visible: connections.loading && !connections.hasValue
            running: visible
        }
        Label {
            objectName: "pick-people-error"
            anchors.fill: parent
            visible: connections.error !== ""
            wrapMode: Text.Wrap
            textFormat: Text.PlainText
            text: visible ? AdminKit.errorText(connections) : ""
            color: "#FFB8AFAA"
        }
        Label {
            objectName: "pick-people-none"
            anchors.fill: parent
            visible: connections.hasValue && connections.error === "" && dialog.candidates.length === 0
            wrapMode: Text.Wrap
            text: "Everyone you are connected with is already here. Trips are for your people."
            color: "#FFB8AFAA"
        }
        ListView {
            anchors.fill: parent
            clip: true
            visible: dialog.candidates.length > 0
            model: dialog.candidates
            delegate: CheckDelegate {
                required property var modelData
                objectName: "person-" + modelData.user.id
                width: ListView.view.width
                checked: dialog.picked.indexOf(modelData.user.id) >= 0
                contentItem: Row {
                    spacing: 10
                    UserAvatar {
                        size: 30
                        name: AdminKit.userName(modelData.user)
                        avatar: modelData.user.avatar !== undefined ? modelData.user.avatar : ""
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Label { text: AdminKit.userName(modelData.user); textFormat: Text.PlainText; anchors.verticalCenter: parent.verticalCenter }
                }
                onToggled: dialog.picked = TripScreens.pickToggled(dialog.picked, modelData.user.id, checked)
            }
        }
    }
    footer: Row {
        padding: 12
        spacing: 8
        layoutDirection: Qt.RightToLeft
        Button { objectName: "pick-people-done"; text: "Done"; highlighted: true; onClicked: { dialog._done = true; dialog.close() } }
        Button { objectName: "pick-people-cancel"; text: "Cancel"; flat: true; onClicked: dialog.close() }
    }
}
