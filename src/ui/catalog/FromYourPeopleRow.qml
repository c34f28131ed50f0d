import QtQuick
import QtQuick.Controls
import Ombla

// What the user's people did lately, one card per feed item with the
// person's avatar in its corner; nothing at all while the feed is empty,
// loading or failed.
Item {
    id: people
    objectName: "home-row-from-your-people"
    readonly property var items: HomeRules.feedItems(feed.value)

    implicitHeight: items.length > 0 ? row.implicitHeight : 0
    visible: items.length > 0

    EntryWatch { id: feed; entry: "feedProvider" }

    ContentRow {
        id: row
        width: people.width
        visible: people.items.length > 0
        title: "From your people"
        count: people.items.length
        delegate: HoverTitleCard {
            id: feedCard
            readonly property var item: people.items[cardIndex]
            objectName: "feed-" + cardIndex
            width: cardWidth
            titleCard: item.title
            caption: item.caption
            artPath: item.episode !== undefined && item.episode.still !== undefined ? item.episode.still : ""
            badge: Component {
                Rectangle {
                    objectName: "feed-avatar"
                    width: 28; height: 28; radius: 14
                    color: "#CC000000"
                    UserAvatar {
                        anchors.centerIn: parent
                        size: 22
                        name: feedCard.item.user.name !== "" ? feedCard.item.user.name : "Someone"
                        avatar: feedCard.item.user.avatar !== undefined ? feedCard.item.user.avatar : ""
                    }
                    HoverHandler { id: avatarHover }
                    ToolTip.visible: avatarHover.hovered
                    ToolTip.text: feedCard.item.caption
                }
            }
        }
    }
}
