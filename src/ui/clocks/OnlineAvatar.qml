import QtQuick
import QtQuick.Controls
import Ombla

// A person's avatar with the dot that tells whether they are online.
Item {
    id: root
    property var person: null
    readonly property bool online: person !== null && person.online
    width: 30
    height: 30
    UserAvatar {
        size: 30
        name: root.person ? root.person.name : ""
        avatar: root.person && root.person.user.avatar !== undefined ? root.person.user.avatar : ""
    }
    Rectangle {
        objectName: root.online ? "online-true" : "online-false"
        width: 11
        height: 11
        radius: 5.5
        x: parent.width - 9
        y: parent.height - 9
        color: root.online ? "#FF6FF0D2" : "#FF777777"
        border.width: 2
        border.color: "#FF101010"
        HoverHandler { id: dotHover }
        ToolTip.visible: dotHover.hovered
        ToolTip.text: root.online ? "Online" : "Offline"
    }
}
