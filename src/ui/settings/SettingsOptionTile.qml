import QtQuick
import Ombla

// A settings row: a leading icon, the title with an optional subtitle, an
// optional trailing control, and an optional body below, indented 40.
Item {
    id: tile
    property string icon: ""
    property string title: ""
    property string subtitle: ""
    property Component trailing: null
    property Component body: null

    implicitHeight: column.implicitHeight + 1

    // Inset like the other settings rows, so the icon does not sit on the
    // tile's edge.
    Column {
        id: column
        x: 16
        width: parent.width - 32
        topPadding: 12
        bottomPadding: 16
        spacing: 12
        TileRow {
            width: parent.width
            leading: Component {
                Item {
                    width: 24
                    height: 24
                    KitIcon {
                        anchors.centerIn: parent
                        name: tile.icon
                        size: 24
                        color: "#FFB8AFAA"
                    }
                }
            }
            body: Component {
                Column {
                    spacing: 3
                    Text {
                        width: parent ? parent.width : 0
                        text: tile.title
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 16
                        font.weight: 600
                    }
                    Text {
                        visible: tile.subtitle !== ""
                        width: parent ? parent.width : 0
                        text: tile.subtitle
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: "#FFB8AFAA"
                        font.pixelSize: 13
                        lineHeight: 1.4
                    }
                }
            }
            trailing: tile.trailing
        }
        Loader {
            x: 40
            width: parent.width - 40
            active: tile.body !== null
            sourceComponent: tile.body
        }
    }
    Rectangle {
        anchors.bottom: parent.bottom
        width: parent.width
        height: 1
        color: Theme.cardLine
    }
}
