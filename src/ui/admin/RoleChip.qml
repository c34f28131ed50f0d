import QtQuick
import Ombla

// The pill that shows a user's role; an admin's chip takes the look's accent.
Rectangle {
    id: chip
    // The role's wire name: owner, admin, member or guest.
    property string role: "member"
    property bool compact: false
    property color accent: Theme.accent

    readonly property color roleColor: AdminKit.roleColor(role, accent)
    objectName: "role-" + role
    implicitWidth: label.implicitWidth + (compact ? 12 : 20)
    implicitHeight: label.implicitHeight + (compact ? 4 : 8)
    radius: height / 2
    color: Qt.rgba(roleColor.r, roleColor.g, roleColor.b, 0.18)
    border.width: 1
    border.color: Qt.rgba(roleColor.r, roleColor.g, roleColor.b, 0.6)

    Text {
        id: label
        anchors.centerIn: parent
        text: AdminKit.roleLabel(chip.role)
        textFormat: Text.PlainText
        color: AdminKit.roleLabelColor(chip.role)
        font.pixelSize: chip.compact ? 11 : 12
        font.weight: 700
    }
}
