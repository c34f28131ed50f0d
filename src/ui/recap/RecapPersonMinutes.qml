import QtQuick
import Ombla

// One person's card on the minutes slide: avatar, name, minutes counting
// up, what they finished and their biggest day.
Rectangle {
    id: card
    property var entry: ({})
    property var timeline: null
    property real start: 0
    property real s: 1

    width: 380 * s
    height: row.height + 44 * s
    radius: 16 * s
    color: "#26FFFFFF"
    border.width: 1
    border.color: "#33FFFFFF"

    Row {
        id: row
        x: 22 * card.s
        y: 22 * card.s
        width: card.width - 44 * card.s
        spacing: 18 * card.s
        RecapPerson {
            anchors.verticalCenter: parent.verticalCenter
            person: card.entry.person
            diameter: 64 * card.s
        }
        Column {
            id: facts
            width: row.width - 64 * 1.1 * card.s - row.spacing
            Text {
                width: parent.width
                text: card.entry.name
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 20 * card.s
                font.weight: 700
                elide: Text.ElideRight
            }
            // On one baseline, shrunk to fit.
            Item {
                width: parent.width
                height: count.height
                Item {
                    width: count.width + 6 * card.s + unit.width
                    height: count.height
                    scale: Math.min(1, facts.width / Math.max(1, width))
                    transformOrigin: Item.Left
                    CountUp {
                        id: count
                        objectName: "minutes-card-count"
                        timeline: card.timeline
                        target: card.entry.minutes
                        start: card.start
                        font.pixelSize: 40 * card.s
                        font.weight: 900
                    }
                    Text {
                        id: unit
                        anchors.left: count.right
                        anchors.leftMargin: 6 * card.s
                        anchors.baseline: count.baseline
                        text: "min"
                        textFormat: Text.PlainText
                        color: "#FFB8AFAA"
                        font.pixelSize: 18 * card.s
                    }
                }
            }
            Text {
                width: parent.width
                text: card.entry.finished
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
                font.pixelSize: 15 * card.s
                elide: Text.ElideRight
            }
            Item { width: 1; height: 4 * card.s; visible: biggest.visible }
            Text {
                id: biggest
                objectName: "minutes-card-biggest"
                width: parent.width
                visible: text.length > 0
                text: card.entry.biggestDay
                textFormat: Text.PlainText
                color: "#FFFFB3C1"
                font.pixelSize: 14 * card.s
                font.weight: 600
                elide: Text.ElideRight
            }
        }
    }
}
