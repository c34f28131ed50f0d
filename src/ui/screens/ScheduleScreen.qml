import QtQuick
import Ombla

// "Coming Up": what the server has scheduled, by day in the user's own
// time zone, with a planning sheet for releases that can be watched
// together. `now` is taken when the list arrives and kept until it changes.
Item {
    id: screen
    property var route: ({})
    property var router: null
    // The top bar takes its backdrop once the page is scrolled.
    readonly property Flickable pageFlickable: page
    objectName: "ScheduleScreen"
    property Item snackHost: snack

    EntryWatch { id: schedule; entry: "scheduleProvider" }

    readonly property real gutter: Theme.pageGutter(width)
    property var now: new Date()
    property var days: []
    function rebuild() {
        now = ScheduleRules.now()
        days = schedule.hasValue ? ScheduleRules.days(schedule.value, now) : []
    }
    Connections {
        target: schedule
        function onUpdated() { screen.rebuild() }
    }
    Component.onCompleted: rebuild()

    function showComingUpPlan(entry) {
        var sheet = sheetComponent.createObject(screen, {entry: entry, snackHost: snack})
        sheet.open()
    }
    Component {
        id: sheetComponent
        ComingUpPlanSheet {
            onFinished: destroy()
        }
    }

    Column {
        objectName: "schedule-loading"
        visible: !schedule.hasValue && schedule.error === ""
        x: screen.gutter
        y: ShellRules.pageTop
        width: screen.width - 2 * screen.gutter
        spacing: 16
        Repeater {
            model: 2
            Shimmer { width: parent.width; height: 140; radius: 12 }
        }
    }

    EmptyState {
        objectName: "schedule-failed"
        anchors.fill: parent
        visible: !schedule.hasValue && schedule.error !== ""
        icon: "event_busy"
        title: "Can't load what's coming up"
        message: "Check your connection and try again."
    }

    EmptyState {
        objectName: "schedule-empty"
        anchors.fill: parent
        visible: schedule.hasValue && screen.days.length === 0
        icon: "event_available"
        title: "Nothing scheduled yet"
        message: "New episodes, movie nights and little surprises will show up here."
    }

    Flickable {
        id: page
        objectName: "schedule-page"
        visible: schedule.hasValue && screen.days.length > 0
        anchors.fill: parent
        contentHeight: column.height + ShellRules.pageTop + 48
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        Column {
            id: column
            x: screen.gutter
            y: ShellRules.pageTop
            width: page.width - 2 * screen.gutter
            spacing: 14
            Text {
                text: "Coming Up"
                color: "white"
                font.pixelSize: 36
                font.weight: Font.ExtraBold
            }
            Text {
                objectName: "zone-line"
                text: ScheduleRules.zoneLine()
                textFormat: Text.PlainText
                color: "#FF9E9E9E"
                font.pixelSize: 14
            }
            Repeater {
                model: screen.days
                Column {
                    required property var modelData
                    objectName: "schedule-day"
                    width: column.width
                    spacing: 12
                    topPadding: 10
                    Row {
                        width: parent.width
                        spacing: 12
                        Text {
                            id: heading
                            objectName: "day-heading"
                            text: modelData.heading
                            textFormat: Text.PlainText
                            color: "#FFE5E5E5"
                            font.pixelSize: 20
                            font.weight: 700
                        }
                        Rectangle {
                            anchors.verticalCenter: heading.verticalCenter
                            width: parent.width - heading.width - 12
                            height: 1
                            color: "#26FFFFFF"
                        }
                    }
                    Repeater {
                        model: modelData.entries
                        ScheduleTile {
                            required property var modelData
                            width: column.width
                            entry: modelData
                            now: screen.now
                            narrow: screen.width < 600
                            onPlanAsked: screen.showComingUpPlan(modelData)
                        }
                    }
                }
            }
        }
    }

    SnackHost { id: snack }
}
