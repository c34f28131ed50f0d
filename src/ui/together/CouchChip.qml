import QtQuick
import Ombla

// A couch under the session pill: the first four people as overlapping
// avatars, a sofa and the couch's caption, in a dark pill. Names are other
// people's text and stay plain.
Rectangle {
    id: root
    // A couch seat: leadId, name, people, label.
    property var couch: null
    // The height of the avatar stack; each avatar sits 0.6 of it to the
    // right of the one before.
    property real stackHeight: 30

    readonly property var shown: {
        var people = couch && couch.people ? couch.people : []
        var out = []
        for (var i = 0; i < people.length && i < 4; ++i)
            out.push(people[i])
        return out
    }
    readonly property real step: stackHeight * 0.6

    objectName: "couch-chip-" + (couch ? couch.leadId : 0)
    width: row.width + 6 + 14
    height: row.height + 12
    radius: 40
    color: "#B3000000"
    border.width: 1
    border.color: "#33FFFFFF"

    Row {
        id: row
        x: 6
        y: 6
        Item {
            objectName: "couch-stack"
            width: root.shown.length > 0 ? (root.shown.length - 1) * root.step + root.stackHeight : 0
            height: root.stackHeight
            Repeater {
                model: root.shown
                delegate: Rectangle {
                    required property var modelData
                    required property int index
                    objectName: "couch-chip-person-" + modelData.id
                    x: index * root.step
                    width: root.stackHeight
                    height: root.stackHeight
                    radius: width / 2
                    color: "black"
                    UserAvatar {
                        anchors.centerIn: parent
                        size: root.stackHeight - 3
                        name: modelData.name ? modelData.name : "Someone"
                        avatar: modelData.avatar !== undefined && modelData.avatar !== null ? modelData.avatar : ""
                    }
                }
            }
        }
        Item { width: 8; height: 1 }
        KitIcon {
            anchors.verticalCenter: parent.verticalCenter
            name: "weekend"
            size: 16
            color: "#FFB8AFAA"
        }
        Item { width: 6; height: 1 }
        Text {
            objectName: "couch-chip-caption"
            anchors.verticalCenter: parent.verticalCenter
            text: root.couch ? root.couch.label : ""
            textFormat: Text.PlainText
            color: "white"
            // 13.5 px in whole pixels.
            font.pixelSize: 14
            font.weight: Font.DemiBold
        }
    }
}
