import QtQuick
import Ombla

// The result of guess-the-year: the real year drops onto a line of years,
// every guess slides to its place, the headline names who won and by how
// much, and a group of three or more gets a podium.
Column {
    id: root
    // The YearReveal value and the user's id.
    property var reveal: undefined
    property var myId: undefined
    readonly property var view: reveal !== undefined && reveal !== null ? YearRules.reveal(reveal, myId) : ({})
    // The one run of the reveal, 0 to 1 over 1600 ms.
    property real t: 0
    readonly property real slide: YearRules.easeOutCubic(Math.min(1, Math.max(0, t / 0.7)))
    readonly property real drop: YearRules.bounceOut(Math.min(1, Math.max(0, (t - 0.55) / 0.45)))
    readonly property real headlineOpacity: Math.min(1, Math.max(0, (t - 0.75) / 0.25))
    readonly property real podiumOpacity: Math.min(1, Math.max(0, (t - 0.8) / 0.2))
    readonly property bool highlight: t > 0.8
    objectName: "year-reveal"
    spacing: 0

    NumberAnimation on t { from: 0; to: 1; duration: 1600; running: true }

    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        objectName: "year-title"
        text: root.view.title || "The year"
        textFormat: Text.PlainText
        color: "#FFB8AFAA"
        font.pixelSize: 16
    }
    Item { width: 1; height: 4 }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        objectName: "year-real"
        text: root.view.year !== undefined ? String(root.view.year) : ""
        color: "#F5C518"
        font.pointSize: 44
        font.weight: Font.Black
        opacity: root.drop
    }
    Item { width: 1; height: 16 }
    Item {
        id: line
        objectName: "year-line"
        anchors.horizontalCenter: parent.horizontalCenter
        width: 560
        height: 120
        Rectangle {
            x: 20
            y: 70 - 1.5
            width: line.width - 40
            height: 3
            color: "#3DFFFFFF"
        }
        Repeater {
            model: root.view.from !== undefined ? [{ year: root.view.from, at: 0 }, { year: root.view.to, at: 1 }] : []
            delegate: Text {
                required property var modelData
                x: modelData.at * (line.width - 40)
                y: 80
                width: 40
                horizontalAlignment: Text.AlignHCenter
                text: String(modelData.year)
                color: "#FF857B77"
                font.pointSize: 11
            }
        }
        KitIcon {
            objectName: "year-star"
            name: "star"
            size: 22
            color: "#F5C518"
            x: (root.view.realAt || 0) * (line.width - 40) + 10
            y: 60 - (1 - root.drop) * 40 - height / 2
            opacity: root.drop
        }
        Repeater {
            model: root.view.markers || []
            delegate: YearMarker {
                required property var modelData
                objectName: "year-marker-" + modelData.id
                guess: modelData
                x: modelData.at * (line.width - 40) * root.slide
                y: 0
                highlighted: root.highlight && modelData.leads
            }
        }
    }
    Item { width: 1; height: 12 }
    Text {
        anchors.horizontalCenter: parent.horizontalCenter
        objectName: "year-headline"
        text: root.view.headline || ""
        textFormat: Text.PlainText
        color: "white"
        font.pointSize: 24
        font.bold: true
        opacity: root.headlineOpacity
    }
    Item { width: 1; height: 16; visible: root.view.group === true }
    YearPodium {
        anchors.horizontalCenter: parent.horizontalCenter
        visible: root.view.group === true
        places: root.view.podium || []
        opacity: root.podiumOpacity
    }
}
