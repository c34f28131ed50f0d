import QtQuick
import Ombla

// The two lines under a poster: the name, then year, seasons or rating.
Item {
    id: caption
    property var titleCard: null
    property var action: null
    readonly property bool hovered: mouse.containsMouse
    readonly property var line: CardRules.caption(titleCard)
    readonly property string secondText: (line.year !== "" ? line.year : "")
        + (line.year !== "" && (line.seasons !== "" || line.rating !== "") ? "  ·  " : "")
        + line.seasons

    height: 46
    Column {
        x: 2
        y: 8
        width: caption.width - 4
        spacing: 2
        Text {
            objectName: "captionName"
            width: parent.width
            text: caption.titleCard ? caption.titleCard.name : ""
            textFormat: Text.PlainText
            color: "white"
            opacity: caption.hovered ? 1 : 0.88
            Behavior on opacity { NumberAnimation { duration: 150 } }
            font.pixelSize: 14
            font.weight: Font.DemiBold
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Row {
            objectName: "captionSecond"
            visible: caption.line.year !== "" || caption.line.seasons !== "" || caption.line.rating !== ""
            width: parent.width
            spacing: 0
            Text {
                objectName: "captionText"
                text: caption.secondText
                textFormat: Text.PlainText
                color: "#FF9A9396"
                font.pixelSize: 12
                elide: Text.ElideRight
                width: Math.min(implicitWidth, parent.width)
            }
            KitIcon {
                objectName: "captionStar"
                visible: caption.line.rating !== ""
                name: "star"
                size: 12
                color: "#FFF5C518"
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                objectName: "captionRating"
                visible: caption.line.rating !== ""
                text: caption.line.rating
                textFormat: Text.PlainText
                color: "#FF9A9396"
                font.pixelSize: 12
            }
        }
    }
    MouseArea {
        id: mouse
        anchors.fill: parent
        hoverEnabled: true
        cursorShape: Qt.PointingHandCursor
        onClicked: if (typeof caption.action === "function") caption.action()
    }
}
