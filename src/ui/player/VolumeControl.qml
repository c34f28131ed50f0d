import QtQuick
import QtQuick.Controls
import Ombla

// The mute button with a slider that grows beside it under the pointer.
Item {
    id: root
    property var controls: null
    readonly property bool hovered: hover.hovered
    objectName: "volume-control"
    implicitWidth: button.width + slider.width + (slider.width > 0 ? 6 : 0)
    implicitHeight: button.height
    width: implicitWidth
    height: implicitHeight

    HoverHandler { id: hover }
    IconBtn {
        id: button
        objectName: "volume-button"
        anchors.verticalCenter: parent.verticalCenter
        icon: root.controls ? root.controls.volumeIcon : "volume_up"
        tooltip: root.controls ? root.controls.muteTooltip : "Mute (M)"
        action: function() { if (root.controls) root.controls.toggleMute() }
    }
    Slider {
        id: slider
        objectName: "volume-slider"
        anchors.left: button.right
        anchors.leftMargin: 6
        anchors.verticalCenter: parent.verticalCenter
        from: 0
        to: 100
        width: root.hovered ? 110 : 0
        visible: width > 0
        clip: true
        // The player's keys stay with the player: arrows mean seek.
        focusPolicy: Qt.NoFocus
        value: root.controls ? root.controls.volume : 0
        Behavior on width { NumberAnimation { duration: 180 } }
        onMoved: if (root.controls) root.controls.setVolume(value)
    }
}
