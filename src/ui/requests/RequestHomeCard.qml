import QtQuick
import Ombla

// One request on home: artwork with the state chip, the name and a
// caption, and progress while it downloads. A click opens the title once
// it is there, else the list of requests.
HoverScale {
    id: card
    property var request: null
    property var router: null
    property real cardWidth: 280
    property int downloadsRevision: 0
    readonly property var local: RequestRules.localFor(request, downloadsRevision)
    readonly property var copy: RequestRules.copy(request, local)
    readonly property var progress: RequestRules.homeProgress(request, local)
    readonly property bool hasProgress: progress.value !== undefined
    readonly property string caption: RequestRules.homeCaption(request, local)

    objectName: request ? "request-home-" + request.id : "request-home"
    width: cardWidth
    height: cardWidth * 9 / 16
    zoom: 1.04
    action: function() { if (card.router) card.router.go(RequestRules.homeTarget(card.request)) }

    Item {
        width: card.width
        height: card.height
        clip: true
        ArtView {
            anchors.fill: parent
            path: card.request ? (card.request.backdropUrl || card.request.posterUrl || "") : ""
            artWidth: Art.bucket(1.5 * card.width)
            label: card.request ? card.request.name : ""
        }
        Rectangle {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.35; color: "#00000000" }
                GradientStop { position: 1.0; color: "#E6000000" }
            }
        }
        RequestStatusChip {
            x: 8; y: 8
            maxLabelWidth: card.width - 50
            label: card.copy ? card.copy.title : ""
            tone: card.copy ? card.copy.tone : "waiting"
            solid: true
            fontSize: 11.5
        }
        Column {
            x: 10
            width: parent.width - 20
            anchors.bottom: parent.bottom
            anchors.bottomMargin: card.hasProgress ? 14 : 10
            Text {
                width: parent.width
                text: card.request ? card.request.name : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "white"
                font.pixelSize: 15
                font.weight: Font.Bold
            }
            Text {
                objectName: "request-home-caption"
                visible: text !== ""
                width: parent.width
                text: card.caption
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "#FFB8AFAA"
                font.pixelSize: 12
            }
        }
        ThinProgress {
            visible: card.hasProgress
            x: 10
            width: parent.width - 20
            height: 3
            anchors.bottom: parent.bottom
            anchors.bottomMargin: 6
            value: card.hasProgress ? card.progress.value : 0
            fillColor: card.progress.accent ? Theme.slot(7) : "#FFF5C518"
        }
    }
}
