import QtQuick
import QtQuick.Controls
import Ombla

// The badges earned with the group the circle switcher shows, and those
// still to come.
Item {
    id: screen
    property var route: ({})
    property var router: null
    objectName: "BadgesScreen"
    readonly property Flickable pageFlickable: scroller
    readonly property real gutter: Theme.pageGutter(width)

    BadgesState { id: badges }

    EmptyState {
        objectName: "badges-off"
        anchors.fill: parent
        visible: badges.page === "off"
        icon: "emoji_events"
        title: "Badges are turned off"
        message: "Badges are switched off on this server."
    }
    BusyIndicator {
        objectName: "badges-loading"
        anchors.centerIn: parent
        visible: badges.page === "loading"
        running: visible
    }
    EmptyState {
        objectName: "badges-error"
        anchors.fill: parent
        visible: badges.page === "error"
        icon: "cloud_off"
        title: "Couldn't load your badges"
        message: "They show up here once Ombla is reachable again."
        action: Component {
            PrimaryButton {
                objectName: "badges-retry"
                label: "Try again"
                icon: "refresh"
                action: function() { badges.retry() }
            }
        }
    }

    Flickable {
        id: scroller
        objectName: "badges-screen"
        anchors.fill: parent
        visible: badges.page === "known"
        contentHeight: 96 + body.height + 60
        clip: true
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: body
            x: screen.gutter
            y: 96
            width: screen.width - 2 * screen.gutter
            spacing: 0

            Flow {
                width: parent.width
                spacing: 16
                Text {
                    objectName: "badges-title"
                    height: 44
                    verticalAlignment: Text.AlignVCenter
                    text: badges.title
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 34
                    font.weight: 800
                }
                Item {
                    width: chip.width
                    height: 44
                    visible: badges.streakShown
                    StreakChip {
                        id: chip
                        anchors.verticalCenter: parent.verticalCenter
                        streak: badges.streak
                        label: badges.streakLabel
                    }
                }
                Item {
                    width: pill.width
                    height: 44
                    visible: pill.visible
                    CircleSwitcherPill {
                        id: pill
                        anchors.verticalCenter: parent.verticalCenter
                        compact: true
                        defaultLabel: "✨ Usual group"
                        router: screen.router
                    }
                }
            }
            Item { width: 1; height: 8 }
            Text {
                objectName: "badges-count"
                width: parent.width
                text: badges.countLine
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#FFB8AFAA"
                font.pixelSize: 15
            }
            Item { width: 1; height: 28; visible: earnedGrid.visible }
            SectionTitle {
                visible: earnedGrid.visible
                width: parent.width
                title: "Earned"
            }
            Item { width: 1; height: 16; visible: earnedGrid.visible }
            Flow {
                id: earnedGrid
                objectName: "badges-earned"
                visible: badges.earned.length > 0
                width: parent.width
                spacing: 16
                Repeater {
                    model: badges.earned
                    BadgeTile { required property var modelData; badge: modelData; size: 84 }
                }
            }
            Item { width: 1; height: 28; visible: nextGrid.visible }
            SectionTitle {
                visible: nextGrid.visible
                width: parent.width
                title: "Up next"
            }
            Item { width: 1; height: 16; visible: nextGrid.visible }
            Flow {
                id: nextGrid
                objectName: "badges-up-next"
                visible: badges.upNext.length > 0
                width: parent.width
                spacing: 16
                Repeater {
                    model: badges.upNext
                    BadgeTile { required property var modelData; badge: modelData; size: 84 }
                }
            }
        }
    }
}
