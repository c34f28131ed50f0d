import QtQuick
import Ombla

// An error or confirmation banner; with no message it takes no height. It
// grows from its top edge when a message appears and shrinks when it goes.
Item {
    id: banner
    property var message: undefined
    property bool success: false

    readonly property bool shown: _has(message)
    // The last message stays drawn while the banner shrinks away.
    property string _text: ""
    function _has(m) { return m !== undefined && m !== null && m !== "" }
    // Tests the message itself: the change handler can run before the
    // binding of shown has caught up.
    onMessageChanged: if (_has(message)) _text = String(message)
    Component.onCompleted: if (_has(message)) _text = String(message)

    readonly property color tint: success ? "#FF6FF0D2" : "#FFFF5A5F"
    readonly property real _full: box.height + 16

    width: parent ? parent.width : 0
    height: shown ? _full : 0
    clip: true
    Behavior on height {
        NumberAnimation { duration: 220; easing.type: Easing.OutCubic }
    }

    Rectangle {
        id: box
        objectName: "login-error"
        width: banner.width
        height: row.height + 24
        radius: 12
        color: Qt.rgba(banner.tint.r, banner.tint.g, banner.tint.b, 0.12)
        border.width: 1
        border.color: Qt.rgba(banner.tint.r, banner.tint.g, banner.tint.b, 0.35)

        Row {
            id: row
            x: 14
            y: 12
            width: box.width - 28
            spacing: 10
            KitIcon {
                name: banner.success ? "check_circle" : "error"
                size: 19
                color: banner.tint
            }
            Text {
                width: row.width - 29
                text: banner._text
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font.pixelSize: 14
                lineHeight: 1.35
                color: "#FFF3ECE8"
            }
        }
    }
}
