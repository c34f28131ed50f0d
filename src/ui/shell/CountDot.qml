import QtQuick
import Ombla

// A small accent stadium, with the number when there is one.
Rectangle {
    property var count: undefined
    readonly property bool hasCount: count !== undefined && count !== null
    height: hasCount ? 16 : 10
    width: hasCount ? Math.max(16, label.implicitWidth + 8) : 10
    radius: height / 2
    color: Theme.accent
    Text {
        id: label
        anchors.centerIn: parent
        visible: parent.hasCount
        text: parent.hasCount ? String(parent.count) : ""
        font.pixelSize: 11
        font.weight: Font.ExtraBold
        color: "#FF0B0809"
    }
}
