import QtQuick
import QtQuick.Controls
import Ombla

// What the server knows of one device, its downloads and recent activity,
// with sending titles to it, signing it out and deleting a signed-out one
// for good. It reads the device afresh each time it opens.
Popup {
    id: dialog
    objectName: "device-detail"
    // The DeviceSummary of the row it was opened from.
    property var device: ({})
    // The page it was opened from: its snack bar reports the outcomes.
    property Item host: null
    readonly property bool signedOut: device.removed === true

    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(720, parent ? parent.width - 48 : 720)
    height: Math.min(720, parent ? parent.height - 48 : 720)
    modal: true
    focus: true
    dim: true
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }
    onClosed: Qt.callLater(function() { if (dialog) dialog.destroy() })

    EntryWatch {
        id: detail
        entry: "adminDeviceDetailProvider"
        arg: dialog.device.id
    }

    function _revoke() {
        var name = dialog.device.name
        var title = dialog.signedOut ? "Delete " + name + "?" : "Sign out " + name + "?"
        var message = dialog.signedOut ? "It disappears from the list, with its download history."
                                       : "It has to sign in again to use this server."
        confirm.ask(dialog.signedOut ? "Delete" : "Sign out", message, title, true, function(yes) {
            if (!yes || !dialog.opened)
                return
            AdminActions.revokeDevice(dialog.host, dialog.device.id, dialog.signedOut).then(function(ok) {
                if (ok && dialog.opened)
                    dialog.close()
            })
        })
    }
    // The pickers stand on the window's overlay, above this dialog; they
    // go with it when it goes.
    property var _pickers: []
    function _picker(component, properties) {
        var picker = component.createObject(dialog.parent, properties)
        var pickers = _pickers
        pickers.push(picker)
        // A closed picker destroys itself (it may close as this dialog goes).
        picker.closed.connect(function() {
            var i = pickers.indexOf(picker)
            if (i >= 0)
                pickers.splice(i, 1)
        })
        return picker
    }
    Component.onDestruction: {
        for (var i = 0; i < _pickers.length; ++i)
            _pickers[i].destroy()
    }
    function _send() {
        var name = dialog.device.name
        _picker(titlePicker, { heading: "Send to " + name }).ask(function(card) {
            if (card === undefined || !dialog.opened)
                return
            _picker(filePicker, { card: card }).ask(function(ids) {
                if (ids === undefined || ids.length === 0 || !dialog.opened)
                    return
                AdminActions.pushQueue(dialog.host, dialog.device.id, ids, card.name, name)
            })
        })
    }

    component Heading: Text {
        textFormat: Text.PlainText
        color: "#FF857B77"
        font.pixelSize: 12
        font.weight: 700
        font.letterSpacing: 1.2
        font.capitalization: Font.AllUppercase
    }
    component Muted: Text {
        textFormat: Text.PlainText
        color: "#FF857B77"
        font.pixelSize: 14
    }

    contentItem: Item {
        Item {
            id: header
            width: parent.width
            height: Math.max(titles.implicitHeight, close.height)
            Column {
                id: titles
                anchors.left: parent.left
                anchors.right: close.left
                anchors.rightMargin: 12
                spacing: 4
                Text {
                    objectName: "device-detail-name"
                    width: parent.width
                    text: dialog.device.name
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "white"
                    font.pixelSize: 24
                    font.weight: 800
                }
                Text {
                    objectName: "device-detail-line"
                    width: parent.width
                    text: AdminViews.detailLine(dialog.device)
                    textFormat: Text.PlainText
                    elide: Text.ElideRight
                    color: "#FFB8AFAA"
                    font.pixelSize: 14
                }
            }
            KitIconButton {
                id: close
                objectName: "device-detail-close"
                anchors.right: parent.right
                icon: "close"
                tooltip: "Close"
                size: 36
                action: function() { dialog.close() }
            }
        }
        Row {
            id: actionRow
            anchors.top: header.bottom
            anchors.topMargin: 14
            spacing: 10
            SecondaryButton {
                objectName: "send-to-device"
                visible: !dialog.signedOut
                compact: true
                label: "Send to device"
                action: function() { dialog._send() }
            }
            SecondaryButton {
                objectName: dialog.signedOut ? "purge-device" : "revoke-device"
                compact: true
                label: dialog.signedOut ? "Delete for good" : "Sign out"
                action: function() { dialog._revoke() }
            }
        }
        Flickable {
            anchors.top: actionRow.bottom
            anchors.topMargin: 18
            anchors.bottom: parent.bottom
            width: parent.width
            contentHeight: bodyAsync.height
            clip: true
            boundsBehavior: Flickable.StopAtBounds
            ScrollBar.vertical: ScrollBar { policy: ScrollBar.AsNeeded }
            AdminAsync {
                id: bodyAsync
                width: parent.width
                height: implicitHeight
                watch: detail
                content: Component {
                    Column {
                        id: body
                        readonly property var d: detail.value
                        spacing: 12
                        Flow {
                            objectName: "device-facts"
                            width: body.width
                            spacing: 10
                            Repeater {
                                model: {
                                    var facts = [
                                        { key: "device-connection", label: "Connection",
                                          value: AdminViews.connectionFact(body.d) },
                                        { key: "device-disk", label: "Disk",
                                          value: AdminViews.diskFact(body.d.device) },
                                        { key: "device-seen", label: "Last seen",
                                          value: AdminViews.lastSeenFact(body.d.device) },
                                    ]
                                    if (body.d.lastIp !== undefined)
                                        facts.push({ key: "device-address", label: "Address", value: body.d.lastIp })
                                    if (body.d.osVersion !== undefined)
                                        facts.push({ key: "device-system", label: "System", value: body.d.osVersion })
                                    return facts
                                }
                                delegate: Rectangle {
                                    required property var modelData
                                    objectName: modelData.key
                                    width: factColumn.implicitWidth + 28
                                    height: factColumn.implicitHeight + 20
                                    radius: 8
                                    color: "#FF1C1618"
                                    border.color: "#FF2A2426"
                                    Column {
                                        id: factColumn
                                        anchors.centerIn: parent
                                        spacing: 2
                                        Muted {
                                            text: modelData.label
                                            font.pixelSize: 12
                                        }
                                        Text {
                                            objectName: "fact-value"
                                            text: modelData.value
                                            textFormat: Text.PlainText
                                            color: "white"
                                            font.pixelSize: 15
                                            font.weight: 700
                                        }
                                    }
                                }
                            }
                        }
                        Heading { text: "Downloads" }
                        Muted {
                            objectName: "no-device-downloads"
                            visible: body.d.downloads.length === 0
                            text: "Nothing downloaded on this device yet."
                        }
                        Repeater {
                            model: body.d.downloads
                            delegate: Item {
                                id: line
                                required property var modelData
                                required property int index
                                objectName: "device-download-" + index
                                width: body.width
                                height: 24
                                readonly property real free: width - status.width - 24
                                Text {
                                    width: line.free * 3 / 5
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: AdminViews.detailDownloadTitle(line.modelData)
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: "white"
                                    font.pixelSize: 14
                                }
                                ThinProgress {
                                    objectName: "device-download-bar"
                                    x: line.free * 3 / 5 + 12
                                    width: line.free * 2 / 5
                                    anchors.verticalCenter: parent.verticalCenter
                                    value: line.modelData.progress
                                    fillColor: Theme.accent
                                    trackColor: "#66FFFFFF"
                                }
                                Muted {
                                    id: status
                                    objectName: "device-download-status"
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: AdminViews.detailDownloadStatus(line.modelData)
                                    font.pixelSize: 13
                                }
                            }
                        }
                        Heading { text: "Recent activity" }
                        Muted {
                            objectName: "no-device-events"
                            visible: body.d.events.length === 0
                            text: "Nothing yet."
                        }
                        Repeater {
                            objectName: "device-events"
                            model: AdminViews.recentEvents(body.d)
                            delegate: Item {
                                id: event
                                required property var modelData
                                required property int index
                                objectName: "device-event-" + index
                                width: body.width
                                height: 22
                                Text {
                                    objectName: "device-event-text"
                                    anchors.left: parent.left
                                    anchors.right: ago.left
                                    anchors.rightMargin: 10
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: event.modelData.text
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: "white"
                                    font.pixelSize: 14
                                }
                                Muted {
                                    id: ago
                                    anchors.right: parent.right
                                    anchors.verticalCenter: parent.verticalCenter
                                    text: event.modelData.ago
                                    font.pixelSize: 13
                                }
                            }
                        }
                    }
                }
            }
        }
    }

    ConfirmAction { id: confirm }
    Component {
        id: titlePicker
        TitlePickerDialog {}
    }
    Component {
        id: filePicker
        FilePickerDialog {}
    }
}
