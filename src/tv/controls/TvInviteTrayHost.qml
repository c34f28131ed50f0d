import QtQuick
import Ombla

// The tray behind the TV bar's bell: every waiting invitation of every
// profile on this TV. Selecting one closes the tray, then accepts it.
Item {
    id: host
    anchors.fill: parent
    visible: invites.trayOpen
    z: 900

    TvInvitesView { id: invites }
    property Item returnTo: null

    onVisibleChanged: {
        if (visible) {
            returnTo = Window.activeFocusItem
            Qt.callLater(focusFirst)
        } else if (returnTo) {
            var back = returnTo
            returnTo = null
            back.forceActiveFocus()
        }
    }
    function focusFirst() {
        var first = list.itemAt(0)
        if (first)
            first.forceActiveFocus()
        else
            panel.forceActiveFocus()
    }

    Rectangle {
        anchors.fill: parent
        color: "#AA000000"
        MouseArea { anchors.fill: parent; onClicked: invites.closeTray() }
    }

    Rectangle {
        id: panel
        objectName: "tv-invite-tray"
        property bool tvScope: true
        anchors.right: parent.right
        anchors.rightMargin: 96
        y: 140
        width: 820
        height: Math.min(820, body.implicitHeight + 80)
        radius: 24
        color: Theme.slot(1)
        focus: host.visible
        MouseArea { anchors.fill: parent }
        Keys.onPressed: function(event) {
            if (event.key === Qt.Key_Escape || event.key === Qt.Key_Backspace) {
                invites.closeTray()
                event.accepted = true
            }
        }

        Column {
            id: body
            x: 40
            y: 40
            width: parent.width - 80
            spacing: 24
            Text {
                text: "Invites"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 40
                font.weight: Font.Bold
            }
            Text {
                visible: invites.entries.length === 0
                text: "Nothing waiting."
                textFormat: Text.PlainText
                color: "#B8AFAA"
                font.pixelSize: 28
            }
            Flickable {
                width: parent.width
                height: Math.min(contentHeight, 820 - 80 - 88)
                contentHeight: tiles.implicitHeight + 16
                clip: true
                Column {
                    id: tiles
                    x: 8
                    y: 8
                    width: parent.width - 16
                    spacing: 16
                    Repeater {
                        id: list
                        model: invites.entries
                        TvInviteTile {
                            required property var modelData
                            objectName: "tv-invite-" + modelData.key
                            width: tiles.width
                            entry: modelData
                            onSelected: invites.accept(modelData.key)
                        }
                    }
                }
            }
        }
    }
}
