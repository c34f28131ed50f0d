import QtQuick
import QtQuick.Controls
import Ombla

// The "Watch it together" sheet of one schedule entry, in a dialog on the
// look's surface. Its rules are the controller's; the sheet lays them out.
Popup {
    id: sheet
    property var entry: null
    property Item snackHost: null
    signal finished()

    objectName: "coming-up-plan-sheet"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(620, parent ? parent.width - 48 : 620)
    height: Math.min(body.implicitHeight + 48, parent ? parent.height - 48 : 700)
    modal: true
    focus: true
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 16 }
    onClosed: finished()

    PlanSheetController {
        id: plan
        entry: sheet.entry
        onSent: function(message) {
            sheet.close()
            if (sheet.snackHost)
                sheet.snackHost.show(message)
        }
        onFailed: function(message) { if (sheet.snackHost) sheet.snackHost.show(message) }
    }
    TimeTumblerDialog { id: picker }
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
            spacing: 16
            Column {
                spacing: 4
                Text { text: "💞 Watch it together"; color: "white"; font.pixelSize: 22; font.weight: 800 }
                Text {
                    objectName: "plan-subheading"
                    text: plan.subheading
                    textFormat: Text.PlainText
                    color: "#FF9E9E9E"
                    font.pixelSize: 14
                }
            }
            Flow {
                objectName: "plan-guests"
                visible: plan.guestChips.length > 0
                width: parent.width
                spacing: 8
                Text { text: "With"; color: "#FFB8AFAA"; font.pixelSize: 14; height: 32; verticalAlignment: Text.AlignVCenter }
                Repeater {
                    model: plan.guestChips
                    SheetChip {
                        required property var modelData
                        objectName: modelData.key
                        text: modelData.label
                        selected: modelData.selected
                        onClicked: plan.setGuest(modelData.userId, !modelData.selected)
                    }
                }
            }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: plan.dayChips
                    SheetChip {
                        required property var modelData
                        objectName: modelData.key
                        text: modelData.label
                        selected: modelData.selected
                        onClicked: modelData.offset === 0 ? plan.chooseReleaseDay() : plan.chooseDay(modelData.offset)
                    }
                }
            }
            Flow {
                width: parent.width
                spacing: 8
                Text { text: "at"; color: "#FFB8AFAA"; font.pixelSize: 14; height: 32; verticalAlignment: Text.AlignVCenter }
                Repeater {
                    model: plan.timeChips
                    SheetChip {
                        required property var modelData
                        objectName: modelData.key
                        text: modelData.label
                        selected: modelData.selected
                        onClicked: plan.chooseTime(modelData.minutes)
                    }
                }
                SheetChip {
                    objectName: "plan-time-other"
                    text: plan.otherTimeLabel
                    selected: plan.otherTimeLabel !== "Other time…"
                    onClicked: picker.pick(plan.timeOfDay, function(minutes) { plan.chooseTime(minutes) })
                }
            }
            Rectangle {
                objectName: "plan-dual-time"
                width: parent.width
                height: summary.implicitHeight + 24
                radius: 10
                color: "#FF141112"
                Text {
                    id: summary
                    x: 12
                    y: 12
                    width: parent.width - 24
                    text: plan.summary
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    color: plan.tooLate ? "#FFFFB300" : "white"
                    font.pixelSize: 14
                    font.bold: true
                }
            }
            Row {
                objectName: "plan-request"
                visible: plan.missing
                width: parent.width
                spacing: 10
                CheckBox {
                    id: requestBox
                    objectName: "plan-request-box"
                    checked: plan.requestIfMissing
                    onToggled: plan.requestIfMissing = checked
                }
                Column {
                    width: parent.width - requestBox.width - 10
                    anchors.verticalCenter: parent.verticalCenter
                    Text { text: "Request it if it's missing"; color: "white"; font.pixelSize: 14 }
                    Text {
                        width: parent.width
                        text: "It isn't in the library yet. It downloads for everyone once it arrives."
                        wrapMode: Text.Wrap
                        color: "#FF9E9E9E"
                        font.pixelSize: 12
                    }
                }
            }
            Flow {
                width: parent.width
                spacing: 8
                Repeater {
                    model: plan.extraTitles
                    SheetChip {
                        required property var modelData
                        objectName: modelData.key
                        text: modelData.label + "  ✕"
                        onClicked: plan.removeTitle(modelData.id)
                    }
                }
                SheetChip {
                    objectName: "plan-add-title"
                    visible: plan.extraTitles.length < 7
                    enabled: plan.canAddTitle
                    leading: "+"
                    text: "Add another title after it"
                    onClicked: {
                        var pick = titlePickerComponent.createObject(sheet.parent)
                        pick.chosen.connect(function(card) { plan.addTitle(card) })
                        pick.open()
                    }
                }
            }
            Row {
                anchors.right: parent.right
                spacing: 10
                Button { objectName: "plan-cancel"; flat: true; text: "Cancel"; onClicked: sheet.close() }
                AccentButton {
                    objectName: "plan-send"
                    compact: true
                    label: plan.sendLabel
                    action: plan.canSend ? function() { plan.send() } : null
                }
            }
        }
    }
}
