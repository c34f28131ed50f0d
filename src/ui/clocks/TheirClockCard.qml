import QtQuick
import QtQuick.Controls
import Qt5Compat.GraphicalEffects
import Ombla

// Another person's clock: their time ticking each second on the sky of
// their part of the day, their weather, online dot, the asleep hint and
// what they have ready offline. A click compares clocks; the downloads
// line lists their downloads.
Item {
    id: card
    property var person: null
    property real cardWidth: 340
    // What draws the night sky: the twinkling stars unless the card is
    // given another layer.
    property Component nightSky: starsLayer
    Component {
        id: starsLayer
        TwinklingStars {}
    }
    // The compare dialog and the downloads list rise above the page.
    signal compare(var person)
    signal showDownloads(var person)

    TickingNow { id: tick; period: 1000; active: card.visible }
    readonly property var face: person ? ClockRules.card(person, tick.now.getTime()) : ({})

    objectName: person ? "their-clock-" + person.user.id : ""
    width: cardWidth
    height: Math.max(150, content.implicitHeight + 32)
    Behavior on width { NumberAnimation { duration: 2000 } }
    Behavior on height { NumberAnimation { duration: 2000 } }

    RectangularGlow {
        anchors.fill: sky
        glowRadius: 8
        spread: 0.1
        color: "#66000000"
        cornerRadius: 18
    }
    Rectangle {
        id: sky
        anchors.fill: parent
        radius: 10
        clip: true
        gradient: Gradient {
            GradientStop {
                position: 0
                color: card.face.top !== undefined ? card.face.top : "#FF070B1F"
                Behavior on color { ColorAnimation { duration: 2000 } }
            }
            GradientStop {
                position: 1
                color: card.face.bottom !== undefined ? card.face.bottom : "#FF1B2451"
                Behavior on color { ColorAnimation { duration: 2000 } }
            }
        }
        // Only the sun needs the rounded mask; the night sky redraws every
        // frame and its stars stay clear of the corners.
        layer.enabled: card.face.phase !== "night"
        layer.effect: OpacityMask {
            maskSource: Rectangle { width: sky.width; height: sky.height; radius: 10 }
        }
        // Made only at night, so a day card runs no star animation at all.
        Loader {
            anchors.fill: parent
            active: card.face.phase === "night"
            sourceComponent: card.nightSky
        }
        ClockSun {
            objectName: "clock-sun"
            visible: card.face.phase !== undefined && card.face.phase !== "night"
            phase: card.face.phase !== undefined ? card.face.phase : "day"
            x: sky.width - width + 30
            y: card.face.phase === "day" ? -30 : 60
        }
    }

    MouseArea {
        anchors.fill: parent
        cursorShape: Qt.PointingHandCursor
        onClicked: card.compare(card.person)
    }

    Column {
        id: content
        x: 16
        y: 16
        width: card.width - 32
        spacing: 6
        Row {
            spacing: 10
            width: parent.width
            OnlineAvatar { person: card.person }
            Text {
                width: parent.width - 40 - (weather.visible ? weather.width + 10 : 0)
                anchors.verticalCenter: parent.verticalCenter
                text: card.face.name !== undefined ? card.face.name : ""
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "white"
                font.pixelSize: 15
                font.weight: Font.DemiBold
            }
            Text {
                id: weather
                objectName: "their-weather"
                visible: card.face.weather !== undefined
                anchors.verticalCenter: parent.verticalCenter
                text: visible ? card.face.weather : ""
                color: "white"
                font.pixelSize: 15
            }
        }
        Text {
            objectName: "their-time"
            text: card.face.time !== undefined ? card.face.time : ""
            color: "white"
            font.pixelSize: 38
            font.weight: Font.Bold
        }
        Row {
            spacing: 8
            width: parent.width
            Text {
                objectName: "their-place"
                width: Math.min(implicitWidth, parent.width - (pill.visible ? pill.width + 8 : 0))
                anchors.verticalCenter: parent.verticalCenter
                text: "in " + (card.face.place !== undefined ? card.face.place : "") + " for "
                      + (card.face.name !== undefined ? card.face.name : "")
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "#E6FFFFFF"
                font.pixelSize: 13
            }
            Rectangle {
                id: pill
                objectName: "their-asleep"
                visible: card.face.asleep === true
                width: asleepText.implicitWidth + 16
                height: asleepText.implicitHeight + 6
                radius: height / 2
                color: "#33FFFFFF"
                Text {
                    id: asleepText
                    anchors.centerIn: parent
                    text: "probably asleep 😴"
                    color: "white"
                    font.pixelSize: 12
                }
            }
        }
        Text {
            objectName: "their-downloads"
            visible: card.face.downloads !== undefined
            width: parent.width
            text: visible ? card.face.downloads : ""
            textFormat: Text.PlainText
            elide: Text.ElideRight
            font.underline: true
            color: "white"
            font.pixelSize: 13
            MouseArea {
                anchors.fill: parent
                cursorShape: Qt.PointingHandCursor
                onClicked: card.showDownloads(card.person)
            }
        }
    }
}
