import QtQuick
import QtQuick.Controls
import Ombla

// A month calendar for a trip's first and last day: the first tap starts
// a range, the second ends it (the earlier day first). Done answers the
// range, Cancel nothing. Days outside [from, to) cannot be picked.
Dialog {
    id: picker
    objectName: "trip-date-picker"
    property date from
    property date to
    property var first: undefined
    property var last: undefined
    // (first, last) of the picked range; not sent on Cancel.
    signal picked(var first, var last)
    property int month: (first !== undefined ? first : new Date()).getMonth()
    property int year: (first !== undefined ? first : new Date()).getFullYear()

    parent: Overlay.overlay
    anchors.centerIn: parent
    modal: true
    title: "Pick the dates"
    width: 360
    closePolicy: Popup.CloseOnEscape | Popup.CloseOnPressOutside

    function _day(d) { return new Date(d.getFullYear(), d.getMonth(), d.getDate()) }
    function _inRange(d) { return _day(d) >= _day(from) && _day(d) < _day(to) }
    function _tap(d) {
        if (!_inRange(d))
            return
        if (first === undefined || last !== undefined) {
            first = _day(d)
            last = undefined
        } else if (_day(d) < first) {
            last = first
            first = _day(d)
        } else {
            last = _day(d)
        }
    }
    function _step(by) {
        var m = month + by
        year += Math.floor(m / 12)
        month = ((m % 12) + 12) % 12
    }

    Column {
        width: parent.width
        spacing: 8
        Row {
            width: parent.width
            KitIconButton { objectName: "trip-date-before"; icon: "arrow_back_ios"; action: function() { picker._step(-1) } }
            Label {
                width: parent.width - 2 * 40
                horizontalAlignment: Text.AlignHCenter
                text: Qt.locale().standaloneMonthName(picker.month) + " " + picker.year
                anchors.verticalCenter: parent.verticalCenter
            }
            KitIconButton { objectName: "trip-date-after"; icon: "arrow_forward_ios"; action: function() { picker._step(1) } }
        }
        DayOfWeekRow { width: parent.width }
        MonthGrid {
            id: grid
            objectName: "trip-date-grid"
            width: parent.width
            month: picker.month
            year: picker.year
            delegate: Rectangle {
                required property var model
                readonly property date day: model.date
                readonly property bool inMonth: model.month === grid.month
                readonly property bool chosen: picker.first !== undefined
                    && picker._day(day) >= picker.first
                    && picker._day(day) <= (picker.last !== undefined ? picker.last : picker.first)
                objectName: "trip-day-" + day.getFullYear() + "-" + (day.getMonth() + 1) + "-" + day.getDate()
                implicitWidth: 40
                implicitHeight: 36
                radius: 6
                color: chosen ? Theme.accent : "transparent"
                opacity: inMonth && picker._inRange(day) ? 1 : 0.35
                Text {
                    anchors.centerIn: parent
                    text: model.day
                    color: parent.chosen ? "black" : "white"
                    font.pixelSize: 14
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: picker._tap(parent.day)
                }
            }
        }
    }
    footer: Row {
        padding: 12
        spacing: 8
        layoutDirection: Qt.RightToLeft
        Button {
            objectName: "trip-date-done"
            text: "Done"
            enabled: picker.first !== undefined
            onClicked: {
                picker.picked(picker.first, picker.last !== undefined ? picker.last : picker.first)
                picker.close()
            }
        }
        Button { objectName: "trip-date-cancel"; text: "Cancel"; flat: true; onClicked: picker.close() }
    }
    onClosed: destroy()
}
