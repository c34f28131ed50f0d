import QtQuick
import Ombla

// The first block of home: the controls for the people the user watches
// with (whose view this is, the streak, the clocks button) and the cards
// that matter now: the pinned clocks, the next movie date, the streak nudge.
Item {
    id: strip
    property var router: null
    property Item snackHost: null
    // The width the page gives; the strip keeps the page's gutter.
    property real pageWidth: width

    EntryWatch { id: people; entry: "peopleProvider" }
    EntryWatch { id: nextDate; entry: "nextDateProvider" }
    EntryWatch { id: switcher; entry: "circleSwitcherVisibleProvider" }
    EntryWatch { id: clockPeople; entry: "clockPeopleProvider" }
    EntryWatch { id: candidates; entry: "clockCandidatesProvider" }
    EntryWatch { id: nudge; entry: "streakNudgeProvider" }

    readonly property var pinned: ClockRules.list(clockPeople.value)
    readonly property bool hasDate: nextDate.hasValue && nextDate.value !== undefined && nextDate.value !== null
    readonly property real gutter: Theme.pageGutter(pageWidth)
    readonly property real available: pageWidth - 2 * gutter
    readonly property var plan: ClockRules.stripPlan({
        people: ClockRules.list(people.value).length,
        nextDate: hasDate,
        switcher: switcher.hasValue && switcher.value === true,
        clockPeople: pinned.length,
        candidates: ClockRules.list(candidates.value).length,
        nudge: nudge.hasValue && nudge.value === true,
        available: available
    })

    function compare(person) { compareDialog.openFor(person, ClockRules.heartFor(person.user.id)) }
    function showDownloads(person) { downloadsDialog.openFor(person) }

    objectName: "couple-home-strip"
    visible: plan.shown
    implicitHeight: plan.shown ? column.implicitHeight : 0

    Column {
        id: column
        x: strip.gutter
        width: strip.available
        spacing: 14
        Flow {
            id: controls
            objectName: "couple-strip-controls"
            // Centred on one line: the row is as wide as what it holds.
            readonly property real used: childrenRect.width
            x: Math.max(0, (parent.width - used) / 2)
            width: parent.width
            spacing: 12
            CircleSwitcherPill {
                visible: strip.plan.switcher
                router: strip.router
            }
            HomeStreakChip {}
            ClockButton {
                visible: strip.plan.clockButton
                onPick: picker.openPicker()
            }
        }
        Flow {
            objectName: "couple-strip-cards"
            width: parent.width
            spacing: 16
            Loader {
                active: strip.plan.groupStrip
                visible: active
                sourceComponent: GroupClockStrip {
                    people: strip.pinned
                    stripWidth: strip.plan.wideWidth
                    onCompare: function(p) { strip.compare(p) }
                    onShowDownloads: function(p) { strip.showDownloads(p) }
                }
            }
            Repeater {
                model: strip.plan.clockCards > 0 ? strip.pinned : []
                Item {
                    required property var modelData
                    objectName: "clock-" + modelData.user.id
                    width: face.width
                    height: face.height
                    TheirClockCard {
                        id: face
                        person: parent.modelData
                        cardWidth: strip.plan.narrowWidth
                        onCompare: function(p) { strip.compare(p) }
                        onShowDownloads: function(p) { strip.showDownloads(p) }
                    }
                }
            }
            Loader {
                active: strip.plan.nextDate
                visible: active
                sourceComponent: NextDateCard {
                    date: nextDate.value
                    maxWidth: strip.plan.wideWidth
                    router: strip.router
                    snackHost: strip.snackHost
                }
            }
            Loader {
                active: strip.plan.nudge
                visible: active
                sourceComponent: StreakNudgeCard {
                    cardWidth: strip.plan.narrowWidth
                    router: strip.router
                }
            }
        }
    }

    ClockPicker { id: picker }
    ClockCompareDialog { id: compareDialog }
    PersonDownloadsDialog { id: downloadsDialog; router: strip.router }
}
