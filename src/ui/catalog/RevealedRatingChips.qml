import QtQuick
import Ombla

// Everybody's revealed stars as small chips, "You" first; nothing until
// the ratings are revealed and the user has rated.
Flow {
    id: chips
    property var ratings: null
    readonly property var list: ratings ? ratings.chips : []
    objectName: "revealed-chips"
    visible: list.length > 0
    spacing: 12
    Repeater {
        model: chips.list
        Row {
            required property var modelData
            objectName: "rating-chip-" + modelData.name
            spacing: 4
            Text { text: modelData.name; textFormat: Text.PlainText; color: "#FFB8AFAA"; font.pixelSize: 15; anchors.verticalCenter: parent.verticalCenter }
            KitIcon { name: "star"; size: 17; color: "#FFF5C518"; anchors.verticalCenter: parent.verticalCenter }
            Text { objectName: "rating-chip-stars"; text: modelData.stars; color: "white"; font.pixelSize: 15; font.weight: 700; anchors.verticalCenter: parent.verticalCenter }
        }
    }
}
