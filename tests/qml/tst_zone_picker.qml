import QtQuick
import QtTest
import Ombla
import OmblaTest

// The time-zone setting and its picker: the row's texts and buttons, the
// search by words in any order, the zones left out, and a pick that fails
// without a connection; and the city row beside it.
Item {
    id: page
    width: 1000
    height: 800

    Component {
        id: settingComponent
        TimeZoneSetting { width: page.width }
    }

    Component {
        id: cityComponent
        CitySetting { width: page.width }
    }

    TestCase {
        name: "ZonePicker"
        when: windowShown

        function cleanup() { ClocksTestHooks.stop() }
        function open(user, deviceZone) {
            ClocksTestHooks.start({user: user, deviceZone: deviceZone})
            var row = createTemporaryObject(settingComponent, page)
            tryVerify(function() { return row.texts.title !== undefined }, 5000)
            return row
        }
        function find(item, name) {
            var found = findChild(item, name)
            verify(found !== null, "no " + name)
            return found
        }

        function test_texts_and_buttons_data() {
            return [
                {tag: "followed here", source: "auto", device: "America/St_Johns", follow: false,
                 subtitle: "Follows this computer. Your clock and movie date times use it."},
                {tag: "followed, computer elsewhere", source: "auto", device: "Europe/Paris", follow: false,
                 subtitle: "Follows this computer (it's in Europe/Paris; updating). Your clock and movie date times use it."},
                {tag: "picked by hand", source: "manual", device: "Europe/Paris", follow: true,
                 subtitle: "Picked by hand. Your clock and movie date times use it.\nThis computer is in Europe/Paris."},
            ]
        }
        function test_texts_and_buttons(data) {
            var row = open({id: 1, username: "olive", timezone: "America/St_Johns",
                            timezone_source: data.source}, data.device)
            tryCompare(row, "subtitle", data.subtitle, 5000)
            // Mid-December: St. John's is on its winter offset.
            compare(find(row, "timezone-current").text, "Time zone: America/St Johns (UTC-3:30)")
            compare(find(row, "timezone-follow").visible, data.follow)
            verify(find(row, "timezone-change").visible)
        }

        function test_search_and_pick() {
            var row = open({id: 1, username: "olive", timezone: "Europe/Berlin"}, "Europe/Berlin")
            mouseClick(find(row, "timezone-change"))
            var picker = find(row, "zone-picker")
            tryCompare(picker, "opened", true)
            var all = ClockRules.zones("")
            verify(all.indexOf("Etc/GMT+3") < 0)
            verify(all.indexOf("UTC") < 0)
            var search = find(picker.contentItem, "timezone-search")
            verify(search.activeFocus)
            var list = find(picker.contentItem, "timezone-list")
            search.text = "york new"
            compare(list.model.indexOf("America/New_York") >= 0, true)
            search.text = "new york"
            compare(list.model.indexOf("America/New_York") >= 0, true)
            var rowItem = null
            tryVerify(function() { rowItem = findChild(list, "tz-America/New_York"); return rowItem !== null })
            mouseClick(rowItem)
            // Both buttons wait while the pick is sent; offline, it fails with its sentence.
            verify(!find(row, "timezone-change").enabled)
            tryCompare(row, "busy", false, 10000)
            compare(row.error, "You're offline. Try again once you're connected.")
            verify(find(row, "place-line-error").visible)
            verify(find(row, "timezone-change").enabled)
        }

        function test_city_row() {
            ClocksTestHooks.start({user: {id: 1, username: "olive", city: "Zagreb"}})
            var row = createTemporaryObject(cityComponent, page)
            var field = find(row, "city-field")
            compare(field.text, "Zagreb")
            // Blank clears the city and counts as saved.
            field.text = "  "
            mouseClick(find(row, "city-save"))
            tryVerify(function() { return find(row, "city-saved").visible })
            compare(ClocksTestHooks.placeSaves(), 1)
            verify(!find(row, "city-error").visible)
            // A place the server cannot find shows its sentence instead.
            field.text = "Atlantis"
            field.forceActiveFocus()
            keyClick(Qt.Key_Return)
            tryCompare(find(row, "city-error"), "text", "We couldn't find Atlantis.")
            verify(find(row, "city-error").visible)
            verify(!find(row, "city-saved").visible)
            // Typing clears the sentence.
            keyClick(Qt.Key_S)
            verify(!find(row, "city-error").visible)
            compare(find(row, "city-save").text, "Save")
        }
    }
}
