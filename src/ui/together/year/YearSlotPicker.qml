import QtQuick
import Ombla

// Four reels that spin in once when the picker shows and settle from the
// ones to the thousands. The picker shows the year its owner gives it and
// hands every step to `picked`; it keeps no digits of its own.
Row {
    id: root
    property int year: 2000
    property real spinT: 0
    readonly property bool spinning: spinIn.running
    readonly property var digits: YearRules.digits(year)
    signal picked(int year)
    objectName: "year-slots"

    NumberAnimation {
        id: spinIn
        target: root
        property: "spinT"
        from: 0
        to: 1
        duration: 1200
        running: true
    }

    Repeater {
        model: 4
        delegate: YearReel {
            required property int index
            position: index
            digit: root.digits[index]
            spin: root.spinning ? YearRules.spin(root.spinT, index) : 0
            onStepped: function(delta) { root.picked(YearRules.step(root.year, index, delta)) }
        }
    }
}
