import QtQuick
import Ombla

// One person: the round avatar, the name with its chips on one wrapping
// line, the subtitle under it, a control at the right end and a divider.
// A control too wide for a narrow row (a request's two answers on a phone)
// goes under the texts instead, so they keep a readable width.
Item {
    id: root
    property string name: ""
    property string avatar: ""
    // Whose initials the avatar falls back to; the row's name unless told.
    property string avatarName: name
    property string subtitle: ""
    property Component chips: null
    property Component trailing: null
    property bool divider: true

    implicitWidth: parent ? parent.width : 600
    implicitHeight: stacked ? 12 + texts.implicitHeight + 10 + end.height + 12
                            : Math.max(avatarView.height, texts.implicitHeight) + 24
    readonly property bool stacked: end.item !== null
                                    && PeopleRules.trailingStacks(width, end.width)

    UserAvatar {
        id: avatarView
        anchors.left: parent.left
        y: root.stacked ? 12 : (root.height - height) / 2
        size: 40
        name: root.avatarName
        avatar: root.avatar
    }
    Column {
        id: texts
        anchors.left: avatarView.right
        anchors.leftMargin: 14
        anchors.right: root.stacked ? parent.right : end.left
        anchors.rightMargin: root.stacked ? 0 : 12
        y: root.stacked ? 12 : (root.height - implicitHeight) / 2
        spacing: 3
        Flow {
            width: parent.width
            spacing: 8
            Text {
                objectName: "person-name"
                text: root.name
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 16
                font.weight: Font.DemiBold
            }
            Loader {
                active: root.chips !== null
                sourceComponent: root.chips
            }
        }
        Text {
            objectName: "person-subtitle"
            width: parent.width
            visible: root.subtitle !== ""
            text: root.subtitle
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFB8AFAA"
            font.pixelSize: 13
        }
    }
    Loader {
        id: end
        x: root.stacked ? texts.x : root.width - width
        y: root.stacked ? texts.y + texts.implicitHeight + 10 : (root.height - height) / 2
        sourceComponent: root.trailing
    }
    Rectangle {
        visible: root.divider
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 1
        color: "#14FFFFFF"
    }
}
