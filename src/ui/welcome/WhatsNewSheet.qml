import QtQuick
import QtQuick.Controls
import Ombla

// What one app release brought: its version, date and notes, and when
// asked, the restart into the ready update (or its install on quit).
Popup {
    id: sheet
    objectName: "whats-new-sheet"
    property var release: null
    property bool offerRestart: false
    readonly property string footer: model.footer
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

    // The footer follows the updater, not the release shown.
    UpdateNoticeState {
        id: model
        offerRestart: sheet.offerRestart
    }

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
                        objectName: "whats-new-date"
                        text: sheet.release ? NotesRules.releaseDate(sheet.release.createdAt) : ""
                        visible: text.length > 0
                        textFormat: Text.PlainText
                        color: "#FFB8AFAA"
                        font.pixelSize: 13
                    }
                    UpdateBadge {
                        objectName: "whats-new-beta"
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
            height: Math.min(contentHeight, Overlay.overlay ? Overlay.overlay.height - 64 - header.height - 48 - footerBox.height : contentHeight)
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
        Column {
            id: footerBox
            objectName: "whats-new-footer"
            width: parent.width
            visible: sheet.footer !== "none"
            height: visible ? implicitHeight : 0
            Rectangle { width: parent.width; height: 1; color: Theme.divider }
            Item {
                width: parent.width
                height: 64
                Text {
                    objectName: "whats-new-footer-text"
                    x: 24
                    width: parent.width - 48 - (sheet.footer === "restart" ? restartButton.width : quitRow.width) - 16
                    anchors.verticalCenter: parent.verticalCenter
                    text: sheet.footer === "restart"
                          ? "Ombla restarts in a few seconds. Downloads pick up where they left off."
                          : model.installOnQuitText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "#FFB8AFAA"
                    font.pixelSize: 13
                }
                AccentButton {
                    id: restartButton
                    objectName: "whats-new-restart"
                    visible: sheet.footer === "restart"
                    compact: true
                    label: "Restart to update"
                    anchors.right: parent.right
                    anchors.rightMargin: 24
                    anchors.verticalCenter: parent.verticalCenter
                    action: function() {
                        // Closed first, so a wait dialog or a failure shows over
                        // the page rather than over the sheet.
                        sheet.close()
                        UpdateActions.restartToUpdate()
                    }
                }
                Row {
                    id: quitRow
                    visible: sheet.footer === "installOnQuit"
                    spacing: 8
                    anchors.right: parent.right
                    anchors.rightMargin: 24
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        text: "Install when I quit"
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 14
                        anchors.verticalCenter: parent.verticalCenter
                    }
                    Switch {
                        objectName: "whats-new-install-on-quit"
                        checked: model.installOnQuit
                        onToggled: {
                            model.setInstallOnQuit(checked)
                            checked = Qt.binding(function() { return model.installOnQuit })
                        }
                    }
                }
            }
        }
    }
}
