import QtQuick
import Ombla

// Every device that is or was signed in: the signed-in ones first, a TV's
// accounts gathered under one entry, then those signed out or removed;
// below them the app versions in use. A device opens its detail dialog.
Column {
    id: page
    objectName: "devices-page"
    spacing: 16

    EntryWatch { id: devices; entry: "adminDevicesProvider" }

    function openDevice(device) {
        detail.createObject(page, { device: device, host: page }).open()
    }

    AdminPageHeader {
        width: page.width
        title: "Devices"
        subtitle: "Every computer signed in to this server."
    }

    AdminAsync {
        width: page.width
        watch: devices
        content: Component {
            Column {
                id: lists
                readonly property var split: AdminViews.splitDevices(devices.value)
                spacing: 16
                AdminCard {
                    objectName: "signed-in-devices"
                    width: lists.width
                    title: "Signed in (" + lists.split.signedIn.length + ")"
                    Column {
                        spacing: 2
                        Text {
                            objectName: "no-devices"
                            visible: lists.split.signedIn.length === 0
                            text: "No devices yet."
                            textFormat: Text.PlainText
                            color: "#FF857B77"
                            font.pixelSize: 15
                        }
                        Repeater {
                            model: AdminViews.deviceRows(lists.split.signedIn)
                            delegate: Loader {
                                id: rowLoader
                                required property var modelData
                                width: parent.width
                                sourceComponent: modelData.groupUid !== "" ? groupRow : tileRow
                                Component {
                                    id: tileRow
                                    DeviceTile {
                                        device: rowLoader.modelData.devices[0]
                                        opener: page.openDevice
                                    }
                                }
                                Component {
                                    id: groupRow
                                    TvGroup {
                                        members: rowLoader.modelData.devices
                                        groupUid: rowLoader.modelData.groupUid
                                        opener: page.openDevice
                                    }
                                }
                            }
                        }
                    }
                }
                AdminCard {
                    objectName: "signed-out-devices"
                    visible: lists.split.signedOut.length > 0
                    width: lists.width
                    title: "Signed out or removed (" + lists.split.signedOut.length + ")"
                    Column {
                        spacing: 2
                        Repeater {
                            model: lists.split.signedOut
                            delegate: DeviceTile {
                                required property var modelData
                                width: parent.width
                                device: modelData
                                opener: page.openDevice
                            }
                        }
                    }
                }
            }
        }
    }

    AppVersionsCard { width: page.width }

    component DeviceTile: Item {
        id: tile
        property var device: ({})
        property var opener: null
        readonly property color tint: device.removed ? "#FF857B77"
                                      : device.online ? "#FF6FF0D2" : "#FFB8AFAA"
        objectName: "device-" + device.id
        width: parent ? parent.width : 0
        height: 56
        Rectangle {
            anchors.fill: parent
            radius: 6
            color: mouse.containsMouse ? "#12FFFFFF" : "transparent"
        }
        KitIcon {
            id: icon
            x: 8
            anchors.verticalCenter: parent.verticalCenter
            name: tile.device.platform === "windows" ? "desktop_windows" : "laptop"
            size: 24
            color: tile.tint
        }
        Column {
            anchors.left: icon.right
            anchors.leftMargin: 14
            anchors.right: chevron.left
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            spacing: 2
            Text {
                objectName: "device-title-" + tile.device.id
                width: parent.width
                text: AdminViews.tileTitle(tile.device)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "white"
                font.pixelSize: 15
            }
            Text {
                objectName: "device-subtitle-" + tile.device.id
                width: parent.width
                text: AdminViews.tileSubtitle(tile.device)
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "#FFB8AFAA"
                font.pixelSize: 13
            }
        }
        KitIcon {
            id: chevron
            anchors.right: parent.right
            anchors.rightMargin: 8
            anchors.verticalCenter: parent.verticalCenter
            name: "chevron_right"
            size: 22
            color: "#FF857B77"
        }
        MouseArea {
            id: mouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: if (typeof tile.opener === "function") tile.opener(tile.device)
        }
    }

    component TvGroup: Column {
        id: group
        property var members: []
        property string groupUid: ""
        property var opener: null
        readonly property bool anyOnline: {
            for (var i = 0; i < members.length; ++i)
                if (members[i].online)
                    return true
            return false
        }
        objectName: "device-group-" + groupUid
        width: parent ? parent.width : 0
        Item {
            width: parent.width
            height: 56
            KitIcon {
                id: tvIcon
                x: 8
                anchors.verticalCenter: parent.verticalCenter
                name: "tv"
                size: 24
                color: group.anyOnline ? "#FF6FF0D2" : "#FFB8AFAA"
            }
            Column {
                anchors.left: tvIcon.right
                anchors.leftMargin: 14
                anchors.right: parent.right
                anchors.verticalCenter: parent.verticalCenter
                spacing: 2
                Text {
                    width: parent.width
                    text: group.members.length > 0 ? group.members[0].name : ""
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "white"
                    font.pixelSize: 15
                }
                Text {
                    objectName: "device-group-subtitle-" + group.groupUid
                    width: parent.width
                    text: AdminViews.tvGroupSubtitle(group.members)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "#FFB8AFAA"
                    font.pixelSize: 13
                }
            }
        }
        Repeater {
            model: group.members
            delegate: Item {
                id: memberRow
                required property var modelData
                width: group.width
                height: member.height
                DeviceTile {
                    id: member
                    x: 32
                    width: parent.width - 32
                    device: memberRow.modelData
                    opener: group.opener
                }
            }
        }
    }

    Component {
        id: detail
        DeviceDetailDialog {}
    }
}
