import QtQuick
import QtQuick.Controls
import QtTest
import Ombla

// TV focus on a synthetic page: a bar above a vertical page of two rows of
// unequal length, a grid and a text field.
TestCase {
    id: test
    name: "TvFocus"
    when: windowShown
    visible: true
    width: 1920
    height: 1080

    property int selects: 0
    property int menus: 0

    Item {
        id: frame
        anchors.fill: parent
        FocusScope {
            id: bar
            objectName: "tv-bar"
            width: parent.width; height: 140
            Row {
                x: 96; y: 40; spacing: 12
                Repeater {
                    model: 3
                    TvFocusable { objectName: "bar" + index; width: 160; height: 60; radius: 999 }
                }
            }
        }
        Flickable {
            id: page
            objectName: "tv-page"
            y: 140
            width: parent.width; height: 940
            contentHeight: content.height
            clip: true
            function tvMenu() { test.menus++; return true }
            Column {
                id: content
                width: page.width
                spacing: 40
                TvRow {
                    id: row0
                    width: parent.width
                    title: "Twelve"
                    itemCount: 12
                    itemWidth: 200; itemHeight: 300
                    delegate: TvFocusable {
                        objectName: "a" + index
                        width: 200; height: 300; revealAt: 0.35
                        onSelected: test.selects++
                        onFocusedChanged2: function(on) { if (on) row0.itemFocused(index) }
                    }
                }
                TvRow {
                    id: row1
                    width: parent.width
                    title: "Two"
                    itemCount: 2
                    itemWidth: 200; itemHeight: 300
                    delegate: TvFocusable {
                        objectName: "b" + index
                        width: 200; height: 300; revealAt: 0.35
                        onFocusedChanged2: function(on) { if (on) row1.itemFocused(index) }
                    }
                }
                Grid {
                    x: 96
                    columns: 3; spacing: 28
                    Repeater {
                        model: 6
                        TvFocusable { objectName: "g" + index; width: 200; height: 120; revealAt: 0.35 }
                    }
                }
                TextField {
                    id: field
                    objectName: "field"
                    x: 96; width: 400
                    maximumLength: 5
                    // A page registers its text fields with TV focus itself.
                    Component.onCompleted: TvFocus.add(field)
                    Component.onDestruction: TvFocus.remove(field)
                }
                TextField {
                    id: digits
                    objectName: "digits"
                    x: 96; width: 400
                    validator: IntValidator { bottom: 0; top: 999 }
                    Component.onCompleted: TvFocus.add(digits)
                    Component.onDestruction: TvFocus.remove(digits)
                }
                Item { width: 1; height: 2000 }
            }
        }
    }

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
        if (item.contentItem && item.contentItem !== item)
            return find(item.contentItem, name)
        return null
    }
    function focusedName() {
        var item = test.Window.window.activeFocusItem
        while (item && item.objectName === "")
            item = item.parent
        return item ? item.objectName : ""
    }
    function go(action) {
        TvFocus.act(frame, action)
        return focusedName()
    }

    function init() {
        TvFocus.setBar(bar)
        TvFocus.setPage(page)
        page.contentY = 0
        find(page, "a0").forceActiveFocus()
        selects = 0
        menus = 0
    }
    function cleanup() {
        TvFocus.clearBar(bar)
        TvFocus.clearPage(page)
    }

    function test_movesByGeometry() {
        compare(go("right"), "a1")
        compare(go("right"), "a2")
        compare(go("down"), "b1", "the shorter row's last item, not the row after it")
        compare(go("down"), "g1")
        compare(go("right"), "g2")
        compare(go("down"), "g5")
        compare(go("down"), "field", "beside the line, the only one below")
        compare(go("up"), "g3", "of the two in line above, the nearer centre")
        compare(go("left"), "g3", "nothing to the left: focus stays")
        compare(go("up"), "g0")
    }

    function test_pageMovesStopAtTheEdge() {
        compare(go("pageDown"), "g3", "three moves down: b0, g0, g3")
        compare(go("pageDown"), "digits", "as far as it can")
        compare(go("pageDown"), "digits", "then it stays")
        compare(go("pageUp"), "g0")
    }

    function test_barAndPageRememberTheirFocus() {
        compare(go("right"), "a1")
        compare(go("up"), "bar0", "the bar had no focus yet: its first item")
        compare(go("right"), "bar1")
        compare(go("down"), "a1", "back to the page's last focused control")
        compare(go("up"), "bar1", "and up to the bar's")
        compare(go("left"), "bar0")
        compare(go("up"), "bar0", "nothing above the bar")
    }

    function test_selectAndMenu() {
        verify(TvFocus.act(frame, "select"))
        compare(selects, 1)
        verify(TvFocus.act(frame, "menu"), "the page binds the menu")
        compare(menus, 1)
    }

    function test_typing() {
        verify(!TvFocus.type(frame, "hello"), "a button takes no text")
        find(page, "field").forceActiveFocus()
        field.text = "ab"
        verify(TvFocus.type(frame, "0123456789"))
        compare(field.text, "01234", "cut to the field's maximum length")
        compare(field.cursorPosition, 5)
        find(page, "digits").forceActiveFocus()
        verify(TvFocus.type(frame, "42"))
        compare(digits.text, "42")
        verify(!TvFocus.type(frame, "4x2"), "the validator refuses it")
        compare(digits.text, "42", "and the field is unchanged")
        verify(!TvFocus.type(frame, "1234"), "out of the validator's range")
        compare(digits.text, "42")
        var longText = ""
        for (var i = 0; i < 1200; ++i)
            longText += "x"
        field.forceActiveFocus()
        field.maximumLength = 32767
        verify(TvFocus.type(frame, longText))
        compare(field.text.length, 1000)
    }

    function test_rowTargets() {
        var unit = 200 + 28
        compare(row0.targetFor(0), -96)
        compare(row0.targetFor(1), -96)
        compare(row0.targetFor(2), -96 + unit)
        var most = row0.list.contentWidth + 192 - row0.list.width
        compare(row0.targetFor(4), -96 + Math.max(0, Math.min(3 * unit, most)))
        compare(row0.targetFor(40), -96 + Math.max(0, most), "the last clamps")
        var unlaid = Qt.createQmlObject("import Ombla; TvRow { itemCount: 3 }", test)
        verify(isNaN(unlaid.targetFor(2)), "a row with no width leaves the position alone")
        unlaid.destroy()
    }

    function test_revealThroughARow() {
        var item = find(page, "g4")
        item.forceActiveFocus()
        var want = TvFocus.revealTarget(item, page, 0.35)
        tryCompare(page, "contentY", want, 2000)
        verify(want > 0, "the grid lies below the fold")
        var pos = item.mapToItem(page, 0, 0).y
        fuzzyCompare(pos, 0.35 * (page.height - item.height), 1)
        // Through a horizontal row: the page scrolls, not the row.
        find(page, "b1").forceActiveFocus()
        compare(TvFocus.verticalScroller(find(page, "b1")), page)
    }

    function test_noReveal() {
        var outside = Qt.createQmlObject("import Ombla; TvFocusable { width: 10; height: 10; revealAt: 0.35 }", test)
        compare(TvFocus.verticalScroller(outside), null, "not inside a vertical scroll view")
        outside.forceActiveFocus()
        outside.destroy()
        page.contentY = 0
        var quiet = Qt.createQmlObject("import Ombla; TvFocusable { width: 10; height: 10; y: 2000 }", content)
        quiet.forceActiveFocus()
        wait(0)
        compare(page.contentY, 0, "no reveal point: nothing scrolls")
        quiet.destroy()
    }

    Component { id: primaryButton; TvButton { text: "Play"; primary: true } }
    Component { id: compactButton; TvButton { text: "More"; icon: "info"; compact: true } }
    Component { id: message; Item { width: 400; height: 300; TvMessage { text: "Loading…"; icon: "info" } } }

    function test_buttonsAndMessage() {
        var p = createTemporaryObject(primaryButton, test)
        compare(find(p, "tvButtonText").color, "#0b0809", "dark text on the accent")
        compare(find(p, "tvButtonText").font.pixelSize, 32)
        compare(p.radius, 999)
        compare(p.focusScale, 1.05)
        var c = createTemporaryObject(compactButton, test)
        compare(find(c, "tvButtonText").font.pixelSize, 28)
        compare(find(c, "tvButtonText").color, "#ffffff")
        verify(c.implicitWidth > p.implicitWidth - 200)
        var m = createTemporaryObject(message, test)
        verify(m.children[0].height > 96)
    }

    function test_ringIsAmberWhateverTheLook() {
        // The ring is made as the focus fades it in.
        var ring = null
        tryVerify(function() { ring = find(find(page, "a0"), "tvFocusRing"); return ring !== null })
        tryCompare(ring.border, "color", "#ffb53d")
        compare(find(find(page, "a1"), "tvFocusRing"), null, "an unfocused control draws no ring")
    }
}
