import QtQuick
import QtQuick.Controls
import Ombla

// Every bundled release note, newest first; a modal dialog that opens
// over the whole window wherever it is declared.
Popup {
    id: history
    objectName: "whats-new-history"

    anchors.centerIn: Overlay.overlay
    width: Overlay.overlay ? Math.min(Overlay.overlay.width - 48, 620) : 620
    height: Math.min(implicitHeight, Overlay.overlay ? Overlay.overlay.height - 64 : implicitHeight)
    modal: true
    dim: true
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 8 }

    WhatsNewHistoryState { id: state }

    contentItem: Column {
        spacing: 16
        Item {
            width: parent.width
            height: Math.max(heading.implicitHeight, closeButton.height)
            Text {
                id: heading
                anchors.verticalCenter: parent.verticalCenter
                text: "What's new"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 24
                font.weight: 800
            }
            CircleIconButton {
                id: closeButton
                anchors.right: parent.right
                icon: "close"
                tooltip: "Close"
                action: function() { history.close() }
            }
        }
        BusyIndicator {
            visible: state.loading
            running: visible
            anchors.horizontalCenter: parent.horizontalCenter
        }
        Text {
            objectName: "whats-new-empty"
            visible: !state.loading && state.entries.length === 0
            text: "No release notes in this build."
            textFormat: Text.PlainText
            color: "#FFB8AFAA"
            font.pixelSize: 15
        }
        Flickable {
            visible: state.entries.length > 0
            width: parent.width
            height: Math.min(contentHeight,
                             Overlay.overlay ? Overlay.overlay.height - 64 - 48 - heading.height - 16 : contentHeight)
            contentHeight: entries.height
            clip: true
            Column {
                id: entries
                width: parent.width
                spacing: 22
                Repeater {
                    model: state.entries
                    delegate: Column {
                        required property var modelData
                        width: entries.width
                        spacing: 4
                        Row {
                            spacing: 10
                            Text {
                                objectName: "whats-new-version-" + modelData.version
                                anchors.verticalCenter: parent.verticalCenter
                                text: "Ombla " + modelData.version
                                textFormat: Text.PlainText
                                color: Theme.accent
                                font.pixelSize: 13
                                font.weight: 800
                                font.letterSpacing: 1.2
                            }
                            UpdateBadge {
                                anchors.verticalCenter: parent.verticalCenter
                                visible: modelData.current
                                text: "This version"
                            }
                        }
                        MarkdownNotes {
                            width: parent.width
                            text: modelData.body
                        }
                    }
                }
            }
        }
    }

}
