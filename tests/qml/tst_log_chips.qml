import QtQuick
import QtTest
import Ombla

TestCase {
    id: testCase
    name: "LogViews"
    width: 900
    height: 400
    visible: true
    when: windowShown

    Component {
        id: chipsComponent
        LogLevelChips { width: 600 }
    }
    Component {
        id: tileComponent
        LogLineTile { width: 880 }
    }
    Component {
        id: badgeComponent
        LogLevelBadge {}
    }
    Component {
        id: spyComponent
        SignalSpy {}
    }

    // Reads the clipboard back the way a user would: by pasting.
    TextEdit { id: pasteTarget; visible: false }
    function clipboardText() {
        pasteTarget.text = ""
        pasteTarget.paste()
        return pasteTarget.text
    }

    function chipsIn(row, prefix) {
        var out = []
        for (const value of ["all", "debug", "info", "warn", "error"]) {
            var chip = findChild(row, prefix + "-" + value)
            verify(chip !== null, "chip " + prefix + "-" + value)
            out.push(chip)
        }
        return out
    }

    function selection(row, prefix) {
        return chipsIn(row, prefix).map(c => c.checked)
    }

    function test_chipsWithoutALevelSelectAll_data() {
        return [
            { tag: "unset", set: false, selected: undefined, expected: [true, false, false, false, false] },
            { tag: "undefined", set: true, selected: undefined, expected: [true, false, false, false, false] },
            { tag: "null", set: true, selected: null, expected: [true, false, false, false, false] },
            { tag: "debug", set: true, selected: "debug", expected: [false, true, false, false, false] },
            { tag: "info", set: true, selected: "info", expected: [false, false, true, false, false] },
            { tag: "warn", set: true, selected: "warn", expected: [false, false, false, true, false] },
            { tag: "error", set: true, selected: "error", expected: [false, false, false, false, true] },
            { tag: "unknown", set: true, selected: "fatal", expected: [false, false, false, false, false] },
        ]
    }

    function test_chipsWithoutALevelSelectAll(data) {
        var props = { keyPrefix: "app" }
        if (data.set)
            props.selected = data.selected
        var row = createTemporaryObject(chipsComponent, testCase, props)
        verify(row)
        compare(selection(row, "app"), data.expected)
        compare(chipsIn(row, "app").map(c => c.modelData.label),
                ["All", "Debug", "Info and up", "Warnings", "Errors"])
    }

    function test_everyChipTapReportsItsValue() {
        var row = createTemporaryObject(chipsComponent, testCase, { keyPrefix: "app", selected: "warn" })
        var spy = createTemporaryObject(spyComponent, testCase, { target: row, signalName: "levelSelected" })
        var chips = chipsIn(row, "app")
        var expected = [undefined, "debug", "info", "warn", "error"]
        for (var i = 0; i < chips.length; ++i) {
            mouseClick(chips[i])
            compare(spy.count, i + 1, "tap on " + chips[i].objectName)
            verify(spy.signalArguments[i][0] === expected[i],
                   chips[i].objectName + " gave " + spy.signalArguments[i][0])
        }
        // The row shows what the screen keeps, not what was tapped last.
        compare(selection(row, "app"), [false, false, false, true, false])
        row.selected = undefined
        compare(selection(row, "app"), [true, false, false, false, false])
    }

    function test_twoChipRowsStayApart() {
        var app = createTemporaryObject(chipsComponent, testCase, { keyPrefix: "app", selected: "error" })
        var server = createTemporaryObject(chipsComponent, testCase, { keyPrefix: "server" })
        compare(findChild(app, "server-all"), null)
        compare(findChild(server, "app-all"), null)
        compare(selection(app, "app"), [false, false, false, false, true])
        compare(selection(server, "server"), [true, false, false, false, false])
    }

    function test_badgeColoursAndUpperCase_data() {
        return [
            { tag: "debug", level: "debug", color: "#857b77" },
            { tag: "info", level: "info", color: "#7fb2ff" },
            { tag: "warn", level: "warn", color: "#f5c518" },
            { tag: "error", level: "error", color: "#ff5a5f" },
            { tag: "other", level: "fatal", color: "#b8afaa" },
            { tag: "case", level: "WARN", color: "#b8afaa" },
        ]
    }

    function test_badgeColoursAndUpperCase(data) {
        var badge = createTemporaryObject(badgeComponent, testCase, { level: data.level })
        var label = findChild(badge, "logLevelBadgeText")
        compare(label.text, data.level.toUpperCase())
        verify(Qt.colorEqual(label.color, data.color), label.color + " for " + data.level)
        verify(Qt.colorEqual(badge.border.color, Qt.rgba(label.color.r, label.color.g, label.color.b, 0.45)))
        compare(badge.width, 52)
    }

    function line(props) {
        var base = {
            time: new Date(2026, 2, 7, 20, 5, 9, 42),
            level: "warn",
            component: "downloads",
            message: "chunk retry",
            copyText: "2026-03-07T19:05:09.042Z WARN  [downloads] chunk retry",
        }
        for (var k in props)
            base[k] = props[k]
        return createTemporaryObject(tileComponent, testCase, base)
    }

    function test_rowWithoutFields_data() {
        return [
            { tag: "undefined", fields: undefined },
            { tag: "empty object", fields: ({}) },
            { tag: "empty text", fields: "{}" },
            { tag: "not an object", fields: "[1, 2]" },
        ]
    }

    function test_rowWithoutFields(data) {
        var tile = line({ fields: data.fields })
        compare(findChild(tile, "logTileTime").text, "Mar 7 20:05:09.042")
        compare(findChild(tile, "logTileChevron").visible, false)
        compare(findChild(tile, "logTileSummary").visible, false)
        compare(findChild(tile, "logTileFieldsPanel").visible, false)

        tile.expanded = true
        verify(findChild(tile, "logTileFieldsPanel").visible)
        compare(findChild(tile, "logTileFields").text, "(no fields)")
        compare(findChild(tile, "logTileChevron").visible, false)

        mouseClick(findChild(tile, "logTileCopy"))
        compare(clipboardText(), tile.copyText, "copy text alone")
        var notice = findChild(tile, "logTileCopied")
        tryCompare(notice, "visible", true)
        compare(notice.text, "Copied")
        compare(notice.timeout, 4000)
        notice.close()
    }

    function test_rowWithFieldsKeepsTheirOrder_data() {
        return [
            { tag: "object", fields: null },
            { tag: "json text", fields: '{"try":3,"url":"/api/x","ok":false,"ratio":0.5,"extra":{"a":[1,null]}}' },
        ]
    }

    function test_rowWithFieldsKeepsTheirOrder(data) {
        var tile = line({})
        // Test data rows pass through C++ maps, which sort their keys; the
        // object is built here so its own order reaches the row.
        tile.fields = data.fields !== null ? data.fields
                    : { try: 3, url: "/api/x", ok: false, ratio: 0.5, extra: { a: [1, null] } }
        var summary = findChild(tile, "logTileSummary")
        var chevron = findChild(tile, "logTileChevron")
        verify(summary.visible)
        compare(summary.text, 'try=3  url=/api/x  ok=false  ratio=0.5  extra={"a":[1,null]}')
        verify(chevron.visible)
        compare(chevron.rotation, 0)

        tile.expanded = true
        verify(!summary.visible, "the summary hides while the fields show")
        compare(chevron.rotation, 180)
        var json = '{\n  "try": 3,\n  "url": "/api/x",\n  "ok": false,\n  "ratio": 0.5,\n'
                 + '  "extra": {\n    "a": [\n      1,\n      null\n    ]\n  }\n}'
        compare(findChild(tile, "logTileFields").text, json)
        mouseClick(findChild(tile, "logTileCopy"))
        compare(clipboardText(), tile.copyText + "\n" + json)
        findChild(tile, "logTileCopied").close()
    }

    function test_tapAnywhereOnTheRow() {
        var tile = line({ fields: { a: 1 } })
        var spy = createTemporaryObject(spyComponent, testCase, { target: tile, signalName: "tap" })
        mouseClick(tile, 5, 5)
        mouseClick(findChild(tile, "logTileMessage"))
        compare(spy.count, 2)
        // The row stays as the screen set it.
        compare(tile.expanded, false)
    }
}
