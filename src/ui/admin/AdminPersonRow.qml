import QtQuick
import Ombla

// One account on the people page: avatar, name and label, when they were
// seen and how many devices, their links and circles, the role; one tap
// target that opens the person detail.
Item {
    id: row
    // The AdminUser.
    property var user: null
    signal tapped()
    readonly property var circles: user ? AdminPeople.circles(user) : []

    objectName: user ? "person-" + user.user.id : ""
    implicitHeight: Math.max(avatar.height, texts.implicitHeight) + 16

    Rectangle {
        anchors.fill: parent
        radius: 6
        color: mouse.containsMouse ? "#0FFFFFFF" : "transparent"
    }
    UserAvatar {
        id: avatar
        x: 8
        anchors.verticalCenter: parent.verticalCenter
        size: 40
        name: row.user ? AdminKit.userName(row.user.user) : ""
        avatar: row.user && row.user.user.avatar !== undefined ? row.user.user.avatar : ""
    }
    Column {
        id: texts
        anchors.left: avatar.right
        anchors.leftMargin: 14
        anchors.right: role.left
        anchors.rightMargin: 12
        anchors.verticalCenter: parent.verticalCenter
        spacing: 3
        NameWithLabel {
            width: parent.width
            user: row.user ? row.user.user : undefined
        }
        Text {
            objectName: "person-seen-" + (row.user ? row.user.user.id : 0)
            width: parent.width
            text: row.user ? AdminPeople.seenLine(row.user) : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "#FFB8AFAA"
            font.pixelSize: 13
        }
        PersonLinksLine {
            width: parent.width
            userId: row.user ? row.user.user.id : 0
        }
        CircleChips {
            objectName: "person-circles-" + (row.user ? row.user.user.id : 0)
            visible: row.circles.length > 0
            width: parent.width
            circles: row.circles
        }
    }
    RoleChip {
        id: role
        anchors.right: chevron.left
        anchors.rightMargin: 8
        anchors.verticalCenter: parent.verticalCenter
        role: row.user ? row.user.role : "member"
    }
    KitIcon {
        id: chevron
        anchors.right: parent.right
        anchors.rightMargin: 4
        anchors.verticalCenter: parent.verticalCenter
        name: "chevron_right"
        size: 22
        color: "#FF857B77"
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: row.tapped()
    }
}
