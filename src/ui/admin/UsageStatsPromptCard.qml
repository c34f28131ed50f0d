import QtQuick
import QtQuick.Controls
import Ombla

// The owner's question about the anonymous usage report, on the admin
// overview, for as long as the server wants it asked and can send at all.
// Otherwise it takes no room.
Item {
    id: prompt
    EntryWatch { id: settings; entry: "adminSettingsProvider" }
    EntryWatch { id: perms; entry: "permissionsProvider" }

    readonly property bool shown: AdminSettingsViews.usagePromptShown(
                                      perms.hasValue && perms.value.owner,
                                      settings.hasValue ? settings.value : undefined)
    visible: shown
    implicitHeight: shown ? card.implicitHeight : 0
    height: implicitHeight

    Component {
        id: previewDialog
        UsageStatsPreviewDialog {}
    }
    // "What we send": the dialog reads the preview and the history afresh.
    function showUsageStatsPreview() {
        previewDialog.createObject(prompt).ask(null)
    }

    AdminCard {
        id: card
        objectName: "usage-stats-prompt"
        width: prompt.width
        title: "Help make Ombla better?"
        Column {
            spacing: 12
            Text {
                width: parent.width
                text: AdminSettingsViews.usageExplanation()
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#FFB8AFAA"
                font.pixelSize: 14
            }
            Flow {
                width: parent.width
                spacing: 10
                AccentButton {
                    objectName: "usage-stats-share"
                    compact: true
                    label: "Share stats"
                    action: function() { AdminSettingsActions.shareUsageStats(prompt) }
                }
                // Outlined: the kit's button face left clear, with a rim.
                OmblaButton {
                    objectName: "usage-stats-not-now"
                    compact: true
                    label: "Not now"
                    fill: "transparent"
                    hoverFill: "#1FFFFFFF"
                    foreground: "white"
                    action: function() { AdminSettingsActions.dismissUsagePrompt(prompt) }
                    Rectangle {
                        anchors.fill: parent
                        radius: 4
                        color: "transparent"
                        border.width: 1
                        border.color: "#FF6D6D6E"
                    }
                }
                AdminTextButton {
                    objectName: "usage-stats-prompt-what"
                    label: "What we send"
                    onClicked: prompt.showUsageStatsPreview()
                }
            }
        }
    }
}
