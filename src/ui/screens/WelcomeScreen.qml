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

    // A slowly drifting glow stands in for the server's artwork.
    Rectangle {
        id: glow
        width: 900
        height: 900
        radius: 450
        color: "#22FFB53D"
        property real t: 0
        x: screen.width / 2 - width / 2 + Math.sin(t) * screen.width * 0.15
        y: screen.height * 0.2 - height / 2 + Math.cos(t) * screen.height * 0.1
        NumberAnimation on t { from: 0; to: Math.PI * 2; duration: 40000; loops: Animation.Infinite }
    }

    Flickable {
        anchors.fill: parent
        contentHeight: Math.max(height, card.height + 64)
        clip: true

        Rectangle {
            id: card
            width: Math.min(screen.width - 48, 440)
            height: people.height + 64
            anchors.horizontalCenter: parent.horizontalCenter
            y: Math.max(32, (screen.height - height) / 2)
            radius: 20
            color: "#B3141414"
            border.width: 1
            border.color: "#1FFFFFFF"

            Column {
                id: people
                objectName: "welcome-people"
                x: 32
                y: 32
                width: card.width - 64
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
                PrimaryButton {
                    objectName: "welcome-start"
                    width: parent.width
                    label: "Start watching"
                    action: function() { screen.done("/") }
                }
                Item { width: 1; height: 12 }
                Text {
                    objectName: "welcome-people-link"
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "See your people"
                    textFormat: Text.PlainText
                    color: "white"
                    font.pixelSize: 14
                    font.underline: linkMouse.containsMouse
                    MouseArea {
                        id: linkMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        cursorShape: Qt.PointingHandCursor
                        onClicked: screen.done("/people")
                    }
                }
            }
        }
    }
}
