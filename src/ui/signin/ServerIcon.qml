import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// The round server badge: the server's icon (or the product mark) inside a
// warm gradient ring. While pulsing the ring's glow breathes; when pulsing
// stops it eases back to its resting glow.
Item {
    id: icon
    property var iconText: undefined
    property real size: 56
    property bool pulsing: false

    readonly property bool hasIcon: iconText !== undefined && iconText !== null && iconText !== ""
    // The pulse value v, 0 at rest.
    property real pulse: 0
    readonly property bool animating: breathe.running || settle.running

    width: size
    height: size

    SequentialAnimation {
        id: breathe
        loops: Animation.Infinite
        NumberAnimation { target: icon; property: "pulse"; to: 1; duration: 1400; easing.type: Easing.InOutSine }
        NumberAnimation { target: icon; property: "pulse"; to: 0; duration: 1400; easing.type: Easing.InOutSine }
    }
    NumberAnimation {
        id: settle
        target: icon
        property: "pulse"
        to: 0
        duration: 300
        easing.type: Easing.OutCubic
    }
    function _follow() {
        if (pulsing && !breathe.running) {
            settle.stop()
            breathe.start()
        } else if (!pulsing && breathe.running) {
            breathe.stop()
            settle.start()
        }
    }
    onPulsingChanged: _follow()
    Component.onCompleted: _follow()

    RectangularGlow {
        anchors.fill: ring
        glowRadius: SignInLook.iconGlowBlur(icon.pulse) / 2
        cornerRadius: ring.radius + glowRadius
        color: "#FFFFB53D"
        opacity: SignInLook.iconGlowOpacity(icon.pulse)
    }
    Rectangle {
        id: ring
        anchors.fill: parent
        radius: width / 2
        layer.enabled: true
        layer.effect: OpacityMask {
            maskSource: Rectangle { width: ring.width; height: ring.height; radius: ring.radius }
        }
        LinearGradient {
            anchors.fill: parent
            start: Qt.point(0, 0)
            end: Qt.point(width, 0)
            gradient: Gradient {
                GradientStop { position: 0; color: "#FFFFB53D" }
                GradientStop { position: 0.55; color: "#FFFF5A36" }
                GradientStop { position: 1; color: "#FFFF4F9A" }
            }
        }
    }
    Rectangle {
        anchors.fill: parent
        anchors.margins: 2
        radius: width / 2
        color: Theme.slot(2)
    }
    Text {
        anchors.centerIn: parent
        text: icon.hasIcon ? String(icon.iconText) : ""
        textFormat: Text.PlainText
        font.pixelSize: 0.44 * icon.size
        lineHeight: 1
        opacity: icon.hasIcon ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 250 } }
    }
    OmblaMark {
        anchors.centerIn: parent
        markHeight: 0.34 * icon.size
        opacity: icon.hasIcon ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: 250 } }
    }
}
