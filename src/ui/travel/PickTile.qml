import QtQuick
import QtQuick.Controls
import Ombla

// One pick (or candidate) as a small poster tile with its add or remove
// disc; remove wins when both are given, and an added tile does nothing.
Column {
    id: tile
    property var title: null        // a TitleCard
    property var episodeCode: undefined
    property real sizeBytes: 0
    property var note: undefined    // a text, even empty, replaces the meta line
    property bool onBox: false
    property var removeAction: null
    property var addAction: null
    property bool added: false
    readonly property string meta: TripViews.pickMeta(note, episodeCode, sizeBytes)
    readonly property bool hasRemove: typeof removeAction === "function"
    readonly property bool hasAdd: typeof addAction === "function"
    width: 118
    spacing: 6

    function _tap() {
        if (hasRemove)
            removeAction()
        else if (hasAdd && !added)
            addAction()
    }

    Item {
        width: tile.width
        height: tile.width * 3 / 2
        Rectangle {
            anchors.fill: parent
            radius: 6
            clip: true
            color: "#FF2A2426"
            ArtView {
                anchors.fill: parent
                path: tile.title && tile.title.poster ? tile.title.poster : ""
                artWidth: 185
                label: tile.title ? tile.title.name : ""
                showLabel: true
            }
        }
        Rectangle {
            objectName: "pick-on-box"
            visible: tile.onBox
            x: 6
            y: parent.height - height - 6
            width: 22; height: 22; radius: 11
            color: "#E00B0809"
            KitIcon { anchors.centerIn: parent; name: "check"; size: 14; color: "#FF6FF0D2" }
            HoverHandler { id: onBoxHover }
            ToolTip.visible: onBoxHover.hovered
            ToolTip.text: "On the box"
        }
        Rectangle {
            id: disc
            objectName: "pick-action"
            readonly property string tip: tile.hasRemove ? "Remove" : tile.added ? "Added" : "Add"
            visible: tile.hasRemove || tile.hasAdd
            x: parent.width - width - 6
            y: 6
            width: 26; height: 26; radius: 13
            color: tile.hasRemove ? "#B00B0809" : tile.added ? "#E00B0809" : Theme.accent
            KitIcon {
                anchors.centerIn: parent
                name: tile.hasRemove ? "close" : tile.added ? "check" : "add"
                size: 16
                color: tile.hasRemove ? Qt.rgba(1, 1, 1, 0.7) : tile.added ? "#FF6FF0D2" : "#FF0B0809"
            }
            MouseArea {
                id: discMouse
                anchors.fill: parent
                hoverEnabled: true
                onClicked: tile._tap()
            }
            ToolTip.visible: discMouse.containsMouse
            ToolTip.text: tip
        }
    }
    Text {
        width: tile.width
        text: tile.title ? tile.title.name : ""
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: "white"
        font.pixelSize: 13
        font.weight: 600
    }
    Text {
        objectName: "pick-meta"
        visible: tile.note !== undefined && tile.note !== null || tile.meta !== ""
        width: tile.width
        text: tile.meta
        textFormat: Text.PlainText
        elide: Text.ElideRight
        color: "#FFB8AFAA"
        font.pixelSize: 12
    }
}
