import QtQuick
import Ombla

// One coming-up entry: art with its date badge, the kind line with time
// and countdown, name, episode, pill, note and plan row. It grows a little
// under the pointer; a click opens its title when it has one.
Item {
    id: tile
    property var entry: null
    property var now: new Date()
    property bool narrow: false
    signal planAsked()

    EntryWatch { id: downloads; entry: "downloadsProvider" }
    EntryWatch { id: dates; entry: "datesProvider" }
    readonly property var kindLook: { dates.value; return ScheduleRules.kind(entry) }
    readonly property string pill: downloads.hasValue ? ScheduleRules.pill(entry, downloads.value) : ""
    readonly property string art: {
        if (entry.episode !== undefined && entry.episode.still !== undefined)
            return entry.episode.still
        if (entry.backdrop !== undefined)
            return entry.backdrop
        if (entry.title !== undefined && entry.title.backdrop !== undefined)
            return entry.title.backdrop
        return ""
    }
    readonly property var router: CardRules.lookUp(tile, "router")

    objectName: "schedule-tile-" + entry.id
    implicitHeight: Math.max(146, text.implicitHeight + 24)

    Rectangle {
        id: card
        width: tile.width
        height: tile.height
        radius: 12
        color: "#FF1A1618"
        clip: true
        scale: hover.containsMouse ? 1.01 : 1
        Behavior on scale { NumberAnimation { duration: 150 } }

        MouseArea {
            id: hover
            objectName: "tile-click"
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: tile.entry.title !== undefined ? Qt.PointingHandCursor : Qt.ArrowCursor
            onClicked: {
                if (tile.entry.title !== undefined && tile.router)
                    tile.router.push("/title/" + tile.entry.title.id)
            }
        }

        Item {
            id: artBox
            width: tile.narrow ? 112 : 260
            height: 146
            ArtView {
                anchors.fill: parent
                path: tile.art
                artWidth: 500
                label: tile.entry.displayName
                showLabel: tile.art === ""
                seed: tile.entry.id
            }
            DateBadge { x: 10; y: 10; time: tile.entry.date }
        }

        Column {
            id: text
            x: artBox.width + 16
            y: 12
            width: card.width - x - 16
            spacing: 6
            Item {
                width: parent.width
                height: 24
                Row {
                    spacing: 6
                    anchors.verticalCenter: parent.verticalCenter
                    KitIcon {
                        name: tile.kindLook.icon
                        size: 16
                        color: tile.kindLook.pink ? "#FFFF6FA8" : "#FF9E9E9E"
                    }
                    Text {
                        objectName: "kind-label"
                        text: tile.kindLook.label
                        textFormat: Text.PlainText
                        color: "#FFB8AFAA"
                        font.pixelSize: 13
                    }
                    Text {
                        text: "· " + ScheduleRules.timeOfDay(tile.entry.date)
                        color: "#FF9E9E9E"
                        font.pixelSize: 13
                    }
                }
                CountdownChip {
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    target: tile.entry.date
                    now: tile.now
                }
            }
            Text {
                width: parent.width
                text: tile.entry.displayName
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "white"
                font.pixelSize: 17
                font.bold: true
            }
            Text {
                width: parent.width
                visible: tile.entry.episode !== undefined && tile.entry.episode.name !== ""
                text: tile.entry.episode !== undefined ? tile.entry.episode.name : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "#FF9E9E9E"
                font.pixelSize: 13
            }
            SchedulePill {
                objectName: "pill-downloaded"
                visible: tile.pill === "downloaded"
                icon: "download_done"
                text: "Downloaded, ready to watch"
                tint: "#FF6FF0D2"
            }
            SchedulePill {
                objectName: "pill-auto"
                visible: tile.pill === "auto"
                icon: "bolt"
                text: "Will download automatically"
                tint: "#FF4DD0C4"
            }
            LoveNote {
                visible: tile.entry.note !== ""
                maxWidth: parent.width
                text: tile.entry.note
            }
            SchedulePlanRow {
                width: parent.width
                entry: tile.entry
                onPlanAsked: tile.planAsked()
            }
        }
    }
}
