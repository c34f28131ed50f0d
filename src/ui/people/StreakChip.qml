import QtQuick
import QtQuick.Controls
import Ombla

// The flame pill of the weekly watch-together streak: the flame grows with
// the weeks and flickers while shown; a week not counted yet is dimmed.
// The first chip to see a week counted bumps once.
Rectangle {
    id: chip
    // A Streak.
    property var streak: undefined
    // "3 weeks with Movie club".
    property string label: ""

    readonly property bool counted: streak !== undefined && streak.thisWeek
    readonly property int weeks: streak !== undefined ? streak.weeks : 0
    property real flicker: 0

    objectName: "streak-chip"
    implicitWidth: row.implicitWidth + 20
    implicitHeight: Math.max(row.implicitHeight, 28) + 6
    radius: height / 2
    color: "#33FF8C1A"
    border.width: 1
    border.color: counted ? "#AAFFB347" : "#44FFB347"

    // The bump: 1 + 0.35 sin(pi t) over 900 ms, once per counted week.
    property real bumpT: 0
    readonly property bool bumping: bump.running
    scale: 1 + 0.35 * Math.sin(Math.PI * bumpT)
    NumberAnimation {
        id: bump
        target: chip
        property: "bumpT"
        from: 0
        to: 1
        duration: 900
        onStopped: chip.bumpT = 0
    }
    function maybeBump() {
        if (chip.visible && StreakLook.takeBump(chip.streak))
            bump.restart()
    }
    // Tested once the chip is first shown, and again when the week comes to
    // count; later, so that what shows the chip has settled.
    Component.onCompleted: Qt.callLater(maybeBump)
    onVisibleChanged: if (visible) Qt.callLater(maybeBump)
    onCountedChanged: if (counted) Qt.callLater(maybeBump)

    SequentialAnimation on flicker {
        running: chip.visible
        loops: Animation.Infinite
        NumberAnimation { from: 0; to: 1; duration: 1400; easing.type: Easing.InOutSine }
        NumberAnimation { from: 1; to: 0; duration: 1400; easing.type: Easing.InOutSine }
    }

    Row {
        id: row
        anchors.centerIn: parent
        spacing: 6
        Text {
            objectName: "streak-flame"
            text: "🔥"
            font.pixelSize: StreakLook.flameSize(chip.weeks)
            opacity: chip.counted ? 1 : 0.6
            anchors.verticalCenter: parent.verticalCenter
            transform: Scale {
                origin.x: width / 2
                origin.y: height
                xScale: 0.94 + 0.1 * chip.flicker
                yScale: 0.94 + 0.1 * chip.flicker
            }
        }
        Text {
            text: chip.label
            textFormat: Text.PlainText
            color: "#FFFFE2B8"
            font.pixelSize: 14
            font.weight: 800
            anchors.verticalCenter: parent.verticalCenter
        }
    }
    HoverHandler { id: hover }
    ToolTip.visible: hover.hovered
    ToolTip.text: StreakLook.tooltip(chip.streak)
}
