import QtQuick
import Ombla

// The account menu's first entry: the avatar, the name with its label (or
// "You"), "Profile" under it, and the waiting requests in a pill.
Rectangle {
    id: entry
    // The menu's ProfileMenuState.
    property var account: null
    signal chosen()

    objectName: "menu-profile"
    radius: 6
    color: mouse.containsMouse ? "#1FFFFFFF" : "transparent"
    Accessible.role: Accessible.MenuItem
    Accessible.name: "Profile"

    UserAvatar {
        id: avatar
        x: 10
        anchors.verticalCenter: parent.verticalCenter
        size: 36
        name: entry.account ? entry.account.name : "You"
        avatar: entry.account ? entry.account.avatar : ""
    }
    Column {
        anchors.left: avatar.right
        anchors.leftMargin: 12
        anchors.right: pill.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        spacing: 2
        NameWithLabel {
            width: parent.width
            visible: entry.account !== null && entry.account.user !== undefined
            user: entry.account ? entry.account.user : undefined
            fontSize: 15
        }
        Text {
            visible: entry.account === null || entry.account.user === undefined
            text: "You"
            color: "white"
            font.pixelSize: 15
            font.weight: 700
        }
        Text {
            text: "Profile"
            color: "#FF9C928D"
            font.pixelSize: 12
        }
    }
    CountDot {
        id: pill
        objectName: "menu-profile-count"
        visible: entry.account !== null && entry.account.incoming > 0
        count: entry.account ? entry.account.incoming : 0
        anchors.right: parent.right
        anchors.rightMargin: 10
        anchors.verticalCenter: parent.verticalCenter
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        enabled: entry.visible
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: entry.chosen()
    }
}
