import QtQuick
import Qt5Compat.GraphicalEffects
import Ombla

// The title card before a shared start: the wordmark, the people arriving
// (from the sides for one or two, in an arch for more), a heart or popcorn
// between them, their names and tonight's title. Everything is a function
// of `progress`, so every participant's card stands the same at the same
// server time.
Item {
    id: root
    property real progress: 0
    property var people: []
    property var title: null
    property bool romantic: false
    property var names: []

    readonly property var stages: SessionViews.introStages(progress)
    readonly property real band: SessionViews.bandWidth(width)
    readonly property real heartScale: stages.s4 * stages.beat

    component IntroAvatar: Item {
        id: av
        property var user: null
        property real size: 104
        property real border: 2.5
        width: size
        height: size
        RectangularGlow {
            anchors.fill: parent
            cornerRadius: width / 2
            glowRadius: 14
            spread: 0.1
            color: "#66FF4F9A"
        }
        UserAvatar {
            size: av.size
            name: av.user && av.user.name ? av.user.name : "Someone"
            avatar: av.user && av.user.avatar !== undefined ? av.user.avatar : ""
        }
        Rectangle {
            anchors.fill: parent
            radius: width / 2
            color: "transparent"
            border.width: av.border
            border.color: "#B3FFFFFF"
        }
    }

    component Between: Item {
        property real size: 34
        property real popcornSize: 30
        width: size
        height: size
        Text {
            objectName: root.romantic ? "intro-heart" : "intro-popcorn"
            anchors.centerIn: parent
            text: root.romantic ? "❤" : "🍿"
            textFormat: Text.PlainText
            color: "#FFFF4F9A"
            font.pixelSize: root.romantic ? parent.size : parent.popcornSize
            scale: root.heartScale
            layer.enabled: root.romantic
            layer.effect: Glow { radius: 12; samples: 25; color: "#99FF4F9A" }
        }
    }

    Rectangle { anchors.fill: parent; color: "black" }

    Item {
        objectName: "together-intro-body"
        anchors.fill: parent
        opacity: 1 - root.stages.s6

        ArtView {
            objectName: "intro-backdrop"
            anchors.fill: parent
            visible: root.title !== null && root.title !== undefined
            path: root.title && root.title.backdrop !== undefined ? root.title.backdrop : ""
            artWidth: 1280
            seed: root.title ? root.title.id : undefined
            scale: 1.1 - 0.05 * root.stages.s5
            opacity: 0.35 * root.stages.s5
        }
        RadialGradient {
            anchors.fill: parent
            gradient: Gradient {
                GradientStop { position: 0.0; color: Qt.rgba(0, 0, 0, 0.2) }
                GradientStop { position: 0.9; color: Qt.rgba(0, 0, 0, 0.93) }
            }
        }
        Wordmark {
            objectName: "intro-wordmark"
            markHeight: 40
            anchors.horizontalCenter: parent.horizontalCenter
            y: 0.19 * root.height - height / 2
            scale: 0.9 + 0.1 * root.stages.s1
            opacity: root.stages.s1 * (1 - 0.4 * root.stages.s5)
        }

        Column {
            anchors.centerIn: parent
            width: root.band

            Item {
                id: peopleBand
                objectName: "intro-people"
                width: root.band
                height: 130

                // One or two people come in from the sides.
                Item {
                    anchors.fill: parent
                    visible: root.people.length > 0 && root.people.length <= 2
                    readonly property real offset: SessionViews.pairOffset(root.band, root.stages.s2)
                    IntroAvatar {
                        objectName: root.people.length > 0 ? "intro-person-" + root.people[0].id : "intro-person"
                        user: root.people.length > 0 ? root.people[0] : null
                        x: parent.width / 2 - parent.offset - width / 2
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    IntroAvatar {
                        objectName: root.people.length > 1 ? "intro-person-" + root.people[1].id : "intro-person"
                        visible: root.people.length > 1
                        user: root.people.length > 1 ? root.people[1] : null
                        x: parent.width / 2 + parent.offset - width / 2
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Between {
                        anchors.centerIn: parent
                    }
                }

                // Three or more: an arch of the first six.
                Item {
                    objectName: "intro-arc"
                    anchors.fill: parent
                    visible: root.people.length >= 3
                    readonly property var shown: root.people.slice(0, 6)
                    Repeater {
                        model: root.people.length >= 3 ? parent.shown : []
                        delegate: IntroAvatar {
                            required property var modelData
                            required property int index
                            readonly property var place: SessionViews.arcPlace(index, root.people.slice(0, 6).length,
                                                                               root.stages.s2, root.band)
                            objectName: "intro-arc-" + modelData.id
                            user: modelData
                            size: 72
                            border: 2
                            x: peopleBand.width / 2 + place.x - width / 2
                            y: peopleBand.height / 2 + place.y - height / 2
                            opacity: Math.max(0, Math.min(1, place.e))
                        }
                    }
                    Between {
                        size: 30
                        popcornSize: 26
                        anchors.horizontalCenter: parent.horizontalCenter
                        y: parent.height / 2 + 30 - height / 2
                    }
                }
            }
            Item { width: 1; height: 18 }
            Text {
                objectName: "intro-names"
                anchors.horizontalCenter: parent.horizontalCenter
                text: SessionViews.namesOf(root.names)
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 34
                font.weight: Font.ExtraBold
                opacity: root.stages.s3
                transform: Translate { y: 14 * (1 - root.stages.s3) }
            }
            Item { width: 1; height: 22 }
            Column {
                objectName: "intro-title"
                anchors.horizontalCenter: parent.horizontalCenter
                opacity: root.stages.s5
                transform: Translate { y: 12 * (1 - root.stages.s5) }
                spacing: 8
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    text: "tonight:"
                    textFormat: Text.PlainText
                    font.italic: true
                    font.pixelSize: 16
                    color: "#FFB8AFAA"
                }
                TitleLogo {
                    objectName: "intro-logo"
                    anchors.horizontalCenter: parent.horizontalCenter
                    visible: root.title !== null && root.title !== undefined
                    titleCard: root.title
                    maxWidth: 380
                    maxHeight: 110
                    fontSize: 40
                    logoWidth: 780
                }
            }
        }
    }
}
