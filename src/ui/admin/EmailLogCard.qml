import QtQuick
import Ombla

// The mails the server sent lately, newest first as the server lists
// them, and how many still wait to go out.
AdminCard {
    id: card
    objectName: "email-log-card"
    title: "Recent emails"
    trailing: Component {
        KitIconButton {
            objectName: "email-log-refresh"
            icon: "refresh"
            tooltip: "Refresh"
            action: function() { IntegrationsActions.refreshEmailLog() }
        }
    }

    EntryWatch { id: log; entry: "adminEmailLogProvider" }

    AdminAsync {
        watch: log
        content: Component {
            Column {
                readonly property var entries: IntegrationsViews.emailEntries(log.value)
                readonly property string pending: IntegrationsViews.pendingLine(log.value)
                spacing: 6
                Text {
                    objectName: "email-pending"
                    visible: parent.pending !== ""
                    text: parent.pending
                    color: "#FFB8AFAA"
                    font.pixelSize: 14
                }
                Text {
                    objectName: "email-log-empty"
                    visible: parent.entries.length === 0
                    text: "No emails sent yet."
                    color: "#FFB8AFAA"
                    font.pixelSize: 14
                }
                Repeater {
                    model: parent.entries
                    delegate: Row {
                        required property var modelData
                        required property int index
                        objectName: "email-entry-" + index
                        width: parent ? parent.width : 0
                        spacing: 10
                        KitIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            name: modelData.sent ? "check_circle" : "error_outline"
                            size: 20
                            color: modelData.sent ? "#FF6FF0D2" : "#FFFF5A5F"
                        }
                        Column {
                            width: parent.width - 30
                            Text {
                                width: parent.width
                                text: modelData.subject
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: "white"
                                font.pixelSize: 14
                            }
                            Text {
                                objectName: "email-entry-subtitle"
                                width: parent.width
                                text: modelData.subtitle
                                textFormat: Text.PlainText
                                elide: Text.ElideRight
                                color: "#FFB8AFAA"
                                font.pixelSize: 12
                            }
                        }
                    }
                }
            }
        }
    }
}
