import QtQuick
import QtQuick.Controls
import Ombla

// What one app release brought: its version, date and notes.
Popup {
    id: sheet
    objectName: "whats-new-sheet"
    property var release: null
    readonly property string notes: release ? String(release.notes).trim() : ""

    anchors.centerIn: Overlay.overlay
    width: Overlay.overlay ? Math.min(Overlay.overlay.width - 80, 620) : 620
    height: Math.min(implicitHeight, Overlay.overlay ? Overlay.overlay.height - 64 : implicitHeight)
    modal: true
    dim: true
    padding: 0
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 8; clip: true }

    contentItem: Column {
        clip: true
        Rectangle {
            width: parent.width
            height: header.height + 48
            radius: 8
            gradient: Gradient {
                GradientStop { position: 0; color: "#FF3A1414" }
                GradientStop { position: 1; color: Theme.surface }
            }
            Column {
                id: header
                x: 24
                y: 24
                width: parent.width - 48
                spacing: 6
                Text {
                    text: "WHAT'S NEW"
                    textFormat: Text.PlainText
                    color: Theme.accent
                    font.pixelSize: 12
                    font.weight: 800
                    font.letterSpacing: 1.6
                }
                Text {
                    objectName: "whats-new-title"
                    width: parent.width - 40
                    text: "Ombla " + (sheet.release ? sheet.release.version : "")
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "white"
                    font.pixelSize: 28
                    font.weight: 800
                }
                Flow {
                    width: parent.width
                    spacing: 8
                    Text {
                        visible: !!(sheet.release && sheet.release.createdAt)
                        text: visible ? Qt.formatDate(sheet.release.createdAt, Locale.LongFormat) : ""
                        textFormat: Text.PlainText
                        color: "#FFB8AFAA"
                        font.pixelSize: 13
                    }
                    UpdateBadge {
                        visible: !!(sheet.release && sheet.release.channel === "beta")
                        text: "Beta"
                    }
                }
            }
            CircleIconButton {
                anchors.right: parent.right
                anchors.top: parent.top
                anchors.margins: 12
                icon: "close"
                tooltip: "Close"
                action: function() { sheet.close() }
            }
        }
        Flickable {
            width: parent.width
            height: Math.min(contentHeight, Overlay.overlay ? Overlay.overlay.height - 64 - header.height - 48 : contentHeight)
            contentHeight: body.height + 48
            clip: true
            Item {
                id: body
                x: 24
                y: 16
                width: parent.width - 48
                height: sheet.notes.length > 0 ? rendered.height : fallback.height
                MarkdownNotes {
                    id: rendered
                    width: parent.width
                    visible: sheet.notes.length > 0
                    text: sheet.notes
                }
                Text {
                    id: fallback
                    visible: sheet.notes.length === 0
                    text: "Improvements and fixes."
                    textFormat: Text.PlainText
                    color: "#FFB8AFAA"
                    font.pixelSize: 15
                }
            }
        }
    }
}
