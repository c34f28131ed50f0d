import QtQuick
import Ombla

// One suggestion of the tonight sheet: poster, rank and name, the meta
// line, the reason, and the ways to watch it together.
Rectangle {
    id: card
    // {pick, title, rank, status, ready}
    property var entry: null
    signal openTitle(var titleId)
    signal watchTogether(var titleId)
    signal planDate(var title)

    readonly property bool first: entry !== null && entry.rank === 1
    objectName: entry ? "tonight-pick-" + entry.title.id : ""
    height: Math.max(108, info.implicitHeight) + 24
    radius: 14
    color: "#FF221A1C"
    border.width: first ? 1.5 : 0
    border.color: Qt.rgba(Theme.accent.r, Theme.accent.g, Theme.accent.b, 0.6)

    Row {
        anchors.fill: parent
        anchors.margins: 12
        spacing: 14
        ArtView {
            objectName: "tonight-poster"
            width: 72
            height: 108
            path: card.entry && card.entry.title.poster !== undefined ? card.entry.title.poster : ""
            artWidth: 185
            label: card.entry ? card.entry.title.name : ""
            showLabel: true
            seed: card.entry ? card.entry.title.id : undefined
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: card.openTitle(card.entry.title.id)
            }
        }
        Column {
            id: info
            width: parent.width - 72 - 14
            spacing: 6
            Row {
                width: parent.width
                spacing: 8
                Text {
                    objectName: "tonight-rank"
                    text: card.entry ? "#" + card.entry.rank : ""
                    textFormat: Text.PlainText
                    color: card.first ? Theme.accent : "#FF857B77"
                    font.pixelSize: 17
                    font.weight: Font.Black
                }
                Text {
                    width: parent.width - 48
                    text: card.entry ? card.entry.title.name : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "white"
                    font.pixelSize: 17
                    font.weight: Font.Bold
                }
            }
            MetaLine { titleCard: card.entry ? card.entry.title : null; fontSize: 13 }
            Text {
                visible: text !== ""
                width: parent.width
                text: card.entry ? card.entry.pick.reason : ""
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                maximumLineCount: 2
                elide: Text.ElideRight
                color: "#FFB8AFAA"
                font.pixelSize: 13
            }
            Flow {
                width: parent.width
                spacing: 10
                PrimaryButton {
                    objectName: card.entry ? "tonight-together-" + card.entry.title.id : ""
                    compact: true
                    label: "Watch together"
                    icon: "people"
                    action: function() { card.watchTogether(card.entry.title.id) }
                }
                SecondaryButton {
                    objectName: card.entry ? "tonight-date-" + card.entry.title.id : ""
                    compact: true
                    label: "Plan a date"
                    icon: "event"
                    action: function() { card.planDate(card.entry.title) }
                }
                Text {
                    objectName: "tonight-status"
                    height: 34
                    verticalAlignment: Text.AlignVCenter
                    visible: text !== ""
                    text: card.entry ? card.entry.status : ""
                    textFormat: Text.PlainText
                    color: card.entry && card.entry.ready ? "#FF6FF0D2" : "#FFFFC56B"
                    font.pixelSize: 13
                    font.weight: Font.DemiBold
                }
            }
        }
    }
}
