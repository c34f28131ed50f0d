import QtQuick
import QtQuick.Controls
import Ombla

// One badge: its ring (gold and full once earned, grey at its progress
// before), its emoji, its name and the earned date or the progress.
Column {
    id: tile
    // A CoupleBadge.
    property var badge
    property real size: 84

    readonly property bool earned: badge !== undefined && badge.earned
    width: 140
    spacing: 6

    BadgeProgressRing {
        anchors.horizontalCenter: parent.horizontalCenter
        size: tile.size
        stroke: 5
        value: tile.badge !== undefined ? tile.badge.fraction : 0
        colour: tile.earned ? "#FFF5C518" : "#FF8A8A8A"
        Text {
            text: tile.badge !== undefined ? tile.badge.emoji : ""
            textFormat: Text.PlainText
            // 35.28 px asked for; pixel sizes are whole, so the glyph is
            // scaled the rest of the way.
            font.pixelSize: 35
            scale: 35.28 / 35
            opacity: tile.earned ? 1 : 0.45
        }
    }
    Text {
        objectName: tile.badge !== undefined ? "badge-" + tile.badge.id : ""
        width: parent.width
        text: tile.badge !== undefined ? tile.badge.name : ""
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        wrapMode: Text.Wrap
        maximumLineCount: 2
        elide: Text.ElideRight
        font.pixelSize: 14
        font.weight: 700
        color: tile.earned ? "white" : "#FFB8AFAA"
    }
    Text {
        objectName: "badge-line"
        width: parent.width
        text: BadgeLook.tileLine(tile.badge)
        textFormat: Text.PlainText
        horizontalAlignment: Text.AlignHCenter
        font.pixelSize: 12
        color: "#FFB8AFAA"
    }
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered && tile.badge !== undefined && tile.badge.description !== ""
    ToolTip.text: tile.badge !== undefined ? tile.badge.description : ""
}
