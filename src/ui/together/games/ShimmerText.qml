import QtQuick
import Qt5Compat.GraphicalEffects

// A line in large bold type with a bright band sweeping across it every
// 1600 ms for as long as it is shown.
Item {
    id: root
    property string text: ""
    property real sweep: 0
    objectName: "waiting-shimmer"
    implicitWidth: label.implicitWidth
    implicitHeight: label.implicitHeight

    Text {
        id: label
        text: root.text
        textFormat: Text.PlainText
        color: "white"
        font.pixelSize: 26
        font.bold: true
        visible: false
    }
    LinearGradient {
        id: band
        anchors.fill: label
        visible: false
        start: Qt.point(label.width * (2 * root.sweep - 1), 0)
        end: Qt.point(label.width * (2 * root.sweep - 1) + label.width, 0)
        gradient: Gradient {
            GradientStop { position: 0.35; color: "#61FFFFFF" }
            GradientStop { position: 0.5; color: "#FFFFFFFF" }
            GradientStop { position: 0.65; color: "#61FFFFFF" }
        }
    }
    OpacityMask {
        anchors.fill: label
        source: band
        maskSource: label
    }
    NumberAnimation on sweep { from: 0; to: 1; duration: 1600; loops: Animation.Infinite }
}
