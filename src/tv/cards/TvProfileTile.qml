import QtQuick
import Ombla

// A person on the who's-watching page: the round picture (or an icon for
// "Add someone"), a veil with a check once picked for the couch, a pill
// counting their waiting invitations, and the name with a lock when the
// profile has a PIN.
Item {
    id: tile
    property string name: ""
    property string avatar: ""
    property int badge: 0
    property bool picked: false
    property bool locked: false
    property bool autofocus: false
    property string icon: ""
    readonly property alias focusable: picture

    signal selected()

    width: 260
    implicitHeight: 220 + 22 + nameRow.height

    TvFocusable {
        id: picture
        objectName: tile.objectName !== "" ? tile.objectName + "-focus" : ""
        x: (tile.width - 220) / 2
        width: 220
        height: 220
        radius: 110
        focusScale: 1.08
        label: tile.name
        autofocus: tile.autofocus
        onSelected: tile.selected()

        UserAvatar {
            visible: tile.icon === ""
            size: 220
            name: tile.name
            avatar: tile.avatar
        }
        Rectangle {
            visible: tile.icon !== ""
            anchors.fill: parent
            radius: 110
            color: Theme.slot(3)
            KitIcon {
                anchors.centerIn: parent
                name: tile.icon
                size: 96
                color: "#B8AFAA"
            }
        }
        Rectangle {
            objectName: "tvProfilePicked"
            visible: tile.picked
            anchors.fill: parent
            radius: 110
            color: "#99000000"
            KitIcon {
                anchors.centerIn: parent
                name: "check_circle"
                size: 96
                color: "#FFB53D"
            }
        }
    }

    // The pill may stick out of the picture, so it lies beside it, not in
    // the clipped focus body.
    Rectangle {
        objectName: "tv-profile-badge-" + tile.name
        visible: tile.badge > 0 && !tile.picked
        x: picture.x + picture.width - width * 0.7
        y: -6
        width: pill.implicitWidth + 28
        height: pill.implicitHeight + 12
        radius: height / 2
        color: "#FFB53D"
        Row {
            id: pill
            anchors.centerIn: parent
            spacing: 6
            KitIcon { name: "mail"; size: 26; color: "#0B0809"; anchors.verticalCenter: parent.verticalCenter }
            Text {
                text: tile.badge
                textFormat: Text.PlainText
                color: "#0B0809"
                font.pixelSize: 26
                font.weight: Font.Bold
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }

    Row {
        id: nameRow
        y: 220 + 22
        anchors.horizontalCenter: parent.horizontalCenter
        spacing: 10
        Text {
            width: Math.min(implicitWidth, tile.width - (tile.locked ? 38 : 0))
            text: tile.name
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 32
            font.weight: Font.Bold
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        KitIcon {
            objectName: "tvProfileLock"
            visible: tile.locked
            name: "lock_outline"
            size: 28
            color: "#B8AFAA"
            anchors.verticalCenter: parent.verticalCenter
        }
    }
}
