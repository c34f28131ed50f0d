import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Ombla

// The primary button of a sign-in card: a warm diagonal gradient that
// brightens under the pointer and turns into a spinner while busy. A busy
// button ignores presses.
AbstractButton {
    id: button
    property string label: ""
    property var pressAction: null
    property bool busy: false

    readonly property var look: SignInLook.buttonLook(busy, hovered)

    text: label
    // A busy button takes no presses and reads as disabled to assistive
    // technology; its look stays the resting one.
    enabled: !busy
    implicitHeight: 52
    implicitWidth: 200
    hoverEnabled: true
    focusPolicy: Qt.StrongFocus
    Accessible.role: Accessible.Button
    Accessible.name: label
    HoverHandler { cursorShape: button.busy ? Qt.ArrowCursor : Qt.PointingHandCursor }

    background: Item {
        RectangularGlow {
            anchors.fill: fill
            anchors.topMargin: 3
            anchors.bottomMargin: -3
            glowRadius: button.look.shadowBlur / 2
            cornerRadius: fill.radius + glowRadius
            color: "#FFFFB53D"
            opacity: button.look.shadowOpacity
            Behavior on opacity { NumberAnimation { duration: 180 } }
            Behavior on glowRadius { NumberAnimation { duration: 180 } }
        }
        Rectangle {
            id: fill
            anchors.fill: parent
            radius: 14
            layer.enabled: true
            layer.effect: OpacityMask {
                maskSource: Rectangle { width: fill.width; height: fill.height; radius: fill.radius }
            }
            LinearGradient {
                anchors.fill: parent
                start: Qt.point(0, 0)
                end: Qt.point(width, height)
                gradient: Gradient {
                    GradientStop {
                        position: button.look.stops[0].position
                        color: button.look.stops[0].color
                        Behavior on color { ColorAnimation { duration: 180 } }
                    }
                    GradientStop {
                        position: button.look.stops[1].position
                        color: button.look.stops[1].color
                        Behavior on color { ColorAnimation { duration: 180 } }
                    }
                    GradientStop {
                        position: button.look.stops[2].position
                        color: button.look.stops[2].color
                        Behavior on color { ColorAnimation { duration: 180 } }
                    }
                }
            }
            Rectangle {
                anchors.fill: parent
                color: "black"
                opacity: button.look.veilOpacity
                Behavior on opacity { NumberAnimation { duration: 180 } }
            }
        }
    }

    contentItem: Item {
        Text {
            anchors.centerIn: parent
            text: button.label
            textFormat: Text.PlainText
            color: "#FF0B0809"
            font.pixelSize: 16
            font.weight: 800
            font.letterSpacing: 0.2
            opacity: button.busy ? 0 : 1
            Behavior on opacity { NumberAnimation { duration: 180 } }
        }
        BusyIndicator {
            objectName: "spinner"
            anchors.centerIn: parent
            width: 22
            height: 22
            running: button.busy
            opacity: button.busy ? 1 : 0
            Behavior on opacity { NumberAnimation { duration: 180 } }
            contentItem: Item {
                implicitWidth: 22
                implicitHeight: 22
                RotationAnimator on rotation {
                    running: button.busy
                    from: 0
                    to: 360
                    duration: 900
                    loops: Animation.Infinite
                }
                Canvas {
                    anchors.fill: parent
                    onPaint: {
                        var ctx = getContext("2d")
                        ctx.reset()
                        ctx.lineWidth = 2.5
                        ctx.lineCap = "round"
                        ctx.strokeStyle = "#FF0B0809"
                        ctx.beginPath()
                        ctx.arc(width / 2, height / 2, width / 2 - 1.5, 0, Math.PI * 1.5)
                        ctx.stroke()
                    }
                }
            }
        }
    }

    onClicked: {
        if (!busy && typeof pressAction === "function")
            pressAction()
    }
    Keys.onReturnPressed: clicked()
    Keys.onEnterPressed: clicked()
}
