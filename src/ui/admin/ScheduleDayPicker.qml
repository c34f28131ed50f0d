import QtQuick
import QtQuick.Controls
import Ombla

// One day from a month calendar, 1 January 2020 to 1 January 2100:
// ask(date, done) calls done(day) with the day tapped, or done(undefined)
// when cancelled.
AdminDialog {
    id: picker
    objectName: "schedule-day-picker"
    heading: "Pick a day"
    bodyWidth: 320
    destroyOnClose: true
    property int month: 0
    property int year: 2020

    function pick(date, done) {
        month = date.getMonth()
        year = date.getFullYear()
        ask(done)
    }
    function _step(by) {
        var m = month + by
        var y = year + Math.floor(m / 12)
        if (y < 2020 || y > 2099)
            return
        year = y
        month = ((m % 12) + 12) % 12
    }
    function _allowed(d) {
        return d >= new Date(2020, 0, 1) && d <= new Date(2100, 0, 1)
    }

    Column {
        width: parent.width
        spacing: 8
        Row {
            width: parent.width
            KitIconButton { objectName: "day-before"; icon: "arrow_back_ios"; action: function() { picker._step(-1) } }
            Text {
                width: parent.width - 2 * 32
                anchors.verticalCenter: parent.verticalCenter
                horizontalAlignment: Text.AlignHCenter
                text: Qt.locale("en_US").standaloneMonthName(picker.month) + " " + picker.year
                textFormat: Text.PlainText
                color: "white"
                font.pixelSize: 15
            }
            KitIconButton { objectName: "day-after"; icon: "arrow_forward_ios"; action: function() { picker._step(1) } }
        }
        DayOfWeekRow { width: parent.width; locale: Qt.locale("en_US") }
        MonthGrid {
            id: grid
            width: parent.width
            month: picker.month
            year: picker.year
            locale: Qt.locale("en_US")
            delegate: Rectangle {
                required property var model
                readonly property date day: model.date
                objectName: "day-" + day.getFullYear() + "-" + (day.getMonth() + 1) + "-" + day.getDate()
                implicitWidth: 40
                implicitHeight: 34
                radius: 6
                color: dayMouse.containsMouse ? "#22FFFFFF" : "transparent"
                opacity: model.month === grid.month && picker._allowed(day) ? 1 : 0.35
                Text {
                    anchors.centerIn: parent
                    text: model.day
                    color: "white"
                    font.pixelSize: 14
                }
                MouseArea {
                    id: dayMouse
                    anchors.fill: parent
                    hoverEnabled: true
                    onClicked: if (picker._allowed(parent.day)) picker.finish(parent.day)
                }
            }
        }
    }
    actions: [
        AdminTextButton { objectName: "day-cancel"; label: "Cancel"; onClicked: picker.close() }
    ]
}
