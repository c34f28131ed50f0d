import QtQuick
import QtQuick.Controls
import Ombla

// The admin page "Integrations": the download managers that fetch
// requested titles, the webhook they call back, the request profiles, and
// the server's outgoing mail with its log. The server keeps all of it.
Column {
    id: page
    objectName: "integrations-page"
    spacing: 16

    EntryWatch { id: integrationsWatch; entry: "adminIntegrationsProvider" }
    ConfirmAction { id: asker }

    AdminPageHeader {
        width: page.width
        title: "Integrations"
        subtitle: "Radarr and Sonarr for requests, and email."
    }

    AdminAsync {
        width: page.width
        watch: integrationsWatch
        content: Component {
            Column {
                spacing: 16
                Repeater {
                    model: ["radarr", "sonarr"]
                    delegate: AdminKeyed {
                        id: holder
                        required property string modelData
                        readonly property var connection: modelData === "radarr" ? integrationsWatch.value.radarr
                                                                                : integrationsWatch.value.sonarr
                        width: parent ? parent.width : 0
                        key: IntegrationsViews.arrCardKey(modelData, connection)
                        component: Component {
                            ArrCard {
                                service: holder.modelData
                                connection: holder.connection
                                confirm: asker
                            }
                        }
                    }
                }
                WebhookCard {
                    width: parent.width
                    integrations: integrationsWatch.value
                    confirm: asker
                }
                RequestProfilesCard {
                    width: parent.width
                    confirm: asker
                }
            }
        }
    }

    EmailCard {
        width: page.width
        confirm: asker
    }
    EmailLogCard {
        width: page.width
    }
}
