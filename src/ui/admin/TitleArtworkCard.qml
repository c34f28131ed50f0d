import QtQuick
import QtQuick.Controls
import Ombla

// The title's poster, backdrop or logo: the one in use, whether it was
// chosen by hand, the movie database's other pictures of that kind and an
// upload of one's own. The kind lives with the page, so it survives the
// title being read again.
AdminCard {
    id: card
    objectName: "artwork-card"
    title: "Artwork"
    // The AdminTitleDetail.
    property var detail: undefined
    // "poster", "backdrop" or "logo"; the page holds it.
    property string kind: "poster"
    signal kindChosen(string kind)

    readonly property var _id: detail ? detail.detail.id : 0
    readonly property var look: TitleMediaViews.artworkLook(kind)

    EntryWatch {
        id: candidates
        entry: "adminTitleImagesProvider"
        arg: card._id + "/" + card.kind
    }

    trailing: Component {
        Row {
            objectName: "art-type"
            spacing: 6
            Repeater {
                model: [["poster", "Poster"], ["backdrop", "Backdrop"], ["logo", "Logo"]]
                delegate: AdminChoiceChip {
                    required property var modelData
                    objectName: "art-type-" + modelData[0]
                    label: modelData[1]
                    selected: card.kind === modelData[0]
                    onChosen: card.kindChosen(modelData[0])
                }
            }
        }
    }

    Row {
        spacing: 18
        Column {
            id: left
            width: 180
            spacing: 10
            Rectangle {
                objectName: "art-current-box"
                width: left.width
                height: left.width / card.look.aspect
                radius: 4
                color: "#FF0E0B0C"
                clip: true
                ArtView {
                    objectName: "art-current"
                    anchors.fill: parent
                    path: card.detail ? TitleMediaViews.currentArtwork(card.detail, card.kind) : ""
                    artWidth: 342
                    fit: card.look.contain ? Image.PreserveAspectFit : Image.PreserveAspectCrop
                    label: card.detail ? card.detail.detail.name : ""
                    // The name only where there is no picture, so it never
                    // shows through a logo's clear parts.
                    showLabel: path === "" || failed
                    seed: card._id
                }
            }
            Text {
                objectName: "art-chosen"
                visible: !!card.detail && card.detail.lockedFields.indexOf(card.kind) >= 0
                text: "🔒 Chosen by hand"
                textFormat: Text.PlainText
                color: "#FF857B77"
                font.pixelSize: 13
            }
            SecondaryButton {
                objectName: "art-upload"
                label: "Upload…"
                compact: true
                action: function() { TitleMediaActions.uploadArtwork(card, card._id, card.kind) }
            }
        }
        AdminAsync {
            width: card.width - 2 * card.inset - left.width - 18
            watch: candidates
            content: Component {
                Item {
                    id: choices
                    objectName: "art-candidates"
                    readonly property var shown: TitleMediaViews.shownCandidates(candidates.value)
                    implicitHeight: shown.length === 0 ? none.implicitHeight : grid.implicitHeight
                    Text {
                        id: none
                        objectName: "art-none"
                        visible: choices.shown.length === 0
                        width: parent.width
                        wrapMode: Text.Wrap
                        text: "TMDB has no other artwork for this one. Upload your own."
                        textFormat: Text.PlainText
                        color: "#FF857B77"
                        font.pixelSize: 14
                    }
                    Flow {
                        id: grid
                        objectName: "art-choices"
                        width: parent.width
                        spacing: 10
                        Repeater {
                            model: choices.shown
                            delegate: Rectangle {
                                id: tile
                                required property var modelData
                                required property int index
                                objectName: "art-choice-" + index
                                width: card.look.tileWidth
                                height: card.look.tileHeight
                                radius: 4
                                color: "#FF0E0B0C"
                                clip: true
                                // The art cache fetches a full address with its client
                                // that carries no sign-in, so the other origin the
                                // server names never sees the token.
                                ArtView {
                                    id: picture
                                    objectName: "art-choice-image"
                                    anchors.fill: parent
                                    path: TitleMediaViews.candidateThumb(tile.modelData)
                                    fit: card.look.contain ? Image.PreserveAspectFit : Image.PreserveAspectCrop
                                    seed: tile.index
                                }
                                Text {
                                    objectName: "art-choice-language"
                                    anchors.centerIn: parent
                                    visible: picture.failed
                                    text: tile.modelData.language !== undefined ? tile.modelData.language : ""
                                    textFormat: Text.PlainText
                                    color: "#FF5E5552"
                                    font.pixelSize: 13
                                }
                                MouseArea {
                                    anchors.fill: parent
                                    cursorShape: Qt.PointingHandCursor
                                    onClicked: TitleMediaActions.setArtwork(card, card._id, card.kind, tile.modelData.url)
                                }
                            }
                        }
                    }
                }
            }
        }
    }
}
