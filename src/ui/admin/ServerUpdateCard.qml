import QtQuick
import QtQuick.Controls
import Ombla

// The server card of the Updates page: the running version and the
// releases with their notes, "Update now" and the restart watch, then the
// schedule, past updates and the change log. The card's phase lives in its
// state object and goes when the page is left.
AdminCard {
    id: card
    objectName: "server-update"
    title: "Server"
    trailing: Component {
        AdminTextButton {
            objectName: "server-update-check"
            label: "Check now"
            enabled_: !watcher.busy && watcher.phase !== "updating"
            onClicked: if (enabled_) watcher.check()
        }
    }

    EntryWatch { id: statusWatch; entry: "serverUpdateProvider" }
    ServerUpdateCardState {
        id: watcher
        context: card
        onAskWhenSessionEnds: function(from) {
            confirm.ask("Update when it ends",
                        "Updating now would stop their session. Ombla can update as soon as it ends (it waits up to 30 minutes).",
                        "Someone is watching together", false, function(yes) {
                            if (yes && card)
                                watcher.start(from, "asap")
                        })
        }
    }
    ConfirmAction { id: confirm }
    Connections {
        target: statusWatch
        function onUpdated() { if (statusWatch.hasValue) watcher.statusArrived(statusWatch.value) }
    }
    Component.onCompleted: if (statusWatch.hasValue) watcher.statusArrived(statusWatch.value)

    function updateNow(body) {
        confirm.ask("Update now", body.confirmBody, body.confirmTitle, false, function(yes) {
            if (yes && card)
                watcher.start(body.current, "now")
        })
    }

    AdminAsync {
        watch: statusWatch
        content: Component {
            Column {
                id: body
                readonly property var b: ServerUpdateViews.body(statusWatch.value)
                readonly property bool ready: b.updater === "ready"
                spacing: 12

                Row {
                    spacing: 12
                    width: parent.width
                    KitIcon {
                        name: body.b.hasReleases ? "upgrade" : "check_circle"
                        size: 28
                        color: body.b.hasReleases ? (body.b.critical ? "#FFFF5A5F" : Theme.accent) : "#FF6FF0D2"
                    }
                    Column {
                        width: parent.width - 40
                        spacing: 2
                        Text {
                            objectName: "server-update-status"
                            width: parent.width
                            text: body.b.title
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: "white"
                            font.pixelSize: 16
                            font.weight: 700
                        }
                        Text {
                            objectName: "server-update-checked"
                            width: parent.width
                            text: body.b.checkLine
                            wrapMode: Text.Wrap
                            color: body.b.checkFailed ? "#FFFF5A5F" : "#FF857B77"
                            font.pixelSize: 13
                        }
                    }
                }
                ServerUpdateNotice {
                    objectName: "server-update-critical"
                    visible: body.b.notice === "critical"
                    width: parent.width
                    icon: "shield"
                    tint: "#FFFF5A5F"
                    text: "This update fixes something important. The server installs it on its own the next time nobody is watching together."
                }
                ServerUpdateNotice {
                    objectName: "server-update-mandatory"
                    visible: body.b.notice === "mandatory"
                    width: parent.width
                    icon: "priority_high"
                    tint: Theme.accent
                    text: "This update is important. Please install it soon."
                }
                Row {
                    objectName: watcher.phase === "updating" ? "server-updating"
                              : watcher.phase === "done" ? "server-updated"
                              : watcher.phase === "timedOut" ? "server-update-timeout" : "server-phase-none"
                    visible: watcher.phase !== "none"
                    width: parent.width
                    spacing: 10
                    BusyIndicator { visible: watcher.phase === "updating"; running: visible; width: 20; height: 20 }
                    KitIcon {
                        visible: watcher.phase !== "updating"
                        name: watcher.phase === "done" ? "check_circle" : "error_outline"
                        size: 20
                        color: watcher.phase === "done" ? "#FF6FF0D2" : "#FFFF5A5F"
                    }
                    Text {
                        objectName: "server-phase-text"
                        width: parent.width - 30
                        text: (watcher.phase, watcher.phaseText(statusWatch.value))
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: "white"
                        font.pixelSize: 14
                    }
                }
                Rectangle {
                    objectName: "server-update-not-configured"
                    visible: body.b.updater === "not_configured"
                    width: parent.width
                    height: visible ? nc.implicitHeight + 28 : 0
                    radius: 8
                    color: Theme.surface
                    Column {
                        id: nc
                        x: 14
                        y: 14
                        width: parent.width - 28
                        spacing: 6
                        Text { text: "Updating from the app needs the updater"; color: "white"; font.pixelSize: 14; font.weight: 700 }
                        Text {
                            width: parent.width
                            text: "Add the Watchtower sidecar to docker-compose.yml, put WATCHTOWER_HTTP_API_TOKEN in .env and run \"docker compose up -d\" once. After that, updates are one click."
                            wrapMode: Text.Wrap
                            color: "#FFB8AFAA"
                            font.pixelSize: 13
                        }
                        AdminTextButton {
                            objectName: "server-update-guide"
                            label: "Open the deploy guide"
                            icon: "open_in_new"
                            onClicked: ServerUpdateViews.openDeployGuide()
                        }
                    }
                }
                ServerUpdateNotice {
                    objectName: "server-update-unreachable"
                    visible: body.b.updater === "unreachable"
                    width: parent.width
                    icon: "warning_amber"
                    tint: Theme.accent
                    text: "The server can't reach its updater (Watchtower). Make sure the watchtower container is running."
                }
                ServerUpdateNotice {
                    objectName: "server-update-waiting"
                    visible: body.b.waiting !== ""
                    width: parent.width
                    icon: "schedule"
                    tint: "#FFB8AFAA"
                    text: body.b.waiting
                }
                Repeater {
                    model: body.b.hasReleases && watcher.phase !== "done" ? body.b.releases : []
                    delegate: Column {
                        required property var modelData
                        objectName: "server-release-" + modelData.version
                        width: body.width
                        topPadding: 16
                        spacing: 6
                        Flow {
                            width: parent.width
                            spacing: 8
                            Text { text: modelData.version; color: "white"; font.pixelSize: 15; font.weight: 800 }
                            Text { visible: modelData.date !== ""; text: modelData.date; color: "#FF857B77"; font.pixelSize: 13 }
                            Repeater {
                                model: modelData.tags
                                delegate: ServerUpdateTag {
                                    required property var modelData
                                    objectName: modelData.text === "Breaking" ? "server-release-breaking" : "server-release-tag"
                                    text: modelData.text
                                    kind: modelData.kind
                                }
                            }
                        }
                        Text {
                            objectName: "server-release-title-" + modelData.version
                            visible: modelData.title !== ""
                            width: parent.width
                            text: modelData.title
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: "white"
                            font.pixelSize: 14
                            font.weight: 700
                        }
                        MarkdownNotes {
                            visible: modelData.notes !== ""
                            width: parent.width
                            text: modelData.notes
                        }
                    }
                }
                AccentButton {
                    objectName: "server-update-now"
                    visible: body.b.hasReleases && watcher.phase !== "done"
                    label: "Update now"
                    icon: "system_update"
                    action: (watcher.phase, watcher.busy, watcher.updateNowEnabled(statusWatch.value)) ? function() { card.updateNow(body.b) } : null
                }
                Rectangle { width: parent.width; height: 1; color: "#FF2A2426" }
                ServerUpdateSchedule {
                    width: parent.width
                    schedule: body.b.schedule
                    enabled_: body.ready
                    save: function(field, value) { watcher.saveSchedule(statusWatch.value, field, value) }
                }
                Rectangle { visible: body.b.history.length > 0 || body.b.rollback !== ""; width: parent.width; height: 1; color: "#FF2A2426" }
                ServerUpdateHistory {
                    visible: body.b.history.length > 0 || body.b.rollback !== ""
                    width: parent.width
                    entries: body.b.history
                    rollback: body.b.rollback
                }
                Rectangle { visible: body.b.changelog.length > 0; width: parent.width; height: 1; color: "#FF2A2426" }
                ServerChangelog {
                    visible: body.b.changelog.length > 0
                    width: parent.width
                    entries: body.b.changelog
                }
            }
        }
    }
}
