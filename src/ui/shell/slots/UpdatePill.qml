import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Ombla

// "Update ready" in the top bar while an update waits for a restart;
// pressing it opens what's new with the restart offer.
Item {
    id: pill
    objectName: "update-pill"
    readonly property alias model: model
    // Asked of the platform when the pill is made; tests set it.
    property bool reduceMotion: SignInLook.reduceMotion()
    readonly property bool shown: model.pillShown
    readonly property bool shimmering: shown && !reduceMotion
    // The sweep's place, 0 to 1; at rest nothing moves and nothing is drawn.
    property real sweep: 0
    readonly property bool hovered: mouse.containsMouse

    implicitWidth: shown ? capsule.width : 0
    implicitHeight: shown ? capsule.height : 0
    width: implicitWidth
    height: implicitHeight
    visible: shown || showing.running

    UpdateNoticeState { id: model }

    Item {
        id: capsule
        width: row.implicitWidth + 24
        height: 30
        anchors.verticalCenter: parent.verticalCenter
        scale: pill.shown ? 1 : 0.6
        opacity: pill.shown ? 1 : 0
        Behavior on scale { NumberAnimation { id: showing; duration: 320; easing.type: Easing.OutBack } }
        Behavior on opacity { NumberAnimation { duration: 320; easing.type: Easing.OutCubic } }

        Rectangle {
            id: face
            anchors.fill: parent
            radius: height / 2
            color: pill.hovered ? "#336FF0D2" : "#226FF0D2"
            border.width: 1
            border.color: "#806FF0D2"
            Behavior on color { ColorAnimation { duration: 160 } }
        }
        LinearGradient {
            id: highlight
            objectName: "update-pill-shimmer"
            anchors.fill: parent
            source: face
            visible: pill.shimmering && sweeping.running
            readonly property real ease: pill.sweep < 0.5 ? 2 * pill.sweep * pill.sweep
                                                           : 1 - Math.pow(-2 * pill.sweep + 2, 2) / 2
            readonly property real x0: 3.2 * ease - 1.6
            start: Qt.point((x0 - 0.6 + 1) / 2 * width, (-0.4 + 1) / 2 * height)
            end: Qt.point((x0 + 0.6 + 1) / 2 * width, (0.4 + 1) / 2 * height)
            gradient: Gradient {
                GradientStop { position: 0; color: "#00FFFFFF" }
                GradientStop { position: 0.5; color: "#38FFFFFF" }
                GradientStop { position: 1; color: "#00FFFFFF" }
            }
        }
        Row {
            id: row
            anchors.centerIn: parent
            spacing: 6
            UpdateArrowIcon {
                size: 17
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "update-pill-label"
                text: model.pillLabel
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 13
                font.weight: 700
                anchors.verticalCenter: parent.verticalCenter
            }
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            enabled: pill.shown
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: UpdateActions.showWhatsNew(model.release, true)
        }
        ToolTip.visible: pill.hovered
        ToolTip.text: model.pillTooltip
        ToolTip.delay: 400
    }

    // One sweep over the first 1280 ms of each 3200 ms, then a rest in which
    // no animation runs, so the window draws no frames for the pill.
    NumberAnimation {
        id: sweeping
        target: pill
        property: "sweep"
        from: 0
        to: 1
        duration: 1280
        onFinished: if (pill.shimmering) rest.restart()
    }
    Timer {
        id: rest
        objectName: "update-pill-rest"
        interval: 1920
        onTriggered: if (pill.shimmering) sweeping.restart()
    }
    onShimmeringChanged: {
        if (shimmering) {
            sweeping.restart()
        } else {
            sweeping.stop()
            rest.stop()
            sweep = 0
        }
    }
    Component.onCompleted: if (shimmering) sweeping.start()
}
