import QtQuick
import Ombla

// The strip's streak chip: nothing while streaks are off, the streak has
// no value or no week is counted.
Item {
    id: root
    EntryWatch { id: flags; entry: "featureFlagsProvider" }
    EntryWatch { id: streak; entry: "streakProvider" }
    EntryWatch { id: group; entry: "streakGroupLabelProvider" }
    readonly property var current: BadgeLook.streakOf(streak.value)
    readonly property bool shown: flags.hasValue && flags.value.streaks && current !== undefined
                                  && current.weeks > 0
    objectName: "home-streak-chip"
    visible: shown
    implicitWidth: shown ? chip.implicitWidth : 0
    implicitHeight: shown ? chip.implicitHeight : 0
    StreakChip {
        id: chip
        visible: root.shown
        streak: root.current
        label: root.shown ? ClockRules.streakLabel(root.current.weeks, group.value) : ""
    }
}
