import QtQuick
import QtQuick.Controls
import Ombla

// The server's Coming Up list by date: releases, date nights and
// reminders everyone sees on the home screen. Planned movie dates show
// too but are changed where they were planned.
Column {
    id: page
    objectName: "schedule-page"
    spacing: 16

    EntryWatch { id: schedule; entry: "adminScheduleProvider" }

    function _edit(entry) {
        entryDialog.createObject(page, entry !== undefined ? { entry: entry } : {}).ask(function(draft) {
            if (draft !== undefined && page.visible)
                LibraryActions.saveSchedule(page, entry, draft)
        })
    }
    function _delete(entry) {
        confirm.ask("Remove", "It disappears from Coming Up for everyone.",
                    "Remove \"" + entry.displayName + "\"?", true, function(yes) {
                        if (yes && page.visible)
                            LibraryActions.deleteSchedule(page, entry.id)
                    })
    }

    AdminPageHeader {
        width: page.width
        title: "Coming Up"
        subtitle: "Releases, date nights and reminders on everyone's home screen."
        AccentButton {
            objectName: "add-schedule"
            label: "Add"
            icon: "add"
            compact: true
            action: function() { page._edit(undefined) }
        }
    }

    AdminAsync {
        width: page.width
        watch: schedule
        content: Component {
            AdminCard {
                objectName: "schedule-list"
                Column {
                    spacing: 2
                    Text {
                        objectName: "schedule-empty"
                        visible: schedule.value.length === 0
                        text: "Nothing coming up. Add a release or a date night."
                        textFormat: Text.PlainText
                        color: "#FF857B77"
                        font.pixelSize: 15
                    }
                    Repeater {
                        model: schedule.value
                        delegate: Item {
                            id: row
                            required property var modelData
                            readonly property bool editable: modelData.kind !== "movie_date"
                            objectName: "schedule-" + modelData.id
                            width: parent ? parent.width : 0
                            height: 64
                            Text {
                                id: when
                                objectName: "schedule-when"
                                width: 72
                                anchors.verticalCenter: parent.verticalCenter
                                text: LibraryViews.scheduleRowDate(row.modelData.date)
                                textFormat: Text.PlainText
                                color: "#FF857B77"
                                font.pixelSize: 12
                            }
                            Column {
                                anchors.left: when.right
                                anchors.leftMargin: 12
                                anchors.right: buttons.left
                                anchors.rightMargin: 8
                                anchors.verticalCenter: parent.verticalCenter
                                spacing: 2
                                Text {
                                    objectName: "schedule-title-text"
                                    width: parent.width
                                    text: LibraryViews.scheduleTitle(row.modelData)
                                    textFormat: Text.PlainText
                                    elide: Text.ElideRight
                                    color: "white"
                                    font.pixelSize: 15
                                    font.weight: 600
                                }
                                Text {
                                    objectName: "schedule-subtitle"
                                    width: parent.width
                                    text: LibraryViews.scheduleSubtitle(row.modelData)
                                    textFormat: Text.PlainText
                                    wrapMode: Text.Wrap
                                    maximumLineCount: 2
                                    elide: Text.ElideRight
                                    color: "#FF857B77"
                                    font.pixelSize: 13
                                }
                            }
                            Row {
                                id: buttons
                                anchors.right: parent.right
                                anchors.verticalCenter: parent.verticalCenter
                                visible: row.editable
                                KitIconButton {
                                    objectName: "edit-schedule-" + row.modelData.id
                                    icon: "edit"
                                    tooltip: "Edit"
                                    action: function() { page._edit(row.modelData) }
                                }
                                KitIconButton {
                                    objectName: "delete-schedule-" + row.modelData.id
                                    icon: "delete"
                                    tooltip: "Remove"
                                    action: function() { page._delete(row.modelData) }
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
        id: entryDialog
        ScheduleEntryDialog {}
    }
}
