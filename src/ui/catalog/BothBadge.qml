import QtQuick
import QtQuick.Controls
import Ombla

// The group's hearts (or popcorn) on a dark pill with a pink glow: a title
// everybody in the group wants.
Rectangle {
    id: badge
    objectName: "both-badge"
    property bool compact: false
    property string tooltip: ""
    readonly property string shownTooltip: tooltip !== "" ? tooltip : "You both want to watch this"

    EntryWatch { id: words; entry: "groupWordsProvider" }

    implicitWidth: label.implicitWidth + (compact ? 10 : 16)
    implicitHeight: label.implicitHeight + (compact ? 4 : 8)
    width: implicitWidth
    height: implicitHeight
    radius: height / 2
    color: "#E6140F12"
    border.color: "#FFFFB3D1"
    border.width: 1

    Rectangle {
        anchors.fill: parent
        anchors.margins: -3
        z: -1
        radius: height / 2
        color: "transparent"
        border.color: "#55FF5FA2"
        border.width: 3
    }
    Text {
        id: label
        anchors.centerIn: parent
        text: words.hasValue ? words.value.hearts : ""
        font.pixelSize: badge.compact ? 11 : 13
        font.letterSpacing: badge.compact ? -1 : 0
    }
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered
    ToolTip.text: shownTooltip
}
