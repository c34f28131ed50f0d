import QtQuick
import Ombla

// Rating, year, content rating, seasons or runtime, and quality of a title.
Flow {
    id: root
    property var titleCard: null
    property string qualityLabel: ""
    property real fontSize: 15
    readonly property var items: KitRules.metaItems(titleCard, qualityLabel)

    spacing: 10
    // Flow has one spacing; the 6 px between lines comes from each item's
    // box of the line's height.
    Repeater {
        model: root.items
        Item {
            required property var modelData
            width: content.width
            height: content.height + 6
            Loader {
                id: content
                anchors.verticalCenter: parent.verticalCenter
                sourceComponent: modelData.kind === "rating" ? rating
                                 : modelData.kind === "badge" ? badge : plain
                property string itemText: modelData.text
            }
        }
    }
    Component {
        id: rating
        Row {
            spacing: 2
            KitIcon {
                name: "star"
                size: root.fontSize + 3
                color: "#FF6FF0D2"
                anchors.verticalCenter: parent.verticalCenter
            }
            Text {
                text: itemText
                textFormat: Text.PlainText
                color: "#FF6FF0D2"
                font.pixelSize: root.fontSize
                font.weight: 700
                anchors.verticalCenter: parent.verticalCenter
            }
        }
    }
    Component {
        id: plain
        Text {
            text: itemText
            textFormat: Text.PlainText
            color: "#FFE5E5E5"
            font.pixelSize: root.fontSize
            font.weight: 500
        }
    }
    Component {
        id: badge
        OutlineBadge {
            text: itemText
            fontSize: root.fontSize - 3
        }
    }
}
