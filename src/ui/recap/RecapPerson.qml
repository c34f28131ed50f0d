import QtQuick
import Ombla

// A person of the recap: the avatar inside a white disc that shows as a
// ring 5 % of the avatar's diameter wide.
Rectangle {
    id: disc
    // {name, avatar}
    property var person: ({})
    property real diameter: 64

    width: diameter * 1.1
    height: width
    radius: width / 2
    color: "white"
    UserAvatar {
        anchors.centerIn: parent
        size: disc.diameter
        name: disc.person && disc.person.name ? disc.person.name : ""
        avatar: disc.person && disc.person.avatar ? disc.person.avatar : ""
    }
}
