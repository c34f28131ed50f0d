import QtQuick
import QtQuick.Controls
import Ombla

// The user's time beside another person's, each on the sky of its own
// part of the day, and how far apart the two are.
Popup {
    id: dialog
    property var person: null
    property bool heart: false
    function openFor(p, withHeart) {
        person = p
        heart = withHeart
        open()
    }

    objectName: "clock-compare"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(440, parent ? parent.width - 32 : 440)
    modal: true
    padding: 20
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }

    TickingNow { id: tick; period: 1000; active: dialog.visible }
    readonly property var mine: ClockRules.myClock(tick.now.getTime())
    readonly property var theirs: person ? ClockRules.card(person, tick.now.getTime()) : ({})

    contentItem: Column {
        spacing: 16
        Row {
            spacing: 12
            Repeater {
                model: [
                    {name: "You", face: dialog.mine, key: "clock-compare-me"},
                    {name: dialog.theirs.name !== undefined ? dialog.theirs.name : "",
                     face: dialog.theirs, key: "clock-compare-them"}
                ]
                Rectangle {
                    required property var modelData
                    objectName: modelData.key
                    width: (dialog.availableWidth - 12) / 2
                    height: 120
                    radius: 10
                    gradient: Gradient {
                        GradientStop { position: 0; color: modelData.face.top !== undefined ? modelData.face.top : "black" }
                        GradientStop { position: 1; color: modelData.face.bottom !== undefined ? modelData.face.bottom : "black" }
                    }
                    Column {
                        anchors.centerIn: parent
                        spacing: 4
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: modelData.name
                            textFormat: Text.PlainText
                            color: "white"
                            font.weight: Font.Bold
                            font.pixelSize: 14
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: modelData.face.time !== undefined ? modelData.face.time : ""
                            color: "white"
                            font.pixelSize: 28
                            font.weight: Font.Bold
                        }
                        Text {
                            anchors.horizontalCenter: parent.horizontalCenter
                            text: modelData.face.weekday !== undefined ? modelData.face.weekday : ""
                            color: "#E6FFFFFF"
                            font.pixelSize: 13
                        }
                    }
                }
            }
        }
        Text {
            objectName: "clock-compare-diff"
            width: parent.width
            horizontalAlignment: Text.AlignHCenter
            text: dialog.person ? ClockRules.compareLine(dialog.person, tick.now.getTime(), dialog.heart) : ""
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "white"
            font.pixelSize: 15
        }
    }
}
