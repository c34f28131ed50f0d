import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// The TV's watch-together page: the current session, else the pending
// invitation, as one card; with neither, how to start one.
Item {
    id: screen
    property var route: ({})
    property var router: null

    TvTogetherState { id: together }
    readonly property var card: together.card
    readonly property bool hasCard: card.name !== undefined

    Item {
        anchors.fill: parent
        anchors.leftMargin: 96
        anchors.rightMargin: 96
        anchors.topMargin: 24
        anchors.bottomMargin: 54

        TvMessage {
            objectName: "tv-together-hint"
            visible: !screen.hasCard
            icon: "group"
            text: "Pick something to watch, then choose Watch together to invite your people."
        }

        Rectangle {
            objectName: "tv-together-card"
            visible: screen.hasCard
            anchors.centerIn: parent
            width: 1100
            height: Math.max(poster.height, side.implicitHeight) + 2 * 40
            radius: 20
            color: Theme.slot(2)

            Rectangle {
                id: poster
                x: 40
                y: 40
                width: 200
                height: 300
                radius: 12
                color: Theme.slot(3)
                ArtView {
                    objectName: "tv-together-poster"
                    anchors.fill: parent
                    // Clipping alone keeps the picture's square corners.
                    layer.enabled: true
                    layer.effect: OpacityMask {
                        maskSource: Rectangle { width: poster.width; height: poster.height; radius: poster.radius }
                    }
                    path: screen.hasCard ? screen.card.poster : ""
                    artWidth: 342
                    label: screen.hasCard ? screen.card.posterName : ""
                    showLabel: true
                    seed: screen.hasCard ? screen.card.seed : undefined
                }
            }

            Column {
                id: side
                anchors.left: poster.right
                anchors.leftMargin: 40
                anchors.right: parent.right
                anchors.rightMargin: 40
                y: 40
                spacing: 12
                Text {
                    objectName: "tv-together-lead"
                    width: parent.width
                    text: screen.hasCard ? screen.card.lead : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "#FFB8AFAA"
                    font.pixelSize: 28
                }
                Text {
                    objectName: "tv-together-name"
                    width: parent.width
                    text: screen.hasCard ? screen.card.name : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "white"
                    font.pixelSize: 44
                    font.bold: true
                }
                Text {
                    objectName: "tv-together-people"
                    width: parent.width
                    text: screen.hasCard ? screen.card.people : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#FFB8AFAA"
                    font.pixelSize: 26
                }
                Repeater {
                    model: screen.hasCard ? screen.card.couches : []
                    Row {
                        required property var modelData
                        objectName: modelData.key
                        spacing: 12
                        KitIcon { name: "weekend"; size: 30; color: "#FFFFB53D"; anchors.verticalCenter: parent.verticalCenter }
                        Text {
                            objectName: "tv-together-couch-label"
                            text: parent.modelData.label
                            textFormat: Text.PlainText
                            color: "white"
                            font.pixelSize: 26
                            anchors.verticalCenter: parent.verticalCenter
                        }
                    }
                }
                Text {
                    objectName: "tv-together-here"
                    visible: screen.hasCard && screen.card.here !== ""
                    width: parent.width
                    text: screen.hasCard ? screen.card.here : ""
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#FFB8AFAA"
                    font.pixelSize: 26
                }
                Item { width: 1; height: 20 }
                Row {
                    spacing: 24
                    TvButton {
                        objectName: "tv-together-open"
                        primary: true
                        autofocus: true
                        icon: "group"
                        text: screen.hasCard ? screen.card.action : ""
                        onSelected: together.open()
                    }
                    TvButton {
                        objectName: "tv-together-not-now"
                        visible: screen.hasCard && screen.card.invited === true
                        text: "Not now"
                        onSelected: together.notNow()
                    }
                }
            }
        }
    }
}
