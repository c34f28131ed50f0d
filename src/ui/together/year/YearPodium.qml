import QtQuick
import QtQuick.Controls
import Ombla

// The first three places of a group's guesses, second, first and third
// side by side on blocks of gold, silver and bronze, bottoms aligned.
Row {
    id: root
    // The places as the year rules lay them out (reveal(...).podium).
    property var places: []
    objectName: "year-podium"

    Repeater {
        model: root.places
        delegate: Item {
            id: place
            required property var modelData
            objectName: "podium-place-" + modelData.place
            width: 92 + 12
            height: column.height
            y: root.height - height
            Column {
                id: column
                x: 6
                width: 92
                spacing: 6
                Flow {
                    width: 92
                    spacing: 4
                    Repeater {
                        model: place.modelData.people
                        delegate: UserAvatar {
                            id: avatar
                            required property var modelData
                            objectName: "podium-" + modelData.id
                            size: 34
                            name: modelData.name
                            avatar: modelData.avatar
                            readonly property string tip: modelData.tooltip
                            HoverHandler { id: avatarHover }
                            ToolTip {
                                id: tip
                                objectName: "podium-tip-" + avatar.modelData.id
                                visible: avatarHover.hovered
                                text: avatar.tip
                                contentItem: Text {
                                    text: tip.text
                                    textFormat: Text.PlainText
                                    color: "white"
                                }
                            }
                        }
                    }
                }
                // Only the block's top corners are round: its lower rounding
                // is cut off.
                Item {
                    width: 92
                    height: place.modelData.height
                    clip: true
                    Rectangle {
                        width: parent.width
                        height: parent.height + 8
                        radius: 8
                        color: Qt.rgba(Qt.color(place.modelData.color).r, Qt.color(place.modelData.color).g,
                                       Qt.color(place.modelData.color).b, 0.85)
                    }
                    Text {
                        anchors.centerIn: parent
                        text: place.modelData.place
                        color: "black"
                        font.pointSize: 22
                        font.weight: Font.Black
                    }
                }
            }
        }
    }
}
