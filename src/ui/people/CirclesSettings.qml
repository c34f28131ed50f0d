import QtQuick
import Ombla

// The settings row of circles: their chips (or what circles are for) and
// "Manage…", which opens the circle manager.
Item {
    id: row
    // The page whose snack host the manager reports on.
    property var page: null

    EntryWatch { id: circlesWatch; entry: "circlesProvider" }
    readonly property var list: CircleLook.circles(circlesWatch.value)

    implicitHeight: Math.max(left.implicitHeight, manage.implicitHeight) + 24

    Item {
        id: left
        anchors.left: parent.left
        anchors.leftMargin: 16
        anchors.right: manage.left
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        implicitHeight: row.list.length === 0 ? empty.implicitHeight : chips.implicitHeight
        Text {
            id: empty
            visible: row.list.length === 0
            width: parent.width
            text: "Groups of people you watch with, like \"Family\"."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFB8AFAA"
            font.pixelSize: 14
        }
        CircleChips {
            id: chips
            visible: row.list.length > 0
            width: parent.width
            circles: row.list
        }
    }
    SecondaryButton {
        id: manage
        objectName: "circles-manage"
        anchors.right: parent.right
        anchors.rightMargin: 16
        anchors.verticalCenter: parent.verticalCenter
        compact: true
        label: "Manage…"
        action: function() { manager.open() }
    }
    CirclesManager { id: manager; page: row.page }
}
