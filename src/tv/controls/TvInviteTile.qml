import QtQuick
import Ombla

// One waiting invitation: what it is for the active profile, or whose it is
// and that accepting switches to them.
TvFocusable {
    id: tile
    property var entry: ({})
    radius: 12
    focusScale: 1.03
    revealAt: 0.35
    label: entry.title || ""
    height: lines.implicitHeight + 48

    Rectangle { anchors.fill: parent; radius: 12; color: Theme.slot(3) }
    KitIcon {
        x: 28
        anchors.verticalCenter: parent.verticalCenter
        name: tile.entry.isDate ? "event_available" : "people"
        size: 56
        color: "#FFB53D"
    }
    Column {
        id: lines
        x: 112
        width: parent.width - x - 28
        anchors.verticalCenter: parent.verticalCenter
        spacing: 6
        Text {
            width: parent.width
            text: tile.entry.title || ""
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 30
            font.weight: Font.Bold
            wrapMode: Text.Wrap
            maximumLineCount: 2
            elide: Text.ElideRight
        }
        Text {
            width: parent.width
            text: tile.entry.line || ""
            textFormat: Text.PlainText
            color: "#B8AFAA"
            font.pixelSize: 26
            elide: Text.ElideRight
        }
    }
}
