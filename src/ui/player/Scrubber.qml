import QtQuick
import Ombla

// The seek bar: the played part follows the position, or the thumb while
// it is dragged; a tap seeks at once and a drag seeks once, at its end.
Item {
    id: root
    property real position: 0
    property real duration: 0
    property var seekAction: null

    property var hoverX: null
    property var dragFraction: null
    readonly property bool activeLook: hoverX !== null || dragFraction !== null
    readonly property real fraction: dragFraction !== null
                                     ? dragFraction
                                     : PlayerRules.playedFraction(position, duration)
    readonly property real thickness: activeLook ? 7 : 4
    objectName: "scrubber"
    height: 28

    function _seek(ms) {
        if (typeof root.seekAction === "function")
            root.seekAction(ms)
    }
    function _fractionAt(x) {
        return width > 0 ? Math.max(0, Math.min(1, x / width)) : 0
    }

    Rectangle {
        objectName: "scrubber-track"
        width: parent.width
        height: root.thickness
        anchors.verticalCenter: parent.verticalCenter
        radius: height / 2
        color: "#4DFFFFFF"
        Behavior on height { NumberAnimation { duration: 120 } }
    }
    Rectangle {
        objectName: "scrubber-hover"
        visible: root.hoverX !== null
        width: root.hoverX !== null ? Math.max(0, Math.min(root.width, root.hoverX)) : 0
        height: root.thickness
        anchors.verticalCenter: parent.verticalCenter
        radius: height / 2
        color: "#80FFFFFF"
    }
    Rectangle {
        objectName: "scrubber-played"
        width: root.fraction * root.width
        height: root.thickness
        anchors.verticalCenter: parent.verticalCenter
        radius: height / 2
        color: Theme.accent
    }
    Rectangle {
        objectName: "scrubber-thumb"
        width: 18
        height: 18
        radius: 9
        x: root.fraction * root.width - width / 2
        anchors.verticalCenter: parent.verticalCenter
        color: Theme.accent
        scale: root.activeLook ? 1 : 0.8
        Behavior on scale { NumberAnimation { duration: 120 } }
    }
    Rectangle {
        objectName: "scrubber-bubble"
        readonly property string label: root.hoverX !== null
                                        ? PlayerRules.hoverText(root.hoverX, root.width, root.duration)
                                        : ""
        visible: label !== ""
        width: 60
        height: 22
        radius: 4
        color: "#E6000000"
        y: -30
        x: Math.max(0, Math.min(root.width - width, (root.hoverX || 0) - width / 2))
        Text {
            anchors.centerIn: parent
            text: parent.label
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 12
        }
    }

    MouseArea {
        id: mouse
        objectName: "scrubber-mouse"
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        preventStealing: true
        property real pressX: 0
        property bool dragging: false
        onPositionChanged: function(m) {
            root.hoverX = m.x
            if (!pressed)
                return
            if (!dragging && Math.abs(m.x - pressX) >= 4)
                dragging = true
            if (dragging)
                root.dragFraction = root._fractionAt(m.x)
        }
        onExited: root.hoverX = null
        onPressed: function(m) {
            pressX = m.x
            dragging = false
        }
        // A press that turns into a drag is the drag's alone: one seek for
        // a click, one for a whole drag.
        onReleased: function(m) {
            if (dragging) {
                var f = root.dragFraction
                root.dragFraction = null
                dragging = false
                root._seek(Math.round(f * root.duration))
            } else {
                root._seek(PlayerRules.seekTarget(pressX, root.width, root.duration))
            }
        }
        onCanceled: { root.dragFraction = null; dragging = false }
    }
}
