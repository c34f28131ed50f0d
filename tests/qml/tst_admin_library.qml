import QtQuick
import QtQuick.Controls
import QtTest
import Ombla
import OmblaTest

// The library page with its fix-match dialog, the title editor's details
// card and the collections page, against the test server.
TestCase {
    id: tc
    name: "AdminLibrary"
    width: 1440
    height: 900
    visible: true
    when: windowShown

    Item { id: stage; anchors.fill: parent }

    Component {
        id: screenComponent
        AdminScreen { width: tc.width; height: tc.height }
    }

    function find(item, name) {
        if (!item)
            return null
        if (item.objectName === name && item.visible)
            return item
        var kids = item.children || []
        for (var i = 0; i < kids.length; ++i) {
            var f = find(kids[i], name)
            if (f)
                return f
        }
        return null
    }
    function waitFor(root, name) {
        tryVerify(function() { return find(root, name) !== null }, 10000, "no " + name)
        return find(root, name)
    }
    // An item a positioner has just made sits at the positioner's corner,
    // over its siblings, until the positioner is polished: a click before
    // that lands on another item (a row made again after the list is read).
    function placed(root, name) {
        waitFor(root, name)
        for (var p = find(root, name).parent; p; p = p.parent)
            waitForItemPolished(p)
        return find(root, name)
    }
    // A click on an item of a long page: scrolled into view first.
    function press(item) {
        verify(item, "nothing to press")
        for (var f = item.parent; f; f = f.parent) {
            if (f.contentY === undefined || f.contentItem === undefined || f.height <= 0)
                continue
            var y = item.mapToItem(f.contentItem, 0, 0).y
            if (y < f.contentY || y + item.height > f.contentY + f.height)
                f.contentY = Math.max(0, Math.min(y - 20, f.contentHeight - f.height))
        }
        mouseClick(item)
    }
    function overlay() { return stage.Overlay.overlay }
    function snack(s, text) {
        tryVerify(function() { var h = find(s, "snack-host"); return h !== null && h.text === text },
                  5000, "the snack bar says " + text + ", not " + (find(s, "snack-host") || {}).text)
    }
    function sent(method, path) {
        return AdminPagesTestHooks.requests(path).filter(function(r) { return r.method === method })
    }
    function waitSent(method, path, n) {
        tryVerify(function() { return sent(method, path).length === n }, 5000,
                  n + " " + method + " " + path + ", not " + sent(method, path).length)
        return sent(method, path)[n - 1]
    }
    function rows(root, prefix) {
        var out = []
        var walk = function(item) {
            if (!item || !item.visible)
                return
            if (item.objectName.indexOf(prefix) === 0 && /\d+$/.test(item.objectName))
                out.push(item.objectName)
            var kids = item.children || []
            for (var i = 0; i < kids.length; ++i)
                walk(kids[i])
        }
        walk(root)
        return out
    }

    function open(props, world) {
        AdminPagesTestHooks.start()
        if (world)
            AdminPagesTestHooks.control("POST", "admin_titles", world)
        return createTemporaryObject(screenComponent, stage, props)
    }

    function cleanup() {
        for (var i = stage.children.length - 1; i >= 0; --i)
            stage.children[i].destroy()
        wait(0)
        AdminPagesTestHooks.stop()
    }

    // The platform's own dialog, without the test's pickers: it opens in
    // this window, and cancelling it gives no files.
    function test_the_platform_file_dialog() {
        var got = null
        AdminFilePicker.pickImages().then(function(paths) { got = paths })
        tryVerify(function() {
            var kids = overlay().children
            for (var i = 0; i < kids.length; ++i)
                if (kids[i].visible && kids[i].width > 0)
                    return true
            return false
        }, 5000, "the dialog opens")
        var texts = function(item, out) {
            if (typeof item.text === "string")
                out.push(item.text)
            var kids = item.children || []
            for (var i = 0; i < kids.length; ++i)
                texts(kids[i], out)
            if (item.contentItem && item.contentItem !== item)
                texts(item.contentItem, out)
            return out
        }
        tryVerify(function() {
            return texts(overlay(), []).indexOf("Pictures (*.png *.PNG *.jpg *.JPG *.jpeg *.JPEG *.webp *.WEBP *.gif *.GIF)") >= 0
        }, 5000, "the dialog offers the picture filter")
        keyClick(Qt.Key_Escape)
        tryVerify(function() { return got !== null }, 5000, "the dialog answers")
        compare(got, [])
    }

    function test_library_rows() {
        var s = open({ page: "library" }, {
            titles: { "1": { folders: ["/films/Alpha"], folder_path: "/films/Alpha" },
                      "2": { folders: ["/a/Beta", "/b/Beta", "/c/Beta"], folder_path: "/a/Beta" },
                      "3": { name: "The.Big_Film", year: null } },
            add_titles: 70 })
        var list = waitFor(s, "library-titles")
        tryCompare(rows(list, "admin-title-"), "length", 60)
        var one = find(list, "admin-title-1")
        compare(find(one, "title-name").text, "Alpha Film (2020)")
        compare(find(one, "title-folder").text, "/films/Alpha")
        compare(find(one, "folders-1"), null, "one folder has no chip")
        var chip = find(list, "folders-2")
        compare(chip.children[0].text, "3 folders")
        compare(chip.tooltip, "Merged from:\n/a/Beta\n/b/Beta\n/c/Beta")
        compare(find(find(list, "admin-title-3"), "title-name").text, "The.Big_Film")
        verify(find(one, "title-unmatched"))
        compare(sent("GET", "/api/admin/titles")[0].query, "match=unmatched&page=1&page_size=60")

        mouseClick(find(list, "refresh-1"))
        snack(s, "Refreshing Alpha Film")
        compare(sent("GET", "/api/admin/titles").length, 1, "a refresh does not reload the list")
    }

    function test_fix_match() {
        var s = open({ page: "library" }, { titles: { "3": { name: "The.Big_Film", kind: "show" } } })
        var list = waitFor(s, "library-titles")
        mouseClick(waitFor(list, "fix-match-3"))
        var o = overlay()
        var query = waitFor(o, "fix-match-query")
        compare(query.text, "The Big Film")
        compare(find(o, "fix-match-none"), null, "no sentence before a search")
        AdminPagesTestHooks.next({ path: "/api/admin/tmdb/search", status: 200, body: { total: 0 } })
        mouseClick(find(o, "fix-match-search"))
        waitFor(o, "fix-match-none")
        compare(waitSent("GET", "/api/admin/tmdb/search", 1).query, "q=The%20Big%20Film&kind=show")

        mouseClick(find(o, "fix-match-search"))
        var candidate = waitFor(o, "candidate-1000")
        compare(find(o, "fix-match-none"), null)
        compare(find(candidate, "candidate-name").text, "The Big Film 1 (2000)")
        compare(find(find(o, "candidate-1099"), "candidate-name").text, "The Big Film")
        var before = sent("GET", "/api/admin/titles").length
        mouseClick(candidate)
        compare(waitSent("POST", "/api/admin/titles/3/match", 1).json, { tmdb_id: 1000 })
        snack(s, "Matched to The Big Film 1")
        tryVerify(function() { return find(o, "fix-match-query") === null }, 5000, "the dialog closes")
        tryVerify(function() { return find(list, "admin-title-3") === null }, 5000,
                  "the unmatched list is read again")
        compare(sent("GET", "/api/admin/titles").length, before + 1)
        mouseClick(find(s, "filter-all"))
        var all = waitFor(s, "library-titles")
        var row = waitFor(all, "admin-title-3")
        compare(find(row, "title-unmatched"), null)
    }

    function test_empty_library() {
        var s = open({ page: "library" }, { titles: { "1": { tmdb_id: 1 }, "2": { tmdb_id: 2 }, "3": { tmdb_id: 3 } } })
        waitFor(s, "library-empty")
    }

    function openEditor(world) {
        var s = open({ page: "overview", titleId: 2 }, world)
        waitFor(s, "details-card")
        return s
    }

    function test_details_save() {
        var s = openEditor({ titles: { "2": { year: 1999, folders: ["/a", "/b", "/c"], folder_path: "/a" } } })
        compare(find(s, "admin-page-title").text, "Beta Film (1999)")
        compare(find(s, "admin-page-subtitle").text, "3 folders: /a · /b · /c")
        compare(find(s, "locked-line"), null, "nothing is locked yet")
        compare(AdminShell.currentPage("overview", 2), "library")

        // Save with nothing changed, and with the year typed with a space, sends nothing.
        mouseClick(find(s, "edit-save"))
        find(s, "edit-year").text = "1999 "
        mouseClick(find(s, "edit-save"))
        find(s, "edit-overview").text = "Two files."
        mouseClick(find(s, "edit-save"))
        var patch = waitSent("PATCH", "/api/admin/titles/2", 1)
        compare(patch.json, { overview: "Two files." })
        snack(s, "Saved. Those fields are locked now.")
        // The locks changed: a new card from the saved title.
        var chip = waitFor(s, "locked-overview")
        verify(find(s, "locked-line"))
        compare(find(chip, "locked-label").text, "Overview")
        compare(find(s, "edit-year").text, "1999")

        find(s, "edit-year").text = ""
        mouseClick(find(s, "edit-save"))
        var cleared = waitSent("PATCH", "/api/admin/titles/2", 2).json
        compare(Object.keys(cleared), ["year"], "a cleared year goes as null")
        compare(cleared.year, undefined)
    }

    function test_typed_text_survives_a_reload_without_new_locks() {
        var s = openEditor({ titles: { "2": { locked_fields: ["content_rating", "studio"] } } })
        compare(find(waitFor(s, "locked-content_rating"), "locked-label").text, "Rating")
        compare(find(find(s, "locked-studio"), "locked-label").text, "studio")
        find(s, "edit-tagline").text = "typed"
        mouseClick(find(s, "editor-refresh"))
        snack(s, "Refreshed. Locked fields were kept.")
        tryCompare(sent("GET", "/api/admin/titles/2"), "length", 2)
        wait(0)
        compare(find(s, "edit-tagline").text, "typed")
        mouseClick(find(s, "unlock-content_rating"))
        compare(waitSent("POST", "/api/admin/titles/2/unlock", 1).json, { fields: ["content_rating"] })
        snack(s, "Rating unlocked: the next refresh updates it.")
        tryVerify(function() { return find(s, "locked-content_rating") === null }, 5000)
        compare(find(s, "edit-tagline").text, "", "a new card after the locks changed")
    }

    function header(request, name) {
        return request.headers.filter(function(h) { return h[0].toLowerCase() === name })
    }

    function test_artwork() {
        var s = openEditor({ images: 55, titles: { "2": { poster: "/art/missing/poster.jpg", logo: null } } })
        AdminPagesTestHooks.startArtCache()
        var card = waitFor(s, "artwork-card")
        var box = find(card, "art-current-box")
        compare(box.height, box.width * 3 / 2, "a poster's box is 2:3")
        verify(find(card, "art-type-poster").selected)
        tryVerify(function() { return rows(card, "art-choice-").length === 40 }, 5000, "40 of the candidates")
        var tile = find(card, "art-choice-0")
        compare([tile.width, tile.height], [100, 150])
        var base = "http://127.0.0.1:" + AdminPagesTestHooks.control("POST", "admin_titles", {}).art_port
        compare(find(tile, "art-choice-image").path, base + "/art/missing/poster.jpg?type=poster&preview=0")
        compare(find(find(card, "art-choice-5"), "art-choice-image").path,
                base + "/art/missing/poster.jpg?type=poster&candidate=5", "no preview: the full picture")
        // Nothing is there to load: each tile, once its picture failed,
        // shows its language; the seventh has none.
        var languages = [0, 1, 2, 6].map(function(n) {
            var name = "art-choice-" + n
            tryVerify(function() { return find(find(card, name), "art-choice-language") !== null }, 5000,
                      name + " shows its language")
            return find(find(card, name), "art-choice-language").text
        })
        compare(languages, ["en", "fr", "th", ""])
        var art = AdminPagesTestHooks.requests("/art/*").filter(function(r) { return r.listener === "art" })
        verify(art.length > 0, "the candidates load from their own listener")
        for (var i = 0; i < art.length; ++i)
            compare(header(art[i], "authorization"), [], "no sign-in goes to " + art[i].path)

        press(find(card, "art-type-logo"))
        compare(waitSent("GET", "/api/admin/titles/2/images", 2).query, "type=logo")
        compare(box.height, box.width * 9 / 16, "a logo's box is 16:9")
        compare(find(card, "art-current").fit, Image.PreserveAspectFit)
        tryVerify(function() { return rows(card, "art-choice-").length === 40 }, 5000, "40 of the candidates")
        compare([find(card, "art-choice-0").width, find(card, "art-choice-0").height], [180, 101])
        press(find(card, "art-type-poster"))
        compare(box.height, box.width * 3 / 2)
        compare(find(card, "art-current").fit, Image.PreserveAspectCrop)

        compare(find(card, "art-chosen"), null)
        tryVerify(function() { return rows(card, "art-choice-").length === 40 }, 5000, "40 of the candidates")
        press(find(card, "art-choice-3"))
        compare(waitSent("PUT", "/api/admin/titles/2/images/poster", 1).json,
                { url: base + "/art/missing/poster.jpg?type=poster&candidate=3" })
        snack(s, "Artwork updated.")
        // The title is read again; the kind chosen stays.
        waitFor(s, "art-chosen")
        compare(find(s, "art-chosen").text, "🔒 Chosen by hand")
        verify(find(s, "art-type-poster").selected)
    }

    function test_artwork_upload() {
        var s = openEditor({ titles: { "2": {} } })
        var card = waitFor(s, "artwork-card")
        press(find(card, "art-type-backdrop"))
        press(find(card, "art-upload"))
        tryVerify(function() { return AdminPagesTestHooks.picksAsked() === 1 }, 5000)
        press(find(card, "art-upload"))
        tryVerify(function() { return AdminPagesTestHooks.picksAsked() === 2 }, 5000)
        compare(sent("POST", "/api/admin/titles/2/images/backdrop/upload"), [], "a cancelled dialog sends nothing")

        AdminPagesTestHooks.answerPick([AdminPagesTestHooks.writeFile("Wide.Shot.WEBP", "pixels")])
        press(find(card, "art-upload"))
        var parts = waitSent("POST", "/api/admin/titles/2/images/backdrop/upload", 1).multipart
        compare(parts.map(function(p) { return [p.name, p.filename, p.content_type] }),
                [["file", "Wide.Shot.WEBP", "image/webp"]])
        snack(s, "Artwork uploaded.")
        waitFor(s, "art-chosen")
    }

    function subtitleRows(root) {
        return rows(root, "sub-").filter(function(n) { return /^sub-\d+$/.test(n) })
    }

    function test_files_and_subtitles() {
        AdminPagesTestHooks.start()
        AdminPagesTestHooks.control("POST", "media", { id: 11, size: 4700000000 })
        AdminPagesTestHooks.control("POST", "admin_titles", { subtitles: [
            { id: 901, media_file_id: 11, language: "en", file_name: "alpha.en.srt" },
            { id: 902, media_file_id: 11, language: "th", label: "Thai", forced: true, sdh: true,
              format: "vtt", source: "upload" } ] })
        var s = createTemporaryObject(screenComponent, stage, { page: "overview", titleId: 1 })
        // One file: its tile opens at once.
        var file = waitFor(s, "file-11")
        compare(find(file, "file-label").text, "alpha.mkv")
        compare(find(file, "file-line").text, "1080p · 4.7 GB")
        waitFor(file, "sub-902")
        compare(find(find(file, "sub-901"), "sub-title").text, "en")
        compare(find(find(file, "sub-901"), "sub-origin").text, "SRT · next to the file")
        compare(find(find(file, "sub-902"), "sub-title").text, "Thai (forced) (SDH)")
        compare(find(find(file, "sub-902"), "sub-origin").text, "VTT · uploaded")
        compare(find(file, "delete-sub-901").tooltip, "Hide")
        compare(find(file, "delete-sub-902").tooltip, "Delete")

        press(find(file, "delete-sub-901"))
        var o = overlay()
        compare(waitFor(o, "confirm-action-message").text, "The file on the server stays; it is just hidden.")
        compare(find(o, "confirm-action-title").text, "Remove these subtitles?")
        mouseClick(find(o, "confirm-action"))
        waitSent("DELETE", "/api/admin/subtitles/901", 1)
        tryVerify(function() { return find(s, "sub-901") === null }, 5000, "the list is read again")
        compare(sent("GET", "/api/admin/titles/1").length, 1, "the title is not")

        // Spaces only keep the language dialog open; the code goes trimmed and lower-cased.
        AdminPagesTestHooks.answerPick([AdminPagesTestHooks.writeFile("Alpha.Night.srt", "1\n00:00:01,000 --> 00:00:02,000\nHi\n")])
        press(find(s, "sub-upload-11"))
        var code = waitFor(o, "sub-language")
        compare(code.text, "en")
        code.text = "   "
        mouseClick(find(o, "sub-language-ok"))
        verify(find(o, "sub-language"), "a blank code keeps the dialog open")
        code.text = " EN "
        mouseClick(find(o, "sub-forced"))
        mouseClick(find(o, "sub-language-ok"))
        var parts = waitSent("POST", "/api/admin/files/11/subtitles", 1).multipart
        compare(parts.map(function(p) { return [p.name, p.name === "file" ? p.filename : p.value] }),
                [["file", "Alpha.Night.srt"], ["language", "en"], ["forced", "true"], ["sdh", "false"]])
        snack(s, "Subtitles added.")
        tryVerify(function() { return subtitleRows(s).length === 2 }, 5000, "the upload joins the list")

        // A cancelled pick opens nothing and sends nothing.
        press(find(s, "sub-upload-11"))
        tryVerify(function() { return AdminPagesTestHooks.picksAsked() === 2 }, 5000)
        wait(0)
        compare(find(o, "sub-language"), null)
        compare(sent("POST", "/api/admin/files/11/subtitles").length, 1)
    }

    function test_subtitle_search() {
        var s = openEditor()
        var file = waitFor(s, "file-12")
        compare(find(file, "file-label").text, "beta.mkv")
        compare(find(find(s, "file-13"), "file-line").text.indexOf(" · "), -1, "no quality, only the size")
        compare(find(s, "subs-none"), null, "two files: every tile starts closed")
        compare(sent("GET", "/api/admin/files/12/subtitles").length, 0)
        press(find(file, "file-toggle-12"))
        waitFor(file, "subs-none")
        compare(sent("GET", "/api/admin/files/13/subtitles").length, 0)

        AdminPagesTestHooks.control("POST", "subtitles", { configured: false })
        press(find(file, "sub-fetch-12"))
        var o = overlay()
        var lang = waitFor(o, "sub-search-lang")
        compare(lang.text, "en")
        mouseClick(find(o, "sub-search-go"))
        compare(waitFor(o, "sub-search-error").text, "Add an OpenSubtitles key in Admin → Settings first.")
        compare(sent("GET", "/api/subtitles/search")[0].query, "file_id=12&lang=en")

        AdminPagesTestHooks.control("POST", "subtitles", { configured: true })
        lang.text = " TH "
        mouseClick(find(o, "sub-search-go"))
        var first = waitFor(o, "sub-result-0")
        compare(find(o, "sub-search-error"), null, "a new search clears the error")
        compare(sent("GET", "/api/subtitles/search")[1].query, "file_id=12&lang=th")
        compare(first.contentItem.children[1].text, "th · 1204 downloads")
        mouseClick(first)
        compare(waitSent("POST", "/api/subtitles/fetch", 1).json, { file_id: 12, provider_id: "77", language: "th" })
        tryVerify(function() { return find(o, "sub-search-lang") === null }, 5000, "the dialog closes")
        tryVerify(function() { return subtitleRows(file).length === 1 }, 5000, "the file's list is read again")
        compare(sent("GET", "/api/admin/files/12/subtitles").length, 2)
        compare(sent("GET", "/api/admin/titles/2").length, 1, "the title is not read again")
    }

    function collectionsWorld(sorts) {
        return { collections: [
            { id: 1, name: "One", note: "", sort: sorts[0], title_ids: [11, 22, 33, 22] },
            { id: 2, name: "Two", note: "Quiet", sort: sorts[1], title_ids: [] },
            { id: 3, name: "Three", note: "", sort: sorts[2], title_ids: [1, 2] } ] }
    }
    function openCollections(sorts) {
        var s = open({ page: "collections" }, collectionsWorld(sorts))
        waitFor(s, "collection-3")
        return s
    }
    function sortsSent() {
        return sent("PATCH", "/api/admin/collections/*").map(function(r) { return r.path.split("/").pop() + ":" + r.json.sort })
    }

    function test_collection_moves() {
        var cases = [
            { sorts: [0, 1, 2], sent: ["3:1", "2:2"] },
            { sorts: [5, 7, 9], sent: ["1:0", "3:1", "2:2"] },
        ]
        for (var i = 0; i < cases.length; ++i) {
            var s = openCollections(cases[i].sorts)
            verify(!find(s, "collection-up-1").enabled, "the first card cannot go up")
            verify(!find(s, "collection-down-3").enabled, "the last card cannot go down")
            mouseClick(find(s, "collection-down-3"))
            mouseClick(find(s, "collection-up-3"))
            var n = cases[i].sent.length
            tryVerify(function() { return sortsSent().length === n }, 5000, n + " sorts")
            compare(sortsSent(), cases[i].sent)
            tryVerify(function() { return cardNames(s).join() === "One,Three,Two" })
            s.destroy()
            wait(0)
        }
    }

    function test_a_failed_walk_reads_the_order_again() {
        var world = collectionsWorld([5, 7, 9])
        world.fail_sort_at = 2
        var s = open({ page: "collections" }, world)
        waitFor(s, "collection-3")
        mouseClick(find(s, "collection-up-3"))
        snack(s, "The order could not be saved.")
        tryVerify(function() { return sortsSent().length === 2 }, 5000)
        // The first sort landed (One at 0, Two still 7, Three 9): the page shows that order.
        tryCompare(sent("GET", "/api/collections"), "length", 2)
        tryVerify(function() { return cardNames(s).join() === "One,Two,Three" })
    }

    function cardNames(s) {
        return rows(s, "collection-").filter(function(n) { return /^collection-\d+$/.test(n) })
            .map(function(n) { return find(find(s, n), "collection-name").text })
    }

    function test_collection_items_and_names() {
        var s = openCollections([0, 1, 2])
        var one = find(s, "collection-1")
        mouseClick(placed(find(one, "collection-1-item-22"), "move-left-item-22"))
        compare(waitSent("PUT", "/api/admin/collections/1/items", 1).json, { title_ids: [22, 11, 33, 22] })
        tryVerify(function() {
            var item = find(s, "collection-1-item-11")
            return item !== null && item.x > find(s, "collection-1-item-22").x
        }, 5000, "the list read again")
        mouseClick(placed(find(s, "collection-1"), "remove-item-22"))
        compare(waitSent("PUT", "/api/admin/collections/1/items", 2).json, { title_ids: [11, 33] })
        // A title the server cannot read shows its id; one it can, its name.
        var item = waitFor(s, "collection-1-item-33")
        compare(waitFor(item, "item-fallback").text, "#33")

        mouseClick(find(s, "add-collection"))
        var o = overlay()
        var name = waitFor(o, "collection-name")
        name.text = "   "
        mouseClick(find(o, "collection-save"))
        verify(find(o, "collection-name"), "a blank name keeps the dialog open")
        name.text = "  Late night  "
        mouseClick(find(o, "collection-save"))
        compare(waitSent("POST", "/api/admin/collections", 1).json, { name: "Late night", note: "" })
        tryVerify(function() { return cardNames(s).indexOf("Late night") === 3 }, 5000, "the new card comes last")
    }

    function openSchedule() {
        var start = "2030-01-05T19:00:00.000Z"
        var s = open({ page: "schedule" }, { schedule: [
            { id: 1, kind: "release", date: start, display_name: "", title_id: 1, auto_queue: true, note: "Bring snacks" },
            { id: 2, kind: "movie_date", date: "2030-01-06T19:00:00.000Z", display_name: "Date" },
            { id: 3, kind: "reminder", date: "2030-01-07T19:00:00.000Z", display_name: "" } ] })
        waitFor(s, "schedule-3")
        return s
    }
    function editEntry(s, id) {
        mouseClick(find(s, "edit-schedule-" + id))
        return waitFor(overlay(), "schedule-save").parent.parent.parent
    }

    function test_schedule_rows() {
        var s = openSchedule()
        var one = find(s, "schedule-1")
        compare(find(one, "schedule-title-text").text, "Alpha Film")
        compare(find(one, "schedule-subtitle").text, "New release · downloads ahead · Bring snacks")
        var date = find(s, "schedule-2")
        compare(find(date, "schedule-subtitle").text, "Movie date")
        compare(find(date, "edit-schedule-2"), null, "a movie date is changed where it was planned")
        compare(find(date, "delete-schedule-2"), null)
        compare(find(find(s, "schedule-3"), "schedule-title-text").text, "Untitled")
    }

    function test_schedule_edits() {
        var s = openSchedule()
        var d = editEntry(s, 1)
        compare(find(d, "admin-dialog-heading").text, "Edit entry")
        mouseClick(find(d, "schedule-save"))
        compare(waitSent("PATCH", "/api/admin/schedule/1", 1).json, {})
        snack(s, "Saved.")

        d = editEntry(s, 1)
        mouseClick(find(d, "schedule-title-clear"))
        compare(find(find(d, "schedule-title"), "pick-text").text, "No title (free text)")
        verify(!find(d, "schedule-auto").checked)
        find(d, "schedule-name").text = "Alpha night"
        mouseClick(find(d, "schedule-save"))
        var body = waitSent("PATCH", "/api/admin/schedule/1", 2).json
        // The record reads a JSON null as undefined.
        compare(Object.keys(body).sort(), ["auto_queue", "display_name", "title_id"])
        compare([body.title_id, body.display_name, body.auto_queue], [undefined, "Alpha night", false])
    }

    function test_a_cancelled_time_keeps_the_hour() {
        var s = openSchedule()
        var d = editEntry(s, 1)
        var before = new Date("2030-01-05T19:00:00.000Z")
        mouseClick(find(d, "schedule-date"))
        mouseClick(waitFor(overlay(), "day-2030-1-16"))
        mouseClick(waitFor(overlay(), "time-cancel"))
        var expected = new Date(2030, 0, 16, before.getHours(), before.getMinutes())
        tryVerify(function() {
            return find(find(d, "schedule-date"), "pick-text").text === LibraryViews.scheduleDialogDate(expected)
        }, 5000, "the new day at the old hour")
        tryVerify(function() { return find(overlay(), "time-cancel") === null }, 5000, "the time picker closes")
        mouseClick(find(d, "schedule-save"))
        compare(waitSent("PATCH", "/api/admin/schedule/1", 1).json, { date: expected.toISOString() })
    }

    function test_a_new_free_text_entry() {
        var s = openSchedule()
        mouseClick(find(s, "add-schedule"))
        var d = waitFor(overlay(), "schedule-save").parent.parent.parent
        compare(find(d, "admin-dialog-heading").text, "Add to Coming Up")
        verify(find(d, "kind-release").selected)
        mouseClick(find(d, "kind-date_night"))
        find(d, "schedule-name").text = "   "
        mouseClick(find(d, "schedule-save"))
        compare(waitFor(d, "schedule-error").text, "Pick a title or give it a name.")
        find(d, "schedule-name").text = " Movie night "
        mouseClick(find(d, "schedule-save"))
        var body = waitSent("POST", "/api/admin/schedule", 1).json
        compare(body, { kind: "date_night", date: new Date(LibraryViews.proposedStart()).toISOString(),
                        note: "", display_name: "Movie night", auto_queue: false })
        snack(s, "Added to Coming Up.")
        tryVerify(function() { return sent("GET", "/api/schedule").length === 2 })
    }
}
