import QtQuick
import Ombla

// Opens the clock picker: "Edit clocks" once a pinned clock shows, else
// "Add a clock".
CircleIconButton {
    id: button
    EntryWatch { id: clocks; entry: "clockPeopleProvider" }
    readonly property bool editing: ClockRules.list(clocks.value).length > 0
    signal pick()
    objectName: editing ? "edit-clocks" : "add-clock"
    size: 40
    icon: editing ? "edit_note" : "schedule"
    tooltip: editing ? "Edit clocks" : "Add a clock"
    action: function() { button.pick() }
}
