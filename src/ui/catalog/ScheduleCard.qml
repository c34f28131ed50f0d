import QtQuick
import Ombla

// A coming release: the still or backdrop, the date badge, a countdown,
// the name and when. A click opens the title, or the schedule when the
// entry has no title yet.
HoverScale {
    id: card
    property var entry: null
    readonly property var local: entry ? entry.date : new Date()
    readonly property var target: CardRules.scheduleTarget(entry)
    readonly property string art: {
        if (!entry)
            return ""
        if (entry.episode !== undefined && entry.episode.still !== undefined)
            return entry.episode.still
        if (entry.backdrop !== undefined)
            return entry.backdrop
        if (entry.title !== undefined && entry.title.backdrop !== undefined)
            return entry.title.backdrop
        return ""
    }

    width: 300
    height: width * 9 / 16
    zoom: 1.04
    action: function() {
        var r = CardRules.lookUp(card, "router")
        if (!r)
            return
        if (card.target.push)
            r.push(card.target.location)
        else
            r.go(card.target.location)
    }

    Rectangle {
        width: card.width
        height: card.height
        radius: 4
        color: "transparent"
        clip: true
        ArtView {
            anchors.fill: parent
            path: card.art
            artWidth: Art.bucket(1.5 * card.width)
            seed: card.entry ? card.entry.id : undefined
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.3; color: "#21000000" }
                GradientStop { position: 1.0; color: "#E6000000" }
            }
        }
        DateBadge {
            x: 8
            y: 8
            time: card.local
        }
        CountdownChip {
            y: 10
            x: parent.width - width - 8
            target: card.local
        }
        Column {
            x: 10
            width: parent.width - 20
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 10
            spacing: 2
            Text {
                width: parent.width
                text: card.entry ? card.entry.displayName : ""
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 15
                font.bold: true
                elide: Text.ElideRight
                maximumLineCount: 1
            }
            Text {
                objectName: "scheduleWhen"
                width: parent.width
                text: CardRules.scheduleWhen(card.local)
                textFormat: Text.PlainText
                color: "#FF9A9396"
                font.pixelSize: 12
                elide: Text.ElideRight
            }
        }
    }
}
