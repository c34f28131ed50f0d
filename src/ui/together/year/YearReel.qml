import QtQuick
import Ombla

// One digit of the year picker: arrows above and below, and a window whose
// digit races while the reel spins. Over the window the wheel and vertical
// drags step the digit too.
Column {
    id: root
    property int position: 0
    property int digit: 0
    property real spin: 0
    readonly property int shown: spin > 0 ? YearRules.racing(digit, spin) : digit
    signal stepped(int delta)
    objectName: "year-reel-" + position
    leftPadding: 5
    rightPadding: 5
    spacing: 4

    component Arrow: Rectangle {
        id: arrow
        property string icon: ""
        property int delta: 1
        width: 64
        height: 30
        radius: 8
        color: arrowMouse.containsMouse ? "#22FFFFFF" : "transparent"
        KitIcon { anchors.centerIn: parent; name: arrow.icon; size: 28; color: "#B3FFFFFF" }
        MouseArea {
            id: arrowMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: root.stepped(arrow.delta)
        }
    }

    Arrow { objectName: "year-up-" + root.position; icon: "expand_less"; delta: 1 }

    Rectangle {
        id: window
        objectName: "year-window-" + root.position
        width: 64
        height: 88
        radius: 12
        clip: true
        border.width: 2
        border.color: "#55F5C518"
        gradient: Gradient {
            GradientStop { position: 0; color: "#FF111111" }
            GradientStop { position: 0.5; color: "#FF2C2C2C" }
            GradientStop { position: 1; color: "#FF111111" }
        }
        // The app's font has tabular figures by default (Qt 6.4 has no
        // switch for font features), so every digit takes the same width.
        Text {
            id: digitText
            objectName: "year-digit-" + root.position + "-" + root.shown
            anchors.centerIn: parent
            text: root.shown
            textFormat: Text.PlainText
            font.pointSize: 54
            font.weight: Font.Black
            color: root.spin > 0 ? Qt.rgba(1, 1, 1, 0.54) : "#F5C518"
            transform: Translate { id: drop }
        }
        ParallelAnimation {
            id: slideIn
            NumberAnimation { target: drop; property: "y"; from: -0.6 * digitText.height; to: 0; duration: 160 }
            NumberAnimation { target: digitText; property: "opacity"; from: 0; to: 1; duration: 160 }
        }
        Connections {
            target: root
            function onShownChanged() { slideIn.restart() }
        }
        MouseArea {
            anchors.fill: parent
            property real lastY: 0
            property real lastDy: 0
            property real pressY: 0
            property bool dragging: false
            onWheel: function(wheel) { root.stepped(YearRules.wheelStep(wheel.angleDelta.y)) }
            onPressed: function(mouse) {
                pressY = lastY = mouse.y
                lastDy = 0
                dragging = false
            }
            onPositionChanged: function(mouse) {
                lastDy = mouse.y - lastY
                lastY = mouse.y
                if (Math.abs(mouse.y - pressY) >= Qt.styleHints.startDragDistance)
                    dragging = true
            }
            onReleased: if (dragging) root.stepped(YearRules.dragStep(lastDy))
        }
    }

    Arrow { objectName: "year-down-" + root.position; icon: "expand_more"; delta: -1 }
}
