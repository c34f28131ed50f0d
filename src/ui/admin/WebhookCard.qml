import QtQuick
import QtQuick.Controls
import Ombla

// The address the download managers call when they grab or import a
// download. It follows the app's server address unless the server names
// its own; a new one replaces the old one on the server.
AdminCard {
    id: card
    // The Integrations value.
    property var integrations: undefined
    property var confirm: null

    EntryWatch { id: prefs; entry: "prefsProvider" }
    readonly property string address: IntegrationsViews.webhookAddress(integrations, prefs.hasValue ? prefs.value.serverUrl : "")

    objectName: "webhook-card"
    title: "Webhook"

    Column {
        spacing: 12
        Text {
            width: parent.width
            text: "In Radarr and Sonarr: Settings → Connect → Webhook, \"On Grab\" and \"On Import\", with this URL. New downloads then show up right away."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFB8AFAA"
            font.pixelSize: 13
        }
        TextEdit {
            objectName: "webhook-url"
            width: parent.width
            text: card.address
            textFormat: TextEdit.PlainText
            readOnly: true
            selectByMouse: true
            wrapMode: TextEdit.WrapAnywhere
            color: "white"
            font.family: "monospace"
            font.pixelSize: 14
        }
        Row {
            spacing: 10
            SecondaryButton {
                objectName: "webhook-copy"
                label: "Copy"
                icon: "content_copy"
                compact: true
                action: function() {
                    IntegrationsActions.copyText(card.address)
                    IntegrationsActions.say(card, "Webhook URL copied.")
                }
            }
            AdminTextButton {
                objectName: "webhook-rotate"
                anchors.verticalCenter: parent.verticalCenter
                label: "Make a new URL"
                onClicked: card.confirm.ask("Make a new one", "The old one stops working, so update Radarr and Sonarr with the new one.",
                                            "Make a new webhook URL?", true, function(yes) {
                                                if (yes && card)
                                                    IntegrationsActions.rotateWebhook(card)
                                            })
            }
        }
    }
}
