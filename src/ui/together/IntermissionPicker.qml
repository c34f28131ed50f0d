import QtQuick
import QtQuick.Controls
import Ombla

// pick(done): asks how long a break should last; done(minutes) with 3, 5
// or 10 for a button, done(undefined) when the dialog closes any other way.
Popup {
    id: picker
    property var _done: null
    property var _minutes: undefined

    function pick(done) {
        _done = done
        _minutes = undefined
        open()
    }

    objectName: "intermission-picker"
    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    focus: true
    dim: true
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }
    onClosed: {
        var done = _done
        _done = null
        if (typeof done === "function")
            done(_minutes)
    }

    contentItem: Column {
        spacing: 14
        Text {
            objectName: "intermission-title"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "🍿 Intermission"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 20
            font.weight: 800
        }
        Text {
            objectName: "intermission-message"
            anchors.horizontalCenter: parent.horizontalCenter
            text: "Pause for both of you. How long?"
            textFormat: Text.PlainText
            color: "#FFB8AFAA"
            font.pixelSize: 15
        }
        Row {
            anchors.horizontalCenter: parent.horizontalCenter
            spacing: 10
            Repeater {
                model: [3, 5, 10]
                delegate: Rectangle {
                    id: choice
                    required property int modelData
                    objectName: "intermission-" + modelData
                    width: Math.max(72, label.implicitWidth + 28)
                    height: 40
                    radius: 8
                    color: "white"
                    Text {
                        id: label
                        anchors.centerIn: parent
                        text: choice.modelData + " min"
                        textFormat: Text.PlainText
                        color: "black"
                        font.pixelSize: 15
                        font.weight: 700
                    }
                    MouseArea {
                        anchors.fill: parent
                        cursorShape: Qt.PointingHandCursor
                        onClicked: {
                            picker._minutes = choice.modelData
                            picker.close()
                        }
                    }
                }
            }
        }
    }
}
