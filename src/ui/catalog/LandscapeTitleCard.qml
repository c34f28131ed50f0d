import QtQuick
import Ombla

// The 16:9 card of the home rows: artwork, a dark gradient, the logo or
// name, an optional caption, progress bar and corner badge. The picture
// only; clicks belong to whoever holds it.
Item {
    id: card
    property var titleCard: null
    property var progress: undefined
    property var caption: undefined
    property string artPath: ""
    property Component badge: null

    readonly property string shownArt: artPath !== "" ? artPath
        : (titleCard && titleCard.backdrop !== undefined ? titleCard.backdrop
           : (titleCard && titleCard.poster !== undefined ? titleCard.poster : ""))
    readonly property bool hasProgress: progress !== undefined && progress !== null
    readonly property bool hasCaption: caption !== undefined && caption !== null && caption !== ""

    height: width * 9 / 16

    OfflineShade {
        anchors.fill: parent
        titleId: card.titleCard ? card.titleCard.id : 0
        unavailable: card.titleCard ? card.titleCard.availability === "unavailable_on_server" : false
        compact: true
        showDownloadedTag: card.badge === null
        Rectangle {
            anchors.fill: parent
            radius: 4
            color: "transparent"
            clip: true
            ArtView {
                anchors.fill: parent
                path: card.shownArt
                artWidth: Art.bucket(1.5 * card.width)
                seed: card.titleCard ? card.titleCard.id : undefined
            }
            Rectangle {
                anchors.fill: parent
                gradient: Gradient {
                    GradientStop { position: 0.45; color: "#00000000" }
                    GradientStop { position: 1.0; color: "#CC000000" }
                }
            }
            Column {
                x: 10
                width: card.width - 20
                anchors.bottom: parent.bottom
                anchors.bottomMargin: card.hasProgress ? 14 : 10
                spacing: 4
                TitleLogo {
                    titleCard: card.titleCard
                    maxWidth: 0.6 * card.width
                    maxHeight: 0.36 * card.height
                    fontSize: CardRules.landscapeNameSize(card.width)
                    logoWidth: 342
                }
                Text {
                    objectName: "landscapeCaption"
                    visible: card.hasCaption
                    width: parent.width
                    text: card.hasCaption ? card.caption : ""
                    textFormat: Text.PlainText
                    color: "#FFD9D4D6"
                    font.pixelSize: 12
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            ThinProgress {
                objectName: "landscapeProgress"
                visible: card.hasProgress
                x: 10
                width: card.width - 20
                y: card.height - 6 - height
                implicitHeight: 3
                value: card.hasProgress ? card.progress : 0
                trackColor: "#4DFFFFFF"
            }
            Loader {
                x: 8
                y: 8
                active: card.badge !== null
                sourceComponent: card.badge
            }
        }
    }
}
