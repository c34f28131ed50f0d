import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// The frame of the TV pages: the bar with the wordmark, the four sections,
// who is watching, the invitation bell and the profile button, and the page
// below it. The bar and the page are the two scopes TV focus crosses
// between with Up and Down, each back to its last focused control.
Rectangle {
    id: shell
    property string path
    default property alias content: body.data
    readonly property alias bar: bar
    readonly property alias page: page

    color: "black"

    TvShellState {
        id: facts
        path: shell.path
    }

    Item {
        id: bar
        objectName: "tv-bar"
        width: parent.width
        height: 140

        Row {
            id: left
            x: 96
            y: 54
            height: profile.height
            spacing: 0

            Item {
                id: wordmark
                width: mark.implicitWidth
                height: mark.implicitHeight
                anchors.verticalCenter: parent.verticalCenter
                Text {
                    id: mark
                    text: "Ombla"
                    textFormat: Text.PlainText
                    font.pixelSize: 52
                    font.weight: Font.Bold
                    color: "white"
                    visible: false
                }
                LinearGradient {
                    anchors.fill: parent
                    source: mark
                    start: Qt.point(0, 0)
                    end: Qt.point(width, 0)
                    gradient: Gradient {
                        GradientStop { position: 0; color: "#FFFFB53D" }
                        GradientStop { position: 0.55; color: "#FFFF5A36" }
                        GradientStop { position: 1; color: "#FFFF4F9A" }
                    }
                }
            }
            Item { width: 56; height: 1 }
            Row {
                spacing: 12
                anchors.verticalCenter: parent.verticalCenter
                Repeater {
                    model: facts.items
                    TvFocusable {
                        id: item
                        required property var modelData
                        objectName: modelData.key
                        width: itemText.implicitWidth + 56
                        height: itemText.implicitHeight + 24
                        radius: 999
                        focusScale: 1.05
                        label: modelData.label
                        onSelected: facts.go(modelData.route)
                        Rectangle {
                            anchors.fill: parent
                            radius: height / 2
                            color: "#22FFFFFF"
                            visible: item.modelData.current
                        }
                        Text {
                            id: itemText
                            anchors.centerIn: parent
                            text: item.modelData.label
                            textFormat: Text.PlainText
                            color: item.modelData.current ? "white" : "#B8AFAA"
                            font.pixelSize: 30
                            font.weight: Font.Bold
                        }
                    }
                }
            }
        }

        Row {
            id: right
            anchors.right: parent.right
            anchors.rightMargin: 96
            y: 54
            spacing: 20
            layoutDirection: Qt.LeftToRight

            TvFocusable {
                id: bell
                objectName: "tv-nav-invites"
                visible: facts.invites > 0
                width: bellRow.implicitWidth + 48
                height: bellRow.implicitHeight + 24
                anchors.verticalCenter: parent.verticalCenter
                radius: 999
                focusScale: 1.05
                label: facts.inviteLabel
                onSelected: facts.openInvites()
                Rectangle {
                    anchors.fill: parent
                    radius: height / 2
                    color: "#22FFFFFF"
                }
                Row {
                    id: bellRow
                    anchors.centerIn: parent
                    spacing: 10
                    KitIcon {
                        name: "notifications"
                        size: 34
                        color: "#FFB53D"
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Text {
                        text: facts.invites
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 30
                        font.weight: Font.Bold
                        anchors.verticalCenter: parent.verticalCenter
                    }
                }
            }

            TvFocusable {
                id: profile
                objectName: "tv-nav-profile"
                width: 72
                height: 72
                radius: 40
                focusScale: 1.08
                label: "Profile and settings"
                onSelected: facts.go("/tv/me")
                UserAvatar {
                    size: 72
                    name: facts.userName
                    avatar: facts.userAvatar
                }
            }
        }

        Text {
            objectName: "tv-watching"
            anchors.left: left.right
            anchors.leftMargin: 24
            anchors.right: right.left
            anchors.rightMargin: 20
            anchors.verticalCenter: right.verticalCenter
            visible: facts.watching !== ""
            text: facts.watching
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignRight
            elide: Text.ElideRight
            maximumLineCount: 1
            color: "#B8AFAA"
            font.pixelSize: 28
        }
    }

    Item {
        id: page
        objectName: "tv-page"
        y: bar.height
        // A page scrolled down stays under the bar, not drawn over it.
        clip: true
        width: parent.width
        height: parent.height - bar.height
        Item {
            id: body
            anchors.fill: parent
        }
    }

    Component.onCompleted: {
        TvFocus.setBar(bar)
        TvFocus.setPage(page)
    }
    Component.onDestruction: {
        TvFocus.clearBar(bar)
        TvFocus.clearPage(page)
    }
}
