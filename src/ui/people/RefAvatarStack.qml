import QtQuick
import Ombla

// A few people as overlapping avatars, each 21 px inside a 1.5 px ring of
// the panel's colour, 15.84 px (0.66 of 24) apart; later ones on top.
Item {
    id: root
    property var people: []
    property real size: 24
    property color ring: "#FF1C1719"
    readonly property real step: size * 0.66

    implicitWidth: people.length === 0 ? 0 : (people.length - 1) * step + size
    implicitHeight: people.length === 0 ? 0 : size
    width: implicitWidth
    height: implicitHeight

    Repeater {
        model: root.people
        Rectangle {
            required property var modelData
            required property int index
            x: index * root.step
            z: index
            width: root.size
            height: root.size
            radius: width / 2
            color: root.ring
            UserAvatar {
                anchors.centerIn: parent
                size: root.size - 3
                name: modelData.displayName !== "" ? modelData.displayName : "Someone"
                avatar: modelData.avatar !== undefined ? modelData.avatar : ""
            }
        }
    }
}
