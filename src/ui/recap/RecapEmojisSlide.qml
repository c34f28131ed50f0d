import QtQuick
import Ombla

// Everyone's favourite reaction, springing in.
RecapSlideView {
    id: slide
    Column {
        width: slide.layoutWidth
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            RecapText { s: slide.s; kind: "kicker"; text: "FAVOURITE REACTIONS" }
        }
        Item { width: 1; height: 8 * slide.s }
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            delay: 0.06
            RecapText {
                objectName: "recap-emojis-heading"
                width: slide.layoutWidth
                horizontalAlignment: Text.AlignHCenter
                wrapMode: Text.WordWrap
                s: slide.s
                kind: "h1"
                size: 44
                text: slide.content.heading
            }
        }
        Item { width: 1; height: 44 * slide.s }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 90 * slide.s
            Repeater {
                model: slide.content.people
                Column {
                    id: entry
                    required property var modelData
                    required property int index
                    readonly property real sprung: slide.enter
                        ? StoryMotion.t(slide.enter.value, 0.2 + 0.15 * index, 0.5, "elastic") : 0
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: entry.modelData.emoji
                        textFormat: Text.PlainText
                        font.pixelSize: 150 * slide.s
                        scale: entry.sprung
                        rotation: (entry.index % 2 === 0 ? -1 : 1) * (1 - entry.sprung) * 0.6 * 180 / Math.PI
                    }
                    Item { width: 1; height: 16 * slide.s }
                    Reveal {
                        anchors.horizontalCenter: parent.horizontalCenter
                        timeline: slide.enter
                        delay: 0.35 + 0.15 * entry.index
                        Row {
                            spacing: 10 * slide.s
                            RecapPerson {
                                anchors.verticalCenter: parent.verticalCenter
                                person: entry.modelData.person
                                diameter: 36 * slide.s
                            }
                            Text {
                                anchors.verticalCenter: parent.verticalCenter
                                text: entry.modelData.line
                                textFormat: Text.PlainText
                                color: "white"
                                font.pixelSize: 22 * slide.s
                                font.weight: 700
                            }
                        }
                    }
                }
            }
        }
    }
}
