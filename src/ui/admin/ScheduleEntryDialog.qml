import QtQuick
import QtQuick.Controls
import Ombla

// Adds or changes one Coming Up entry: ask(done) gives done(draft) with
// {kind, date, titleId, name, note, autoQueue}, or undefined when
// cancelled. A draft needs a title or a name.
AdminDialog {
    id: dialog
    objectName: "schedule-dialog"
    // The entry changed, or undefined for a new one.
    property var entry: undefined
    readonly property bool isNew: entry === undefined
    property string kind: entry !== undefined ? entry.kind : "release"
    property date when: entry !== undefined ? entry.date : LibraryViews.proposedStart()
    property var title: entry !== undefined ? entry.title : undefined
    property bool autoQueue: entry !== undefined ? entry.autoQueue : false
    property string error: ""
    readonly property var kinds: [["release", "New release"], ["date_night", "Date night"], ["reminder", "Reminder"]]
    readonly property string shownKind: kind === "date_night" || kind === "reminder" ? kind : "release"

    heading: isNew ? "Add to Coming Up" : "Edit entry"
    bodyWidth: 440
    destroyOnClose: true

    function _pickDate() {
        var start = dialog.when
        // Pickers open over the window, beside this dialog.
        dayPicker.createObject(dialog.parent).pick(start, function(day) {
            if (day === undefined || !dialog.opened)
                return
            var chosen = false
            var apply = function(minutes) {
                if (dialog.opened)
                    dialog.when = LibraryViews.withPickedDay(dialog.when, day, minutes)
            }
            var closedWithout = function() {
                timePicker.closed.disconnect(closedWithout)
                // Closed without a time: the day with the hour it had.
                Qt.callLater(function() { if (!chosen) apply(undefined) })
            }
            timePicker.closed.connect(closedWithout)
            timePicker.pick(start.getHours() * 60 + start.getMinutes(), function(minutes) {
                chosen = true
                apply(minutes)
            })
        })
    }
    function _pickTitle() {
        titlePicker.createObject(dialog.parent, {}).ask(function(card) {
            if (card !== undefined && dialog.opened)
                dialog.title = card
        })
    }
    function _save() {
        if (title === undefined && nameField.text.trim() === "") {
            error = "Pick a title or give it a name."
            return
        }
        finish({ kind: kind, date: when, titleId: title !== undefined ? title.id : undefined,
                 name: nameField.text, note: noteField.text, autoQueue: autoQueue })
    }

    Flickable {
        width: parent.width
        height: Math.min(form.implicitHeight, 460)
        contentHeight: form.implicitHeight
        clip: true
        boundsBehavior: Flickable.StopAtBounds
        Column {
            id: form
            width: parent.width
            spacing: 12
            Text {
                objectName: "schedule-error"
                visible: dialog.error !== ""
                width: parent.width
                text: dialog.error
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                color: "#FFFFB86B"
                font.pixelSize: 14
            }
            Row {
                objectName: "schedule-kind"
                spacing: 6
                Repeater {
                    model: dialog.kinds
                    delegate: AdminChoiceChip {
                        required property var modelData
                        objectName: "kind-" + modelData[0]
                        label: modelData[1]
                        selected: dialog.shownKind === modelData[0]
                        onChosen: dialog.kind = modelData[0]
                    }
                }
            }
            PickRow {
                objectName: "schedule-date"
                icon: "calendar_today"
                text: LibraryViews.scheduleDialogDate(dialog.when)
                onTapped: dialog._pickDate()
            }
            PickRow {
                objectName: "schedule-title"
                icon: "movie"
                text: dialog.title !== undefined ? dialog.title.name : "No title (free text)"
                clearable: dialog.title !== undefined
                word: "Pick"
                onTapped: dialog._pickTitle()
                onCleared: dialog.title = undefined
            }
            TextField {
                id: nameField
                objectName: "schedule-name"
                width: parent.width
                placeholderText: "e.g. Severance S03E01 (defaults to the title)"
                text: dialog.entry !== undefined ? dialog.entry.displayName : ""
            }
            TextArea {
                id: noteField
                objectName: "schedule-note"
                width: parent.width
                placeholderText: "Note"
                wrapMode: TextEdit.Wrap
                text: dialog.entry !== undefined ? dialog.entry.note : ""
            }
            Item {
                width: parent.width
                height: 48
                Column {
                    anchors.left: parent.left
                    anchors.right: autoSwitch.left
                    anchors.verticalCenter: parent.verticalCenter
                    Text {
                        text: "Download it ahead of time"
                        textFormat: Text.PlainText
                        color: "white"
                        font.pixelSize: 14
                    }
                    Text {
                        width: parent.width
                        text: "Everyone's app downloads it in the two weeks before."
                        textFormat: Text.PlainText
                        elide: Text.ElideRight
                        color: "#FF857B77"
                        font.pixelSize: 12
                    }
                }
                Switch {
                    id: autoSwitch
                    objectName: "schedule-auto"
                    anchors.right: parent.right
                    anchors.verticalCenter: parent.verticalCenter
                    enabled: dialog.title !== undefined
                    checked: dialog.autoQueue && dialog.title !== undefined
                    onToggled: dialog.autoQueue = checked
                }
            }
        }
    }

    actions: [
        AdminTextButton { objectName: "schedule-cancel"; label: "Cancel"; onClicked: dialog.close() },
        AdminTextButton { objectName: "schedule-save"; label: "Save"; onClicked: dialog._save() }
    ]

    component PickRow: Rectangle {
        id: pickRow
        property string icon: ""
        property string text: ""
        property string word: "Change"
        property bool clearable: false
        signal tapped()
        signal cleared()
        width: parent ? parent.width : 0
        height: 44
        radius: 6
        color: rowMouse.containsMouse ? "#14FFFFFF" : "#0AFFFFFF"
        MouseArea {
            id: rowMouse
            anchors.fill: parent
            hoverEnabled: true
            cursorShape: Qt.PointingHandCursor
            onClicked: pickRow.tapped()
        }
        KitIcon {
            id: rowIcon
            x: 10
            anchors.verticalCenter: parent.verticalCenter
            name: pickRow.icon
            size: 20
            color: "#FFB8AFAA"
        }
        Text {
            objectName: "pick-text"
            anchors.left: rowIcon.right
            anchors.leftMargin: 10
            anchors.right: tail.left
            anchors.verticalCenter: parent.verticalCenter
            text: pickRow.text
            textFormat: Text.PlainText
            elide: Text.ElideRight
            color: "white"
            font.pixelSize: 14
        }
        Row {
            id: tail
            anchors.right: parent.right
            anchors.rightMargin: 10
            anchors.verticalCenter: parent.verticalCenter
            spacing: 6
            KitIconButton {
                objectName: "schedule-title-clear"
                visible: pickRow.clearable
                icon: "close"
                tooltip: "Clear"
                size: 28
                action: function() { pickRow.cleared() }
            }
            Text {
                anchors.verticalCenter: parent.verticalCenter
                text: pickRow.word
                textFormat: Text.PlainText
                color: Theme.accent
                font.pixelSize: 13
            }
        }
    }

    TimeTumblerDialog { id: timePicker }
    Component {
        id: dayPicker
        ScheduleDayPicker {}
    }
    Component {
        id: titlePicker
        TitlePickerDialog {}
    }
}
