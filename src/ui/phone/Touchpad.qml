import QtQuick
import QtQuick.Controls
import Ombla

// The phone remote's touchpad: swipes step the TV's focus, a tap is OK.
// The icon in the middle shows the last direction sent.
Rectangle {
    id: pad
    signal move(string direction)

    readonly property string iconName: ({
        "": "touch_app", "up": "arrow_upward", "down": "arrow_downward",
        "left": "arrow_back", "right": "arrow_forward", "select": "radio_button_checked"
    })[gesture.last] || "touch_app"

    objectName: "remote-touchpad"
    radius: 22
    color: Theme.surface
    border.width: 1
    border.color: "#14FFFFFF"

    TouchpadState {
        id: gesture
        onMove: function(direction) { pad.move(direction) }
    }

    // Two icons take turns so that a new one fades in over the old one.
    property bool _front: true
    onIconNameChanged: {
        _front = !_front
        if (_front) a.name = iconName
        else b.name = iconName
    }
    KitIcon {
        id: a
        objectName: "remote-touchpad-icon"
        anchors.centerIn: parent
        size: 44
        color: "#FF857B77"
        name: "touch_app"
        opacity: pad._front ? 1 : 0
        Behavior on opacity { NumberAnimation { duration: 160 } }
    }
    KitIcon {
        id: b
        anchors.centerIn: parent
        size: 44
        color: "#FF857B77"
        opacity: pad._front ? 0 : 1
        Behavior on opacity { NumberAnimation { duration: 160 } }
    }
    Label {
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 14
        text: "Swipe to move \u00b7 Tap for OK"
        color: "#FF857B77"
        font.pixelSize: 12
    }
    MouseArea {
        anchors.fill: parent
        // A swipe on the pad never scrolls the page around it.
        preventStealing: true
        onPressed: function(mouse) { gesture.press(mouse.x, mouse.y) }
        onPositionChanged: function(mouse) { gesture.moveTo(mouse.x, mouse.y) }
        onReleased: function(mouse) { gesture.release(mouse.x, mouse.y) }
        onCanceled: gesture.cancel()
    }
}
