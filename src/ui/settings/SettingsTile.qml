import QtQuick
import QtQuick.Controls
import Ombla

// One row of a settings section: an icon, the title over an optional
// subtitle and an optional control at the end. A row with a tap action
// reacts to a click anywhere on it.
Item {
    id: tile
    property string icon: ""
    property color iconColor: "#FFB8AFAA"
    property string title: ""
    property string subtitle: ""
    property Component trailing: null
    property var tapAction: null

    implicitHeight: row.implicitHeight + 24

    MouseArea {
        anchors.fill: parent
        enabled: typeof tile.tapAction === "function"
        cursorShape: enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
        onClicked: tile.tapAction()
    }

    TileRow {
        id: row
        x: 16
        y: 12
        width: tile.width - 32
        leading: Component {
            KitIcon { name: tile.icon; size: 22; color: tile.iconColor }
        }
        body: Component {
            Column {
                spacing: 3
                Label {
                    width: parent.width
                    text: tile.title
                    textFormat: Text.PlainText
                    color: "#FFF4EEEB"
                    font.pixelSize: 15
                    wrapMode: Text.Wrap
                }
                Label {
                    width: parent.width
                    visible: tile.subtitle.length > 0
                    text: tile.subtitle
                    textFormat: Text.PlainText
                    color: "#FF9C928D"
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
            }
        }
        trailing: tile.trailing
    }
}
