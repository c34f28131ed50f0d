import QtQuick
import QtQuick.Controls
import Ombla

// Pairing a travel box: find it or type its address, compare the key its
// connection presented with the one its log prints, then pair. The dialog
// never closes on a failure; it shows the sentence and keeps what was typed.
Popup {
    id: dialog
    objectName: "pair-box-dialog"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: 520
    modal: true
    focus: true
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle {
        radius: 14
        color: "#FF1C1618"
        border.color: "#FF2A2426"
    }

    property alias controller: ctl
    PairBoxController { id: ctl }
    // The fields follow what the steps put in them (a found box's address,
    // the box's own name).
    Connections {
        target: ctl
        function onChanged() {
            if (addressField.text !== ctl.address)
                addressField.text = ctl.address
            if (nameField.text !== ctl.name)
                nameField.text = ctl.name
        }
    }

    onOpened: if (ctl.view === "address") addressField.forceActiveFocus()
    onClosed: {
        ctl.close()
        destroy()
    }

    contentItem: Column {
        spacing: 14

        Text {
            text: "Pair a Travel Box"
            textFormat: Text.PlainText
            color: "white"
            font.pixelSize: 22
            font.weight: 800
        }

        // Done.
        Column {
            objectName: "box-done"
            visible: ctl.view === "done"
            width: parent.width
            spacing: 16
            Row {
                width: parent.width
                spacing: 10
                KitIcon { name: "check_circle"; size: 24; color: "#FF6FF0D2" }
                Text {
                    width: parent.width - 34
                    text: "Paired. Plan a trip on it from Trips, and it starts packing while it is at home."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: "white"
                    font.pixelSize: 15
                }
            }
            Row {
                anchors.right: parent.right
                PrimaryButton {
                    objectName: "box-done-close"
                    compact: true
                    label: "Done"
                    action: function() { dialog.close() }
                }
            }
        }

        // Address.
        Column {
            objectName: "box-address-view"
            visible: ctl.view === "address"
            width: parent.width
            spacing: 12
            Text {
                width: parent.width
                text: "Start the box, then type its address. It's in the box's log, like 192.168.8.20:8443."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#FFB8AFAA"
                font.pixelSize: 14
            }
            TextField {
                id: addressField
                objectName: "box-address"
                width: parent.width
                placeholderText: "Box address"
                onTextChanged: ctl.address = text
                onAccepted: ctl.connectTo()
            }
            Text {
                visible: ctl.discovering
                text: "Looking for boxes on this network…"
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
                font.pixelSize: 13
            }
            Text {
                visible: !ctl.discovering && ctl.found.length > 0
                text: "Found on this network"
                textFormat: Text.PlainText
                color: "#FFB8AFAA"
                font.pixelSize: 13
            }
            Repeater {
                model: ctl.discovering ? [] : ctl.found
                delegate: Rectangle {
                    required property var modelData
                    objectName: "found-" + modelData.address
                    width: addressField.width
                    height: 52
                    radius: 8
                    color: foundMouse.containsMouse ? "#22FFFFFF" : "transparent"
                    Row {
                        x: 10
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: 10
                        KitIcon {
                            name: "luggage"
                            size: 20
                            color: "white"
                            anchors.verticalCenter: parent.verticalCenter
                        }
                        Column {
                            Text {
                                text: modelData.name
                                textFormat: Text.PlainText
                                color: "white"
                                font.pixelSize: 14
                                font.weight: 600
                            }
                            Text {
                                text: modelData.address + (modelData.paired ? " · already paired" : "")
                                textFormat: Text.PlainText
                                color: "#FFB8AFAA"
                                font.pixelSize: 12
                            }
                        }
                    }
                    MouseArea {
                        id: foundMouse
                        anchors.fill: parent
                        hoverEnabled: true
                        onClicked: if (!ctl.busy) ctl.connectTo(modelData.address)
                    }
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 10
                SecondaryButton {
                    objectName: "box-cancel"
                    compact: true
                    label: "Cancel"
                    action: function() { dialog.close() }
                }
                AccentButton {
                    objectName: "box-connect"
                    compact: true
                    label: "Find it"
                    action: ctl.busy ? null : function() { ctl.connectTo() }
                }
            }
        }

        // Fingerprint: the key the connection met, as the box's log prints it.
        Column {
            objectName: "box-fingerprint"
            visible: ctl.view === "fingerprint"
            width: parent.width
            spacing: 12
            Text {
                text: "Is this your box?"
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 16
                font.weight: 700
            }
            Text {
                objectName: "box-key"
                width: parent.width
                horizontalAlignment: Text.AlignHCenter
                text: ctl.pinText
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "white"
                font.family: "monospace"
                font.pixelSize: 18
                font.weight: 700
                font.letterSpacing: 1.5
            }
            Text {
                width: parent.width
                text: "The box's log shows its key pin. If it doesn't read the same, don't pair it."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#FFB8AFAA"
                font.pixelSize: 14
            }
            TextField {
                objectName: "box-name"
                width: parent.width
                placeholderText: "Name"
                id: nameField
                onTextChanged: ctl.name = text
            }
            Row {
                anchors.right: parent.right
                spacing: 10
                SecondaryButton {
                    objectName: "box-mismatch"
                    compact: true
                    label: "It doesn't match"
                    action: ctl.busy ? null : function() { ctl.dropHello() }
                }
                AccentButton {
                    objectName: "box-pair"
                    compact: true
                    label: "Pair"
                    action: ctl.busy ? null : function() { ctl.pair() }
                }
            }
        }

        ProgressBar {
            visible: ctl.busy
            width: parent.width
            indeterminate: true
        }
        Text {
            objectName: "box-error"
            visible: ctl.error !== ""
            width: parent.width
            text: ctl.error
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            color: "#FFFF5A5F"
            font.pixelSize: 14
        }
    }
}
