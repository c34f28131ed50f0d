import QtQuick
import Ombla

// The finished downloads on home, one card per title, each marked with the
// download-done badge.
ContentRow {
    id: row
    objectName: "home-row-downloaded"
    // [{title, caption}]; the page hands a new list only when the count of
    // finished downloads changes.
    property var cards: []
    title: "Downloaded"
    count: cards.length
    delegate: HoverTitleCard {
        width: cardWidth
        titleCard: row.cards[cardIndex].title
        caption: row.cards[cardIndex].caption
        badge: Component {
            Rectangle {
                objectName: "_DownloadedBadge"
                width: 26; height: 26; radius: 13
                color: "#CC000000"
                KitIcon { anchors.centerIn: parent; name: "download_done"; size: 16; color: "#FF6FF0D2" }
            }
        }
    }
}
