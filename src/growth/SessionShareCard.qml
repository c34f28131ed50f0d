import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// The movie-night picture: the poster when there is one and it is wanted,
// who watched, the title, its length, year and date, and the wordmark.
ShareCardFrame {
    id: card
    objectName: "session-share-card"
    property string title: ""
    // The first names of the others who joined.
    property var people: []
    // Seconds, or undefined.
    property var lengthSeconds: undefined
    property var year: undefined
    property date date: new Date()
    // The poster picture's address; empty for none.
    property url poster: ""
    // The share dialog's poster switch.
    property bool showPoster: true

    readonly property var face: ShareCards.sessionFace(title, people, lengthSeconds, year, date)
    readonly property bool posterShown: showPoster && poster.toString() !== ""

    Row {
        width: parent.width
        height: parent.height
        spacing: card.posterShown ? 26 : 0

        Item {
            id: posterBox
            visible: card.posterShown
            width: visible ? height * 2 / 3 : 0
            height: parent.height
            DropShadow {
                anchors.fill: posterClip
                source: posterClip
                radius: 24
                samples: 49
                horizontalOffset: 0
                verticalOffset: 0
                color: "#88000000"
            }
            Item {
                id: posterClip
                anchors.fill: parent
                layer.enabled: true
                layer.effect: OpacityMask {
                    maskSource: Rectangle {
                        width: posterClip.width
                        height: posterClip.height
                        radius: 10
                    }
                }
                Image {
                    objectName: "session-card-poster"
                    anchors.fill: parent
                    source: card.posterShown ? card.poster : ""
                    fillMode: Image.PreserveAspectCrop
                }
            }
        }

        Column {
            id: words
            width: parent.width - posterBox.width - parent.spacing
            height: parent.height
            readonly property real free: Math.max(0, height - headline.height - 6 - titleText.height
                                                  - 14 - chips.height - wordmark.height)
            Item { width: 1; height: words.free / 2 }
            Text {
                id: headline
                objectName: "session-card-headline"
                width: words.width
                text: card.face.headline
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: "#FFFFB53D"
                font.family: "Roboto"
                font.pixelSize: 17
                font.weight: 700
            }
            Item { width: 1; height: 6 }
            Text {
                id: titleText
                objectName: "session-card-title"
                width: words.width
                text: card.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: "white"
                font.family: "Roboto"
                font.pixelSize: card.face.titleSize
                font.weight: 900
                font.letterSpacing: -0.8
                lineHeight: 1.08
            }
            Item { width: 1; height: 14 }
            Flow {
                id: chips
                objectName: "session-card-chips"
                width: words.width
                Repeater {
                    model: card.face.chips
                    // 8 apart in a line, 6 between lines.
                    Item {
                        required property string modelData
                        width: chip.width + 8
                        height: chip.height + 6
                        ShareChip {
                            id: chip
                            objectName: "session-card-chip"
                            text: modelData
                        }
                    }
                }
            }
            Item { width: 1; height: words.free / 2 }
            Wordmark {
                id: wordmark
                markHeight: 22
            }
        }
    }
}
