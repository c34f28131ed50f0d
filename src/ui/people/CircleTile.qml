import QtQuick
import QtQuick.Controls
import Ombla

// One circle in the manager: its colour bar, label, line, first faces and
// the menu the user's role allows (none for the default circle).
Item {
    id: tile
    property var circle: null
    property CirclesController controller: null
    // run(value, circle): the manager carries the entry out.
    property var menuHandler: null
    readonly property var entries: controller ? controller.tileMenu(circle) : []

    objectName: "circle-" + circle.id
    implicitHeight: 60

    Rectangle {
        id: bar
        anchors.verticalCenter: parent.verticalCenter
        width: 10
        height: 36
        radius: 4
        color: CircleLook.color(tile.circle.color)
    }
    Column {
        anchors.left: bar.right
        anchors.leftMargin: 12
        anchors.right: faces.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        Text {
            width: parent.width
            text: tile.circle.label
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 15
            font.weight: Font.Bold
        }
        Text {
            objectName: "circle-line-" + tile.circle.id
            text: tile.controller ? tile.controller.tileLine(tile.circle) : ""
            textFormat: Text.PlainText
            color: "#FFB8AFAA"
            font.pixelSize: 13
        }
    }
    RefAvatarStack {
        id: faces
        anchors.right: more.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        size: 24
        people: {
            var out = []
            for (var i = 0; i < Math.min(5, tile.circle.members.length); ++i)
                out.push(tile.circle.members[i].user)
            return out
        }
    }
    Item {
        id: more
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        width: 32
        height: 32
        KitIconButton {
            objectName: "circle-menu-" + tile.circle.id
            visible: tile.entries.length > 0
            icon: "more_horiz"
            tooltip: "More"
            action: function() { menu.popup() }
        }
        Menu {
            id: menu
            Repeater {
                model: tile.entries
                MenuItem {
                    required property var modelData
                    objectName: "circle-" + modelData.value
                    text: modelData.text
                    onTriggered: if (typeof tile.menuHandler === "function") tile.menuHandler(modelData.value, tile.circle)
                }
            }
        }
    }
}
