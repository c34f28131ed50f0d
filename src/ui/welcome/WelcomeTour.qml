import QtQuick
import QtQuick.Controls
import Ombla

// The short tour for a new account. It closes only through its own
// buttons.
Popup {
    id: tour
    objectName: "welcome-tour"
    property var pages: []
    property int index: 0
    readonly property bool lastPage: index >= pages.length - 1

    anchors.centerIn: Overlay.overlay
    width: Overlay.overlay ? Math.min(Overlay.overlay.width - 48, 480) : 480
    modal: true
    dim: true
    closePolicy: Popup.NoAutoClose
    padding: 28
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }

    contentItem: Column {
        spacing: 24
        Item {
            width: parent.width
            // As tall as the tallest page, so the buttons stay put.
            height: childrenRect.height
            Repeater {
                model: tour.pages
                delegate: Column {
                    required property var modelData
                    required property int index
                    objectName: "welcome-tour-page-" + index
                    width: parent.width
                    spacing: 12
                    opacity: index === tour.index ? 1 : 0
                    visible: opacity > 0
                    Behavior on opacity { NumberAnimation { duration: 220 } }
                    Text {
                        text: modelData.emoji
                        textFormat: Text.PlainText
                        font.pixelSize: 44
                    }
                    Text {
                        width: parent.width
                        text: modelData.title
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: "white"
                        font.pixelSize: 26
                        font.weight: 800
                    }
                    Text {
                        width: parent.width
                        text: modelData.body
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: "#FFB8AFAA"
                        font.pixelSize: 15
                        lineHeight: 1.45
                    }
                }
            }
        }
        Row {
            width: parent.width
            spacing: 12
            Row {
                id: dots
                anchors.verticalCenter: parent.verticalCenter
                spacing: 6
                Repeater {
                    model: tour.pages.length
                    delegate: Rectangle {
                        required property int index
                        height: 7
                        width: index === tour.index ? 18 : 7
                        radius: 3.5
                        color: index === tour.index ? Theme.accent : Qt.rgba(1, 1, 1, 0.25)
                    }
                }
            }
            Item {
                width: parent.width - dots.width - (skip.visible ? skip.width + 12 : 0) - next.width - 24
                height: 1
            }
            SecondaryButton {
                id: skip
                objectName: "welcome-tour-skip"
                visible: !tour.lastPage
                compact: true
                label: "Skip"
                action: function() { tour.close() }
            }
            PrimaryButton {
                id: next
                objectName: "welcome-tour-next"
                compact: true
                label: tour.lastPage ? "Let's go" : "Next"
                action: function() {
                    if (tour.lastPage)
                        tour.close()
                    else
                        tour.index += 1
                }
            }
        }
    }
}
