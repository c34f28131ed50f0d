import QtQuick
import Ombla

// Everyone's most watched title, a poster each with its person.
RecapSlideView {
    id: slide
    Column {
        width: slide.layoutWidth
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            RecapText { s: slide.s; kind: "kicker"; text: "MOST WATCHED" }
        }
        Item { width: 1; height: 8 * slide.s }
        Reveal {
            anchors.horizontalCenter: parent.horizontalCenter
            timeline: slide.enter
            delay: 0.06
            RecapText { objectName: "recap-top-heading"; s: slide.s; kind: "h1"; text: slide.content.heading }
        }
        Item { width: 1; height: 40 * slide.s }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 70 * slide.s
            Repeater {
                model: slide.content.people
                Column {
                    id: entry
                    required property var modelData
                    required property int index
                    width: 300 * slide.s
                    Item {
                        anchors.horizontalCenter: parent.horizontalCenter
                        width: 230 * slide.s
                        height: poster.height
                        PopPoster {
                            id: poster
                            width: parent.width
                            timeline: slide.enter
                            title: entry.modelData.title
                            start: 0.2 + 0.15 * entry.index
                            tilt: entry.modelData.tilt
                            glow: true
                        }
                        Reveal {
                            x: -18 * slide.s
                            y: -18 * slide.s
                            timeline: slide.enter
                            delay: 0.4 + 0.15 * entry.index
                            pop: true
                            RecapPerson { person: entry.modelData.person; diameter: 56 * slide.s }
                        }
                    }
                    Item { width: 1; height: 22 * slide.s }
                    Reveal {
                        anchors.horizontalCenter: parent.horizontalCenter
                        timeline: slide.enter
                        delay: 0.45 + 0.15 * entry.index
                        Column {
                            width: 300 * slide.s
                            spacing: 4 * slide.s
                            Text {
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: entry.modelData.caption
                                textFormat: Text.PlainText
                                color: "#CCFFFFFF"
                                font.pixelSize: 13 * slide.s
                                font.weight: 800
                                font.letterSpacing: 4 * slide.s
                                elide: Text.ElideRight
                            }
                            Text {
                                width: parent.width
                                horizontalAlignment: Text.AlignHCenter
                                text: entry.modelData.title.name
                                textFormat: Text.PlainText
                                color: "white"
                                font.pixelSize: 26 * slide.s
                                font.weight: 800
                                wrapMode: Text.WordWrap
                                maximumLineCount: 2
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }
        }
    }
}
