import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Ombla

// The celebration of a newly unlocked badge over the whole window: the
// backdrop darkens, the medal spins in, the texts fade in, a shine crosses
// the medal and confetti bursts from it, all on one 2.2 s timeline. It
// catches every click and stays until the user taps anywhere.
Item {
    id: unlock
    // A CoupleBadge.
    property var badge
    signal done()

    // The timeline, 0 to 1; running starts it when the view is made.
    property real t: 0
    property bool running: true
    objectName: "badge-unlock"

    NumberAnimation on t {
        id: timeline
        running: unlock.running
        from: 0
        to: 1
        duration: 2200
    }

    function outCubic(x) { return 1 - Math.pow(1 - x, 3) }
    function outBack(x) {
        var c1 = 1.70158, c3 = c1 + 1
        return 1 + c3 * Math.pow(x - 1, 3) + c1 * Math.pow(x - 1, 2)
    }
    function inOut(x) { return x < 0.5 ? 4 * x * x * x : 1 - Math.pow(-2 * x + 2, 3) / 2 }
    function seg(a, b) { return Math.max(0, Math.min(1, (t - a) / (b - a))) }

    readonly property real dark: outCubic(seg(0, 0.15))
    readonly property real m: outBack(seg(0.05, 0.5))
    readonly property real texts: outCubic(seg(0.5, 0.75))
    readonly property real shine: inOut(seg(0.45, 0.75))
    readonly property real burst: outCubic(seg(0.4, 1))
    readonly property var bits: BadgeLook.confetti(badge ? badge.id : "", Theme.accent)

    Rectangle {
        anchors.fill: parent
        color: "black"
        opacity: 0.72 * unlock.dark
    }
    MouseArea {
        objectName: "badge-unlock-backdrop"
        anchors.fill: parent
        hoverEnabled: true
        acceptedButtons: Qt.AllButtons
        onClicked: unlock.done()
        onWheel: function(wheel) { wheel.accepted = true }
    }

    Item {
        id: confetti
        anchors.centerIn: medal
        width: 1
        height: 1
        visible: unlock.burst > 0 && unlock.burst < 1
        Repeater {
            model: confetti.visible ? unlock.bits : []
            Rectangle {
                required property var modelData
                width: 8
                height: 4
                color: modelData.colour
                opacity: 1 - unlock.burst
                x: Math.cos(modelData.angle) * 260 * modelData.speed * unlock.burst - 4
                y: Math.sin(modelData.angle) * 260 * modelData.speed * unlock.burst
                   + 160 * unlock.burst * unlock.burst - 2
            }
        }
    }

    Column {
        id: column
        anchors.centerIn: parent
        spacing: 0
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            text: "NEW BADGE"
            color: "#FFF5C518"
            font.pixelSize: 14
            font.weight: 800
            font.letterSpacing: 4
            opacity: unlock.texts
        }
        Item { width: 1; height: 16 }
        Item {
            id: medalBox
            anchors.horizontalCenter: parent.horizontalCenter
            width: 180
            height: 180
        }
        Item { width: 1; height: 22 }
        Text {
            objectName: "badge-unlock-name"
            anchors.horizontalCenter: parent.horizontalCenter
            text: unlock.badge ? unlock.badge.name : ""
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 30
            font.weight: 900
            opacity: unlock.texts
        }
        Item { width: 1; height: 6 }
        Text {
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(implicitWidth, unlock.width - 64)
            text: unlock.badge ? unlock.badge.description : ""
            textFormat: Text.PlainText
            color: "#FFE5E5E5"
            font.pixelSize: 16
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            opacity: unlock.texts
        }
        Item { width: 1; height: 18 }
        Button {
            objectName: "badge-unlock-yay"
            anchors.horizontalCenter: parent.horizontalCenter
            flat: true
            font.capitalization: Font.MixedCase
            text: "Yay! ❤️"
            font.pixelSize: 16
            opacity: unlock.texts
            onClicked: unlock.done()
        }
    }

    // The medal, placed over its box in the column so that its glow and
    // turn are free of the column's layout.
    Item {
        id: medal
        x: column.x + medalBox.x
        y: column.y + medalBox.y
        width: 180
        height: 180
        scale: 0.2 + 0.8 * unlock.m
        transform: Matrix4x4 {
            matrix: BadgeLook.turnY((1 - unlock.m) * 3 * Math.PI, 90, 90, 0.001)
        }

        RectangularGlow {
            anchors.fill: disc
            glowRadius: 30
            spread: 0.1
            cornerRadius: 90 + glowRadius
            color: "#FFF5C518"
            opacity: 0.6 * unlock.m
        }
        Item {
            id: disc
            anchors.fill: parent
            Rectangle { id: discMask; anchors.fill: parent; radius: 90; visible: false }
            RadialGradient {
                anchors.fill: parent
                source: discMask
                horizontalRadius: 90
                verticalRadius: 90
                gradient: Gradient {
                    GradientStop { position: 0; color: "#FFFFE08A" }
                    GradientStop { position: 1; color: "#FFB8860B" }
                }
            }
            Text {
                anchors.centerIn: parent
                text: unlock.badge ? unlock.badge.emoji : ""
                textFormat: Text.PlainText
                font.pixelSize: 84
            }
        }
        // The shine: a diagonal band crossing the medal, cut to its circle.
        Item {
            id: shineBand
            anchors.fill: parent
            visible: unlock.shine > 0 && unlock.shine < 1
            layer.enabled: visible
            layer.effect: OpacityMask {
                maskSource: Rectangle { width: 180; height: 180; radius: 90 }
            }
            LinearGradient {
                anchors.fill: parent
                // Alignments (4s − 2, −1) to (4s − 1, 1) over the 180 px box.
                start: Qt.point((4 * unlock.shine - 2 + 1) * 90, 0)
                end: Qt.point((4 * unlock.shine - 1 + 1) * 90, 180)
                gradient: Gradient {
                    GradientStop { position: 0; color: "#00FFFFFF" }
                    GradientStop { position: 0.5; color: "#AAFFFFFF" }
                    GradientStop { position: 1; color: "#00FFFFFF" }
                }
            }
        }
    }
}
