import QtQuick
import QtQuick.Controls
import Ombla

// When the server updates itself. Each choice sends a copy of the stored
// schedule with that one value changed; the row keeps showing the stored
// schedule until the status is read again.
Column {
    id: row
    // The body's schedule: {mode, hour, weekday, auto, note}.
    property var schedule: ({})
    property bool enabled_: true
    // save(field, value)
    property var save: null

    readonly property var modes: ServerUpdateViews.modeChoices()
    readonly property var weekdays: ServerUpdateViews.weekdayChoices()
    readonly property var hours: ServerUpdateViews.hourChoices()
    function indexOf(list, value) {
        for (var i = 0; i < list.length; ++i)
            if (list[i].value === value)
                return i
        return -1
    }

    spacing: 8
    Flow {
        width: row.width
        spacing: 12
        Text { height: 40; verticalAlignment: Text.AlignVCenter; text: "Schedule"; color: "#FFB8AFAA"; font.pixelSize: 14 }
        ComboBox {
            objectName: "server-update-mode"
            enabled: row.enabled_
            flat: true
            model: row.modes
            textRole: "label"
            currentIndex: row.indexOf(row.modes, row.schedule.mode)
            onActivated: function(i) {
                currentIndex = Qt.binding(function() { return row.indexOf(row.modes, row.schedule.mode) })
                row.save("mode", row.modes[i].value)
            }
        }
        ComboBox {
            objectName: "server-update-weekday"
            visible: row.schedule.mode === "weekly"
            enabled: row.enabled_
            flat: true
            model: row.weekdays
            textRole: "label"
            currentIndex: row.indexOf(row.weekdays, row.schedule.weekday)
            onActivated: function(i) {
                currentIndex = Qt.binding(function() { return row.indexOf(row.weekdays, row.schedule.weekday) })
                row.save("weekday", row.weekdays[i].value)
            }
        }
        Text {
            visible: row.schedule.mode !== "manual"
            height: 40
            verticalAlignment: Text.AlignVCenter
            text: "at"
            color: "#FFB8AFAA"
            font.pixelSize: 14
        }
        ComboBox {
            objectName: "server-update-hour"
            visible: row.schedule.mode !== "manual"
            enabled: row.enabled_
            flat: true
            model: row.hours
            textRole: "label"
            currentIndex: row.indexOf(row.hours, row.schedule.hour)
            onActivated: function(i) {
                currentIndex = Qt.binding(function() { return row.indexOf(row.hours, row.schedule.hour) })
                row.save("hour", row.hours[i].value)
            }
        }
    }
    Text {
        objectName: "server-update-manual-note"
        visible: row.schedule.mode === "manual"
        width: row.width
        text: row.schedule.note || ""
        wrapMode: Text.Wrap
        color: "#FFB8AFAA"
        font.pixelSize: 13
    }
    AdminSwitchRow {
        visible: row.schedule.mode !== "manual"
        width: row.width
        key: "server-update-auto"
        title: "Install updates automatically"
        subtitle: row.schedule.note || ""
        value: row.schedule.auto === true
        enabled_: row.enabled_
        compact: true
        changedAction: function(on) { row.save("auto", on) }
    }
}
