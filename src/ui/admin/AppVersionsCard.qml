import QtQuick
import Ombla

// Which app versions the devices run, the versions too old for this server,
// and what happens to devices on old apps.
AdminCard {
    id: card
    objectName: "app-versions"
    title: "App versions"

    EntryWatch { id: json; entry: "adminVersionsJsonProvider" }
    EntryWatch { id: versions; entry: "adminVersionsProvider" }
    EntryWatch { id: oldApps; entry: "oldAppsProvider" }

    AdminAsync {
        watch: versions
        // "Try again" reads the one answer both entries come from.
        retryAction: function() { json.invalidate() }
        content: Component {
            Column {
                id: body
                readonly property var groups: versions.value
                readonly property var summary: oldApps.hasValue ? oldApps.value : undefined
                spacing: 10
                Text {
                    objectName: "no-versions"
                    visible: body.groups.length === 0
                    text: "No devices have reported a version yet."
                    textFormat: Text.PlainText
                    color: "#FF857B77"
                    font.pixelSize: 15
                }
                Row {
                    objectName: "old-apps"
                    visible: body.groups.length > 0 && body.summary !== undefined
                             && body.summary.oldDevices > 0
                    width: parent.width
                    spacing: 10
                    KitIcon {
                        objectName: "old-apps-icon"
                        name: "warning"
                        size: 20
                        color: body.summary !== undefined && body.summary.graceOver ? "#FFFF5A5F" : Theme.accent
                    }
                    Text {
                        objectName: "old-apps-text"
                        width: parent.width - 30
                        text: parent.visible ? AdminViews.oldAppsText(body.summary) : ""
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: "white"
                        font.pixelSize: 14
                    }
                }
                Row {
                    objectName: "old-apps-gone"
                    visible: body.groups.length > 0 && body.summary !== undefined
                             && body.summary.oldAppsGone
                    spacing: 10
                    KitIcon {
                        name: "check"
                        size: 20
                        color: "#FF6FF0D2"
                    }
                    Text {
                        text: "No old apps seen in the last 30 days."
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 14
                    }
                }
                Repeater {
                    model: body.groups
                    delegate: Item {
                        id: group
                        required property var modelData
                        objectName: "version-" + modelData.platform + "-" + modelData.version
                        width: body.width
                        height: Math.max(label.implicitHeight, lines.implicitHeight)
                        Text {
                            id: label
                            objectName: "version-label"
                            width: 180
                            text: AdminViews.versionLabel(group.modelData)
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            color: group.modelData.tooOld ? Theme.accent : "white"
                            font.pixelSize: 14
                            font.weight: 700
                        }
                        Column {
                            id: lines
                            anchors.left: label.right
                            anchors.leftMargin: 12
                            anchors.right: parent.right
                            Repeater {
                                model: group.modelData.details
                                delegate: Text {
                                    required property var modelData
                                    required property int index
                                    objectName: "version-device-" + index
                                    width: lines.width
                                    text: AdminViews.versionDeviceLine(modelData)
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    opacity: modelData.recent ? 1 : 0.55
                                    color: "white"
                                    font.pixelSize: 14
                                }
                            }
                            Text {
                                objectName: "version-devices"
                                visible: group.modelData.details.length === 0
                                width: lines.width
                                text: AdminViews.versionDevicesLine(group.modelData)
                                textFormat: Text.PlainText
                                wrapMode: Text.Wrap
                                color: "#FF857B77"
                                font.pixelSize: 14
                            }
                        }
                    }
                }
            }
        }
    }
}
