import QtQuick
import QtQuick.Controls
import Ombla

// The "Updates" block of the settings page: the running version, the
// update channel, what the updater is doing with the next step, and the
// install on quit while a restart has to wait.
Column {
    id: section
    objectName: "update-settings"
    readonly property alias model: model
    spacing: 8

    UpdateSettingsState { id: model }

    Label {
        text: "UPDATES"
        textFormat: Text.PlainText
        color: "#FF857B77"
        font.pixelSize: 12
        font.letterSpacing: 1.2
        font.weight: 600
    }
    Rectangle {
        width: section.width
        height: rows.implicitHeight
        radius: 10
        color: Theme.surfaceHigh
        Column {
            id: rows
            width: parent.width
            SettingsTile {
                width: parent.width
                icon: "info"
                title: model.versionTitle
                subtitle: model.supported ? "Updates download on their own and install when you restart." : ""
            }
            Rectangle { width: parent.width; height: 1; color: Theme.divider }
            SettingsTile {
                width: parent.width
                icon: "alt_route"
                title: "Update channel"
                subtitle: "Get new versions first."
                trailing: Component {
                    SegmentedChoice {
                        keyPrefix: "update-channel"
                        choices: [{ value: "stable", label: "Stable" }, { value: "beta", label: "Beta" }]
                        value: model.channel
                        onPicked: function(v) { model.setChannel(v) }
                    }
                }
            }
            Rectangle { width: parent.width; height: 1; color: Theme.divider }
            Item {
                id: status
                width: parent.width
                implicitHeight: statusRow.implicitHeight + 24
                TileRow {
                    id: statusRow
                    x: 16
                    y: 12
                    width: status.width - 32
                    leading: Component {
                        KitIcon {
                            name: model.statusIcon === "ready" ? "upgrade"
                                : model.statusIcon === "upToDate" ? "check_circle"
                                : model.statusIcon === "failed" ? "error" : "install_desktop"
                            size: 22
                            color: model.statusColor.length > 0 ? model.statusColor : "#FFB8AFAA"
                        }
                    }
                    body: Component {
                        Column {
                            spacing: 3
                            Label {
                                objectName: "update-status"
                                width: parent.width
                                text: model.statusTitle
                                textFormat: Text.PlainText
                                color: "#FFF4EEEB"
                                font.pixelSize: 15
                                wrapMode: Text.Wrap
                            }
                            Label {
                                objectName: "update-status-subtitle"
                                width: parent.width
                                visible: text.length > 0
                                text: model.statusSubtitle
                                textFormat: Text.PlainText
                                color: "#FF9C928D"
                                font.pixelSize: 13
                                wrapMode: Text.Wrap
                            }
                            Item { width: 1; height: model.progressShown ? 6 : 0 }
                            ThinProgress {
                                objectName: "update-progress"
                                visible: model.progressShown
                                width: parent.width
                                height: 4
                                value: model.progress
                            }
                        }
                    }
                    trailing: Component {
                        Row {
                            spacing: 8
                            SecondaryButton {
                                objectName: "check-for-updates"
                                visible: model.checkShown
                                compact: true
                                label: model.checkLabel
                                action: model.checkEnabled ? function() { model.check() } : null
                            }
                            SecondaryButton {
                                objectName: "settings-whats-new"
                                visible: model.whatsNewShown
                                compact: true
                                label: "What's new"
                                action: function() { UpdateActions.showWhatsNew(model.release, true) }
                            }
                            AccentButton {
                                objectName: "settings-restart"
                                visible: model.restartShown
                                compact: true
                                label: model.restartLabel
                                action: model.restartEnabled ? function() { UpdateActions.restartToUpdate() } : null
                            }
                        }
                    }
                }
            }
            Rectangle {
                visible: model.installOnQuitShown
                width: parent.width
                height: 1
                color: Theme.divider
            }
            SettingsTile {
                objectName: "install-on-quit-row"
                visible: model.installOnQuitShown
                height: visible ? implicitHeight : 0
                width: parent.width
                icon: "schedule"
                title: "Install when I quit"
                subtitle: model.installOnQuitSubtitle
                trailing: Component {
                    Switch {
                        objectName: "install-on-quit"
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
