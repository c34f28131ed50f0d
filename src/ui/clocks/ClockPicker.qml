import QtQuick
import QtQuick.Controls
import Ombla

// Whose clocks show on home: everyone who shares their place, ticked when
// pinned. Each tick is saved at once; "Done" only closes.
Popup {
    id: dialog
    EntryWatch { id: pinned; entry: "homeClocksProvider" }
    EntryWatch { id: candidates; entry: "clockCandidatesProvider" }
    EntryWatch { id: privateCount; entry: "privatePlaceCountProvider" }
    readonly property var people: ClockRules.list(candidates.value)
    readonly property var pinnedIds: ClockRules.list(pinned.value)
    // The times are those of the moment the picker opened.
    property real openedAt: 0
    function openPicker() {
        openedAt = Date.now()
        open()
    }

    objectName: "clock-picker"
    parent: Overlay.overlay
    anchors.centerIn: parent
    width: Math.min(420, parent ? parent.width - 32 : 420)
    height: Math.min(600, column.implicitHeight + 48)
    modal: true
    padding: 24
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside
    Overlay.modal: Rectangle { color: "#B3000000" }
    background: Rectangle { color: Theme.surface; radius: 12 }

    contentItem: Flickable {
        contentHeight: column.implicitHeight
        clip: true
        Column {
            id: column
            width: parent.width
            spacing: 10
            Text {
                text: "Clocks on home"
                color: "white"
                font.pixelSize: 20
                font.weight: Font.Bold
            }
            Text {
                width: parent.width
                text: "Show the time and weather where someone is."
                wrapMode: Text.Wrap
                color: "#FFB8AFAA"
                font.pixelSize: 14
            }
            Text {
                objectName: "clock-picker-nobody"
                visible: dialog.people.length === 0
                width: parent.width
                text: "Nobody here shares their place yet."
                wrapMode: Text.Wrap
                color: "white"
            }
            Repeater {
                model: dialog.people
                CheckDelegate {
                    required property var modelData
                    objectName: "clock-person-" + modelData.user.id
                    width: column.width
                    checked: dialog.pinnedIds.indexOf(modelData.user.id) >= 0
                    onToggled: {
                        if (checked)
                            pinned.holder.add(modelData.user.id)
                        else
                            pinned.holder.remove(modelData.user.id)
                    }
                    contentItem: Row {
                        spacing: 10
                        UserAvatar {
                            size: 28
                            name: modelData.name
                            avatar: modelData.user.avatar !== undefined ? modelData.user.avatar : ""
                        }
                        Column {
                            Text {
                                text: modelData.name
                                textFormat: Text.PlainText
                                color: "white"
                                font.pixelSize: 15
                            }
                            Text {
                                objectName: "clock-person-line-" + modelData.user.id
                                text: ClockRules.pickerLine(modelData, dialog.openedAt)
                                textFormat: Text.PlainText
                                color: "#FFB8AFAA"
                                font.pixelSize: 12
                            }
                        }
                    }
                }
            }
            Text {
                objectName: "clock-picker-private"
                readonly property string line: ClockRules.privateLine(privateCount.hasValue ? privateCount.value : 0)
                visible: line !== ""
                width: parent.width
                text: line
                wrapMode: Text.Wrap
                color: "#FFB8AFAA"
                font.pixelSize: 13
            }
            Item {
                width: parent.width
                height: done.height
                PrimaryButton {
                    id: done
                    objectName: "clocks-done"
                    anchors.right: parent.right
                    label: "Done"
                    action: function() { dialog.close() }
                }
            }
        }
    }
}
