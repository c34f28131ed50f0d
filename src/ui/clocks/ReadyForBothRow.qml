import QtQuick
import Ombla

// The titles downloaded here that everybody of the group has downloaded
// too, so they can start at once.
Item {
    id: row
    EntryWatch { id: ready; entry: "readyForBothProvider" }
    EntryWatch { id: downloads; entry: "downloadsProvider" }
    EntryWatch { id: words; entry: "groupWordsProvider" }
    readonly property var cards: CatchupRules.readyCards(ClockRules.list(ready.value),
                                                         downloads.hasValue ? downloads.value : undefined)
    readonly property bool many: words.hasValue && words.value.count >= 3
    objectName: "ready-for-both-row"
    visible: cards.length > 0
    implicitHeight: visible ? content.implicitHeight : 0

    ContentRow {
        id: content
        objectName: "ready-for-both"
        width: row.width
        visible: row.visible
        title: row.many ? "Ready for all of you" : "Ready for both of you"
        count: row.cards.length
        delegate: HoverTitleCard {
            width: cardWidth
            titleCard: row.cards[cardIndex]
            caption: row.many ? "Downloaded for everyone" : "Downloaded on both sides"
            badge: Component {
                Rectangle {
                    width: label.implicitWidth + 12
                    height: label.implicitHeight + 6
                    radius: height / 2
                    color: "#CC000000"
                    Text {
                        id: label
                        anchors.centerIn: parent
                        text: "✓✓"
                        color: "#FF6FF0D2"
                        font.weight: Font.Bold
                    }
                }
            }
        }
    }
}
