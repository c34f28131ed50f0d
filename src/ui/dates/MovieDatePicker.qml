import QtQuick
import QtQuick.Controls
import Ombla

// The movie date picker in its dialog: the guests, a day of the coming
// week and a time, what that is on everyone's clock, titles after the
// first, the user's nights to add it to instead, and a note. Its rules are
// the controller's; the dialog lays them out.
Popup {
    id: dialog
    property var title: null
    property var episode: null
    property Item snackHost: null
    signal finished()

    objectName: "movie-date-picker"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(620, parent ? parent.width - 48 : 620)
    height: Math.min(body.implicitHeight + 48, parent ? parent.height - 48 : 760)
    modal: true
    focus: true
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }
    onClosed: finished()

    MovieDatePickerController {
        id: picker
        title: dialog.title
        episode: dialog.episode
        snackHost: dialog.snackHost
        onDone: dialog.close()
    }
    Component {
        id: titlePickerComponent
        MovieTitlePicker { onFinished: destroy() }
    }

    contentItem: Flickable {
        contentHeight: body.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: body
            width: parent.width
            spacing: 14
            Row {
                spacing: 12
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "📅 Plan a movie date"
                    color: "white"
                    font.pixelSize: 22
                    font.weight: 800
                }
                CircleSwitcherPill { anchors.verticalCenter: parent.verticalCenter; compact: true }
            }
            Text {
                objectName: "date-title"
                width: parent.width
                text: picker.titleLine
                textFormat: Text.PlainText
                elide: Text.ElideRight
                color: "#FFB8AFAA"
                font.pixelSize: 15
            }
            Flow {
                objectName: "date-guests"
                visible: picker.guestChips.length > 0
                width: parent.width
                spacing: 8
                Text { text: "With"; color: "#FFB8AFAA"; font.pixelSize: 14; height: 32; verticalAlignment: Text.AlignVCenter }
                Repeater {
                    model: picker.guestChips
                    SheetChip {
                        required property var modelData
                        objectName: modelData.key
                        text: modelData.label
                        selected: modelData.selected
                        onClicked: picker.setGuest(modelData.userId, !modelData.selected)
                    }
                }
            }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: picker.dayChips
                    SheetChip {
                        required property var modelData
                        objectName: modelData.key
                        text: modelData.label
                        selected: modelData.selected
                        onClicked: picker.chooseDay(modelData.day)
                    }
                }
            }
            Flickable {
                id: times
                objectName: "date-times"
                width: parent.width
                height: 36
                contentWidth: timesRow.implicitWidth
                flickableDirection: Flickable.HorizontalFlick
                clip: true
                boundsBehavior: Flickable.StopAtBounds
                // 8:00 PM fourth from the left.
                Component.onCompleted: contentX = Math.max(0, Math.min(picker.timesScrollIndex * 86, contentWidth - width))
                Row {
                    id: timesRow
                    spacing: 6
                    Repeater {
                        model: picker.timeChips
                        SheetChip {
                            required property var modelData
                            objectName: modelData.key
                            width: 80
                            text: modelData.label
                            selected: modelData.selected
                            enabled: modelData.enabled
                            onClicked: picker.chooseTime(modelData.minutes)
                        }
                    }
                }
            }
            Rectangle {
                width: parent.width
                height: timesBox.implicitHeight + 24
                radius: 10
                color: "#FF141112"
                Column {
                    id: timesBox
                    x: 12
                    y: 12
                    width: parent.width - 24
                    spacing: 6
                    Text {
                        objectName: "date-dual-time"
                        width: parent.width
                        text: picker.timesLine
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        color: "white"
                        font.pixelSize: 14
                        font.bold: true
                    }
                    Item {
                        width: parent.width
                        height: picker.warning !== "" ? warningText.implicitHeight : 0
                        clip: true
                        Behavior on height { NumberAnimation { duration: 200 } }
                        Text {
                            id: warningText
                            objectName: "date-late-warning"
                            visible: picker.warning !== ""
                            width: parent.width
                            text: picker.warning
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            color: "#FFFFC56B"
                            font.pixelSize: 13
                        }
                    }
                }
            }
            Flow {
                objectName: "date-more"
                width: parent.width
                spacing: 8
                Repeater {
                    model: picker.extraTitles
                    SheetChip {
                        required property var modelData
                        objectName: modelData.key
                        text: modelData.label + "  ✕"
                        onClicked: picker.removeTitle(modelData.index)
                    }
                }
                SheetChip {
                    objectName: "date-add-title"
                    visible: picker.showAddTitle
                    enabled: picker.canAddTitle
                    leading: "+"
                    text: "Add another title after it"
                    onClicked: {
                        var pick = titlePickerComponent.createObject(dialog.parent)
                        pick.chosen.connect(function(card) { picker.addTitle(card) })
                        pick.open()
                    }
                }
            }
            Column {
                objectName: "date-add-to"
                visible: picker.nightChips.length > 0
                width: parent.width
                spacing: 8
                Text { text: "Or add it to"; color: "#FFB8AFAA"; font.pixelSize: 14 }
                Flow {
                    width: parent.width
                    spacing: 8
                    Repeater {
                        model: picker.nightChips
                        SheetChip {
                            required property var modelData
                            objectName: modelData.key
                            text: modelData.label
                            enabled: !picker.sending
                            onClicked: picker.addTo(modelData.dateId)
                        }
                    }
                }
            }
            TextField {
                id: noteField
                objectName: "date-note"
                width: parent.width
                placeholderText: "A note (optional), e.g. \"popcorn at 8 🍿\""
                maximumLength: 140
                text: picker.note
                onTextEdited: picker.note = text
            }
            Row {
                anchors.right: parent.right
                spacing: 10
                SecondaryButton {
                    objectName: "date-cancel"
                    compact: true
                    label: "Cancel"
                    action: function() { dialog.close() }
                }
                AccentButton {
                    objectName: "date-send"
                    compact: true
                    label: picker.sendLabel
                    action: picker.canSend ? function() { picker.send() } : null
                }
            }
        }
    }
}
