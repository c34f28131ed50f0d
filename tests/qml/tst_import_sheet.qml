import QtQuick
import QtTest
import Ombla
import OmblaTest

// The import sheet and the drop target on the real import controller,
// matching local files against the test server: the status line per phase,
// the rows' badges and link boxes, the import button, the close button
// while files are placed, closing and opening again, the pickers, and
// drags of file addresses onto the window.
Item {
    id: page
    width: 1440
    height: 900

    Component {
        id: frameComponent
        ImportDropTarget {
            id: frame
            property bool hasNavigator: true
            width: page.width
            height: page.height
            navigatorContext: function() { return frame.hasNavigator ? navigator : null }
            Item {
                id: navigator
                anchors.fill: parent
            }
        }
    }

    TestCase {
        id: test
        name: "ImportSheet"
        when: windowShown

        readonly property int slow: 30000

        function init() { ImportTestHooks.start() }
        function cleanup() { ImportTestHooks.stop() }

        function frame() {
            var f = createTemporaryObject(frameComponent, page)
            waitForRendering(f)
            return f
        }
        function sheetOf(f) {
            tryVerify(function() { return f.sheet !== null && f.sheet.opened })
            return f.sheet
        }
        function open(f, paths) {
            ImportSheetOpener.open(paths)
            return sheetOf(f)
        }
        function find(sheet, name) {
            var found = findChild(sheet.contentItem, name)
            verify(found !== null, "no " + name)
            return found
        }
        function status(sheet) { return find(sheet, "import-status").text }
        function detail(sheet, name) {
            var found = findChild(find(sheet, "import-row-" + name), "detail")
            verify(found !== null, "no detail of " + name)
            return found.text
        }
        function click(sheet, name) {
            var item = find(sheet, name)
            waitForRendering(item)
            mouseClick(item)
        }
        function drop(f, paths) {
            ImportTestHooks.drag(f, "enter", paths, 200, 200)
            ImportTestHooks.drag(f, "move", paths, 220, 220)
            ImportTestHooks.drag(f, "drop", paths, 220, 220)
        }

        function test_reviewShowsEachRowAndCountsWhatWillImport() {
            ImportTestHooks.exactFile("usb", "Film One.mkv")
            ImportTestHooks.exactFile("usb", "Film Two.mkv")
            ImportTestHooks.guessFile("usb", "Other Cut.mkv", true)
            ImportTestHooks.guessFile("usb", "Unknown Cut.mkv", false)
            ImportTestHooks.unknownFile("usb", "Home Video.mkv")
            var f = frame()
            var sheet = open(f, [ImportTestHooks.folder("usb")])
            tryCompare(sheet.view, "phase", "review", slow)
            compare(status(sheet), "5 videos found. Pick what to import.")
            verify(detail(sheet, "Film One.mkv").indexOf("Alpha Film") > 0)
            verify(detail(sheet, "Film One.mkv").endsWith(" · Ready to import"))
            verify(detail(sheet, "Other Cut.mkv").endsWith(
                       " · Different version: subtitles may be slightly off"))
            verify(detail(sheet, "Unknown Cut.mkv").endsWith(
                       " · Different version (nothing to link to)"))
            verify(detail(sheet, "Home Video.mkv").endsWith(" · Not in the library"))
            // A guess without a library file offers nothing to link.
            compare(findChild(sheet.contentItem, "link-Unknown Cut.mkv"), null)
            var go = find(sheet, "import-go")
            compare(go.label, "Import 2")
            verify(go.active)
            click(sheet, "link-Other Cut.mkv")
            tryCompare(go, "label", "Import 3")
        }

        function test_nothingToImportLeavesTheButtonDisabled() {
            ImportTestHooks.unknownFile("usb", "Home Video.mkv")
            var f = frame()
            var sheet = open(f, [ImportTestHooks.folder("usb")])
            tryCompare(sheet.view, "phase", "review", slow)
            compare(status(sheet), "1 video found. Pick what to import.")
            var go = find(sheet, "import-go")
            compare(go.label, "Import")
            verify(!go.active)
            mouseClick(go)
            compare(ImportTestHooks.phase(), "review")
        }

        function test_theSheetStaysOpenWhileImportingThenSummarises() {
            ImportTestHooks.exactFile("usb", "Film One.mkv")
            ImportTestHooks.unknownFile("usb", "Home Video.mkv")
            ImportTestHooks.unknownFile("usb", "Party.mkv")
            var f = frame()
            var sheet = open(f, [ImportTestHooks.folder("usb")])
            tryCompare(sheet.view, "phase", "review", slow)
            ImportTestHooks.hold("/api/media/11", "title")
            click(sheet, "import-go")
            tryCompare(sheet.view, "phase", "importing")
            tryVerify(function() { return ImportTestHooks.requests("/api/media/11") === 1 })
            compare(status(sheet), "Importing… keep Ombla open.")
            verify(!find(sheet, "import-close").enabled)
            verify(!find(sheet, "import-add-files").active)
            verify(!find(sheet, "import-move").enabled)
            mouseClick(find(sheet, "import-close"))
            keyClick(Qt.Key_Escape)
            verify(sheet.opened)
            ImportTestHooks.open("title")
            tryCompare(sheet.view, "phase", "done", slow)
            compare(status(sheet), "All done.")
            compare(find(sheet, "import-summary").text, "Imported 1 · Skipped 2")
            verify(ImportTestHooks.downloaded(11))
            // Closing after "All done." leaves the import.
            click(sheet, "import-done")
            tryVerify(function() { return f.sheet === null })
            compare(ImportTestHooks.phase(), "idle")
            compare(ImportTestHooks.rows(), 0)
        }

        function test_closingDuringAMatchAndOpeningAgainShowsTheSameImport() {
            ImportTestHooks.exactFile("usb", "Film One.mkv")
            ImportTestHooks.hold("/api/media/match", "match")
            var f = frame()
            var sheet = open(f, [ImportTestHooks.folder("usb")])
            tryCompare(sheet.view, "phase", "matching", slow)
            tryCompare(find(sheet, "import-status"), "text", "Checking 1 of 1 video…", slow)
            verify(!find(sheet, "import-go").active)
            click(sheet, "import-close")
            tryVerify(function() { return f.sheet === null })
            compare(ImportTestHooks.phase(), "matching")
            sheet = open(f, [])
            compare(sheet.view.phase, "matching")
            compare(find(sheet, "import-rows").count, 1)
            compare(status(sheet), "Checking 1 of 1 video…")
            ImportTestHooks.open("match")
            tryCompare(sheet.view, "phase", "review", slow)
            compare(status(sheet), "1 video found. Pick what to import.")
        }

        function test_pickers() {
            ImportTestHooks.exactFile("usb", "Film One.mkv")
            var f = frame()
            var sheet = open(f, [])
            compare(sheet.view.phase, "idle")
            compare(status(sheet), "Add movies or episodes you already have (from a USB drive, another computer…). Ombla checks them against the library.")
            verify(find(sheet, "import-drop-hint").visible)
            // Cancelled: nothing changes.
            ImportTestHooks.pickerAnswers([])
            click(sheet, "import-add-files")
            tryCompare(ImportTestHooks, "pickerCalls", 1)
            verify(!ImportTestHooks.pickedFolder)
            compare(ImportTestHooks.phase(), "idle")
            verify(!find(sheet, "import-error").visible)
            // Failed: its sentence in the error line, the rows as they were.
            ImportTestHooks.pickerFails()
            click(sheet, "import-add-files")
            tryCompare(find(sheet, "import-error"), "text", "Couldn't open the file picker. Please try again.")
            verify(find(sheet, "import-error").visible)
            compare(ImportTestHooks.rows(), 0)
            // A picked folder is scanned; the new add clears the error.
            ImportTestHooks.pickerAnswers([ImportTestHooks.folder("usb")])
            click(sheet, "import-add-folder")
            tryCompare(sheet.view, "phase", "review", slow)
            verify(ImportTestHooks.pickedFolder)
            compare(ImportTestHooks.rows(), 1)
            verify(!find(sheet, "import-error").visible)
        }

        function test_dragShowsTheOverlayUntilItLeaves() {
            var file = ImportTestHooks.exactFile("usb", "Film One.mkv")
            var f = frame()
            var overlay = findChild(f, "import-drop-overlay")
            verify(!overlay.visible)
            ImportTestHooks.drag(f, "enter", [file], 100, 100)
            verify(overlay.visible)
            ImportTestHooks.drag(f, "leave", [file], 100, 100)
            verify(!overlay.visible)
            // Without a navigator a drop does nothing.
            f.hasNavigator = false
            drop(f, [file])
            verify(!overlay.visible)
            compare(f.sheet, null)
            compare(ImportTestHooks.phase(), "idle")
        }

        function test_aDropOpensTheSheetAndAReviewTakesMore() {
            var first = ImportTestHooks.exactFile("usb", "Film One.mkv")
            var second = ImportTestHooks.unknownFile("disk", "Home Video.mkv")
            var f = frame()
            drop(f, [first])
            var sheet = sheetOf(f)
            verify(!findChild(f, "import-drop-overlay").visible)
            tryCompare(sheet.view, "phase", "review", slow)
            compare(ImportTestHooks.rows(), 1)
            drop(f, [second])
            tryCompare(find(sheet, "import-rows"), "count", 2, slow)
            tryCompare(sheet.view, "phase", "review", slow)
            compare(f.sheet, sheet)
            compare(status(sheet), "2 videos found. Pick what to import.")
            // A review whose sheet was closed shows the sheet again with
            // the dropped files added.
            click(sheet, "import-close")
            tryVerify(function() { return f.sheet === null })
            drop(f, [ImportTestHooks.unknownFile("card", "Party.mkv")])
            sheet = sheetOf(f)
            tryCompare(find(sheet, "import-rows"), "count", 3, slow)
            tryCompare(sheet.view, "phase", "review", slow)
        }

        function test_aDropWhileBusyHasNoEffect_data() {
            return [
                {tag: "matching", path: "/api/media/match", phase: "matching", after: "review"},
                {tag: "importing", path: "/api/media/11", phase: "importing", after: "done"},
            ]
        }
        function test_aDropWhileBusyHasNoEffect(data) {
            var first = ImportTestHooks.exactFile("usb", "Film One.mkv")
            var late = ImportTestHooks.unknownFile("disk", "Home Video.mkv")
            var f = frame()
            if (data.phase === "matching")
                ImportTestHooks.hold(data.path, "gate")
            drop(f, [first])
            var sheet = sheetOf(f)
            if (data.phase === "importing") {
                tryCompare(sheet.view, "phase", "review", slow)
                ImportTestHooks.hold(data.path, "gate")
                click(sheet, "import-go")
            }
            tryCompare(sheet.view, "phase", data.phase, slow)
            drop(f, [late])
            compare(f.sheet, sheet)
            compare(ImportTestHooks.rows(), 1)
            compare(sheet.view.phase, data.phase)
            ImportTestHooks.open("gate")
            tryCompare(sheet.view, "phase", data.after, slow)
            compare(ImportTestHooks.rows(), 1)
        }
    }
}
