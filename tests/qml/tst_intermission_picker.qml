import QtQuick
import QtQuick.Controls
import QtTest
import Ombla

TestCase {
    id: test
    name: "IntermissionPicker"
    when: windowShown
    visible: true
    width: 800
    height: 600

    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name)
            return item
        var kids = item.children || []
        for (var i = 0; i < kids.length; ++i) {
            var found = find(kids[i], name)
            if (found)
                return found
        }
        return null
    }

    Component { id: pickerComponent; IntermissionPicker {} }

    function open() {
        var picker = createTemporaryObject(pickerComponent, test)
        var result = { calls: 0, minutes: "unset" }
        picker.pick(function(m) { result.calls++; result.minutes = m })
        tryCompare(picker, "opened", true)
        return { picker: picker, result: result }
    }

    function test_texts() {
        var o = open()
        compare(find(o.picker.contentItem, "intermission-title").text, "🍿 Intermission")
        compare(find(o.picker.contentItem, "intermission-message").text,
                "Pause for both of you. How long?")
        var labels = []
        for (var m of [3, 5, 10]) {
            var b = find(o.picker.contentItem, "intermission-" + m)
            verify(b, "button " + m)
            compare(b.color, Qt.color("white"))
            labels.push(b.children[0].text)
        }
        compare(labels, ["3 min", "5 min", "10 min"])
        o.picker.close()
    }

    function test_choices_data() {
        return [{ tag: "3", minutes: 3 }, { tag: "5", minutes: 5 }, { tag: "10", minutes: 10 }]
    }

    function test_choices(data) {
        var o = open()
        mouseClick(find(o.picker.contentItem, "intermission-" + data.minutes))
        tryCompare(o.result, "calls", 1)
        compare(o.result.minutes, data.minutes)
    }

    function test_closingOtherwiseGivesNone_data() {
        return [{ tag: "escape", how: "escape" }, { tag: "tap outside", how: "outside" }]
    }

    function test_closingOtherwiseGivesNone(data) {
        var o = open()
        if (data.how === "escape")
            keyClick(Qt.Key_Escape)
        else
            mouseClick(test, 5, 5)
        tryCompare(o.result, "calls", 1)
        compare(o.result.minutes, undefined)
    }
}
