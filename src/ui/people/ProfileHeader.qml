import QtQuick
import QtQuick.Controls
import Ombla

// The profile's first row: the user's picture (a tap goes to the picture
// settings), the name with its label, the role chip (not for members),
// the username and "Change picture".
Item {
    id: header
    property bool large: true
    // The profile's ProfileState.
    property var profile: null
    // Goes to a location, replacing the page.
    property var goTo: function(location) {}

    readonly property real avatarSize: large ? 96 : 64
    objectName: "profile-header"
    implicitHeight: Math.max(avatarSize, texts.implicitHeight)

    Item {
        id: picture
        objectName: "profile-avatar"
        width: header.avatarSize
        height: header.avatarSize
        anchors.verticalCenter: parent.verticalCenter
        Accessible.role: Accessible.Button
        Accessible.name: "Change picture"
        UserAvatar {
            anchors.fill: parent
            size: header.avatarSize
            name: header.profile ? header.profile.name : ""
            avatar: header.profile ? header.profile.avatar : ""
        }
        MouseArea {
            id: avatarMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: header.goTo("/settings")
        }
        ToolTip.visible: avatarMouse.containsMouse
        ToolTip.text: "Change picture"
    }

    Column {
        id: texts
        anchors.left: picture.right
        anchors.leftMargin: header.large ? 24 : 16
        anchors.right: parent.right
        anchors.verticalCenter: parent.verticalCenter
        spacing: 8
        NameWithLabel {
            objectName: "profile-name"
            width: parent.width
            user: header.profile && header.profile.user !== undefined ? header.profile.user : undefined
            fontSize: header.large ? 30 : 22
            fontWeight: 800
        }
        Flow {
            width: parent.width
            spacing: 10
            RoleChip {
                objectName: "profile-role"
                visible: header.profile !== null && header.profile.roleChip
                role: header.profile ? header.profile.role : "member"
                compact: true
                anchors.verticalCenter: undefined
                y: (28 - height) / 2
            }
            Label {
                height: 28
                verticalAlignment: Text.AlignVCenter
                text: "@" + (header.profile ? header.profile.username : "")
                textFormat: Text.PlainText
                color: "#FF9C928D"
                font.pixelSize: 14
            }
            Label {
                id: change
                objectName: "profile-change-picture"
                height: 28
                verticalAlignment: Text.AlignVCenter
                text: "Change picture"
                color: changeMouse.containsMouse ? "white" : Theme.accent
                font.pixelSize: 14
                font.weight: Font.DemiBold
                Accessible.role: Accessible.Button
                Accessible.name: text
                MouseArea {
                    id: changeMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    cursorShape: Qt.PointingHandCursor
                    onClicked: header.goTo("/settings")
                }
            }
        }
    }
}
