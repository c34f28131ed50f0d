import QtQuick
import Ombla

// The rounded card that holds each block of an admin page. The body is
// stretched to the card's width; the title row shows only with a title.
Rectangle {
    id: card
    property string title: ""
    property Component trailing: null
    default property alias body: bodyHolder.data
    property real inset: 18

    color: "#FF1C1618"
    border.color: "#FF2A2426"
    border.width: 1
    radius: 8
    clip: true
    implicitHeight: column.implicitHeight + 2 * inset

    Column {
        id: column
        x: card.inset
        y: card.inset
        width: card.width - 2 * card.inset
        spacing: card.title !== "" ? 14 : 0
        Item {
            visible: card.title !== ""
            width: parent.width
            height: visible ? Math.max(heading.implicitHeight, tail.implicitHeight) : 0
            Text {
                id: heading
                objectName: "admin-card-title"
                anchors.left: parent.left
                anchors.right: tail.left
                anchors.verticalCenter: parent.verticalCenter
                text: card.title.toUpperCase()
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "#FF857B77"
                font.pixelSize: 12
                font.weight: 700
                font.letterSpacing: 1.2
            }
            Loader {
                id: tail
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: card.title !== "" ? card.trailing : null
            }
        }
        Item {
            id: bodyHolder
            width: parent.width
            implicitHeight: childrenRect.height
            height: implicitHeight
            // The body takes the card's width, whatever it was given.
            function stretch() {
                for (var i = 0; i < children.length; ++i)
                    children[i].width = Qt.binding(function() { return bodyHolder.width })
            }
            onChildrenChanged: stretch()
        }
    }
}
