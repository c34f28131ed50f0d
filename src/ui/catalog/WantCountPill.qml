import QtQuick
import Ombla

// "2 of 4 want this" on a tile wanted by some of a larger group.
Rectangle {
    id: pill
    property var entry: null
    objectName: entry ? "want-count-" + entry.title.id : ""
    width: label.implicitWidth + 16
    height: label.implicitHeight + 8
    radius: height / 2
    color: "#E6140F12"
    border.color: "#66FFFFFF"
    border.width: 1
    Text {
        id: label
        anchors.centerIn: parent
        text: pill.entry ? ListRules.wantCount(pill.entry) : ""
        textFormat: Text.PlainText
        color: "white"
        // Pixel sizes are whole numbers; 11.5 px at the logical 96 dpi.
        font.pointSize: 11.5 * 0.75
        font.weight: Font.Bold
    }
}
