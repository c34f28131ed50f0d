import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// The big ready toggle: a white "Ready" pill until I am, a narrower mint
// "I'm ready" one then. Taps do nothing while a toggle is on its way, and
// the look changes only with the answer.
Item {
    id: root
    property bool ready: false
    property bool busy: false
    property var toggle: null
    readonly property bool active: !busy && typeof toggle === "function"
    readonly property color fill: ready ? "#FF6FF0D2" : "white"

    objectName: "ready-button"
    width: pill.width
    height: 64

    RectangularGlow {
        anchors.fill: pill
        glowRadius: 18
        spread: 0
        cornerRadius: pill.radius + glowRadius
        color: Qt.rgba(root.fill.r, root.fill.g, root.fill.b, 0.35)
    }
    Rectangle {
        id: pill
        objectName: "ready-pill"
        width: root.ready ? 260 : 300
        height: 64
        radius: 32
        color: root.fill
        Behavior on width { NumberAnimation { duration: 350; easing.type: Easing.OutCubic } }
        Behavior on color { ColorAnimation { duration: 350; easing.type: Easing.OutCubic } }

        // The content of each state, swapped in with a fade and a scale.
        Repeater {
            model: [true, false]
            delegate: Row {
                required property bool modelData
                readonly property bool shown: modelData === root.ready
                objectName: shown ? "ready-content" : ""
                anchors.centerIn: parent
                spacing: 8
                opacity: shown ? 1 : 0
                scale: shown ? 1 : 0.8
                visible: opacity > 0
                Behavior on opacity { NumberAnimation { duration: 250 } }
                Behavior on scale { NumberAnimation { duration: 250 } }
                KitIcon {
                    anchors.verticalCenter: parent.verticalCenter
                    name: modelData ? "check" : "play_arrow"
                    size: 30
                    color: modelData ? "white" : "black"
                }
                Text {
                    objectName: "ready-label"
                    anchors.verticalCenter: parent.verticalCenter
                    text: modelData ? "I'm ready" : "Ready"
                    textFormat: Text.PlainText
                    color: modelData ? "white" : "black"
                    font.pixelSize: 22
                    font.weight: Font.ExtraBold
                }
            }
        }
    }
    MouseArea {
        objectName: "ready-tap"
        anchors.fill: pill
        cursorShape: Qt.PointingHandCursor
        onClicked: if (root.active) root.toggle()
    }
}
