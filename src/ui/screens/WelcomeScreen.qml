import QtQuick
import QtQuick.Controls
import Ombla

// The one-time page after joining with an invite: the server's name, the
// people the invite connected, and the way on.
Rectangle {
    id: screen
    objectName: "WelcomeScreen"
    property var route: ({})
    property var router: null
    color: Theme.background

    WelcomePage { id: page }

    function done(route) {
        page.done()
        if (screen.router)
            screen.router.go(route)
    }

    // No artwork here: the backdrop's drifting glows.
    SignInBackdrop {
        id: backdrop
        anchors.fill: parent
    }

    Flickable {
        id: scroller
        anchors.fill: parent
        contentWidth: width
        contentHeight: Math.max(height, card.height + 64)
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }

        GlassCard {
            id: card
            width: Math.min(440, scroller.width - 24)
            x: (scroller.width - width) / 2
            y: Math.max(32, (scroller.height - height) / 2)
            behind: backdrop

            Column {
                id: people
                objectName: "welcome-people"
                width: card.width - 2 * card.padding
                spacing: 0

                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "🎉"
                    textFormat: Text.PlainText
                    font.pixelSize: 44
                }
                Text {
                    objectName: "welcome-title"
                    width: parent.width
                    topPadding: 12
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: page.title
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 28
                    font.weight: 800
                }
                Text {
                    objectName: "welcome-line"
                    width: parent.width
                    topPadding: 8
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                    text: page.line
                    textFormat: Text.PlainText
                    color: "#FFB8AFAA"
                    font.pixelSize: 15
                    lineHeight: 1.35
                }
                Text {
                    topPadding: 24
                    bottomPadding: 10
                    text: "YOUR PEOPLE"
                    textFormat: Text.PlainText
                    color: "#FFB8AFAA"
                    font.pixelSize: 11
                    font.weight: 700
                    font.letterSpacing: 1.2
                }
                BusyIndicator {
                    visible: page.loading
                    running: visible
                    width: 28
                    height: 28
                    anchors.horizontalCenter: parent.horizontalCenter
                }
                Text {
                    objectName: "welcome-no-people"
                    visible: !page.loading && page.people.length === 0
                    width: parent.width
                    wrapMode: Text.Wrap
                    text: "Your people show up here once you connect."
                    textFormat: Text.PlainText
                    color: "#FFB8AFAA"
                    font.pixelSize: 14
                }
                Column {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: page.people
                        delegate: Rectangle {
                            required property var modelData
                            objectName: "welcome-" + modelData.id
                            width: parent.width
                            height: 56
                            radius: 12
                            color: "#0DFFFFFF"
                            border.width: 1
                            border.color: "#1AFFFFFF"
                            Row {
                                anchors.verticalCenter: parent.verticalCenter
                                x: 8
                                spacing: 12
                                UserAvatar {
                                    size: 40
                                    name: modelData.name
                                    avatar: modelData.avatar
                                }
                                Column {
                                    anchors.verticalCenter: parent.verticalCenter
                                    Text {
                                        text: modelData.name
                                        textFormat: Text.PlainText
                                        color: "white"
                                        font.pixelSize: 15
                                        font.bold: true
                                    }
                                    Text {
                                        text: modelData.caption
                                        textFormat: Text.PlainText
                                        color: "#99FFFFFF"
                                        font.pixelSize: 12
                                    }
                                }
                            }
                            KitIcon {
                                anchors.right: parent.right
                                anchors.rightMargin: 14
                                anchors.verticalCenter: parent.verticalCenter
                                name: "check_circle"
                                size: 20
                                color: "#FF5EE6B0"
                            }
                        }
                    }
                }
                Item { width: 1; height: 20 }
                Repeater {
                    model: [
                        { icon: "lock", text: "Only the people you connect with see what you watch. Other people on this server don't." },
                        { icon: "person_add", text: "Find more of your people in People, by their username." }
                    ]
                    delegate: Row {
                        required property var modelData
                        topPadding: 8
                        spacing: 10
                        KitIcon {
                            name: modelData.icon
                            size: 18
                            color: "#FFFFB53D"
                        }
                        Text {
                            width: people.width - 28
                            wrapMode: Text.Wrap
                            text: modelData.text
                            textFormat: Text.PlainText
                            color: "#FFB8AFAA"
                            font.pixelSize: 14 // 13.5 rounded: pixel sizes are whole
                            lineHeight: 1.35
                        }
                    }
                }
                Item { width: 1; height: 24 }
                GlowButton {
                    objectName: "welcome-start"
                    width: parent.width
                    label: "Start watching"
                    pressAction: function() { screen.done("/") }
                }
                Item { width: 1; height: 12 }
                AuthLink {
                    objectName: "welcome-people-link"
                    anchors.horizontalCenter: parent.horizontalCenter
                    label: "See your people"
                    pressAction: function() { screen.done("/people") }
                }
            }
        }
    }
}
