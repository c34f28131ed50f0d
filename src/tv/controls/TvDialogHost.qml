import QtQuick
import Ombla

// Shows the TV dialog that is waiting for its answer (a list, a question
// or the PIN pad) over everything, takes focus for it and gives focus back
// to where it was once the dialog closes.
Item {
    id: host
    anchors.fill: parent
    visible: dialogs.hasValue && dialogs.value !== undefined && dialogs.value !== null
    z: 1000

    EntryWatch { id: dialogs; entry: "tvDialogsProvider" }
    readonly property var dialog: visible ? dialogs.value : null
    property Item returnTo: null

    onDialogChanged: {
        if (dialog) {
            if (!returnTo)
                returnTo = Window.activeFocusItem
            Qt.callLater(focusFirst)
        } else if (returnTo) {
            var back = returnTo
            returnTo = null
            back.forceActiveFocus()
        }
    }

    function answer(value) { dialogs.holder.answer(value) }
    function dismiss() { dialogs.holder.dismiss() }
    function focusFirst() {
        if (!dialog)
            return
        var first = dialog.kind === "choose" ? chooser.itemAt(0)
                  : dialog.kind === "confirm" ? noButton
                  : padKey1
        if (first)
            first.forceActiveFocus()
    }

    Rectangle {
        anchors.fill: parent
        color: "#CC000000"
        MouseArea {
            anchors.fill: parent
            onClicked: host.dismiss()
        }
    }

    Rectangle {
        id: panel
        objectName: "tvDialogPanel"
        // Focus moves stay inside the dialog.
        property bool tvScope: true
        anchors.centerIn: parent
        width: host.dialog && host.dialog.kind === "pin" ? 620
             : Math.min(host.dialog && host.dialog.kind === "confirm" ? 900 : 820, host.width - 96)
        height: Math.min(body.implicitHeight + 2 * pad, host.dialog && host.dialog.kind === "choose" ? 860 : 100000)
        readonly property real pad: host.dialog && host.dialog.kind === "confirm" ? 56 : 48
        radius: 24
        color: Theme.slot(1)
        MouseArea { anchors.fill: parent }

        Keys.onPressed: function(event) {
            if (!host.dialog)
                return
            if (host.dialog.kind === "pin" && !event.isAutoRepeat
                    && dialogs.holder.pinKey(event.text, event.key === Qt.Key_Backspace)) {
                event.accepted = true
                return
            }
            if (event.key === Qt.Key_Escape || event.key === Qt.Key_Backspace) {
                host.dismiss()
                event.accepted = true
            }
        }

        Column {
            id: body
            x: panel.pad
            y: panel.pad
            width: panel.width - 2 * panel.pad
            spacing: 0

            Text {
                width: parent.width
                text: host.dialog ? host.dialog.title : ""
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 36
                font.weight: Font.Bold
                wrapMode: Text.Wrap
                horizontalAlignment: host.dialog && host.dialog.kind === "choose" ? Text.AlignLeft : Text.AlignHCenter
            }
            Item { width: 1; height: host.dialog && host.dialog.message !== undefined ? (host.dialog.kind === "pin" ? 12 : 20) : 0 }
            Text {
                width: parent.width
                visible: host.dialog !== null && host.dialog.message !== undefined
                text: visible ? host.dialog.message : ""
                textFormat: Text.PlainText
                color: "#B8AFAA"
                font.pixelSize: 28
                lineHeight: 1.35
                wrapMode: Text.Wrap
                horizontalAlignment: Text.AlignHCenter
            }
            Item { width: 1; height: host.dialog && host.dialog.kind === "confirm" ? 40 : 28 }

            // The list.
            Flickable {
                id: list
                visible: host.dialog !== null && host.dialog.kind === "choose"
                width: parent.width
                height: visible ? Math.min(options.implicitHeight + 16, 860 - 2 * panel.pad - 100) : 0
                contentHeight: options.implicitHeight + 16
                clip: true
                Column {
                    id: options
                    x: 8; y: 8
                    width: list.width - 16
                    spacing: 14
                    Repeater {
                        id: chooser
                        model: host.dialog && host.dialog.kind === "choose" ? host.dialog.entries : []
                        TvFocusable {
                            required property var modelData
                            required property int index
                            objectName: "tv-choice-" + index
                            width: options.width
                            height: choiceText.implicitHeight + 44
                            radius: 12
                            focusScale: 1.03
                            revealAt: 0.35
                            label: modelData.label
                            onSelected: host.answer(modelData.value)
                            Rectangle { anchors.fill: parent; radius: 12; color: Theme.slot(3) }
                            Text {
                                id: choiceText
                                x: 32
                                anchors.verticalCenter: parent.verticalCenter
                                width: parent.width - 64
                                text: modelData.label
                                textFormat: Text.PlainText
                                color: "white"
                                font.pixelSize: 30
                                font.weight: Font.Bold
                                elide: Text.ElideRight
                            }
                        }
                    }
                }
            }

            // The question.
            Flow {
                visible: host.dialog !== null && host.dialog.kind === "confirm"
                width: parent.width
                spacing: 24
                layoutDirection: Qt.LeftToRight
                leftPadding: Math.max(0, (width - yesButton.width - noButton.width - spacing) / 2)
                TvButton {
                    id: yesButton
                    objectName: "tv-confirm-yes"
                    primary: true
                    text: host.dialog ? host.dialog.yes : ""
                    onSelected: host.answer("yes")
                }
                TvButton {
                    id: noButton
                    objectName: "tv-confirm-no"
                    text: host.dialog ? host.dialog.no : ""
                    onSelected: host.answer("no")
                }
            }

            // The PIN pad.
            Column {
                visible: host.dialog !== null && host.dialog.kind === "pin"
                width: parent.width
                Row {
                    anchors.horizontalCenter: parent.horizontalCenter
                    Repeater {
                        model: 4
                        Item {
                            required property int index
                            width: 52; height: 28
                            Rectangle {
                                objectName: "tv-pin-dot-" + parent.index
                                anchors.centerIn: parent
                                width: 28; height: 28; radius: 14
                                color: host.dialog && parent.index < host.dialog.entered ? "#FFB53D" : Theme.slot(3)
                            }
                        }
                    }
                }
                Item {
                    width: parent.width
                    height: 56
                    Text {
                        objectName: "tv-pin-error"
                        anchors.centerIn: parent
                        text: host.dialog ? host.dialog.errorLine : ""
                        textFormat: Text.PlainText
                        color: "#FF5A5F"
                        font.pixelSize: 28
                        lineHeight: 1.35
                    }
                }
                Grid {
                    anchors.horizontalCenter: parent.horizontalCenter
                    columns: 3
                    Repeater {
                        model: ["1", "2", "3", "4", "5", "6", "7", "8", "9", "", "0", "<"]
                        Item {
                            id: cellItem
                            required property string modelData
                            width: 130; height: 130
                            TvFocusable {
                                id: key
                                visible: cellItem.modelData !== ""
                                objectName: "tv-pin-" + cellItem.modelData
                                anchors.centerIn: parent
                                width: 110; height: 110
                                radius: 999
                                focusScale: 1.08
                                label: cellItem.modelData === "<" ? "Delete" : cellItem.modelData
                                onSelected: cellItem.modelData === "<" ? dialogs.holder.pinDelete()
                                                                       : dialogs.holder.pinDigit(cellItem.modelData)
                                Component.onCompleted: if (cellItem.modelData === "1") host.padKey1 = key
                                Rectangle { anchors.fill: parent; radius: 55; color: Theme.slot(3) }
                                Text {
                                    anchors.centerIn: parent
                                    visible: cellItem.modelData !== "<"
                                    text: cellItem.modelData
                                    color: "white"
                                    font.pixelSize: 48
                                    font.weight: Font.ExtraBold
                                    lineHeight: 1.1
                                }
                                KitIcon {
                                    anchors.centerIn: parent
                                    visible: cellItem.modelData === "<"
                                    name: "backspace"
                                    size: 40
                                    color: "white"
                                }
                            }
                        }
                    }
                }
            }
        }
    }
    property Item padKey1: null
}
