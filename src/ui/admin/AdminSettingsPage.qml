import QtQuick
import QtQuick.Controls
import Ombla

// The admin page "Settings": the server's own settings as it reports them,
// in cards. There is no page-wide save: each row sends its own change (only
// the changed keys) and the page is drawn again from a fresh read.
Column {
    id: page
    objectName: "settings-page"
    spacing: 16

    EntryWatch { id: settings; entry: "adminSettingsProvider" }
    EntryWatch { id: perms; entry: "permissionsProvider" }
    EntryWatch { id: caps; entry: "serverCapsProvider" }

    readonly property bool owner: perms.hasValue && perms.value.owner
    readonly property bool streams: caps.hasValue && AdminSettingsViews.hasCapability(caps.value, "stream.v1")

    function put(changes, done) {
        return AdminSettingsActions.put(page, changes, done || "")
    }

    AdminPageHeader {
        width: page.width
        title: "Settings"
    }

    AdminAsync {
        width: page.width
        watch: settings
        content: Component {
            Column {
                id: body
                readonly property var s: settings.value
                spacing: 16

                AdminCard {
                    objectName: "card-bandwidth"
                    width: body.width
                    title: "Bandwidth and scanning"
                    Column {
                        spacing: 12
                        AdminNumberRow {
                            width: parent.width
                            key: "upload-cap"
                            label: "Upload cap (Mbps, 0 = no cap)"
                            value: AdminSettingsViews.shownNumber(body.s.uploadCapMbps)
                            saveAction: function(text) { AdminSettingsActions.saveNumber(page, "upload_cap_mbps", text) }
                        }
                        AdminWindowRow {
                            width: parent.width
                            settings: body.s
                            context: page
                        }
                        AdminNumberRow {
                            width: parent.width
                            key: "scan-interval"
                            label: "Scan the library every (minutes)"
                            value: body.s.scanIntervalMin
                            saveAction: function(text) { AdminSettingsActions.saveNumber(page, "scan_interval_min", text) }
                        }
                    }
                }

                Loader {
                    width: body.width
                    active: page.streams
                    visible: active
                    sourceComponent: Component { StreamingAdminCard {} }
                }

                AdminCard {
                    objectName: "card-sign-in"
                    width: body.width
                    title: "Sign-in screen"
                    Column {
                        spacing: 12
                        AdminTextRow {
                            width: parent.width
                            key: "server-name"
                            label: "Server name"
                            hint: "Ombla"
                            maxLength: 40
                            value: body.s.serverName
                            saveAction: function(text) { AdminSettingsActions.saveText(page, "server_name", text) }
                        }
                        AdminTextRow {
                            width: parent.width
                            key: "server-icon"
                            label: "Icon (one emoji)"
                            hint: "🍿"
                            maxLength: 8
                            value: body.s.serverIcon
                            saveAction: function(text) { AdminSettingsActions.saveText(page, "server_icon", text) }
                        }
                        AdminSwitchRow {
                            width: parent.width
                            key: "access-requests"
                            title: "Let people request access"
                            subtitle: AdminSettingsViews.accessRequestsSubtitle(page.owner)
                            value: body.s.accessRequests
                            enabled_: page.owner
                            changedAction: function(on) { page.put({ access_requests: on }, "Saved") }
                        }
                    }
                }

                AdminCard {
                    objectName: "card-people"
                    visible: body.s.memberInvites !== undefined
                    width: body.width
                    title: "People"
                    Column {
                        spacing: 12
                        AdminSwitchRow {
                            width: parent.width
                            key: "member-invites"
                            title: "Members can invite people"
                            subtitle: "They're connected with whoever they invite. You can set someone apart in People."
                            value: body.s.memberInvites === true
                            changedAction: function(on) { page.put({ member_invites: on }, "Saved") }
                        }
                        AdminSwitchRow {
                            width: parent.width
                            key: "member-invites-auto"
                            title: "Auto-approve members' invites"
                            subtitle: "Off: an admin approves each invite a member makes."
                            value: body.s.memberInvitesAutoApprove
                            enabled_: body.s.memberInvites === true
                            changedAction: function(on) { page.put({ member_invites_auto_approve: on }, "Saved") }
                        }
                        AdminSwitchRow {
                            width: parent.width
                            key: "people-directory"
                            title: "Find members by name"
                            subtitle: "Off: people find each other only by their exact username. On suits a close-knit family server."
                            value: body.s.peopleDirectory
                            changedAction: function(on) { AdminSettingsActions.saveDirectory(page, on) }
                        }
                    }
                }

                AdminCard {
                    objectName: "card-requests"
                    visible: body.s.requestsAutoApproveMembers !== undefined
                    width: body.width
                    title: "Requests"
                    Column {
                        spacing: 12
                        AdminSwitchRow {
                            width: parent.width
                            key: "requests-auto-admins"
                            title: "The owner's and admins' requests are approved automatically"
                            subtitle: "They go straight to Radarr or Sonarr with the default profile. For new admins; change anyone in People."
                            // Shown as on unless the server says false.
                            value: body.s.requestsAutoApproveAdmins !== false
                            changedAction: function(on) { page.put({ requests_auto_approve_admins: on }, "Saved") }
                        }
                        AdminSwitchRow {
                            width: parent.width
                            key: "requests-auto-members"
                            title: "New members' requests are approved automatically"
                            subtitle: "Off: an admin approves each one. People who are already here keep their own setting (People)."
                            value: body.s.requestsAutoApproveMembers === true
                            changedAction: function(on) { page.put({ requests_auto_approve_members: on }, "Saved") }
                        }
                    }
                }

                AdminCard {
                    objectName: "card-features"
                    width: body.width
                    title: "Features"
                    Column {
                        spacing: 4
                        Repeater {
                            model: AdminSettingsViews.features(body.s)
                            delegate: AdminSwitchRow {
                                required property var modelData
                                width: parent.width
                                compact: true
                                key: "feature-" + modelData.name
                                title: modelData.label
                                value: modelData.on
                                changedAction: function(on) { AdminSettingsActions.saveFeature(page, modelData.name, on) }
                            }
                        }
                    }
                }

                AdminCard {
                    objectName: "card-api-keys"
                    width: body.width
                    title: "API keys"
                    Column {
                        spacing: 8
                        AdminKeyRow {
                            width: parent.width
                            label: "TMDB"
                            jsonKey: "tmdb_api_key"
                            isSet: body.s.tmdbConfigured
                            context: page
                        }
                        AdminKeyRow {
                            width: parent.width
                            label: "OMDb"
                            jsonKey: "omdb_api_key"
                            isSet: body.s.omdbConfigured
                            context: page
                        }
                        AdminKeyRow {
                            width: parent.width
                            label: "OpenSubtitles"
                            jsonKey: "opensubtitles_api_key"
                            isSet: body.s.opensubtitlesConfigured
                            context: page
                        }
                    }
                }

                UsageStatsCard {
                    visible: body.s.shareUsageStats !== undefined
                    width: body.width
                    settings: body.s
                    save: page.put
                }

                AdminCard {
                    objectName: "card-demo"
                    width: body.width
                    title: "Demo partner"
                    Column {
                        Text {
                            objectName: "demo-absent"
                            visible: body.s.demoEnabled === undefined
                            width: parent.width
                            text: AdminSettingsViews.demoAbsent()
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: "#FFB8AFAA"
                            font.pixelSize: 14
                        }
                        AdminSwitchRow {
                            visible: body.s.demoEnabled !== undefined
                            width: parent.width
                            key: "demo-switch"
                            title: "A pretend partner for trying things alone"
                            subtitle: "Turned on or off in the server’s settings file."
                            value: body.s.demoEnabled === true
                            enabled_: false
                        }
                    }
                }
            }
        }
    }
}
