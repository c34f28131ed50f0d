import QtQuick
import Ombla

// A card of the "continue" row: the episode's still and code, or the time
// left of a film, with the watch progress always shown.
HoverTitleCard {
    id: card
    property var item: null
    readonly property var episode: item && item.episode !== undefined ? item.episode : null

    titleCard: item ? item.title : null
    caption: item ? CardRules.continueCaption(item) : undefined
    progress: item ? item.progress : undefined
    artPath: episode && episode.still !== undefined ? episode.still : ""
    mediaFileId: item && item.mediaFileId !== 0 ? item.mediaFileId : undefined
}
