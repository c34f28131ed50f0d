import QtQuick
import Ombla

// The end cards' Skip / Next / Finish pill with the seconds left, and a line
// along its bottom edge that shrinks as the step's time runs out.
Rectangle {
    id: root
    property string label: ""
    property int secondsLeft: 0
    property real progress: 0
    property bool filled: false
    readonly property string text: label + " · " + secondsLeft
    signal tapped()

    width: 168
    height: 50
    radius: 25
    clip: true
    color: filled ? "white" : "transparent"
    border.width: 1.5
    border.color: filled ? "white" : "#8AFFFFFF"
    Behavior on color { ColorAnimation { duration: 220 } }
    Behavior on border.color { ColorAnimation { duration: 220 } }

    // The app's font has tabular figures by default (Qt 6.4 has no switch
    // for font features), so the seconds do not shift the label.
    Text {
        objectName: "end-next-text"
        anchors.centerIn: parent
        text: root.text
        textFormat: Text.PlainText
        color: root.filled ? "black" : "white"
        font.pixelSize: 16
        font.bold: true
        Behavior on color { ColorAnimation { duration: 220 } }
    }
    Rectangle {
        objectName: "end-next-progress"
        anchors.left: parent.left
        anchors.bottom: parent.bottom
        height: 3
        width: parent.width * Math.max(0, Math.min(1, root.progress))
        color: {
            Theme.data
            const c = root.filled ? Theme.slot(8) : Theme.accent
            return root.filled ? c : Qt.rgba(c.r, c.g, c.b, 0.8)
        }
    }
    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: root.tapped()
    }
}
