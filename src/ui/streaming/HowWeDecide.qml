import QtQuick
import Ombla

// The folding explanation of the streaming decision: a header with the
// verdict's numbers, and while open five items of what counts.
Column {
    id: decide
    property var texts: ({})
    property bool _open: false
    spacing: 10

    Item {
        objectName: "how-header"
        width: decide.width
        height: headerLines.implicitHeight
        Column {
            id: headerLines
            width: parent.width - 32
            spacing: 2
            Text {
                text: "How we decide"
                textFormat: Text.PlainText
                color: "#FFF4EEEB"
                font.pixelSize: 15
                font.weight: 600
            }
            Text {
                objectName: "how-summary"
                width: parent.width
                visible: decide.texts.summary !== undefined && decide.texts.summary !== ""
                text: decide.texts.summary !== undefined ? decide.texts.summary : ""
                textFormat: Text.PlainText
                color: "#FF9C928D"
                font.pixelSize: 13
                wrapMode: Text.Wrap
            }
        }
        KitIcon {
            anchors.right: parent.right
            anchors.verticalCenter: parent.verticalCenter
            name: decide._open ? "expand_less" : "expand_more"
            size: 24
            color: "#FFF4EEEB"
        }
        MouseArea {
            anchors.fill: parent
            cursorShape: Qt.PointingHandCursor
            onClicked: decide._open = !decide._open
        }
    }
    Repeater {
        model: decide._open ? [
            { icon: "speed", title: "Your measured speed", text: decide.texts.speed },
            { icon: "timer", title: "Latency and stability", text: decide.texts.latency },
            { icon: "dns", title: "Ombla's upload", text: decide.texts.upload },
            { icon: "movie", title: "The title's bitrate", text: decide.texts.bitrate },
            { icon: "home", title: "The home network", text: decide.texts.home }
        ] : []
        delegate: Row {
            required property var modelData
            required property int index
            objectName: "how-item-" + index
            width: decide.width
            spacing: 12
            KitIcon { name: parent.modelData.icon; size: 20; color: "#FF9C928D" }
            Column {
                width: parent.width - 32
                spacing: 2
                Text {
                    text: parent.parent.modelData.title
                    textFormat: Text.PlainText
                    color: "#FFF4EEEB"
                    font.pixelSize: 14
                    font.weight: 600
                }
                Text {
                    objectName: "how-text"
                    width: parent.width
                    text: parent.parent.modelData.text
                    textFormat: Text.PlainText
                    color: "#FF9C928D"
                    font.pixelSize: 13
                    wrapMode: Text.Wrap
                }
            }
        }
    }
}
