import QtQuick
import Ombla

// The plans already made for an entry and its planning buttons.
Flow {
    id: planRow
    property var entry: null
    signal planAsked()
    signal nightAsked(var dateId)

    EntryWatch { id: dates; entry: "datesProvider" }
    readonly property var view: entry ? ScheduleRules.planRow(entry, dates.hasValue ? dates.value : []) : ({visible: false})

    visible: !!view.visible
    spacing: 8

    // A plan's chip and the line-up button open that date's timeline, with
    // the snackbar of the screen the row sits on.
    onNightAsked: function(dateId) {
        var list = dates.hasValue ? dates.value : []
        for (var i = 0; i < list.length; ++i) {
            if (list[i].id !== dateId)
                continue
            var host = planRow.parent
            while (host && host.snackHost === undefined)
                host = host.parent
            timelineComponent.createObject(planRow, {date: list[i], snackHost: host ? host.snackHost : null}).open()
            return
        }
    }
    Component {
        id: timelineComponent
        MovieNightTimeline { onFinished: destroy() }
    }
    Repeater {
        model: planRow.view.chips || []
        SheetChip {
            required property var modelData
            objectName: modelData.key
            leading: "❤"
            text: modelData.label
            enabled: modelData.clickable
            onClicked: planRow.nightAsked(modelData.dateId)
        }
    }
    SecondaryButton {
        objectName: "schedule-lineup-" + (planRow.view.lineupDateId || 0)
        visible: !!planRow.view.lineupLabel
        compact: true
        icon: "timeline"
        label: planRow.view.lineupLabel || ""
        action: function() { planRow.nightAsked(planRow.view.lineupDateId) }
    }
    SecondaryButton {
        objectName: "watch-together-" + (planRow.entry ? planRow.entry.id : 0)
        visible: !!planRow.view.planLabel
        compact: true
        icon: "event_available"
        label: planRow.view.planLabel || ""
        action: function() { planRow.planAsked() }
    }
}
