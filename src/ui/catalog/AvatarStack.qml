import QtQuick
import QtQuick.Controls
import Ombla

// Overlapping avatars, later ones over earlier ones, each in a thin dark
// ring with the person's name as its tooltip.
Item {
    id: stack
    property var people: []
    property real size: 30

    visible: people.length > 0
    width: ListRules.stackWidth(people.length, size)
    height: people.length > 0 ? size + 3 : 0

    Repeater {
        model: stack.people
        Rectangle {
            required property var modelData
            required property int index
            x: ListRules.stackX(index, stack.size)
            z: index
            width: stack.size + 3
            height: width
            radius: width / 2
            color: "#FF0B0809"
            UserAvatarLite {
                anchors.centerIn: parent
                person: modelData
                size: stack.size
            }
            HoverHandler { id: hover }
            ToolTip.visible: hover.hovered
            ToolTip.text: modelData.name
        }
    }
}
